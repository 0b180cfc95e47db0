/*
 * Checks the ImageContainer parsers for PVR v2 and v3, DDS, KTX, PKM and TGA on files built by the
 * e2d_test writers. Each file is parsed from a heap copy through parse, which gathers the verdict,
 * the description and the reason. expectLevels then compares the level table (file offset, byte
 * length, width, height) against worked values. The tests cover refusals and the substring of
 * their reason, level chains and the 16-level cap, block rounding, format and premultiplied
 * mapping, and decodeLevel with decodedLevelLength.
 */
#include "renderer/image/ImageContainer.h"

#include <gtest/gtest.h>

#include "support/ContainerWriters.h"

using e2d::ImageContainer;
using e2d::ImageContainerInfo;
using e2d::Texture2D;
using e2d_test::Bytes;
using e2d_test::HeapCopy;
using PF = Texture2D::PixelFormat;

namespace {

// These are format words for the PVR v3 and KTX writers. The tests below show the parsers map them
// to RGBA8888, PVRTC4, ATC_RGB and ATC_INTERPOLATED_ALPHA in that order.
constexpr uint64_t kPVR3RGBA8888 = 0x0808080861626772ull;
constexpr uint64_t kPVR3PVRTC4 = 2;
constexpr uint32_t kATCRGB = 0x8C92;
constexpr uint32_t kATCInterpolated = 0x87EE;

using Parser = bool (*)(const unsigned char*, size_t, ImageContainerInfo&, std::string&);

// The result of one parse, where ok stays false unless the parser accepts.
struct Parsed
{
    bool ok = false;
    ImageContainerInfo info;
    std::string reason;
};

Parsed parse(Parser parser, const Bytes& file)
{
    HeapCopy bytes(file);
    Parsed result;
    result.ok = parser(bytes.data(), bytes.size(), result.info, result.reason);
    return result;
}

// offset counts from the start of the file, not from the image data, as the 52 + n offsets of the
// PVR files below show.
struct Level
{
    size_t offset;
    size_t length;
    int width;
    int height;
};

// The count is asserted first so that info.levels[i] is read only for levels the parser reported.
void expectLevels(const ImageContainerInfo& info, const std::vector<Level>& levels)
{
    ASSERT_EQ(info.numberOfMipmaps, static_cast<int>(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i)
    {
        SCOPED_TRACE("level " + std::to_string(i));
        EXPECT_EQ(info.levels[i].offset, levels[i].offset);
        EXPECT_EQ(info.levels[i].length, levels[i].length);
        EXPECT_EQ(info.levels[i].width, levels[i].width);
        EXPECT_EQ(info.levels[i].height, levels[i].height);
    }
}

Bytes zeros(size_t length)
{
    return Bytes(length, 0);
}

struct RejectCase
{
    const char* name;
    Parser parser;
    Bytes file;
    const char* reasonPart;
};

TEST(Container, RejectsWhatTheHeaderCannotBack)
{
    // Most sizes are one short of what the header needs. PVR v3 2 x 2 RGBA8888 with two levels
    // needs 16 + 4 = 20 bytes and has 19. DDS 8 x 4 DXT1 needs 16 + 8 = 24 and has 23. KTX 8 x 8
    // needs 8 bytes for level 1 and has 7. PKM 5 x 4 is 2 ETC blocks of 8 bytes and has 15. TGA 1
    // x 1 at 24 bits needs 3 and has 2. A DDS file of 127 bytes is one short of the 128 where its
    // data starts. Height 16385 is one past the side limit.
    const RejectCase cases[] = {
        {"PVR v2 format code 20", ImageContainer::parsePVRv2, e2d_test::pvr2File(2, 2, 20, zeros(16)), "pixel format"},
        {"PVR v2 unknown code", ImageContainer::parsePVRv2, e2d_test::pvr2File(2, 2, 99, zeros(16)), "pixel format"},
        {"PVR v2 data length past the end", ImageContainer::parsePVRv2,
         e2d_test::pvr2File(2, 2, 18, zeros(16), 17), "passes the end"},
        {"PVR v2 level shorter than its size", ImageContainer::parsePVRv2, e2d_test::pvr2File(4, 2, 18, zeros(34)),
         "level 1"},
        {"PVR v2 without data", ImageContainer::parsePVRv2, e2d_test::pvr2File(2, 2, 18, {}), "no image data"},
        {"PVR v2 seventeen levels", ImageContainer::parsePVRv2, e2d_test::pvr2File(1, 1, 18, zeros(17 * 4)),
         "more than 16"},
        {"PVR v2 without tag", ImageContainer::parsePVRv2, e2d_test::pvr3File(2, 2, kPVR3RGBA8888, 1, zeros(16)),
         "PVR!"},
        {"PVR v3 unknown format", ImageContainer::parsePVRv3, e2d_test::pvr3File(2, 2, 0x0808080861626700ull, 1, zeros(16)),
         "pixel format"},
        {"PVR v3 metadata past the end", ImageContainer::parsePVRv3,
         e2d_test::pvr3File(2, 2, kPVR3RGBA8888, 1, zeros(16), 0, zeros(4), 21), "metadata length"},
        {"PVR v3 metadata length near 2^32", ImageContainer::parsePVRv3,
         e2d_test::pvr3File(2, 2, kPVR3RGBA8888, 1, zeros(16), 0, {}, 0xFFFFFFF0), "metadata length"},
        {"PVR v3 level past the end", ImageContainer::parsePVRv3, e2d_test::pvr3File(2, 2, kPVR3RGBA8888, 2, zeros(19)),
         "level 1"},
        {"PVR v3 seventeen levels", ImageContainer::parsePVRv3, e2d_test::pvr3File(1, 1, kPVR3RGBA8888, 17, zeros(68)),
         "mipmap count"},
        {"PVR v3 no levels", ImageContainer::parsePVRv3, e2d_test::pvr3File(1, 1, kPVR3RGBA8888, 0, zeros(4)),
         "mipmap count"},
        {"PVR v3 width 0", ImageContainer::parsePVRv3, e2d_test::pvr3File(0, 2, kPVR3RGBA8888, 1, zeros(16)), "size"},
        {"PVR v3 height 16385", ImageContainer::parsePVRv3, e2d_test::pvr3File(1, 16385, kPVR3RGBA8888, 1, zeros(65540)),
         "size"},
        {"PVR v3 width 2^31", ImageContainer::parsePVRv3, e2d_test::pvr3File(0x80000000u, 1, kPVR3RGBA8888, 1, zeros(16)),
         "size"},
        {"DDS FourCC DXT2", ImageContainer::parseDDS, e2d_test::ddsFile(4, 4, "DXT2", 1, zeros(16)), "FourCC"},
        {"DDS seventeen levels", ImageContainer::parseDDS, e2d_test::ddsFile(65536 >> 2, 4, "DXT1", 17, zeros(1 << 16)),
         "more than 16"},
        {"DDS level past the end", ImageContainer::parseDDS, e2d_test::ddsFile(8, 4, "DXT1", 2, zeros(23)), "level 1"},
        {"DDS height 0", ImageContainer::parseDDS, e2d_test::ddsFile(4, 0, "DXT1", 1, zeros(8)), "size"},
        {"DDS 127 bytes", ImageContainer::parseDDS, Bytes(127, 'D'), "header"},
        {"KTX internal format not ATC", ImageContainer::parseKTX, e2d_test::ktxFile(4, 4, 0x8D64, 1, {zeros(8)}),
         "internal format"},
        {"KTX zero height", ImageContainer::parseKTX, e2d_test::ktxFile(4, 0, kATCRGB, 1, {zeros(8)}), "size"},
        {"KTX key-value past the end", ImageContainer::parseKTX,
         e2d_test::ktxFile(4, 4, kATCRGB, 1, {zeros(8)}, zeros(4), 17), "key-value length"},
        {"KTX key-value length near 2^32", ImageContainer::parseKTX,
         e2d_test::ktxFile(4, 4, kATCRGB, 1, {zeros(8)}, {}, 0xFFFFFFFC), "key-value length"},
        {"KTX level past the end", ImageContainer::parseKTX,
         e2d_test::ktxFile(8, 8, kATCRGB, 2, {zeros(32), zeros(7)}), "level 1"},
        {"KTX seventeen levels", ImageContainer::parseKTX, e2d_test::ktxFile(16384, 1, kATCRGB, 17, {zeros(8)}), "more than 16"},
        {"PKM format 1", ImageContainer::parsePKM, e2d_test::pkmFile(4, 4, zeros(8), 1), "header"},
        {"PKM blocks short", ImageContainer::parsePKM, e2d_test::pkmFile(5, 4, zeros(15)), "level 0"},
        {"PKM width 0", ImageContainer::parsePKM, e2d_test::pkmFile(0, 4, zeros(8)), "size"},
        {"TGA depth 8 true colour", ImageContainer::parseTGA,
         e2d_test::tgaFile({2, 8, 1, 1, 0x20, {}, 0, 0, {1}}), "does not suit"},
        {"TGA depth 16 grey", ImageContainer::parseTGA, e2d_test::tgaFile({3, 16, 1, 1, 0x20, {}, 0, 0, {1, 2}}),
         "does not suit"},
        {"TGA depth 15", ImageContainer::parseTGA, e2d_test::tgaFile({2, 15, 1, 1, 0x20, {}, 0, 0, {1, 2}}), "depth 15"},
        {"TGA colour-mapped", ImageContainer::parseTGA, e2d_test::tgaFile({1, 8, 1, 1, 0, {}, 1, 24, {0}}), "type 1"},
        {"TGA pixels short", ImageContainer::parseTGA, e2d_test::tgaFile({2, 24, 1, 1, 0, {}, 0, 0, {1, 2}}), "level 0"},
    };
    // A DDS file asking for 17 levels is refused even though a 16384 side allows only 15, while
    // asking for 16 in SixteenLevelsFillTheTable is trimmed to 15. So the cap applies to the count
    // written in the header.
    for (const RejectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Parsed result = parse(c.parser, c.file);
        EXPECT_FALSE(result.ok);
        // Only a substring of the reason is matched, which ties each refusal to the check that
        // made it without fixing the full wording.
        EXPECT_NE(result.reason.find(c.reasonPart), std::string::npos) << result.reason;
    }
}

TEST(Container, PVRv2LevelsOfAPlainFormatAreNotRaised)
{
    // 4 x 2 RGBA8888 with three levels: 32 + 8 + 4 bytes, entries at 0, 32 and 40 of the data.
    const Parsed result = parse(ImageContainer::parsePVRv2, e2d_test::pvr2File(4, 2, 18, zeros(44)));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.info.kind, ImageContainerInfo::Kind::PVR_V2);
    EXPECT_EQ(result.info.pixelFormat, PF::RGBA8888);
    EXPECT_EQ(result.info.bitsPerPixel, 32);
    // The PVR v2 header is 52 bytes, and the data follows it directly.
    EXPECT_EQ(result.info.dataOffset, 52u);
    EXPECT_EQ(result.info.dataLength, 44u);
    // A v2 file leaves premultiplied alpha unknown, whereas a v3 file is reported as known in
    // PVRFormatMapsAndFlags.
    EXPECT_FALSE(result.info.premultipliedKnown);
    expectLevels(result.info, {{52 + 0, 32, 4, 2}, {52 + 32, 8, 2, 1}, {52 + 40, 4, 1, 1}});
}

TEST(Container, SixteenLevelsFillTheTable)
{
    const Parsed v2 = parse(ImageContainer::parsePVRv2, e2d_test::pvr2File(1, 1, 18, zeros(16 * 4)));
    const Parsed v3 = parse(ImageContainer::parsePVRv3, e2d_test::pvr3File(1, 1, kPVR3RGBA8888, 16, zeros(16 * 4)));
    for (const Parsed* result : {&v2, &v3})
    {
        ASSERT_TRUE(result->ok) << result->reason;
        EXPECT_EQ(result->info.numberOfMipmaps, 16);
        // With no metadata both versions start their data at 52, and sixteen 1 x 1 RGBA8888 levels
        // of 4 bytes each put the last one at 52 + 60.
        EXPECT_EQ(result->info.levels[15].offset, 52u + 15 * 4);
    }
    // The longest chain a DDS side allows: 16384 down to 1 in fifteen levels.
    const Parsed dds = parse(ImageContainer::parseDDS, e2d_test::ddsFile(16384, 1, "DXT1", 16, zeros(8193 * 8)));
    ASSERT_TRUE(dds.ok) << dds.reason;
    // Widths 16384 down to 4 take 4096 down to 1 DXT1 block, 8191 blocks in all. Widths 2 and 1
    // take one block each, which makes 8193 blocks of 8 bytes. The header asks for 16 levels, but
    // the chain ends at 15.
    EXPECT_EQ(dds.info.numberOfMipmaps, 15);
}

TEST(Container, PVRTCLevelsAreRaisedToTwoBlocks)
{
    // PVRTC 4 bits: 4 x 4 is one block each way, raised to 2 x 2 blocks of 8 bytes; so is 2 x 2.
    const Parsed v3 = parse(ImageContainer::parsePVRv3, e2d_test::pvr3File(4, 4, kPVR3PVRTC4, 2, zeros(64)));
    ASSERT_TRUE(v3.ok) << v3.reason;
    EXPECT_EQ(v3.info.pixelFormat, PF::PVRTC4);
    // Each level is 4 blocks of 8 bytes, or 32 bytes. Level 1 therefore starts at 52 + 32 = 84,
    // and the two levels use all 64 bytes given.
    expectLevels(v3.info, {{52, 32, 4, 4}, {84, 32, 2, 2}});
    // PVRTC 2 bits (code 24): 16 x 4 is two blocks of 8 x 4 by one, raised to 2 x 2.
    const Parsed v2 = parse(ImageContainer::parsePVRv2, e2d_test::pvr2File(16, 4, 24, zeros(32)));
    ASSERT_TRUE(v2.ok) << v2.reason;
    // Code 24 maps to PVRTC2A, and its 2 x 1 blocks are again raised to 2 x 2, which is 32 bytes.
    EXPECT_EQ(v2.info.pixelFormat, PF::PVRTC2A);
    expectLevels(v2.info, {{52, 32, 16, 4}});
}

TEST(Container, PVRFormatMapsAndFlags)
{
    struct Case
    {
        const char* name;
        Bytes file;
        PF format;
        bool premultiplied;
    };
    const Case cases[] = {
        // The validator leaves capability questions (BGRA8888 here) to its caller.
        {"v2 code 26", e2d_test::pvr2File(1, 1, 26, zeros(4)), PF::BGRA8888, false},
        {"v2 code 21", e2d_test::pvr2File(1, 1, 21, zeros(3)), PF::RGB888, false},
        {"v2 code 27", e2d_test::pvr2File(1, 1, 27, zeros(1)), PF::A8, false},
        {"v3 flag 2", e2d_test::pvr3File(1, 1, kPVR3RGBA8888, 1, zeros(4), 2), PF::RGBA8888, true},
        {"v3 other flags", e2d_test::pvr3File(1, 1, kPVR3RGBA8888, 1, zeros(4), 0xFFFFFFFD), PF::RGBA8888, false},
        {"v3 AI88", e2d_test::pvr3File(1, 1, 0x000008080000616Cull, 1, zeros(2)), PF::AI88, false},
        {"v3 RGB565", e2d_test::pvr3File(1, 1, 0x0005060500626772ull, 1, zeros(2)), PF::RGB565, false},
    };
    // parsePVR receives both v2 and v3 files and tells them apart itself.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Parsed result = parse(ImageContainer::parsePVR, c.file);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(result.info.pixelFormat, c.format);
        // The v3 flag word 2 sets premultiplied, while 0xFFFFFFFD, which has every other bit set,
        // leaves it false.
        EXPECT_EQ(result.info.hasPremultipliedAlpha, c.premultiplied);
    }
    const Parsed code20 = parse(ImageContainer::parsePVR, e2d_test::pvr2File(1, 1, 20, zeros(4)));
    EXPECT_FALSE(code20.ok);
    // parsePVR passes the v2 refusal through with its full reason.
    EXPECT_EQ(code20.reason, "PVR v2: unsupported pixel format 20");
    const Parsed v3 = parse(ImageContainer::parsePVR, e2d_test::pvr3File(1, 1, kPVR3RGBA8888, 1, zeros(4)));
    EXPECT_EQ(v3.info.kind, ImageContainerInfo::Kind::PVR_V3);
    EXPECT_TRUE(v3.info.premultipliedKnown);
}

TEST(Container, PVRv3DataFollowsTheMetadata)
{
    const Parsed result =
        parse(ImageContainer::parsePVRv3, e2d_test::pvr3File(3, 1, kPVR3RGBA8888, 3, zeros(12 + 4 + 4), 0, zeros(9)));
    ASSERT_TRUE(result.ok) << result.reason;
    // The 52-byte header plus 9 bytes of metadata gives 61. Levels of 3 x 1, 1 x 1 and 1 x 1 take
    // 12, 4 and 4 bytes, so a third level is kept at 1 x 1 rather than ending the chain as DDS
    // does.
    EXPECT_EQ(result.info.dataOffset, 61u);
    EXPECT_EQ(result.info.dataLength, 20u);
    expectLevels(result.info, {{61, 12, 3, 1}, {73, 4, 1, 1}, {77, 4, 1, 1}});
}

TEST(Container, DDSLevelsKeepSidesOfAtLeastOne)
{
    // DXT1 8 x 4 with four levels: 8 x 4, 4 x 2, 2 x 1, 1 x 1; partial blocks count whole.
    const Parsed result = parse(ImageContainer::parseDDS, e2d_test::ddsFile(8, 4, "DXT1", 4, zeros(40)));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.info.pixelFormat, PF::S3TC_DXT1);
    expectLevels(result.info, {{128, 16, 8, 4}, {144, 8, 4, 2}, {152, 8, 2, 1}, {160, 8, 1, 1}});
    // Decoded lengths are RGBA at 4 bytes per pixel: 8 x 4 x 4 = 128, then 32, 8 and 4, with no
    // block rounding of the stored sizes.
    const uint64_t decoded[] = {128, 32, 8, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ImageContainer::decodedLevelLength(result.info, i), decoded[i]) << i;
}

TEST(Container, DDSLevelCounts)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::vector<Level> levels;
    };
    // A count of 0 still yields level 0. The 6 x 6 level rounds up to 2 x 2 DXT1 blocks, which is
    // 32 bytes, and 2 x 2 pixels take one whole block of 8 bytes.
    const Case cases[] = {
        {"count 0 is one level", e2d_test::ddsFile(4, 4, "DXT5", 0, zeros(16)), {{128, 16, 4, 4}}},
        // The chain of 2 x 1 ends after 2 x 1 and 1 x 1 whatever the header asks for.
        {"count past the chain", e2d_test::ddsFile(2, 1, "DXT3", 9, zeros(32)), {{128, 16, 2, 1}, {144, 16, 1, 1}}},
        {"6 x 6", e2d_test::ddsFile(6, 6, "DXT1", 1, zeros(32)), {{128, 32, 6, 6}}},
        {"2 x 2", e2d_test::ddsFile(2, 2, "DXT1", 1, zeros(8)), {{128, 8, 2, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Parsed result = parse(ImageContainer::parseDDS, c.file);
        ASSERT_TRUE(result.ok) << result.reason;
        expectLevels(result.info, c.levels);
    }
}

TEST(Container, KTXLevelsFollowTheirSizeWords)
{
    const Parsed result = parse(ImageContainer::parseKTX,
                                e2d_test::ktxFile(8, 4, kATCInterpolated, 3, {zeros(32), zeros(16), zeros(16)}, zeros(12)));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.info.pixelFormat, PF::ATC_INTERPOLATED_ALPHA);
    // The data starts after a 64-byte header, 12 bytes of key-value data and a 4-byte size word
    // before level 0. Each later level follows its own size word: level 1 at 80 + 32 + 4 = 116,
    // and level 2 at 116 + 16 + 4 = 136.
    EXPECT_EQ(result.info.dataOffset, 64u + 12 + 4);
    expectLevels(result.info, {{80, 32, 8, 4}, {116, 16, 4, 2}, {136, 16, 2, 1}});

    // A level count of 0 is one stored level.
    const Parsed single = parse(ImageContainer::parseKTX, e2d_test::ktxFile(4, 4, kATCRGB, 0, {zeros(8)}));
    ASSERT_TRUE(single.ok) << single.reason;
    EXPECT_EQ(single.info.pixelFormat, PF::ATC_RGB);
    // With no key-value data, level 0 sits after the 64-byte header and one size word, at 68.
    expectLevels(single.info, {{68, 8, 4, 4}});
}

TEST(Container, PKMAndTGADescriptions)
{
    const Parsed pkm = parse(ImageContainer::parsePKM, e2d_test::pkmFile(5, 3, zeros(16)));
    ASSERT_TRUE(pkm.ok) << pkm.reason;
    EXPECT_EQ(pkm.info.pixelFormat, PF::ETC);
    // PKM data follows a 16-byte header, and 5 x 3 rounds up to 2 x 1 ETC blocks of 8 bytes.
    expectLevels(pkm.info, {{16, 16, 5, 3}});
    // ETC decodes to 3 bytes per pixel: 5 x 3 x 3 = 45.
    EXPECT_EQ(ImageContainer::decodedLevelLength(pkm.info, 0), 45u);

    struct Case
    {
        const char* name;
        e2d_test::TgaLayout layout;
        PF format;
        Level level;
    };
    // TGA data starts after the 18-byte header, any ID field and any colour map. That gives 18 + 2
    // = 20 for a 2-byte ID and 18 + 2 x 4 = 26 for two 32-bit map entries. For the run-length case
    // the level length is the 3 bytes that remain.
    const Case cases[] = {
        {"16-bit", {2, 16, 2, 1, 0, {}, 0, 0, zeros(4)}, PF::RGB5A1, {18, 4, 2, 1}},
        {"24-bit after an ID field", {2, 24, 1, 1, 0, {7, 7}, 0, 0, zeros(3)}, PF::RGB888, {20, 3, 1, 1}},
        {"32-bit run-length after a colour map", {10, 32, 5, 5, 0, {}, 2, 32, {0x80, 1, 2}}, PF::RGBA8888, {26, 3, 5, 5}},
        {"grey", {3, 8, 2, 2, 0x20, {}, 0, 0, zeros(4)}, PF::I8, {18, 4, 2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Parsed result = parse(ImageContainer::parseTGA, e2d_test::tgaFile(c.layout));
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(result.info.pixelFormat, c.format);
        expectLevels(result.info, {c.level});
    }
}

TEST(Container, DecodeLevelExpandsEachBlockFamily)
{
    struct Case
    {
        const char* name;
        Parser parser;
        Bytes file;
        uint8_t firstPixel[4];
    };
    const Case cases[] = {
        {"DXT1 6 x 6", ImageContainer::parseDDS,
         e2d_test::ddsFile(6, 6, "DXT1", 1, e2d_test::concat({e2d_test::colourBlock(0xF800, 0, 0), zeros(24)})),
         {248, 0, 0, 255}},
        {"DXT1 2 x 2", ImageContainer::parseDDS, e2d_test::ddsFile(2, 2, "DXT1", 1, e2d_test::colourBlock(0x001F, 0, 0)),
         {0, 0, 248, 255}},
        {"ATC RGB", ImageContainer::parseKTX, e2d_test::ktxFile(4, 4, kATCRGB, 1, {e2d_test::colourBlock(0x001F, 0, 0)}),
         {248, 4, 0, 255}},
        {"ETC1", ImageContainer::parsePKM,
         e2d_test::pkmFile(4, 4, {0xA5, 0x3C, 0x0F, 0x1C, 0xF0, 0x01, 0x00, 0xF0}), {168, 49, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HeapCopy bytes(c.file);
        ImageContainerInfo info;
        std::string reason;
        ASSERT_TRUE(c.parser(bytes.data(), bytes.size(), info, reason)) << reason;
        HeapCopy out(zeros(ImageContainer::decodedLevelLength(info, 0)));
        ASSERT_TRUE(ImageContainer::decodeLevel(bytes.data(), bytes.size(), info, 0, out.mutableData()));
        // ETC decodes to RGB and the other families to RGBA, so only three channels are compared
        // for ETC.
        const size_t channels = info.pixelFormat == PF::ETC ? 3 : 4;
        for (size_t i = 0; i < channels; ++i)
            EXPECT_EQ(out.data()[i], c.firstPixel[i]) << i;
        // Level 1 lies past the single level that each case describes.
        EXPECT_FALSE(ImageContainer::decodeLevel(bytes.data(), bytes.size(), info, 1, out.mutableData()));
        // A description that does not fit the bytes it is used with is refused.
        EXPECT_FALSE(ImageContainer::decodeLevel(bytes.data(), info.levels[0].offset, info, 0, out.mutableData()));
    }
    const Parsed plain = parse(ImageContainer::parsePVRv2, e2d_test::pvr2File(1, 1, 18, zeros(4)));
    HeapCopy bytes(e2d_test::pvr2File(1, 1, 18, zeros(4)));
    unsigned char out[4];
    // decodeLevel refuses a level stored as uncompressed RGBA8888. out is the 4 bytes a 1 x 1
    // level would need.
    EXPECT_FALSE(ImageContainer::decodeLevel(bytes.data(), bytes.size(), plain.info, 0, out));
}

// Sides from 1 to 16384 inclusive are in range, and zero, negatives and anything above 16384 are
// out, which is the bound behind the size refusals above.
TEST(Container, SideLimit)
{
    EXPECT_FALSE(ImageContainer::isSideInRange(0));
    EXPECT_TRUE(ImageContainer::isSideInRange(1));
    EXPECT_TRUE(ImageContainer::isSideInRange(16384));
    EXPECT_FALSE(ImageContainer::isSideInRange(16385));
    EXPECT_FALSE(ImageContainer::isSideInRange(-1));
    EXPECT_FALSE(ImageContainer::isSideInRange(int64_t(1) << 32));
}

} // namespace
