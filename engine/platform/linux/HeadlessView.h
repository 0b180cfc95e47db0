#pragma once

#include <string>

#include "platform/E2DEAGLView.h"
#include "platform/linux/E2DES2Renderer.h"

namespace e2d {

/**
 * The view without a window: an E2DES2Renderer's framebuffer object of a size we choose stands
 * in for the window's surface. Presenting keeps the colour buffer, so a frame can be read back
 * after it was presented (tests, screenshots). Making the view current also binds that
 * framebuffer (the renderer does it): the surfaceless context's framebuffer 0 is undefined.
 */
class HeadlessView : public E2DEAGLView
{
public:
    /** An autoreleased view of (width × height) pixels with a complete framebuffer; null, after a
     *  log line, when no ES 2 context can be had, the size is out of range or the framebuffer is
     *  incomplete. `pixelFormat` is a colour format name (kEAGLColorFormatRGBA8,
     *  kEAGLColorFormat565). */
    static HeadlessView* create(int width, int height, const std::string& pixelFormat,
                                unsigned depthFormat, bool multiSampling = false,
                                unsigned numberOfSamples = 0);

    /** Stands for the layer changing size: lays the view out at (width × height) pixels. False,
     *  after a log line, with the old size kept, for a side outside 1..GL_MAX_RENDERBUFFER_SIZE;
     *  false when the framebuffer is incomplete afterwards. */
    bool resize(int width, int height);

    /** Discards depth, flushes, keeps the colour; counts the presents. */
    void swapBuffers() override;
    int getPresentCount() const { return presentCount_; }

    E2DES2Renderer* getES2Renderer() const;

protected:
    HeadlessView() = default;

    bool setupSurface() override;
    Size layerPixelSize() const override;

private:
    int width_ = 0;
    int height_ = 0;
    int presentCount_ = 0;
};

} // namespace e2d
