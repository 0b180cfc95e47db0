/*
 * Assembles image container files byte by byte for tests. Small appenders write fixed-width words
 * in either byte order, and block builders make 4×4 compressed blocks. Each file writer lays out
 * its header field by field and then concatenates the payload. Most length fields take a negative
 * value to mean the real size. containerSamples combines the writers into one small file per kind,
 * and HeapCopy moves any such file into a malloc'd block of exactly its size.
 */
#include "support/ContainerWriters.h"

#include <cstdlib>
#include <cstring>

namespace e2d_test {

namespace {

// Big-endian, high byte first, as the PKM header fields are written.
void appendBE16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

void appendText(Bytes& out, const char* text, size_t length)
{
    out.insert(out.end(), text, text + length);
}

void appendZeros(Bytes& out, size_t count)
{
    out.insert(out.end(), count, 0);
}

// The part laid down `times` times in a row: an 8-byte block five times gives 40 bytes, and zero
// times gives an empty vector.
Bytes repeated(const Bytes& part, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

/** Bytes 0, 1, 2, ... wrapping at 256: level data whose every byte differs from its neighbours. */
Bytes counting(size_t length, unsigned start = 0)
{
    Bytes out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(start + i);
    return out;
}

} // namespace

void appendLE16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// Built from two 16-bit halves, low half first, so 0x11223344 comes out as 44 33 22 11.
void appendLE32(Bytes& out, uint32_t value)
{
    appendLE16(out, static_cast<uint16_t>(value & 0xFFFF));
    appendLE16(out, static_cast<uint16_t>(value >> 16));
}

void appendLE64(Bytes& out, uint64_t value)
{
    appendLE32(out, static_cast<uint32_t>(value & 0xFFFFFFFFu));
    appendLE32(out, static_cast<uint32_t>(value >> 32));
}

Bytes concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes colourBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    Bytes out;
    appendLE16(out, c0);
    appendLE16(out, c1);
    appendLE32(out, indices);
    return out;
}

Bytes alphaBlock(uint64_t alphaWord, uint16_t c0, uint16_t c1, uint32_t indices)
{
    Bytes out;
    appendLE64(out, alphaWord);
    return concat({out, colourBlock(c0, c1, indices)});
}

// alpha0 fills bits 0–7 and alpha1 bits 8–15. Index i, masked to 3 bits, goes to bit 16 + 3·i, so
// the last one (i = 15) takes bits 61–63 and fills the word. Higher index bits are dropped by the
// mask.
uint64_t interpolatedAlphaWord(uint8_t alpha0, uint8_t alpha1, const unsigned (&indices)[16])
{
    uint64_t word = alpha0 | (static_cast<uint64_t>(alpha1) << 8);
    for (int i = 0; i < 16; ++i)
        word |= static_cast<uint64_t>(indices[i] & 7) << (16 + 3 * i);
    return word;
}

// Thirteen 32-bit words make the 52 bytes: seven fields (height before width), sixteen zero bytes,
// "PVR!" and a final word, with the data directly after.
Bytes pvr2File(uint32_t width, uint32_t height, uint32_t formatCode, const Bytes& data, int64_t dataLengthField)
{
    Bytes out;
    appendLE32(out, 52);
    appendLE32(out, height);
    appendLE32(out, width);
    appendLE32(out, 0);
    appendLE32(out, formatCode);
    // A negative argument stores the real data size. Any other value is cast to 32 bits as given,
    // so a test can claim more or fewer bytes than actually follow.
    appendLE32(out, dataLengthField < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(dataLengthField));
    appendLE32(out, 32);
    appendZeros(out, 16);
    appendText(out, "PVR!", 4);
    appendLE32(out, 1);
    return concat({out, data});
}

Bytes pvr3File(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t mipmapCount, const Bytes& data,
               uint32_t flags, const Bytes& metadata, int64_t metadataLengthField)
{
    // The pixel format takes 8 bytes and the other eleven fields take 4 each: 4 + 4 + 8 + 9 × 4 =
    // 52. Height is written before width.
    Bytes out;
    appendLE32(out, 0x03525650);
    appendLE32(out, flags);
    appendLE64(out, pixelFormat);
    appendLE32(out, 0);
    appendLE32(out, 0);
    appendLE32(out, height);
    appendLE32(out, width);
    appendLE32(out, 1);
    appendLE32(out, 1);
    appendLE32(out, 1);
    appendLE32(out, mipmapCount);
    appendLE32(out, metadataLengthField < 0 ? static_cast<uint32_t>(metadata.size())
                                            : static_cast<uint32_t>(metadataLengthField));
    return concat({out, metadata, data});
}

// The 4-byte magic plus the 124-byte header put the data at offset 128. Exactly four characters of
// fourCC are copied, with no terminator, and every field not set here is zero.
Bytes ddsFile(uint32_t width, uint32_t height, const char* fourCC, uint32_t mipmapCount, const Bytes& data)
{
    Bytes out;
    appendText(out, "DDS ", 4);
    appendLE32(out, 124);
    appendLE32(out, 0x000A1007); // caps, height, width, pixel format, mipmap count, linear size
    appendLE32(out, height);
    appendLE32(out, width);
    appendLE32(out, 0);
    appendLE32(out, 0);
    appendLE32(out, mipmapCount);
    appendZeros(out, 44);
    appendLE32(out, 32);
    appendLE32(out, 4); // FourCC present
    appendText(out, fourCC, 4);
    appendZeros(out, 20);
    appendLE32(out, 0x1000);
    appendZeros(out, 16);
    return concat({out, data});
}

// The 12-byte identifier and thirteen 32-bit words make the 64-byte header. After it come the
// key-value bytes and then the levels, with no padding anywhere.
Bytes ktxFile(uint32_t width, uint32_t height, uint32_t internalFormat, uint32_t mipmapCount,
              const std::vector<Bytes>& levels, const Bytes& keyValue, int64_t keyValueLengthField)
{
    static const unsigned char kIdentifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    Bytes out(kIdentifier, kIdentifier + 12);
    appendLE32(out, 0x04030201);
    appendLE32(out, 0);
    appendLE32(out, 1);
    appendLE32(out, 0);
    appendLE32(out, internalFormat);
    appendLE32(out, internalFormat == 0x8C92 ? 0x1907 : 0x1908); // GL_RGB or GL_RGBA
    appendLE32(out, width);
    appendLE32(out, height);
    appendLE32(out, 0);
    appendLE32(out, 0);
    appendLE32(out, 1);
    appendLE32(out, mipmapCount);
    appendLE32(out, keyValueLengthField < 0 ? static_cast<uint32_t>(keyValue.size())
                                            : static_cast<uint32_t>(keyValueLengthField));
    out.insert(out.end(), keyValue.begin(), keyValue.end());
    // Each level is preceded by its own byte count, so a test can give any number of levels
    // whatever mipmapCount says.
    for (const Bytes& level : levels)
    {
        appendLE32(out, static_cast<uint32_t>(level.size()));
        out.insert(out.end(), level.begin(), level.end());
    }
    return out;
}

// The 6-byte tag and five big-endian fields make 16 bytes. A negative encoded side is rounded up
// to a multiple of 4: width 5 gives (5 + 3) / 4 * 4 = 8, and height 3 gives 4.
Bytes pkmFile(uint16_t width, uint16_t height, const Bytes& blocks, uint16_t format, int encodedWidth,
              int encodedHeight)
{
    Bytes out;
    appendText(out, "PKM 10", 6);
    appendBE16(out, format);
    appendBE16(out, static_cast<uint16_t>(encodedWidth < 0 ? (width + 3) / 4 * 4 : encodedWidth));
    appendBE16(out, static_cast<uint16_t>(encodedHeight < 0 ? (height + 3) / 4 * 4 : encodedHeight));
    appendBE16(out, width);
    appendBE16(out, height);
    return concat({out, blocks});
}

// The 18 header bytes hold the ID length, colour-map type, image type, map start and length, entry
// bits, zero origins, sides, depth and descriptor. The ID field, a zeroed colour map and the
// pixels follow.
Bytes tgaFile(const TgaLayout& layout)
{
    Bytes out;
    out.push_back(static_cast<unsigned char>(layout.idField.size()));
    out.push_back(layout.colourMapEntries > 0 ? 1 : 0);
    out.push_back(layout.type);
    appendLE16(out, 0);
    appendLE16(out, layout.colourMapEntries);
    out.push_back(layout.colourMapEntryBits);
    appendLE16(out, 0);
    appendLE16(out, 0);
    appendLE16(out, static_cast<uint16_t>(layout.width));
    appendLE16(out, static_cast<uint16_t>(layout.height));
    out.push_back(layout.depth);
    out.push_back(layout.descriptor);
    out.insert(out.end(), layout.idField.begin(), layout.idField.end());
    // Each entry takes its bit count rounded up to whole bytes: two 24-bit entries give 2 × 3 = 6
    // zero bytes, and two 15-bit entries give 2 × 2 = 4.
    appendZeros(out, static_cast<size_t>(layout.colourMapEntries) * ((layout.colourMapEntryBits + 7u) / 8));
    out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
    return out;
}

Bytes tgaFromRGBA(const Bytes& rgba, int width, int height, int depth, bool topFirst)
{
    TgaLayout layout;
    layout.depth = static_cast<uint8_t>(depth);
    layout.width = static_cast<int16_t>(width);
    layout.height = static_cast<int16_t>(height);
    // Bit 0x20 marks rows stored top-first, and depth 32 also sets 8 in the low descriptor bits as
    // its alpha bit count.
    layout.descriptor = static_cast<uint8_t>((topFirst ? 0x20 : 0) | (depth == 32 ? 8 : 0));
    for (int row = 0; row < height; ++row)
    {
        // Bottom-first storage takes source rows from the last one up: with height 2, file row 0
        // holds picture row 1.
        const int source = topFirst ? row : height - 1 - row;
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* p = &rgba[(static_cast<size_t>(source) * width + x) * 4];
            // RGBA is written in TGA's BGR order, so red and blue swap places. Alpha is kept only
            // at depth 32.
            layout.pixels.insert(layout.pixels.end(), {p[2], p[1], p[0]});
            if (depth == 32)
                layout.pixels.push_back(p[3]);
        }
    }
    return tgaFile(layout);
}

// Payload lengths follow the block counts of each level. For DDS 8×4 with four levels, the 8×4,
// 4×2, 2×1 and 1×1 levels need 2 + 1 + 1 + 1 = 5 DXT1 blocks. DXT5 at 6×6 rounds up to 2 × 2 = 4
// blocks. The 5×3 PKM is encoded as 8×4, which is two 8-byte blocks.
std::vector<NamedFile> containerSamples()
{
    const unsigned ramp[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
    const Bytes dxt1 = colourBlock(0xF800, 0x001F, 0xE4E4E4E4);
    const Bytes dxt3 = alphaBlock(0xFEDCBA9876543210ull, 0x07E0, 0xF81F, 0x1B1B1B1B);
    const Bytes dxt5 = alphaBlock(interpolatedAlphaWord(200, 10, ramp), 0xFFFF, 0x0000, 0x4E4E4E4E);
    const Bytes atcRgb = colourBlock(0x8421, 0xF800, 0xD8D8D8D8);
    const Bytes etc1 = {0x96, 0x5A, 0x3C, 0x26, 0xF0, 0x0F, 0xA5, 0x5A};

    TgaLayout rle;
    rle.type = 10;
    rle.depth = 24;
    rle.width = 3;
    rle.height = 2;
    // 0x82 is a run packet that repeats one BGR pixel three times, and 0x02 is a raw packet of
    // three pixels (nine bytes), together covering the 3 × 2 image.
    rle.pixels = {0x82, 10, 20, 30, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    TgaLayout grey;
    grey.type = 3;
    grey.depth = 8;
    grey.width = 2;
    grey.height = 2;
    grey.descriptor = 0x20;
    grey.idField = {'i', 'd'};
    grey.pixels = {0, 85, 170, 255};
    TgaLayout sixteen;
    sixteen.depth = 16;
    sixteen.width = 2;
    sixteen.height = 1;
    sixteen.descriptor = 1;
    sixteen.colourMapEntries = 2;
    sixteen.colourMapEntryBits = 24;
    // Two 16-bit pixels fill the 4 bytes, and the two 24-bit map entries put 6 zero bytes before
    // them.
    sixteen.pixels = {0x1F, 0x80, 0xE0, 0x03};

    return {
        {"pvr2-rgba8888-3-levels", pvr2File(4, 2, 18, counting(44))},
        {"pvr2-rgb565", pvr2File(2, 2, 19, counting(8))},
        {"pvr3-rgba8888-premultiplied", pvr3File(2, 2, 0x0808080861626772ull, 2, counting(20), 2, counting(8, 100))},
        {"pvr3-i8", pvr3File(3, 2, 0x000000080000006Cull, 1, counting(6))},
        {"pkm-etc1-5x3", pkmFile(5, 3, concat({etc1, counting(8)}))},
        {"dds-dxt1-8x4-4-levels", ddsFile(8, 4, "DXT1", 4, repeated(dxt1, 5))},
        {"dds-dxt3-4x4", ddsFile(4, 4, "DXT3", 0, dxt3)},
        {"dds-dxt5-6x6", ddsFile(6, 6, "DXT5", 1, repeated(dxt5, 4))},
        {"ktx-atc-rgb-8x8-2-levels", ktxFile(8, 8, 0x8C92, 2, {repeated(atcRgb, 4), atcRgb}, counting(8, 50))},
        {"ktx-atc-explicit-4x4", ktxFile(4, 4, 0x8C93, 1, {dxt3})},
        {"ktx-atc-interpolated-4x4", ktxFile(4, 4, 0x87EE, 0, {dxt5})},
        {"tga-24-run-length", tgaFile(rle)},
        {"tga-8-grey-id-field", tgaFile(grey)},
        {"tga-16-colour-map", tgaFile(sixteen)},
        {"tga-32", tgaFromRGBA(counting(16, 7), 2, 2, 32, false)},
    };
}

HeapCopy::HeapCopy(const Bytes& bytes) : HeapCopy(bytes.data(), bytes.size())
{
}

// If malloc fails, the copy is skipped, leaving data() null while size() still reports the length.
HeapCopy::HeapCopy(const unsigned char* bytes, size_t length) : _size(length)
{
    // malloc(0) still gives a distinct block of no bytes, so even an empty input is checked.
    _data = static_cast<unsigned char*>(std::malloc(length));
    if (length > 0 && _data != nullptr)
        std::memcpy(_data, bytes, length);
}

// The source is left null and empty, so its destructor frees nothing and the block keeps a single
// owner.
HeapCopy::HeapCopy(HeapCopy&& other) noexcept : _data(other._data), _size(other._size)
{
    other._data = nullptr;
    other._size = 0;
}

HeapCopy::~HeapCopy()
{
    std::free(_data);
}

} // namespace e2d_test
