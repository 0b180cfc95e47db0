/*
 * Tests HeadlessView and its E2DES2Renderer: the framebuffer and renderbuffers built for each
 * colour and depth format, resizes and refused sizes, top-down read-back, what swapBuffers
 * discards and flushes, and how creation fails and logs. Most tests use the fixture's kWidth by
 * kHeight view. Others make extra autoreleased views with makeView; each new view's context stays
 * current until the fixture view is made current again. GLCallRecorder watches the calls made when
 * presenting, and LogLines counts logged lines on the failure paths.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#define EGL_NO_X11
#include <EGL/egl.h>

#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/GLView.h"
#include "platform/linux/EglContext.h"
#include "platform/linux/HeadlessView.h"
#include "scene/Scene.h"
#include "support/GLCallRecorder.h"
#include "support/GLFixture.h"

using e2d::E2DEAGLView;
using e2d::HeadlessView;
using e2d_test::GLCallRecorder;
using e2d_test::LogLines;
using e2d_test::Rgba;

namespace {

using HeadlessViewTest = e2d_test::GLFixture;

/** The renderbuffer attached there, 0 for none (ES 2.0 refuses the name query then). */
GLint attachmentName(GLenum attachment)
{
    // Starts at -1 so a query that writes nothing cannot be mistaken for GL_NONE.
    GLint type = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE)
        return 0;
    // An attachment that is present must be a renderbuffer, not a texture.
    EXPECT_EQ(type, GL_RENDERBUFFER);
    GLint name = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
}

GLint renderbufferParameter(GLuint renderbuffer, GLenum parameter)
{
    GLint value = -1;
    // The parameter query reads whichever renderbuffer is bound, so this binds it first and leaves
    // it bound.
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
    return value;
}

void clearColour(float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

/** An autoreleased view made outside the fixture; its context is current afterwards. */
HeadlessView* makeView(int width, int height, unsigned depthFormat,
                       const char* format = E2DEAGLView::kEAGLColorFormatRGBA8,
                       bool multiSampling = false)
{
    // The sample count passed is always 4; the multiSampling flag decides whether sampling is
    // requested.
    return HeadlessView::create(width, height, format, depthFormat, multiSampling, 4);
}

TEST_F(HeadlessViewTest, TheFixtureViewIsACompleteFramebufferWithPackedDepthAndStencil)
{
    e2d::E2DES2Renderer* renderer = view()->getES2Renderer();
    ASSERT_NE(renderer, nullptr);
    // The default framebuffer, colour buffer and depth buffer exist, and no multisample buffers
    // are made.
    EXPECT_NE(renderer->defaultFrameBuffer(), 0u);
    EXPECT_NE(renderer->colorRenderBuffer(), 0u);
    EXPECT_NE(renderer->depthBuffer(), 0u);
    EXPECT_EQ(renderer->msaaFrameBuffer(), 0u);
    EXPECT_EQ(renderer->msaaColorBuffer(), 0u);

    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderer->defaultFrameBuffer())
        << "making the view current binds our framebuffer";
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(attachmentName(GL_COLOR_ATTACHMENT0), GLint(renderer->colorRenderBuffer()));
    EXPECT_EQ(attachmentName(GL_DEPTH_ATTACHMENT), GLint(renderer->depthBuffer()));
    // One packed depth-stencil renderbuffer fills both attachments, so both report the same name.
    EXPECT_EQ(attachmentName(GL_STENCIL_ATTACHMENT), GLint(renderer->depthBuffer()));

    EXPECT_EQ(renderbufferParameter(renderer->colorRenderBuffer(), GL_RENDERBUFFER_WIDTH), kWidth);
    EXPECT_EQ(renderbufferParameter(renderer->colorRenderBuffer(), GL_RENDERBUFFER_HEIGHT), kHeight);
    EXPECT_EQ(renderbufferParameter(renderer->depthBuffer(), GL_RENDERBUFFER_WIDTH), kWidth);
    GLint depthBits = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // The packed format gives at least 24 depth bits and exactly 8 stencil bits.
    EXPECT_GE(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);

    EXPECT_EQ(view()->getWidth(), kWidth);
    EXPECT_EQ(view()->getHeight(), kHeight);
    // Scale 1 at the fixture size, so the frame size in points equals the size in pixels.
    EXPECT_EQ(view()->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(glView()->getFrameSize().width, float(kWidth));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HeadlessViewTest, ColourFormatsAndADepthFormatOfZero)
{
    struct Case
    {
        const char* format;
        unsigned depth;
        GLint internalFormat;
        bool depthBuffer;
    };
    // An unknown format falls back to RGBA8, and a depth format of 0 makes no depth buffer.
    // GL_DEPTH24_STENCIL8_OES fills both the depth and stencil attachments, while
    // GL_DEPTH_COMPONENT16 fills only depth.
    const Case cases[] = {
        {E2DEAGLView::kEAGLColorFormatRGBA8, 0, GL_RGBA8_OES, false},
        {E2DEAGLView::kEAGLColorFormat565, 0, GL_RGB565, false},
        {E2DEAGLView::kEAGLColorFormat565, GL_DEPTH24_STENCIL8_OES, GL_RGB565, true},
        {"anything else", GL_DEPTH_COMPONENT16, GL_RGBA8_OES, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.format) + " depth " + std::to_string(c.depth));
        HeadlessView* other = makeView(64, 32, c.depth, c.format);
        ASSERT_NE(other, nullptr);
        e2d::E2DES2Renderer* renderer = other->getES2Renderer();
        // Checked after a resize, so each format must survive resizing.
        ASSERT_TRUE(other->resize(48, 16));
        EXPECT_EQ(renderer->depthBuffer() != 0, c.depthBuffer);
        EXPECT_EQ(renderbufferParameter(renderer->colorRenderBuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT),
                  c.internalFormat);
        EXPECT_EQ(attachmentName(GL_DEPTH_ATTACHMENT), GLint(renderer->depthBuffer()));
        EXPECT_EQ(attachmentName(GL_STENCIL_ATTACHMENT),
                  c.depth == GL_DEPTH24_STENCIL8_OES ? GLint(renderer->depthBuffer()) : 0);
        GLint depthBits = -1;
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        EXPECT_EQ(depthBits > 0, c.depthBuffer);
    }
    view()->makeCurrent();
    // Clearing the pool releases the views made in the loop after the fixture view is current
    // again; destroying them must not change which context is current.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eglGetCurrentContext(), view()->getRenderer()->context())
        << "destroying another view leaves the current context current";
}

TEST_F(HeadlessViewTest, ASecondResizeKeepsTheDepthBufferAndReportsTheNewSize)
{
    e2d::E2DES2Renderer* renderer = view()->getES2Renderer();
    const GLuint depth = renderer->depthBuffer();
    const GLuint colour = renderer->colorRenderBuffer();

    // The resize to 640 by 1136 keeps the same renderbuffer names and gives them new storage, as
    // the height query below shows.
    ASSERT_TRUE(resize(640, 1136));
    EXPECT_EQ(renderer->depthBuffer(), depth);
    EXPECT_EQ(renderer->colorRenderBuffer(), colour);
    EXPECT_EQ(renderer->backingSize().width, 640.0f);
    EXPECT_EQ(renderer->backingSize().height, 1136.0f);
    EXPECT_EQ(view()->surfaceSize().width, 640.0f);
    EXPECT_EQ(renderbufferParameter(depth, GL_RENDERBUFFER_HEIGHT), 1136);

    const std::string text = renderer->description();
    // The description holds the renderer's address as 8 uppercase hex digits, followed by the
    // backing size.
    EXPECT_TRUE(std::regex_match(text, std::regex("<E2DES2Renderer = [0-9A-F]{8} \\| size = 640x1136>")))
        << text;
    char low[16];
    // Builds the expected digits from the low 32 bits of the pointer.
    std::snprintf(low, sizeof low, "%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(renderer) & 0xFFFFFFFFu));
    EXPECT_NE(text.find(low), std::string::npos) << text;
}

TEST_F(HeadlessViewTest, ReadBackIsTopDownWithTheRectangleCountedFromTheTopLeft)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, kHeight / 2, kWidth, kHeight / 2); // GL counts from the bottom: the top half
    clearColour(1, 0, 0);
    glScissor(0, 0, kWidth, kHeight / 2);
    clearColour(0, 0, 1);
    glScissor(0, kHeight - 1, 1, 1); // the top-left pixel
    clearColour(0, 1, 0);
    glDisable(GL_SCISSOR_TEST);

    // pixelIs counts y from the top: row 0 is the top, with the single green pixel at x 0 and red
    // beside it, and rows from kHeight / 2 down are blue.
    EXPECT_TRUE(pixelIs(0, 0, Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(pixelIs(1, 0, Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(kWidth - 1, kHeight / 2 - 1, Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(kWidth - 1, kHeight / 2, Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(pixelIs(5, kHeight - 1, Rgba{0, 0, 255, 255}));

    // A 2×2 block across the border: the first row read is the upper one.
    const std::vector<std::uint8_t> block = readPixels(10, kHeight / 2 - 1, 2, 2);
    // Two rows of two RGBA pixels make 16 bytes, 8 per row. Bytes 0 and 2 are red and blue of the
    // upper-left pixel, which lies in the red half; bytes 8 and 10 are the same channels of the
    // lower-left pixel, which lies in the blue half.
    ASSERT_EQ(block.size(), 16u);
    EXPECT_EQ(block[0], 255);
    EXPECT_EQ(block[2], 0);
    EXPECT_EQ(block[8], 0);
    EXPECT_EQ(block[10], 255);

    // The whole view, then rectangles that do not lie inside it.
    EXPECT_EQ(readPixels(0, 0, kWidth, kHeight).size(), size_t(kWidth) * kHeight * 4);
    // Refused rectangles: negative x, negative y, a width ending one past the right edge (kWidth -
    // 3 + 4), y at kHeight, zero width and negative height.
    for (const auto& r : std::vector<std::array<int, 4>>{
             {-1, 0, 4, 4}, {0, -1, 4, 4}, {kWidth - 3, 0, 4, 4}, {0, kHeight, 1, 1},
             {0, 0, 0, 5}, {0, 0, 5, -1}})
    {
        SCOPED_TRACE(::testing::PrintToString(r));
        EXPECT_TRUE(readPixels(r[0], r[1], r[2], r[3]).empty());
    }
    // Reading back leaves the view's own framebuffer bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), view()->getRenderer()->defaultFrameBuffer());
}

/** A program that paints every fragment one colour, for the stencil test. */
GLuint flatColourProgram()
{
    const char* vertexSource = "attribute vec2 a_position;\n"
                               "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
    const char* fragmentSource = "precision mediump float;\n"
                                 "void main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }\n";
    // Each shader's compile status is checked so a driver rejection shows at the stage that
    // failed.
    auto compile = [](GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE);
        return shader;
    };
    GLuint program = glCreateProgram();
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Location 0 is bound before linking, because the binding only takes effect at link time; the
    // draw below feeds attribute 0.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    // Attached shaders can be deleted at once; the program keeps using them until it is deleted
    // itself.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    return program;
}

TEST_F(HeadlessViewTest, TheStencilBufferWorksWithRawGL)
{
    clearColour(0, 0, 0);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // Mark the left half of the view in the stencil buffer.
    glEnable(GL_SCISSOR_TEST);
    // The scissored clear sets stencil to 1 only for x from 0 to kWidth / 2 - 1.
    glScissor(0, 0, kWidth / 2, kHeight);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const GLuint program = flatColourProgram();
    glUseProgram(program);
    const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no array buffer bound, the attribute pointer below refers to client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glEnable(GL_STENCIL_TEST);
    // Fragments pass only where the stencil value equals 1, and KEEP leaves the stencil values
    // unchanged.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_STENCIL_TEST);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glDeleteProgram(program);

    // Yellow fills the left half up to x = kWidth / 2 - 1, and black remains from x = kWidth / 2
    // onward.
    EXPECT_TRUE(pixelIs(10, 10, Rgba{255, 255, 0, 255}));
    EXPECT_TRUE(pixelIs(kWidth / 2 - 1, kHeight - 1, Rgba{255, 255, 0, 255}));
    EXPECT_TRUE(pixelIs(kWidth / 2, 10, Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(kWidth - 1, kHeight - 1, Rgba{0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HeadlessViewTest, PresentDiscardsDepthOnlyAndKeepsTheColour)
{
    clearColour(0, 1, 0);
    const int before = view()->getPresentCount();
    {
        GLCallRecorder recorder;
        std::vector<GLenum> discarded;
        GLenum target = 0;
        // Records the target and the attachment list of each discard call.
        recorder.calls().DiscardFramebufferEXT.onCall = [&](GLenum t, GLsizei n, const GLenum* a) {
            target = t;
            discarded.assign(a, a + n);
        };
        glView()->swapBuffers();
        EXPECT_EQ(recorder.calls().DiscardFramebufferEXT.count, 1);
        EXPECT_EQ(target, GLenum(GL_FRAMEBUFFER));
        // Only depth is discarded, so the colour stays for read-back; presenting flushes once and
        // never clears.
        EXPECT_EQ(discarded, std::vector<GLenum>{GL_DEPTH_ATTACHMENT});
        EXPECT_EQ(recorder.calls().Flush.count, 1);
        EXPECT_EQ(recorder.calls().Clear.count, 0);
    }
    EXPECT_EQ(view()->getPresentCount(), before + 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The colour survives presentation at both corners.
    EXPECT_TRUE(pixelIs(0, 0, Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(pixelIs(kWidth - 1, kHeight - 1, Rgba{0, 255, 0, 255}));
}

TEST_F(HeadlessViewTest, WithoutADepthBufferPresentDiscardsNothing)
{
    // Made with depth format 0, and its context is current when its swapBuffers is recorded.
    HeadlessView* other = makeView(16, 16, 0);
    ASSERT_NE(other, nullptr);
    GLCallRecorder recorder;
    other->swapBuffers();
    // With no depth buffer there is nothing to discard, but presenting still flushes once.
    EXPECT_EQ(recorder.calls().DiscardFramebufferEXT.count, 0);
    EXPECT_EQ(recorder.calls().Flush.count, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HeadlessViewTest, FramesThroughThePumpArePresentedAndTheColourIsKept)
{
    director()->runWithScene(e2d::Scene::create());
    const int before = view()->getPresentCount();
    stepFrames(3);
    // The first pass after a start is skipped.
    EXPECT_EQ(view()->getPresentCount(), before + 2);
    // The empty scene leaves the centre black.
    EXPECT_TRUE(pixelIs(kWidth / 2, kHeight / 2, Rgba{0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HeadlessViewTest, AResizeOutOfRangeIsRefusedAndKeepsTheOldSize)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    // Zero, negative, and one past GL_MAX_RENDERBUFFER_SIZE, in either dimension.
    const std::pair<int, int> sizes[] = {{0, 10}, {10, 0}, {-5, 5}, {maxSize + 1, 10}, {10, maxSize + 1}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        LogLines log;
        EXPECT_FALSE(resize(size.first, size.second));
        // Each refusal logs one "out of range" line and leaves the view size and backing size
        // unchanged; resizeFromLayer on the renderer refuses the same sizes when called directly.
        EXPECT_EQ(log.countContaining("out of range"), 1) << log.joined();
        EXPECT_EQ(view()->getWidth(), kWidth);
        EXPECT_EQ(view()->getHeight(), kHeight);
        EXPECT_EQ(view()->getRenderer()->backingSize().width, float(kWidth));
        EXPECT_EQ(view()->getRenderer()->backingSize().height, float(kHeight));
        EXPECT_FALSE(view()->getES2Renderer()->resizeFromLayer(size.first, size.second));
        EXPECT_EQ(view()->getRenderer()->backingSize().height, float(kHeight));
    }
    // Still drawing at the old size.
    clearColour(0, 0, 1);
    EXPECT_TRUE(pixelIs(kWidth - 1, kHeight - 1, Rgba{0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HeadlessViewTest, AnIncompleteFramebufferFailsCreation)
{
    LogLines log;
    // A colour format is no depth format: the depth attachment makes the framebuffer incomplete.
    EXPECT_EQ(makeView(32, 32, GL_RGB565), nullptr);
    // The failed creation logs the incomplete status plus a line naming the requested size, then
    // returns null.
    EXPECT_EQ(log.countContaining("incomplete"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("HeadlessView: no 32x32 view"), 1) << log.joined();
    // The fixture context is made current again, and the failed creation left no GL error behind.
    view()->makeCurrent();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HeadlessViewTest, AForcedEglFailureGivesNoViewAndALogLine)
{
    LogLines log;
    // The switch is turned off straight after the attempt, so the later makeView and other tests
    // get a real context.
    e2d::EglContext::setFailureForTesting(true);
    HeadlessView* failed = makeView(32, 32, GL_DEPTH24_STENCIL8_OES);
    e2d::EglContext::setFailureForTesting(false);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(log.countContaining("EGL: eglCreateContext failed"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("OpenGL ES 2.O is required."), 1) << log.joined();

    // The process goes on, and the next view is made.
    EXPECT_NE(makeView(32, 32, GL_DEPTH24_STENCIL8_OES), nullptr);
}

TEST_F(HeadlessViewTest, AMultisamplingRequestLogsOnceAndDrawsWithout)
{
    LogLines log;
    // Multisampling is asked for but not provided: one log line, no MSAA framebuffer and zero
    // samples, while drawing still reaches the single-sampled buffer.
    HeadlessView* other = makeView(32, 32, GL_DEPTH24_STENCIL8_OES,
                                   E2DEAGLView::kEAGLColorFormatRGBA8, true);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(log.countContaining("multisampling"), 1) << log.joined();
    EXPECT_EQ(other->getRenderer()->msaaFrameBuffer(), 0u);
    GLint samples = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
    clearColour(1, 0, 0);
    // Reads through the new view, whose context is still current; 31,31 is its last pixel counted
    // from the top-left.
    EXPECT_EQ(other->readPixels(31, 31, 1, 1), (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST_F(HeadlessViewTest, PixelSizeAndContentScale)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    // In every case the scale is the width over 320: 480 gives 1.5 and 640 gives 2.0.
    const Case cases[] = {{480, 852, 1.5f}, {640, 1136, 2.0f}, {320, 568, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HeadlessView* other = makeView(c.width, c.height, 0);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getWidth(), c.width);
        EXPECT_EQ(other->getHeight(), c.height);
        EXPECT_FLOAT_EQ(other->getContentScaleFactor(), c.scale);
    }
}

} // namespace
