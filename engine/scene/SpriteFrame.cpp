/*
 * Describes one picture inside a texture, keeping its rectangle, trim offset and untrimmed size
 * both in pixels and in points. setPixelValues stores the pixel values and derives the point
 * values by dividing by the director's content scale factor; the createWithTexture that takes
 * points multiplies by that factor first. A frame either retains its texture through setTexture or
 * keeps only a file name, which getTexture resolves through the texture cache each time it is
 * asked.
 */
#include "scene/SpriteFrame.h"

#include <new>

#include "scene/SceneDirector.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace e2d {

namespace {

float contentScaleFactor()
{
    return SceneDirector::getInstance()->getContentScaleFactor();
}

} // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels,
                                            bool rotated, const Vec2& offsetInPixels,
                                            const Size& originalSizeInPixels)
{
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame && frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels,
                                        originalSizeInPixels))
    {
        frame->autorelease();
        return frame;
    }
    delete frame;
    return nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    const float scale = contentScaleFactor();
    // Example: with a scale factor of 2, a rect of (10, 20, 30, 40) points becomes (20, 40, 60,
    // 80) pixels, which setPixelValues divides back for the point values.
    const Rect rectInPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                            rect.size.height * scale);
    return createWithTexture(texture, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

SpriteFrame::SpriteFrame() : _rotated(false), _texture(nullptr) {}

SpriteFrame::~SpriteFrame()
{
    if (_texture)
        _texture->release();
}

void SpriteFrame::setPixelValues(const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& originalSizeInPixels)
{
    const float scale = contentScaleFactor();
    _rectInPixels = rectInPixels;
    _rotated = rotated;
    _offsetInPixels = offsetInPixels;
    _originalSizeInPixels = originalSizeInPixels;
    _rect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale,
                 rectInPixels.size.width / scale, rectInPixels.size.height / scale);
    _offset = Vec2(offsetInPixels.x / scale, offsetInPixels.y / scale);
    _originalSize = Size(originalSizeInPixels.width / scale, originalSizeInPixels.height / scale);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels)
{
    setTexture(texture);
    setPixelValues(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels,
                                          bool rotated, const Vec2& offsetInPixels,
                                          const Size& originalSizeInPixels)
{
    // A held texture is dropped so that getTexture falls back to the file name.
    setTexture(nullptr);
    _textureFilename = filename;
    setPixelValues(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

SpriteFrame* SpriteFrame::clone() const
{
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy)
        return nullptr;
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _originalSizeInPixels);
    // The texture is set after the file name, so a clone of a frame that held a texture holds it
    // too rather than only the name.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    // Passing the same pointer returns early, so nothing is released or retained.
    if (texture == _texture)
        return;
    retainInto(_texture, texture);
}

Texture2D* SpriteFrame::getTexture() const
{
    if (_texture)
        return _texture;
    // The cache's texture is returned without being stored, so each call on a frame without a held
    // texture asks the cache again.
    if (!_textureFilename.empty())
        return SceneDirector::getInstance()->getTextureCache()->addImage(_textureFilename);
    return nullptr;
}

} // namespace e2d
