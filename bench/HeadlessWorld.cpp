/*
 * Sets up a headless GL view on a virtual clock and hands it to the director, and supplies
 * solid-colour textures through the director's texture cache. The constructor installs the clock
 * first and then stops early if no view can be made. The destructor therefore uninstalls the clock
 * in every case, but only ends the director and releases the view when one exists.
 */
#include "HeadlessWorld.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"
#include "platform/linux/HeadlessView.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"

namespace e2d_bench {

HeadlessWorld::HeadlessWorld(int width, int height)
{
    // The final 0 leaves an LP_NUM_THREADS already in the environment untouched.
    setenv("LP_NUM_THREADS", "2", 0);
    e2d::Clock::install(&_clock);
    _view = e2d::HeadlessView::create(width, height, e2d::E2DEAGLView::kEAGLColorFormatRGBA8,
                                      GL_DEPTH24_STENCIL8_OES);
    if (_view == nullptr)
        return;
    // Balanced by the release in the destructor.
    _view->retain();
    _view->makeCurrent();
    e2d::Director* director = e2d::Director::getInstance();
    director->setOpenGLView(e2d::GLView::createWithEAGLView(_view));
    director->setProjection(e2d::Director::Projection::_2D);
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

HeadlessWorld::~HeadlessWorld()
{
    if (_view != nullptr)
    {
        // peekInstance avoids creating a director only to end it.
        if (e2d::Director* director = e2d::Director::peekInstance())
        {
            director->end();
            // One more loop pass is needed for the end request to be carried out.
            director->mainLoop();
        }
        _view->release();
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    e2d::Clock::install(nullptr);
}

e2d::Texture2D* solidTexture(const std::string& key, int side, std::uint8_t shade)
{
    // Every byte, alpha included, holds the shade; a side of 4 gives 64 bytes.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(side * side * 4), shade);
    auto* image = new e2d::Image();
    e2d::Texture2D* texture = nullptr;
    if (image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), side, side, 8,
                               true))
        texture = e2d::Director::getInstance()->getTextureCache()->addImage(image, key);
    // Released whether or not the upload succeeded; the result is null when decoding the raw data
    // fails.
    image->release();
    return texture;
}

} // namespace e2d_bench
