#pragma once

#include "platform/E2DESRenderer.h"

struct GLFWwindow;

namespace e2d {

/**
 * The window's renderer: the OpenGL ES 2 context GLFW made through EGL for the window, drawing
 * into the window surface's framebuffer 0. The surface's size is the window's business; a
 * resize only records the size the view read from GLFW. The context belongs to the window, so
 * the renderer owns nothing and may outlive the window (its calls then do nothing).
 */
class WindowRenderer : public E2DESRenderer
{
public:
    explicit WindowRenderer(GLFWwindow* window);

    /** Forgets the window (it is being destroyed); later calls do nothing. */
    void detach() { window_ = nullptr; }

    /** Records the size when it is in range and framebuffer 0 is complete. */
    bool resizeFromLayer(int width, int height) override;
    Size backingSize() const override;
    void* context() const override;
    bool makeCurrent() override;
    /** Discards depth (GL_DEPTH_EXT: framebuffer 0 names its buffers, not attachments), then
     *  swaps. */
    bool presentRenderbuffer() override;
    GLuint colorRenderBuffer() const override { return 0; }
    GLuint defaultFrameBuffer() const override { return 0; }
    std::string description() const override;

private:
    GLFWwindow* window_;
    int backingWidth_ = 0;
    int backingHeight_ = 0;
    bool hasDepth_ = false;
    bool discardSupported_ = false;
};

} // namespace e2d
