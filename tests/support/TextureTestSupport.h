#pragma once

#include "support/RenderFixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/Ref.h"
#include "renderer/Texture2D.h"
#include "support/ImageWriters.h"

namespace e2d {
class Image;
}

namespace e2d_test {

/** Drops one reference when the holder goes. */
struct ReleaseRef
{
    void operator()(e2d::Ref* ref) const
    {
        if (ref != nullptr)
            ref->release();
    }
};
template <class T>
using Held = std::unique_ptr<T, ReleaseRef>;

/** An image decoded from file bytes held in memory (null when they do not decode). */
Held<e2d::Image> decodeImage(const Bytes& file);
/** An image of raw RGBA pixels. */
Held<e2d::Image> rawImage(int width, int height, const Bytes& rgba, bool premultiplied = false);

/**
 * Texture tests: the 2D projection on a cleared (transparent) screen, and the default alpha
 * pixel format put back after each test.
 */
class TextureFixture : public RenderFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Draws the texture unblended, one texel a pixel (nearest filtering), its first row at the
     *  top, with its bottom-left corner at GL pixel (x, y). */
    void drawTexture(e2d::Texture2D* texture, int x = 0, int y = 0);
    /** The texel (column, row) of a texture drawn by drawTexture at (x, y); row 0 is its first
     *  uploaded row. */
    Rgba drawnTexel(const e2d::Texture2D* texture, int column, int row, int x = 0,
                    int y = 0) const;
    /** Level 0 of an RGBA8888 texture read through a framebuffer, rows in upload order. */
    static Bytes readTexture(const e2d::Texture2D* texture);
    /** Expects `made` to be held by its cache alone and to equal `expected` in size, format,
     *  alpha kind and texels. */
    static void expectSameTexture(const e2d::Texture2D* made, const e2d::Texture2D* expected);

private:
    e2d::Texture2D::PixelFormat _savedDefaultFormat = e2d::Texture2D::PixelFormat::AUTO;
};

} // namespace e2d_test
