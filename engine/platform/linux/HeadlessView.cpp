/*
 * Builds a view without a window. create allocates it, records the size, then initialises the base
 * view, whose setupSurface override installs an E2DES2Renderer. It then sizes that renderer's
 * framebuffer, refusing the view if either step fails. resize later changes the recorded size and
 * lays the view out again. swapBuffers counts presents.
 */
#include "platform/linux/HeadlessView.h"

#include <new>

#include "foundation/base/Log.h"

namespace e2d {

HeadlessView* HeadlessView::create(int width, int height, const std::string& pixelFormat,
                                   unsigned depthFormat, bool multiSampling,
                                   unsigned numberOfSamples)
{
    HeadlessView* view = new (std::nothrow) HeadlessView();
    if (!view)
        return nullptr;
    // layerPixelSize answers from these fields, so they hold the size before the view is
    // initialised.
    view->width_ = width;
    view->height_ = height;
    const Rect frame(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    // A headless view that cannot draw would fail every frame in silence: refuse it here.
    if (!view->initWithFrame(frame, pixelFormat, depthFormat, false, multiSampling,
                             numberOfSamples) ||
        !view->getES2Renderer()->resizeFromLayer(width, height))
    {
        log("HeadlessView: no %dx%d view", width, height);
        // release drops the reference taken by new; the failed view is never autoreleased.
        view->release();
        return nullptr;
    }
    // The caller must retain the view to keep it past the autorelease pool.
    view->autorelease();
    return view;
}

bool HeadlessView::setupSurface()
{
    std::unique_ptr<E2DES2Renderer> renderer =
        E2DES2Renderer::create(depthFormat_, convertPixelFormat(pixelformat_), nullptr,
                               multiSampling_, requestedSamples_);
    // A failed renderer makes setupSurface fail.
    if (!renderer)
        return false;
    setRenderer(std::move(renderer));
    return true;
}

Size HeadlessView::layerPixelSize() const
{
    return Size(static_cast<float>(width_), static_cast<float>(height_));
}

E2DES2Renderer* HeadlessView::getES2Renderer() const
{
    return static_cast<E2DES2Renderer*>(getRenderer());
}

bool HeadlessView::resize(int width, int height)
{
    E2DES2Renderer* renderer = getES2Renderer();
    // The context is made current first; with no renderer or no current context, the size is left
    // unchanged.
    if (!renderer || !renderer->makeCurrent())
        return false;
    // For example, resize(0, 600) logs, keeps the old size and returns false.
    if (!E2DES2Renderer::isSizeInRange(width, height))
    {
        log("HeadlessView: a %dx%d framebuffer is out of range; keeping %dx%d", width, height,
            width_, height_);
        return false;
    }
    width_ = width;
    height_ = height;
    // layout runs after the fields change, so layerPixelSize reports the new size; an incomplete
    // framebuffer returns false but keeps that size.
    layout();
    return renderer->isComplete();
}

void HeadlessView::swapBuffers()
{
    E2DEAGLView::swapBuffers();
    // Counted only after the base present has run.
    ++presentCount_;
}

} // namespace e2d
