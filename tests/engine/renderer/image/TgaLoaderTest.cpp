/*
 * Drives the TGA loader directly on files that TgaLayout builds. load copies each file into an
 * exact-length heap block and hands back a record that is destroyed automatically. Tests cover
 * decoded pixel order, run-length tokens, 16-bit conversion to RGB5A1 words, refused files, header
 * fields, row flipping and a short buffer given to tgaLoadImageData. A refused file still yields a
 * record whose status holds the reason, with no pixel data.
 */
#include "renderer/image/TGALoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/ContainerWriters.h"

using e2d_test::Bytes;
using e2d_test::HeapCopy;
using e2d_test::TgaLayout;

namespace {

struct RecordDeleter
{
    // Every record from tgaLoadBuffer goes back through tgaDestroy, including those whose status
    // reports an error.
    void operator()(e2d::tImageTGA* record) const { e2d::tgaDestroy(record); }
};
using Record = std::unique_ptr<e2d::tImageTGA, RecordDeleter>;

Record load(const Bytes& file)
{
    // The exact-length heap copy makes any read past the file's end land outside the block.
    HeapCopy bytes(file);
    return Record(e2d::tgaLoadBuffer(bytes.data(), bytes.size()));
}

Bytes pixelsOf(const Record& record)
{
    // Bytes per pixel is the depth divided by 8, so a 2 × 1 picture at 24 bits gives 6 bytes.
    const size_t length = static_cast<size_t>(record->width) * record->height * (record->pixelDepth / 8);
    return Bytes(record->imageData, record->imageData + length);
}

TgaLayout topFirst(uint8_t type, uint8_t depth, int16_t width, int16_t height, Bytes pixels)
{
    TgaLayout layout;
    layout.type = type;
    layout.depth = depth;
    layout.width = width;
    layout.height = height;
    // Descriptor bit 0x20 marks the rows as stored top row first, so the loader needs no flip.
    layout.descriptor = 0x20;
    layout.pixels = std::move(pixels);
    return layout;
}

// Reads the index-th 16-bit pixel in the machine's own byte order, the same way the loader wrote
// it.
uint16_t word16(const Bytes& pixels, size_t index)
{
    uint16_t word;
    std::memcpy(&word, &pixels[index * 2], 2);
    return word;
}

TEST(TgaLoader, DecodesEachLayout)
{
    TgaLayout withId = topFirst(2, 24, 2, 1, {1, 2, 3, 4, 5, 6});
    withId.idField = Bytes(5, 0xEE);
    TgaLayout withMap = topFirst(2, 24, 2, 1, {1, 2, 3, 4, 5, 6});
    withMap.colourMapEntries = 3;
    withMap.colourMapEntryBits = 15;
    // Three rows of two grey bytes: {1,2}, {3,4}, {5,6} from the bottom up.
    TgaLayout bottomFirst = topFirst(3, 8, 2, 3, {1, 2, 3, 4, 5, 6});
    bottomFirst.descriptor = 0;
    // Each case pairs a layout with the exact bytes the loader must deliver.
    struct Case
    {
        const char* name;
        TgaLayout layout;
        Bytes expected;
    };
    const Case cases[] = {
        // 24 and 32 bits are stored B, G, R(, A) and come out red first.
        {"24-bit red first", topFirst(2, 24, 2, 1, {1, 2, 3, 4, 5, 6}), {3, 2, 1, 6, 5, 4}},
        {"32-bit", topFirst(2, 32, 1, 1, {1, 2, 3, 4}), {3, 2, 1, 4}},
        {"grey", topFirst(3, 8, 3, 1, {7, 8, 9}), {7, 8, 9}},
        {"image-ID field skipped", withId, {3, 2, 1, 6, 5, 4}},
        {"colour map skipped", withMap, {3, 2, 1, 6, 5, 4}},
        // Descriptor bit 0x20 clear: stored bottom row first, delivered top row first.
        {"bottom-first rows reversed", bottomFirst, {5, 6, 3, 4, 1, 2}},
        // Token 0x83 repeats the next pixel four times; 0x02 takes the next three as stored.
        {"run-length tokens", topFirst(10, 24, 7, 1, {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        // A repeat run crossing the last pixel is clipped at width x height.
        {"clipped run", topFirst(10, 8, 3, 1, {0x81, 5, 0xFF, 6}), {5, 5, 6}},
        {"clipped literal run", topFirst(10, 8, 2, 1, {0x03, 1, 2, 3, 4}), {1, 2}},
        // A stream that ends early leaves the pixels it never reached zero.
        {"truncated stream", topFirst(10, 24, 3, 1, {0x00, 1, 2, 3, 0x01, 4, 5}), {3, 2, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Record record = load(e2d_test::tgaFile(c.layout));
        // Even for a bad file the loader returns a record, so null here means the loader refused
        // the buffer itself.
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->status, e2d::TGA_OK);
        // Every case decodes to top-first rows, so no later flip is pending.
        EXPECT_EQ(record->flipped, 0);
        EXPECT_EQ(pixelsOf(record), c.expected);
    }
}

TEST(TgaLoader, SixteenBitPixelsBecomeRGB5A1Words)
{
    // Stored A1R5G5B5: red without alpha bit, green with it, blue 1 without.
    const Bytes stored = {0x00, 0x7C, 0xE0, 0x83, 0x01, 0x00};
    TgaLayout oneAttributeBit = topFirst(2, 16, 3, 1, stored);
    // Setting the descriptor's low bits to 1 declares one attribute bit, so the stored top bit
    // becomes alpha.
    oneAttributeBit.descriptor |= 1;
    const Record withAlpha = load(e2d_test::tgaFile(oneAttributeBit));
    ASSERT_EQ(withAlpha->status, e2d::TGA_OK);
    const Bytes alphaPixels = pixelsOf(withAlpha);
    // Stored 0x7C00 is red 31; moved up one bit it gives 31 << 11 = 0xF800, and the alpha bit is
    // clear.
    EXPECT_EQ(word16(alphaPixels, 0), 0xF800);
    EXPECT_EQ(word16(alphaPixels, 1), 0x07C1);
    EXPECT_EQ(word16(alphaPixels, 2), 0x0002);

    // Without a declared attribute bit the stored one is ignored: every pixel is opaque.
    const Record opaque = load(e2d_test::tgaFile(topFirst(10, 16, 3, 1, {0x02, 0x00, 0x7C, 0xE0, 0x03, 0x01, 0x00})));
    ASSERT_EQ(opaque->status, e2d::TGA_OK);
    const Bytes opaquePixels = pixelsOf(opaque);
    // Same red as before, but the low alpha bit is now set because the pixel counts as opaque.
    EXPECT_EQ(word16(opaquePixels, 0), 0xF801);
    EXPECT_EQ(word16(opaquePixels, 1), 0x07C1);
    EXPECT_EQ(word16(opaquePixels, 2), 0x0003);
}

TEST(TgaLoader, RefusedFilesAllocateNothing)
{
    // Type 1 with a 24-bit colour map: decoding palette indices is refused.
    TgaLayout indexed = topFirst(1, 8, 1, 1, {0});
    indexed.colourMapEntries = 1;
    indexed.colourMapEntryBits = 24;
    // The header announces a 4-byte ID field with no pixels after it; dropping the last byte makes
    // that field overrun the buffer.
    TgaLayout idPastEnd = topFirst(2, 24, 1, 1, {});
    idPastEnd.idField = Bytes(4, 0);
    Bytes cutId = e2d_test::tgaFile(idPastEnd);
    cutId.resize(cutId.size() - 1);
    struct Case
    {
        const char* name;
        Bytes file;
        int status;
    };
    const Case cases[] = {
        {"header of 17 bytes", Bytes(17, 0), e2d::TGA_ERROR_MEMORY},
        {"image-ID field past the end", cutId, e2d::TGA_ERROR_MEMORY},
        {"colour-mapped", e2d_test::tgaFile(indexed), e2d::TGA_ERROR_INDEXED_COLOR},
        {"run-length colour-mapped", e2d_test::tgaFile(topFirst(9, 8, 1, 1, {0})), e2d::TGA_ERROR_COMPRESSED_FILE},
        {"run-length grey", e2d_test::tgaFile(topFirst(11, 8, 1, 1, {0, 0})), e2d::TGA_ERROR_COMPRESSED_FILE},
        {"width 0", e2d_test::tgaFile(topFirst(2, 24, 0, 1, {1, 2, 3})), e2d::TGA_ERROR_READING_FILE},
        {"negative height", e2d_test::tgaFile(topFirst(10, 24, 1, -1, {0x7F, 1, 2, 3})), e2d::TGA_ERROR_READING_FILE},
        {"wider than 16384", e2d_test::tgaFile(topFirst(10, 8, 16385, 1, {0x7F, 1})), e2d::TGA_ERROR_READING_FILE},
        {"depth 15", e2d_test::tgaFile(topFirst(2, 15, 1, 1, {1, 2})), e2d::TGA_ERROR_READING_FILE},
        {"depth 40", e2d_test::tgaFile(topFirst(10, 40, 1, 1, {0, 1, 2, 3, 4, 5})), e2d::TGA_ERROR_READING_FILE},
        {"pixels past the end", e2d_test::tgaFile(topFirst(2, 24, 2, 1, {1, 2, 3, 4, 5})), e2d::TGA_ERROR_READING_FILE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Record record = load(c.file);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->status, c.status);
        // A null imageData shows the refusal came before any pixel block was allocated.
        EXPECT_EQ(record->imageData, nullptr);
    }
    // A null buffer gives no record at all, unlike the refusals above.
    EXPECT_EQ(e2d::tgaLoadBuffer(nullptr, 100), nullptr);
}

TEST(TgaLoader, HeaderFields)
{
    TgaLayout layout = topFirst(10, 32, 300, -2, {});
    // 0x28 sets the top-first bit plus 8 attribute bits in the low nibble.
    layout.descriptor = 0x28;
    layout.idField = Bytes(3, 1);
    layout.colourMapEntries = 2;
    layout.colourMapEntryBits = 16;
    HeapCopy bytes(e2d_test::tgaFile(layout));
    e2d::tImageTGA record{};
    ASSERT_TRUE(e2d::tgaLoadHeader(bytes.data(), bytes.size(), &record));
    EXPECT_EQ(record.type, 10);
    EXPECT_EQ(record.pixelDepth, 32);
    EXPECT_EQ(record.width, 300);
    EXPECT_EQ(record.height, -2);
    EXPECT_EQ(record.flipped, 0);
    EXPECT_EQ(record.attributeBits, 8);
    // 18 header bytes, then 3 ID bytes, then 2 colour map entries of 16 bits each, which is 4
    // bytes.
    EXPECT_EQ(record.dataOffset, 18u + 3 + 4);
    // The test expects this record, type 10 at 32 bits with height -2, to be reported as not
    // decodable.
    EXPECT_FALSE(e2d::tgaIsDecodable(&record));
    // The header is 18 bytes, so 17 bytes are refused.
    EXPECT_FALSE(e2d::tgaLoadHeader(bytes.data(), 17, &record));
}

TEST(TgaLoader, FlipReversesRowsOfAnOddHeight)
{
    unsigned char pixels[] = {1, 2, 3, 4, 5, 6};
    e2d::tImageTGA record{};
    // Depth 16 makes each of the three one-pixel rows 2 bytes; the middle row stays put and the
    // outer two swap.
    record.pixelDepth = 16;
    record.width = 1;
    record.height = 3;
    record.flipped = 1;
    // Allocated with malloc and freed by hand, because this record never goes through tgaDestroy.
    record.imageData = static_cast<unsigned char*>(std::malloc(sizeof pixels));
    std::memcpy(record.imageData, pixels, sizeof pixels);
    e2d::tgaFlipImage(&record);
    EXPECT_EQ(Bytes(record.imageData, record.imageData + 6), (Bytes{5, 6, 3, 4, 1, 2}));
    EXPECT_EQ(record.flipped, 0);
    std::free(record.imageData);
}

TEST(TgaLoader, LoadImageDataRefusesShortBuffers)
{
    // A 2 × 2 picture at 24 bits needs 12 pixel bytes, but only 11 are stored.
    HeapCopy bytes(e2d_test::tgaFile(topFirst(2, 24, 2, 2, Bytes(11, 9))));
    e2d::tImageTGA record{};
    ASSERT_TRUE(e2d::tgaLoadHeader(bytes.data(), bytes.size(), &record));
    HeapCopy target(Bytes(12, 0x44));
    record.imageData = target.mutableData();
    EXPECT_FALSE(e2d::tgaLoadImageData(bytes.data(), bytes.size(), &record));
    // The refusal happens before any write, so the caller's 12-byte target keeps its 0x44 fill.
    EXPECT_EQ(Bytes(target.data(), target.data() + 12), Bytes(12, 0x44));
}

} // namespace
