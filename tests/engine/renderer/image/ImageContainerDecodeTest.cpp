/*
 * Decodes PVR, DDS, KTX and PKM containers from memory and checks each one's file type, render
 * format, mipmap table, pixels and log output. The fixture destroys the Configuration singleton
 * before and after each test, so no GPU capability is known: compressed data is either expanded in
 * software or refused. The helpers build payloads and expectations. blocks repeats one red DXT1
 * block and counting gives bytes 0, 1, 2 and onward. expectLevels checks each level's offset from
 * getData and its length, and allRed checks the decoded RGBA pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "platform/Configuration.h"

using e2d::Image;
using e2d_test::Bytes;
using image_test::Decoded;
using image_test::LogCapture;
using PixelFormat = e2d::Texture2D::PixelFormat;

namespace {

// Every one of its 16 pixels is colour 0: red 248, opaque.
const Bytes kRedBlock = e2d_test::colourBlock(0xF800, 0xF800, 0);

Bytes blocks(int count)
{
    std::vector<Bytes> parts(size_t(count), kRedBlock);
    return e2d_test::concat(parts);
}

Bytes counting(size_t length)
{
    Bytes bytes(length);
    // The cast wraps past 255; the lengths used here stay below that.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

struct Level
{
    size_t offset;
    int length;
};

void expectLevels(const Decoded& image, const std::vector<Level>& levels)
{
    // ASSERT rather than EXPECT, so a short mipmap table ends the check before the loop indexes
    // past it.
    ASSERT_EQ(image->getNumberOfMipmaps(), int(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i)
    {
        SCOPED_TRACE("level " + std::to_string(i));
        // Each level must start at its given byte offset inside the single getData buffer.
        EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + levels[i].offset);
        EXPECT_EQ(image->getMipmaps()[i].len, levels[i].length);
    }
}

bool allRed(const Decoded& image)
{
    const Bytes pixels = image.pixels();
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        if (pixels[i] != 248 || pixels[i + 1] != 0 || pixels[i + 2] != 0 || pixels[i + 3] != 255)
            return false;
    // A decode that produced no pixels is not counted as all red.
    return !pixels.empty();
}

class ImageContainers : public ::testing::Test
{
protected:
    // A fresh registry: no GPU looked at, so no PVRTC, no BGRA8888.
    void SetUp() override { e2d::Configuration::destroyInstance(); }
    // Resets again so the next test does not inherit the registry this one built.
    void TearDown() override { e2d::Configuration::destroyInstance(); }
};

TEST_F(ImageContainers, PvrV2UncompressedLevelsFollowEachOtherUnraised)
{
    // 4 x 2, 2 x 1, 1 x 1 of four bytes a pixel: no level is raised to two pixels a side.
    Decoded image(e2d_test::pvr2File(4, 2, 18, counting(44)));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image->getFileType(), Image::Format::PVR);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_FALSE(image->isPremultipliedAlphaKnown());
    EXPECT_EQ(image.pixels(), counting(44));
    expectLevels(image, {{0, 32}, {32, 8}, {40, 4}});
}

TEST_F(ImageContainers, PvrFormatsAndCapabilities)
{
    struct Case
    {
        const char* name;
        Bytes file;
        bool ok;
        bool premultiplied;
        bool known;
    };
    // The v2 failures are a code with no format, 43 of the 44 bytes needed, and two formats the
    // empty registry does not support. The v3 cases show the flags value 2 turning premultiplied
    // alpha on.
    const Case cases[] = {
        {"v2 code 20 has no format", e2d_test::pvr2File(2, 2, 20, counting(16)), false, false, true},
        {"v2 last level one byte short", e2d_test::pvr2File(4, 2, 18, counting(43)), false, false, true},
        {"v2 BGRA8888 without GPU support", e2d_test::pvr2File(2, 2, 26, counting(16)), false, false, true},
        {"v2 PVRTC4 without GPU support", e2d_test::pvr2File(8, 8, 25, counting(32)), false, false, true},
        {"v3 flag 2", e2d_test::pvr3File(2, 2, 0x0808080861626772ull, 1, counting(16), 2), true, true, true},
        {"v3 without flags", e2d_test::pvr3File(2, 2, 0x0808080861626772ull, 1, counting(16), 0), true, false, true},
        {"v3 BGRA8888 without GPU support", e2d_test::pvr3File(2, 2, 0x0808080861726762ull, 1, counting(16)), false,
         false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Decoded image(c.file);
        // The file type is PVR even when decoding fails, so it is set from the header before the
        // payload is checked.
        EXPECT_EQ(image->getFileType(), Image::Format::PVR);
        ASSERT_EQ(image.ok, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
            EXPECT_EQ(image->isPremultipliedAlphaKnown(), c.known);
            EXPECT_TRUE(log.lines().empty());
        }
        else
        {
            // A refused PVR logs exactly one line; a successful one logs none.
            EXPECT_EQ(log.lines().size(), 1u);
        }
    }
}

TEST_F(ImageContainers, DdsLevelsAreExpandedWithSidesOfAtLeastOne)
{
    // 8 x 4, 4 x 2, 2 x 1 and 1 x 1: the last two are partial blocks, and the 1-pixel-high
    // level still has a row.
    Decoded image(e2d_test::ddsFile(8, 4, "DXT1", 4, blocks(5)));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image->isCompressed());
    EXPECT_EQ(image->getDataLen(), 128 + 32 + 8 + 4);
    expectLevels(image, {{0, 128}, {128, 32}, {160, 8}, {168, 4}});
    EXPECT_TRUE(allRed(image));
}

TEST_F(ImageContainers, PartialBlocksAreDecodedAndClipped)
{
    const std::pair<int, int> sides[] = {{6, 6}, {2, 2}, {1, 1}, {5, 3}};
    for (const auto& side : sides)
    {
        SCOPED_TRACE(std::to_string(side.first) + " x " + std::to_string(side.second));
        // Sides round up to whole 4 x 4 blocks: 6 x 6 needs 2 * 2 = 4, 5 x 3 needs 2 * 1 = 2, and
        // 1 x 1 still needs one. The data length is the unrounded w * h * 4, so a block's extra
        // pixels are dropped.
        const int blockCount = ((side.first + 3) / 4) * ((side.second + 3) / 4);
        Decoded image(e2d_test::ddsFile(uint32_t(side.first), uint32_t(side.second), "DXT1", 1, blocks(blockCount)));
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image->getDataLen(), side.first * side.second * 4);
        EXPECT_TRUE(allRed(image));
    }
}

TEST_F(ImageContainers, DdsCountZeroIsOneLevelAndKtxAndPkmExpand)
{
    // A DDS mipmap count of 0 still yields one level of 64 bytes.
    Decoded dds(e2d_test::ddsFile(4, 4, "DXT1", 0, kRedBlock));
    ASSERT_TRUE(dds.ok);
    expectLevels(dds, {{0, 64}});

    Decoded ktx(e2d_test::ktxFile(4, 4, 0x8C92, 1, {e2d_test::colourBlock(0x001F, 0x001F, 0)}));
    ASSERT_TRUE(ktx.ok);
    EXPECT_EQ(ktx->getFileType(), Image::Format::ATITC);
    EXPECT_EQ(ktx->getRenderFormat(), PixelFormat::RGBA8888);
    expectLevels(ktx, {{0, 64}});
    // ATC's first colour: red from the lowest five bits, green from bits 4 to 9.
    const Bytes ktxPixels = ktx.pixels();
    for (size_t i = 0; i < ktxPixels.size(); i += 4)
        ASSERT_EQ(Bytes(ktxPixels.begin() + long(i), ktxPixels.begin() + long(i) + 4), Bytes({248, 4, 0, 255}));

    // A KTX count of 0 likewise gives one level.
    Decoded ktxCountZero(e2d_test::ktxFile(4, 4, 0x8C92, 0, {kRedBlock}));
    ASSERT_TRUE(ktxCountZero.ok);
    expectLevels(ktxCountZero, {{0, 64}});

    // The 16 bytes are the two ETC1 blocks a 5 x 3 image rounds up to. PKM output is RGB888 with
    // an empty mipmap table.
    Decoded pkm(e2d_test::pkmFile(5, 3, counting(16)));
    ASSERT_TRUE(pkm.ok);
    EXPECT_EQ(pkm->getFileType(), Image::Format::ETC);
    EXPECT_EQ(pkm->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(pkm->getDataLen(), 5 * 3 * 3);
    EXPECT_EQ(pkm->getNumberOfMipmaps(), 0);
}

TEST_F(ImageContainers, InvalidContainersGiveFalseAndOneLine)
{
    // The DDS gives four blocks where five are needed, and DXT2 is not accepted. Zero sides are
    // refused for both DDS and KTX, and an 8 x 4 PKM needs 16 bytes but has 8.
    const std::pair<const char*, Bytes> cases[] = {
        {"DDS level past the end", e2d_test::ddsFile(8, 4, "DXT1", 4, blocks(4))},
        {"DDS unknown FourCC", e2d_test::ddsFile(4, 4, "DXT2", 1, blocks(2))},
        {"DDS zero sides", e2d_test::ddsFile(0, 0, "DXT1", 1, blocks(1))},
        {"KTX zero sides", e2d_test::ktxFile(0, 0, 0x8C92, 1, {kRedBlock})},
        {"PKM short of blocks", e2d_test::pkmFile(8, 4, counting(8))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        LogCapture log;
        Decoded image(c.second);
        EXPECT_FALSE(image.ok);
        EXPECT_EQ(image->getData(), nullptr);
        EXPECT_EQ(image->getNumberOfMipmaps(), 0);
        ASSERT_EQ(log.lines().size(), 1u);
        // rfind at position 0 tests that the line starts with the prefix; images decoded from
        // memory are named memory in the line.
        EXPECT_EQ(log.lines()[0].rfind("Image: memory: ", 0), 0u) << log.lines()[0];
    }
}

} // namespace
