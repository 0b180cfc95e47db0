#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/RenderFixture.h"
#include "support/SheetWriter.h"
#include "support/TempDir.h"

namespace e2d_test {

/** A picture of one colour, `width` × `height`, opaque. */
inline SheetPicture solidPicture(const std::string& name, int width, int height,
                                 const Rgba& colour = kWhite)
{
    SheetPicture picture;
    picture.name = name;
    picture.width = width;
    picture.height = height;
    for (int i = 0; i < width * height; ++i)
        picture.rgba.insert(picture.rgba.end(), colour.begin(), colour.end());
    return picture;
}

/** The GL fixture with a temporary resource folder as the only search path. */
class SheetFixture : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        e2d::FileUtils::getInstance()->setSearchPaths({resources.path() + "/"});
    }

    /** Writes the sheet's list at `list` and its image at `image`, both under the resource
     *  folder. */
    void writeSheet(const SheetWriter& writer, const std::string& list, const std::string& image,
                    int format, const std::string& textureFileName = std::string())
    {
        ASSERT_TRUE(writer.write(resources.file(list), resources.file(image), format,
                                 textureFileName));
    }

    e2d::TextureCache* textureCache() const { return director()->getTextureCache(); }

    /** A texture of raw RGBA bytes kept by the texture cache under `key`; one colour when
     *  `rgba` is empty. */
    e2d::Texture2D* rawTexture(const std::string& key, int width, int height,
                               Bytes rgba = Bytes(), bool premultiplied = true,
                               const Rgba& colour = kWhite)
    {
        if (rgba.empty())
        {
            for (int i = 0; i < width * height; ++i)
                rgba.insert(rgba.end(), colour.begin(), colour.end());
        }
        auto* image = new e2d::Image();
        e2d::Texture2D* texture = nullptr;
        if (image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height,
                                   8, premultiplied))
            texture = textureCache()->addImage(image, key);
        image->release();
        EXPECT_NE(texture, nullptr) << key;
        return texture;
    }

    TempDir resources;
};

} // namespace e2d_test
