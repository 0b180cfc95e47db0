/*
 * Swaps every GL entry point for a wrapper that counts the call, keeps its arguments, runs the
 * record's onCall hook and then answers through replacement if set, else the saved real entry. The
 * wrappers reach the active recorder's records through a file-wide pointer, hence one recorder at
 * a time.
 */
#include "support/GLCallRecorder.h"

#include <gtest/gtest.h>

namespace e2d_test {

namespace {

GLCallRecords* s_records = nullptr;
e2d::GLEntryPoints s_real;

#define E2D_GL_RECORDING_WRAPPER(ret, name, params, args) \
    ret GL_APIENTRY record##name params \
    { \
        auto& record = s_records->name; \
        ++record.count; \
        record.last = std::make_tuple args; \
        if (record.onCall) \
            record.onCall args; \
        if (record.replacement) \
            return record.replacement args; \
        return s_real.name args; \
    }
E2D_GL_FUNCTIONS(E2D_GL_RECORDING_WRAPPER)
#undef E2D_GL_RECORDING_WRAPPER

} // namespace

GLCallRecorder::GLCallRecorder() : _records(new GLCallRecords())
{
    // A refused recorder leaves the table alone, and its destructor sees it is not the active one
    // and restores nothing.
    if (s_records != nullptr)
    {
        ADD_FAILURE() << "only one GLCallRecorder may be active";
        return;
    }
    // Loaded first, so that the real entries are saved rather than the loading trampolines.
    e2d::gl::load();
    s_real = e2d::gl::entries;
    s_records = _records.get();
#define E2D_GL_INSTALL(ret, name, params, args) e2d::gl::entries.name = &record##name;
    E2D_GL_FUNCTIONS(E2D_GL_INSTALL)
#undef E2D_GL_INSTALL
}

GLCallRecorder::~GLCallRecorder()
{
    if (s_records != _records.get())
        return;
    e2d::gl::entries = s_real;
    s_records = nullptr;
}

void GLCallRecorder::clearCounts()
{
#define E2D_GL_CLEAR(ret, name, params, args) \
    _records->name.count = 0; \
    _records->name.last = {};
    E2D_GL_FUNCTIONS(E2D_GL_CLEAR)
#undef E2D_GL_CLEAR
}

} // namespace e2d_test
