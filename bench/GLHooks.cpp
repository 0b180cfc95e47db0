/*
 * Wraps GL entry points for benchmarks by swapping pointers in the e2d::gl::entries table. The
 * constructor saves the real pointers into file-level statics and installs wrappers that count and
 * then forward through those saved pointers. The destructor puts the saved pointers back. The
 * counters are file-level statics too. Neither the constructor nor the destructor zeroes them, so
 * they keep adding up across instances until the reset calls are made.
 */
#include "GLHooks.h"

#include "platform/linux/GL.h"

namespace e2d_bench {

namespace {

// Null until a GLHooks is built; the wrappers call through these with no check, so they may only
// run while installed.
void(GL_APIENTRY* s_realBufferData)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
void(GL_APIENTRY* s_realBufferSubData)(GLenum, GLintptr, GLsizeiptr, const void*) = nullptr;
void(GL_APIENTRY* s_realDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
void(GL_APIENTRY* s_realGetIntegerv)(GLenum, GLint*) = nullptr;
void(GL_APIENTRY* s_realGetBooleanv)(GLenum, GLboolean*) = nullptr;
void(GL_APIENTRY* s_realGetFloatv)(GLenum, GLfloat*) = nullptr;
GLboolean(GL_APIENTRY* s_realIsEnabled)(GLenum) = nullptr;
std::uint64_t s_uploadedBytes = 0;
std::uint64_t s_stateQueries = 0;

// Does nothing, so a benchmark with draws skipped pays for neither the driver nor the rasteriser.
void GL_APIENTRY skippedDrawElements(GLenum, GLsizei, GLenum, const void*) {}

void GL_APIENTRY countingBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // Only vertex buffer uploads are counted; an upload to GL_ELEMENT_ARRAY_BUFFER, for example,
    // still goes through but adds nothing.
    if (target == GL_ARRAY_BUFFER)
        s_uploadedBytes += static_cast<std::uint64_t>(size);
    s_realBufferData(target, size, data, usage);
}

void GL_APIENTRY countingBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                       const void* data)
{
    if (target == GL_ARRAY_BUFFER)
        s_uploadedBytes += static_cast<std::uint64_t>(size);
    s_realBufferSubData(target, offset, size, data);
}

void GL_APIENTRY countingGetIntegerv(GLenum name, GLint* value)
{
    ++s_stateQueries;
    s_realGetIntegerv(name, value);
}

void GL_APIENTRY countingGetBooleanv(GLenum name, GLboolean* value)
{
    ++s_stateQueries;
    s_realGetBooleanv(name, value);
}

void GL_APIENTRY countingGetFloatv(GLenum name, GLfloat* value)
{
    ++s_stateQueries;
    s_realGetFloatv(name, value);
}

GLboolean GL_APIENTRY countingIsEnabled(GLenum cap)
{
    ++s_stateQueries;
    return s_realIsEnabled(cap);
}

} // namespace

GLHooks::GLHooks(bool skipDraws)
{
    s_realBufferData = e2d::gl::entries.BufferData;
    s_realBufferSubData = e2d::gl::entries.BufferSubData;
    // Saved even when draws are not skipped, so that the destructor can restore it in every case.
    s_realDrawElements = e2d::gl::entries.DrawElements;
    s_realGetIntegerv = e2d::gl::entries.GetIntegerv;
    s_realGetBooleanv = e2d::gl::entries.GetBooleanv;
    s_realGetFloatv = e2d::gl::entries.GetFloatv;
    s_realIsEnabled = e2d::gl::entries.IsEnabled;
    e2d::gl::entries.BufferData = &countingBufferData;
    e2d::gl::entries.BufferSubData = &countingBufferSubData;
    e2d::gl::entries.GetIntegerv = &countingGetIntegerv;
    e2d::gl::entries.GetBooleanv = &countingGetBooleanv;
    e2d::gl::entries.GetFloatv = &countingGetFloatv;
    e2d::gl::entries.IsEnabled = &countingIsEnabled;
    if (skipDraws)
        e2d::gl::entries.DrawElements = &skippedDrawElements;
}

// Restores all seven entries, DrawElements included, whether or not it was replaced.
GLHooks::~GLHooks()
{
    e2d::gl::entries.BufferData = s_realBufferData;
    e2d::gl::entries.BufferSubData = s_realBufferSubData;
    e2d::gl::entries.DrawElements = s_realDrawElements;
    e2d::gl::entries.GetIntegerv = s_realGetIntegerv;
    e2d::gl::entries.GetBooleanv = s_realGetBooleanv;
    e2d::gl::entries.GetFloatv = s_realGetFloatv;
    e2d::gl::entries.IsEnabled = s_realIsEnabled;
}

// Reads the count accumulated since the last reset, not since this object was made.
std::uint64_t GLHooks::uploadedBytes()
{
    return s_uploadedBytes;
}

void GLHooks::resetUploadedBytes()
{
    s_uploadedBytes = 0;
}

std::uint64_t GLHooks::stateQueries()
{
    return s_stateQueries;
}

void GLHooks::resetStateQueries()
{
    s_stateQueries = 0;
}

} // namespace e2d_bench
