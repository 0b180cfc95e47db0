#pragma once

#include "platform/linux/GL.h"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

namespace e2d_test {

/** What one GL function was asked while a recorder was active. */
template <typename R, typename... A>
struct GLCallRecord
{
    int count = 0;
    /** The arguments of the last call. Pointers are only worth reading inside `onCall`. */
    std::tuple<std::decay_t<A>...> last{};
    /** Runs at each call, before GL does; the place to look behind pointer arguments. */
    std::function<void(A...)> onCall;
    /** When set, answers the call instead of GL (to fake what the driver says). */
    std::function<R(A...)> replacement;
};

template <typename Entry>
struct GLCallRecordOf;
template <typename R, typename... A>
struct GLCallRecordOf<R(GL_APIENTRY*)(A...)>
{
    using type = GLCallRecord<R, A...>;
};

/** One record per GL function, named like the table's entries: `calls().Clear.count`. */
struct GLCallRecords
{
#define E2D_GL_RECORD_MEMBER(ret, name, params, args) \
    GLCallRecordOf<decltype(e2d::GLEntryPoints::name)>::type name;
    E2D_GL_FUNCTIONS(E2D_GL_RECORD_MEMBER)
#undef E2D_GL_RECORD_MEMBER
};

/**
 * While it lives, every GL call of the process goes through a counting wrapper that keeps the
 * last arguments and then calls the real entry point. One recorder at a time; main thread only.
 */
class GLCallRecorder
{
public:
    GLCallRecorder();
    ~GLCallRecorder();
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    GLCallRecords& calls() { return *_records; }
    const GLCallRecords& calls() const { return *_records; }

    /** Forgets every count and last argument (hooks and replacements stay). */
    void clearCounts();

private:
    std::unique_ptr<GLCallRecords> _records;
};

} // namespace e2d_test
