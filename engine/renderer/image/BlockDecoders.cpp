/*
 * Decodes S3TC and ATITC compressed textures into tightly packed 8-bit RGBA rows of width * 4
 * bytes. walkBlocks visits 4x4 blocks row by row and lets the family's colour decoder fill a
 * 16-pixel scratch array. For 16-byte blocks it first decodes the colour half at byte 8, then
 * overlays the alpha half from the first 8 bytes as explicit or interpolated values. Each scratch
 * block is clipped into the output at the right and bottom edges. The public entry points only
 * choose the alpha kind and colour decoder from the flag.
 */
#include "renderer/image/BlockDecoders.h"

#include <cstdint>
#include <cstring>

#include "renderer/image/ByteOrder.h"

namespace e2d {

namespace {

using namespace byteorder;

// Field order is the output byte order, because walkBlocks copies each pixel as four bytes.
struct Rgba
{
    uint8_t r, g, b, a;
};

using BlockPixels = Rgba[16];

// (2a + b) * 21 / 64 approximates (2a + b) / 3. Example: a = 255, b = 0 gives 510 * 21 / 64 = 167,
// where an exact third would be 170. Alpha is left 0 for the caller to set.
Rgba mix(const Rgba& twice, const Rgba& once)
{
    auto channel = [](int a, int b) { return static_cast<uint8_t>((2 * a + b) * 21 / 64); };
    return {channel(twice.r, once.r), channel(twice.g, once.g), channel(twice.b, once.b), 0};
}

// Two index bits per pixel, with pixel 0 in the lowest bits, in row order within the block.
void pickColours(const Rgba (&palette)[4], uint32_t indices, BlockPixels& out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

/** A colour-only block is DXT1, whose three-colour mode and opaque alpha DXT3 and DXT5 lack. */
void decodeS3TCColour(const unsigned char* block, bool colourOnly, BlockPixels& out)
{
    const uint16_t c0 = readLE16(block);
    const uint16_t c1 = readLE16(block + 2);
    // Widens 5-bit red and blue by * 8, and 6-bit green by * 4 plus its top bits. Example: green
    // 63 becomes 252 + 3 = 255, and red 31 becomes 248.
    auto widen = [](uint16_t c) {
        const int g = (c >> 5) & 63;
        return Rgba{static_cast<uint8_t>((c >> 11) * 8), static_cast<uint8_t>(g * 4 + g / 16),
                    static_cast<uint8_t>((c & 0x1F) * 8), 0};
    };
    Rgba palette[4] = {widen(c0), widen(c1), {}, {}};
    // In three-colour mode, index 3 stays {0,0,0,0}, which is transparent black, because the alpha
    // loop below covers only three entries.
    const bool threeColours = colourOnly && c0 <= c1;
    if (threeColours)
    {
        palette[2] = {static_cast<uint8_t>((palette[0].r + palette[1].r) / 2),
                      static_cast<uint8_t>((palette[0].g + palette[1].g) / 2),
                      static_cast<uint8_t>((palette[0].b + palette[1].b) / 2), 0};
    }
    else
    {
        palette[2] = mix(palette[0], palette[1]);
        palette[3] = mix(palette[1], palette[0]);
    }
    // Blocks with an alpha part get 0 here, since applyExplicitAlpha or applyInterpolatedAlpha
    // overwrites every alpha afterwards.
    const uint8_t alpha = colourOnly ? 255 : 0;
    for (int i = 0; i < (threeColours ? 3 : 4); ++i)
        palette[i].a = alpha;
    pickColours(palette, readLE32(block + 4), out);
}

void decodeATCColour(const unsigned char* block, bool colourOnly, BlockPixels& out)
{
    const uint16_t c0 = readLE16(block);
    const uint16_t c1 = readLE16(block + 2);
    auto green = [](int g) { return static_cast<uint8_t>(g * 4 + g / 16); };
    const Rgba e0{static_cast<uint8_t>((c0 & 0x1F) * 8), green((c0 >> 4) & 63),
                  static_cast<uint8_t>(((c0 >> 10) & 0x1F) * 8), 0};
    const Rgba e1{static_cast<uint8_t>((c1 & 0x1F) * 8), green((c1 >> 5) & 63),
                  static_cast<uint8_t>(((c1 >> 11) & 0x1F) * 8), 0};
    const uint8_t opaque = colourOnly ? 255 : 0;
    Rgba palette[4];
    // Bit 15 of c0 clear: four steps from e0 to e1, with the two middle colours weighted two to
    // one.
    if ((c0 & 0x8000) == 0)
    {
        palette[0] = e0;
        palette[1] = mix(e0, e1);
        palette[2] = mix(e1, e0);
        palette[3] = e1;
        for (auto& colour : palette)
            colour.a = opaque;
    }
    else
    {
        // Red and blue share one packed word in this mode, so a red borrow reaches blue.
        const int red = e0.r - e1.r / 4;
        const int blue = e0.b - e1.b / 4 - (red < 0 ? 1 : 0);
        const int greenDiff = e0.g - (e1.g + 3) / 4;
        // Index 0 is transparent black, and index 1 is e0 minus a quarter of e1 per channel,
        // wrapped to a byte. Example: red 200 and 80 give 200 - 20 = 180.
        palette[0] = {0, 0, 0, 0};
        palette[1] = {static_cast<uint8_t>(red & 0xFF), static_cast<uint8_t>(greenDiff & 0xFF),
                      static_cast<uint8_t>(blue & 0xFF), opaque};
        palette[2] = e0;
        palette[3] = e1;
        palette[2].a = palette[3].a = opaque;
    }
    pickColours(palette, readLE32(block + 4), out);
}

void applyExplicitAlpha(const unsigned char* block, BlockPixels& out)
{
    // Four bits per pixel, with pixel 0 lowest. Multiplying by 17 maps 0 to 15 onto 0 to 255 (15 *
    // 17 = 255).
    const uint64_t word = readLE64(block);
    for (int i = 0; i < 16; ++i)
        out[i].a = static_cast<uint8_t>(((word >> (4 * i)) & 0xF) * 17);
}

void applyInterpolatedAlpha(const unsigned char* block, BlockPixels& out)
{
    const uint64_t word = readLE64(block);
    const int a0 = static_cast<int>(word & 0xFF);
    const int a1 = static_cast<int>((word >> 8) & 0xFF);
    // Entries 6 and 7 are fixed at 0 and 255 only in the six-step mode; the eight-step loop
    // overwrites them.
    int table[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // Example: a0 = 200 and a1 = 60 give table[2] = (6 * 200 + 60) / 7 = 180.
    if (a0 >= a1)
    {
        for (int i = 2; i < 8; ++i)
            table[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
    }
    else
    {
        for (int i = 2; i < 6; ++i)
            table[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
    }
    for (int i = 0; i < 16; ++i)
        out[i].a = static_cast<uint8_t>(table[(word >> (16 + 3 * i)) & 7]);
}

enum class AlphaPart
{
    NONE,
    EXPLICIT,
    INTERPOLATED,
};

using ColourDecoder = void (*)(const unsigned char* block, bool colourOnly, BlockPixels& out);

/** The walk both families share: blocks in storage order, edge blocks clipped, nothing read
 *  past the given length. */
void walkBlocks(const unsigned char* in, size_t inLength, unsigned char* out, int width, int height,
                AlphaPart alpha, ColourDecoder decodeColour)
{
    // Invalid arguments leave the output untouched.
    if (in == nullptr || out == nullptr || width < 1 || height < 1)
        return;
    const size_t blockSize = alpha == AlphaPart::NONE ? 8 : 16;
    // Rounds up to whole blocks. Example: width 5 gives 2 blocks across, and only x = 4 of the
    // second block is written.
    const size_t blocksWide = (static_cast<size_t>(width) + 3) / 4;
    const size_t blocksHigh = (static_cast<size_t>(height) + 3) / 4;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    size_t offset = 0;
    for (size_t by = 0; by < blocksHigh; ++by)
    {
        for (size_t bx = 0; bx < blocksWide; ++bx, offset += blockSize)
        {
            // Checked before reading and written so inLength - blockSize cannot underflow. Short
            // input stops decoding and leaves the remaining output unwritten.
            if (inLength < blockSize || offset > inLength - blockSize)
                return;
            const unsigned char* block = in + offset;
            BlockPixels pixels;
            if (alpha == AlphaPart::NONE)
            {
                decodeColour(block, true, pixels);
            }
            else
            {
                decodeColour(block + 8, false, pixels);
                if (alpha == AlphaPart::EXPLICIT)
                    applyExplicitAlpha(block, pixels);
                else
                    applyInterpolatedAlpha(block, pixels);
            }
            // Pixels outside width or height are dropped, so the output needs only width * height
            // * 4 bytes.
            for (size_t j = 0; j < 4; ++j)
            {
                const size_t y = by * 4 + j;
                if (y >= static_cast<size_t>(height))
                    break;
                for (size_t i = 0; i < 4; ++i)
                {
                    const size_t x = bx * 4 + i;
                    if (x >= static_cast<size_t>(width))
                        break;
                    std::memcpy(out + y * rowBytes + x * 4, &pixels[j * 4 + i], 4);
                }
            }
        }
    }
}

AlphaPart alphaPartOf(int flagValue)
{
    // The flag's integer value 3 selects explicit alpha and 5 selects interpolated alpha; any
    // other value means a colour-only block.
    return flagValue == 3 ? AlphaPart::EXPLICIT : flagValue == 5 ? AlphaPart::INTERPOLATED : AlphaPart::NONE;
}

} // namespace

size_t s3tcBlockSize(S3TCDecodeFlag flag)
{
    // Every flag except DXT1 has an 8-byte alpha part in front of the colour half.
    return flag == S3TCDecodeFlag::DXT1 ? 8 : 16;
}

size_t atitcBlockSize(ATITCDecodeFlag flag)
{
    // Every flag except ATC_RGB has an 8-byte alpha part in front of the colour half.
    return flag == ATITCDecodeFlag::ATC_RGB ? 8 : 16;
}

void s3tc_decode(const unsigned char* encodeData, size_t encodeLength, unsigned char* decodeData,
                 int width, int height, S3TCDecodeFlag flag)
{
    walkBlocks(encodeData, encodeLength, decodeData, width, height, alphaPartOf(static_cast<int>(flag)),
               decodeS3TCColour);
}

void atitc_decode(const unsigned char* encodeData, size_t encodeLength, unsigned char* decodeData,
                  int width, int height, ATITCDecodeFlag flag)
{
    walkBlocks(encodeData, encodeLength, decodeData, width, height, alphaPartOf(static_cast<int>(flag)),
               decodeATCColour);
}

} // namespace e2d
