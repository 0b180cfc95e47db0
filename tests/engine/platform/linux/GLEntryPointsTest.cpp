/*
 * Tests the GL entry-point table: that gl::load fills every entry through eglGetProcAddress, that
 * extension functions are listed only under their OES or EXT names, that calls through the table
 * work with a current EGL context and do nothing without one, and that GLCallRecorder swaps
 * entries for recording wrappers and puts the originals back. Tests that issue GL calls first
 * create an EglContext, which makes a context current.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#define EGL_NO_X11
#include <EGL/egl.h>

#include "platform/linux/EglContext.h"
#include "support/GLCallRecorder.h"

using e2d::GLFunction;
using e2d_test::GLCallRecorder;

namespace {

TEST(GLEntryPointsTest, EveryEntryIsLoadedThroughEglGetProcAddress)
{
    // A second load returns the same result as the first instead of failing.
    ASSERT_TRUE(e2d::gl::load());
    EXPECT_TRUE(e2d::gl::load()) << "a second load answers the first result";

    // Entries are compared with what EGL returns for the same name, once for a core function and
    // once for an extension function.
    EXPECT_EQ(reinterpret_cast<void*>(e2d::gl::entries.Clear),
              reinterpret_cast<void*>(eglGetProcAddress("glClear")));
    EXPECT_EQ(reinterpret_cast<void*>(e2d::gl::entries.DiscardFramebufferEXT),
              reinterpret_cast<void*>(eglGetProcAddress("glDiscardFramebufferEXT")));
    // Every index below Count must be resolved and have a "gl" prefix; rfind at position 0 tests
    // only the prefix.
    for (int i = 0; i < static_cast<int>(GLFunction::Count); ++i)
    {
        const GLFunction function = static_cast<GLFunction>(i);
        SCOPED_TRACE(e2d::gl::name(function));
        EXPECT_TRUE(e2d::gl::isResolved(function));
        const std::string name = e2d::gl::name(function);
        EXPECT_EQ(name.rfind("gl", 0), 0u);
    }
    EXPECT_STREQ(e2d::gl::name(GLFunction::Clear), "glClear");
    EXPECT_STREQ(e2d::gl::name(GLFunction::GenVertexArraysOES), "glGenVertexArraysOES");
    // Count lies past the table: it has an empty name and is never resolved.
    EXPECT_STREQ(e2d::gl::name(GLFunction::Count), "");
    EXPECT_FALSE(e2d::gl::isResolved(GLFunction::Count));
}

TEST(GLEntryPointsTest, ExtensionsGoOnlyByTheirOesAndExtNames)
{
    // The ES 3 names the library exports never appear in the table.
    for (const char* es3 : {"glGenVertexArrays", "glBindVertexArray", "glMapBufferRange",
                            "glUnmapBuffer", "glInvalidateFramebuffer", "glBlitFramebuffer"})
    {
        // Each ES 3 name is compared against every table entry.
        for (int i = 0; i < static_cast<int>(GLFunction::Count); ++i)
            EXPECT_STRNE(e2d::gl::name(static_cast<GLFunction>(i)), es3);
    }
    for (GLFunction f : {GLFunction::GenVertexArraysOES, GLFunction::BindVertexArrayOES,
                         GLFunction::DeleteVertexArraysOES, GLFunction::IsVertexArrayOES,
                         GLFunction::MapBufferOES, GLFunction::UnmapBufferOES,
                         GLFunction::GetBufferPointervOES, GLFunction::DiscardFramebufferEXT})
    {
        const std::string name = e2d::gl::name(f);
        SCOPED_TRACE(name);
        // The size check keeps the suffix compare away from names shorter than three characters.
        EXPECT_TRUE(name.size() > 3 && (name.compare(name.size() - 3, 3, "OES") == 0 ||
                                        name.compare(name.size() - 3, 3, "EXT") == 0));
    }
}

TEST(GLEntryPointsTest, VertexArrayObjectsAndBufferMappingWorkThroughTheTable)
{
    e2d::EglContext context;
    // A current context is needed before calls through the table reach a driver.
    ASSERT_TRUE(context.create());

    GLuint vao = 0;
    glGenVertexArraysOES(1, &vao);
    ASSERT_NE(vao, 0u);
    glBindVertexArrayOES(vao);
    EXPECT_EQ(glIsVertexArrayOES(vao), GLboolean(GL_TRUE));
    glBindVertexArrayOES(0);
    glDeleteVertexArraysOES(1, &vao);
    // Once deleted, the name no longer counts as a vertex array.
    EXPECT_EQ(glIsVertexArrayOES(vao), GLboolean(GL_FALSE));

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    glBufferData(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
    // Mapping goes through the OES entry; the pointer query must report the same address, and the
    // write is made before unmapping.
    auto* mapped = static_cast<unsigned char*>(glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
    ASSERT_NE(mapped, nullptr);
    void* pointer = nullptr;
    glGetBufferPointervOES(GL_ARRAY_BUFFER, GL_BUFFER_MAP_POINTER_OES, &pointer);
    EXPECT_EQ(pointer, mapped);
    mapped[0] = 42;
    EXPECT_EQ(glUnmapBufferOES(GL_ARRAY_BUFFER), GLboolean(GL_TRUE));
    glDeleteBuffers(1, &buffer);
    // No call in the whole sequence raised a GL error.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GLEntryPointsTest, CallsWithoutACurrentContextDoNothing)
{
    e2d::EglContext context;
    ASSERT_TRUE(context.create());
    // destroy leaves no context current, which the next line checks before any GL call.
    context.destroy();
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint name = 7;
    glGenFramebuffers(1, &name);
    glDeleteFramebuffers(1, &name);
    // With no context the calls run without effect: glGetString returns null and glGetError
    // reports nothing.
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GLEntryPointsTest, TheRecorderCountsKeepsTheLastArgumentsAndPutsTheTableBack)
{
    e2d::EglContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(e2d::gl::load());
    // Saved so the test can check that the recorder swaps these entries while it lives and
    // restores them afterwards.
    const auto realClear = e2d::gl::entries.Clear;
    const auto realGetIntegerv = e2d::gl::entries.GetIntegerv;
    {
        GLCallRecorder recorder;
        // While the recorder lives, Clear points at its wrapper instead of the loaded function.
        EXPECT_NE(e2d::gl::entries.Clear, realClear);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Each call adds to count and overwrites last, so after two clears last holds the second
        // mask.
        EXPECT_EQ(recorder.calls().Clear.count, 2);
        EXPECT_EQ(std::get<0>(recorder.calls().Clear.last),
                  GLbitfield(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
        EXPECT_EQ(recorder.calls().ClearColor.last, std::make_tuple(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(recorder.calls().Viewport.count, 0);

        // The calls still reached GL.
        GLfloat colour[4] = {};
        // Reading the clear colour back shows that ClearColor was passed on to GL, not only
        // recorded.
        glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
        EXPECT_EQ(colour[1], 0.5f);

        GLint seen = 0;
        // onCall only observes a call, while replacement runs in place of the real call, so 1234
        // is written instead of the driver's value.
        recorder.calls().GetIntegerv.onCall = [&seen](GLenum, GLint*) { ++seen; };
        recorder.calls().GetIntegerv.replacement = [](GLenum, GLint* value) { *value = 1234; };
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        EXPECT_EQ(value, 1234);
        EXPECT_EQ(seen, 1);

        // clearCounts zeroes both the count and the stored arguments.
        recorder.clearCounts();
        EXPECT_EQ(recorder.calls().Clear.count, 0);
        EXPECT_EQ(std::get<0>(recorder.calls().Clear.last), 0u);
    }
    // Leaving the scope destroys the recorder, which restores the saved entries; the real query
    // then gives a positive size, not the replacement's 1234.
    EXPECT_EQ(e2d::gl::entries.Clear, realClear);
    EXPECT_EQ(e2d::gl::entries.GetIntegerv, realGetIntegerv);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_GT(size, 0);
    EXPECT_NE(size, 1234);
}

} // namespace
