#pragma once

#include <string>

#include "foundation/base/Ref.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"

namespace e2d {

class Texture2D;

/**
 * One rectangular picture inside a texture: its place in pixels, whether it is stored turned a
 * quarter clockwise, its trim offset (centre of the trimmed picture relative to the centre of the
 * untrimmed one) and its untrimmed size. Every value comes in pixels and in points, the points
 * being the pixels divided by the director's content scale factor when the frame is made.
 */
class SpriteFrame : public Ref, public Clonable
{
public:
    /** Pixel values; the texture is retained (it may be null). */
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels,
                                          bool rotated, const Vec2& offsetInPixels,
                                          const Size& originalSizeInPixels);
    /** A plain frame over `rect` given in points: not rotated, no offset, untrimmed. */
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);

    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    /** As initWithTexture, holding only the file name: the texture is looked up when asked. */
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels,
                                 bool rotated, const Vec2& offsetInPixels,
                                 const Size& originalSizeInPixels);

    /** A new frame with the same file name, pixel values and texture, autoreleased. */
    SpriteFrame* clone() const override;

    /** Retains the new texture and releases the old one. */
    void setTexture(Texture2D* texture);
    /** The held texture; without one, the texture cache's texture of the file name, which the
     *  frame does not keep. Null when neither gives one. */
    Texture2D* getTexture() const;
    const std::string& getTextureFilename() const { return _textureFilename; }

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }

protected:
    SpriteFrame();

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture;
    std::string _textureFilename;

private:
    void setPixelValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                        const Size& originalSizeInPixels);

    SpriteFrame(const SpriteFrame&) = delete;
    SpriteFrame& operator=(const SpriteFrame&) = delete;
};

} // namespace e2d
