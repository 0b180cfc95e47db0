#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/**
 * Byte writers for the block-compressed and simple image containers (PVR v2/v3, DDS, KTX, PKM,
 * TGA). Plain functions without GoogleTest, so that the fuzz seed writer can use them too.
 * Every writer puts the header fields as given, so tests can also write inconsistent files.
 */
namespace e2d_test {

using Bytes = std::vector<unsigned char>;

/** Little-endian 16/32/64-bit words appended to `out`. */
void appendLE16(Bytes& out, uint16_t value);
void appendLE32(Bytes& out, uint32_t value);
void appendLE64(Bytes& out, uint64_t value);
Bytes concat(const std::vector<Bytes>& parts);

/** One 8-byte S3TC or ATC colour part: c0, c1 and 2-bit indices, lowest bits first. */
Bytes colourBlock(uint16_t c0, uint16_t c1, uint32_t indices);
/** A 16-byte block whose 8-byte alpha part is the little-endian word `alphaWord`. */
Bytes alphaBlock(uint64_t alphaWord, uint16_t c0, uint16_t c1, uint32_t indices);
/** The alpha word of an interpolated-alpha block: alpha0, alpha1 and sixteen 3-bit indices. */
uint64_t interpolatedAlphaWord(uint8_t alpha0, uint8_t alpha1, const unsigned (&indices)[16]);

/** PVR v2: 52-byte header and the data; dataLengthField < 0 stores data.size(). */
Bytes pvr2File(uint32_t width, uint32_t height, uint32_t formatCode, const Bytes& data,
               int64_t dataLengthField = -1);

/** PVR v3: 52-byte header, metadata, data; metadataLengthField < 0 stores metadata.size(). */
Bytes pvr3File(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t mipmapCount, const Bytes& data,
               uint32_t flags = 0, const Bytes& metadata = {}, int64_t metadataLengthField = -1);

/** DDS: "DDS " magic, 124-byte header with size, mipmap count and FourCC, then the data. */
Bytes ddsFile(uint32_t width, uint32_t height, const char* fourCC, uint32_t mipmapCount, const Bytes& data);

/** KTX: 64-byte header, key-value data, then each level after its 4-byte size word;
 *  keyValueLengthField < 0 stores keyValue.size(). */
Bytes ktxFile(uint32_t width, uint32_t height, uint32_t internalFormat, uint32_t mipmapCount,
              const std::vector<Bytes>& levels, const Bytes& keyValue = {}, int64_t keyValueLengthField = -1);

/** PKM: "PKM 10", format, encoded sides (< 0: rounded up to a multiple of 4), real sides, blocks. */
Bytes pkmFile(uint16_t width, uint16_t height, const Bytes& blocks, uint16_t format = 0, int encodedWidth = -1,
              int encodedHeight = -1);

/** The fields of an 18-byte TGA header and what follows it. */
struct TgaLayout
{
    uint8_t type = 2;
    uint8_t depth = 24;
    int16_t width = 1;
    int16_t height = 1;
    uint8_t descriptor = 0;
    Bytes idField;
    /** Colour-map type (byte 1) is 1 when there are entries; the entries are written as zeros. */
    uint16_t colourMapEntries = 0;
    uint8_t colourMapEntryBits = 0;
    /** Stored pixel bytes or the run-length stream, exactly as they follow. */
    Bytes pixels;
};
Bytes tgaFile(const TgaLayout& layout);

/** A true-colour TGA (depth 24 or 32) of an RGBA picture given top row first; `topFirst` stores
 *  rows top-first with descriptor bit 0x20, else bottom-first. Depth 32 declares 8 alpha bits. */
Bytes tgaFromRGBA(const Bytes& rgba, int width, int height, int depth, bool topFirst);

/** One small valid file of each kind the validator takes, named after its kind and format. */
struct NamedFile
{
    std::string name;
    Bytes bytes;
};
std::vector<NamedFile> containerSamples();

/** A malloc'd copy of exactly the input's length, so that AddressSanitizer sees any over-read. */
class HeapCopy
{
public:
    explicit HeapCopy(const Bytes& bytes);
    HeapCopy(const unsigned char* bytes, size_t length);
    ~HeapCopy();
    HeapCopy(const HeapCopy&) = delete;
    HeapCopy& operator=(const HeapCopy&) = delete;
    HeapCopy(HeapCopy&& other) noexcept;

    const unsigned char* data() const { return _data; }
    unsigned char* mutableData() { return _data; }
    size_t size() const { return _size; }

private:
    unsigned char* _data = nullptr;
    size_t _size = 0;
};

} // namespace e2d_test
