/*
 * Expands ETC1 blocks into RGB888 or RGB565 pixels and reads PKM headers. decodeBlock turns 8
 * bytes into a 4 x 4 RGB tile through baseColours and the modifier table. etc1_decode_image checks
 * the whole input length once, then walks the blocks row by row and copies each tile's in-image
 * pixels out at the caller's stride. The PKM helpers read big-endian header fields and share no
 * state with the decoder.
 */
#include "renderer/image/ETC1Decoder.h"

#include <cstdint>
#include <cstring>

#include "renderer/image/ByteOrder.h"

namespace e2d {

namespace {

using namespace byteorder;

// Intensity modifiers: the row is chosen by a sub-block's 3-bit table codeword and the column by a
// pixel's 2-bit index. The value is added to every channel of the base colour.
const int kModifiers[8][4] = {
    {2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60},   {24, 80, -24, -80},   {33, 106, -33, -106}, {47, 183, -47, -183},
};

uint8_t clampChannel(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Repeats a 4-bit channel into 8 bits, so 0xF becomes 0xFF and 0 stays 0.
int extend4(uint32_t value)
{
    return static_cast<int>((value << 4) | value);
}

int extend5(uint32_t value)
{
    return static_cast<int>((value << 3) | (value >> 2));
}

/** The two base colours of a block, individual or differential. */
void baseColours(uint64_t block, int (&base)[2][3])
{
    // Bit 33 selects the mode; channel c's fields start at bit 59 - 8c, with red at the top of the
    // 64-bit word.
    const bool differential = (block >> 33) & 1;
    for (int c = 0; c < 3; ++c)
    {
        const int shift = 59 - 8 * c;
        if (differential)
        {
            const uint32_t first = (block >> shift) & 0x1F;
            int delta = static_cast<int>((block >> (shift - 3)) & 7);
            // The three delta bits are two's complement: 6 becomes -2, so a first value of 10
            // gives a second of 8.
            delta = delta >= 4 ? delta - 8 : delta;
            // Encoders never overflow the five bits; masking keeps a crafted block harmless.
            const uint32_t second = static_cast<uint32_t>(static_cast<int>(first) + delta) & 0x1F;
            base[0][c] = extend5(first);
            base[1][c] = extend5(second);
        }
        else
        {
            base[0][c] = extend4((block >> (shift + 1)) & 0xF);
            base[1][c] = extend4((block >> (shift - 3)) & 0xF);
        }
    }
}

/** One block into 4 x 4 RGB, rows of 12 bytes. */
void decodeBlock(const unsigned char* in, uint8_t (&out)[48])
{
    uint64_t block = 0;
    for (int i = 0; i < 8; ++i)
        block = (block << 8) | in[i];
    int base[2][3];
    baseColours(block, base);
    // Table codewords for sub-blocks 0 and 1, read from bits 37..39 and 34..36.
    const int tables[2] = {static_cast<int>((block >> 37) & 7), static_cast<int>((block >> 34) & 7)};
    const bool flip = block & (1ull << 32);
    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            const int bit = x * 4 + y;
            // Pixel indices are stored column by column (x * 4 + y); the high index bit lies 16
            // bits above the low one.
            const int index = static_cast<int>((((block >> (bit + 16)) & 1) << 1) | ((block >> bit) & 1));
            // With flip set the block splits into top and bottom halves; with it clear, into left
            // and right halves.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int modifier = kModifiers[tables[sub]][index];
            uint8_t* pixel = out + y * 12 + x * 3;
            for (int c = 0; c < 3; ++c)
                pixel[c] = clampChannel(base[sub][c] + modifier);
        }
    }
}

} // namespace

unsigned long long etc1_data_size(unsigned width, unsigned height)
{
    // Rounds each side up to whole 4 x 4 blocks: 5 x 3 pixels need 2 x 1 blocks, 16 bytes. The
    // 64-bit product cannot wrap.
    return ((static_cast<unsigned long long>(width) + 3) / 4) * ((static_cast<unsigned long long>(height) + 3) / 4) * 8;
}

int etc1_decode_image(const unsigned char* encodeData, size_t encodeLength, unsigned char* decodeData,
                      unsigned width, unsigned height, unsigned pixelSize, unsigned stride)
{
    if (pixelSize != 2 && pixelSize != 3)
        return -1;
    // Checking the full length once lets the loop advance 8 bytes per block without further bounds
    // checks.
    if (encodeData == nullptr || decodeData == nullptr || etc1_data_size(width, height) > encodeLength)
        return -1;
    const unsigned blocksWide = (width + 3) / 4;
    const unsigned blocksHigh = (height + 3) / 4;
    uint8_t block[48];
    for (unsigned by = 0; by < blocksHigh; ++by)
    {
        for (unsigned bx = 0; bx < blocksWide; ++bx, encodeData += 8)
        {
            decodeBlock(encodeData, block);
            // Edge blocks are clipped: with height 6, the second block row writes only rows 4 and
            // 5.
            for (unsigned j = 0; j < 4 && by * 4 + j < height; ++j)
            {
                unsigned char* row = decodeData + static_cast<size_t>(by * 4 + j) * stride;
                for (unsigned i = 0; i < 4 && bx * 4 + i < width; ++i)
                {
                    const uint8_t* rgb = block + j * 12 + i * 3;
                    unsigned char* pixel = row + static_cast<size_t>(bx * 4 + i) * pixelSize;
                    if (pixelSize == 3)
                    {
                        std::memcpy(pixel, rgb, 3);
                    }
                    else
                    {
                        // RGB565 keeps the top 5, 6 and 5 bits; red (255, 0, 0) packs to 0xF800
                        // and is stored as 0x00, then 0xF8.
                        const unsigned value = ((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3);
                        pixel[0] = static_cast<unsigned char>(value & 0xFF);
                        pixel[1] = static_cast<unsigned char>(value >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

bool etc1_pkm_is_valid(const unsigned char* header, size_t length)
{
    if (header == nullptr || length < ETC_PKM_HEADER_SIZE || std::memcmp(header, "PKM 10", 6) != 0)
        return false;
    const unsigned format = readBE16(header + 6);
    const unsigned encodedWidth = readBE16(header + 8);
    const unsigned encodedHeight = readBE16(header + 10);
    const unsigned width = readBE16(header + 12);
    const unsigned height = readBE16(header + 14);
    // Encoded sides are the real ones rounded up to block multiples, so a real width of 5 allows
    // an encoded width of 5..8.
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

unsigned etc1_pkm_get_width(const unsigned char* header)
{
    return readBE16(header + 12);
}

unsigned etc1_pkm_get_height(const unsigned char* header)
{
    return readBE16(header + 14);
}

} // namespace e2d
