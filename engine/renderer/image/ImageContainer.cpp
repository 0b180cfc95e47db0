/*
 * Checks PVR (versions 2 and 3), DDS, KTX, PKM and TGA headers against the buffer they came with,
 * and describes each stored mipmap level by offset, length and sides. Each parser first resets the
 * description and reads fixed little-endian fields; TGA and PKM get theirs from their loader and
 * header helpers. It then maps the container's format code to a pixel format through a lookup
 * table, range-checks the sides and hands the level walk to addLevels, whose byte counts come from
 * a LevelLayout. Failures return false with a "container: reason" string. decodeLevel takes such a
 * description, rechecks the level's bounds against the buffer and dispatches to the ETC1, S3TC or
 * ATC decoder.
 */
#include "renderer/image/ImageContainer.h"

#include <cstring>

#include "renderer/image/BlockDecoders.h"
#include "renderer/image/ByteOrder.h"
#include "renderer/image/ETC1Decoder.h"
#include "renderer/image/TGALoader.h"

namespace e2d {

namespace {

using namespace byteorder;

using PF = Texture2D::PixelFormat;
using Kind = ImageContainerInfo::Kind;

constexpr size_t kPVRHeaderSize = 52;
constexpr size_t kDDSHeaderSize = 128;
constexpr size_t kKTXHeaderSize = 64;
constexpr uint32_t kPVRv3Version = 0x03525650;

// Assigns "container: why" and returns false, so a parser can fail in one statement.
bool fail(std::string& reason, const char* container, const std::string& why)
{
    reason = std::string(container) + ": " + why;
    return false;
}

/** How a level's byte count follows from its sides. */
struct LevelLayout
{
    // Pixels covered by one block across and down. Uncompressed formats use 1 x 1 blocks, where
    // bytesPerBlock is the bytes per pixel.
    uint32_t blockWidth;
    uint32_t blockHeight;
    uint64_t bytesPerBlock;
    /** PVRTC stores at least two blocks each way and counts only whole blocks. */
    bool pvrtc;
};

// Example: DXT1 at 5 x 5 rounds up to 2 x 2 blocks of 8 bytes, 32 bytes. PVRTC4 at 2 x 2 floors to
// 0 x 0 blocks, which are raised to 2 x 2 blocks of 8 bytes, also 32 bytes.
uint64_t levelBytes(const LevelLayout& layout, uint32_t width, uint32_t height)
{
    uint64_t wide;
    uint64_t high;
    if (layout.pvrtc)
    {
        wide = width / layout.blockWidth;
        high = height / layout.blockHeight;
        wide = wide < 2 ? 2 : wide;
        high = high < 2 ? 2 : high;
    }
    else
    {
        wide = (static_cast<uint64_t>(width) + layout.blockWidth - 1) / layout.blockWidth;
        high = (static_cast<uint64_t>(height) + layout.blockHeight - 1) / layout.blockHeight;
    }
    return wide * high * layout.bytesPerBlock;
}

/** Bits per pixel and level layout of a format the texture table knows; false otherwise. */
bool layoutOf(PF format, LevelLayout& layout, int& bitsPerPixel)
{
    const Texture2D::PixelFormatInfo* row = Texture2D::findPixelFormatInfo(format);
    if (row == nullptr)
        return false;
    bitsPerPixel = row->bpp;
    switch (format)
    {
    case PF::PVRTC2:
    case PF::PVRTC2A:
        // Block sides times bits per pixel over 8: an 8 x 4 block at 2 bits per pixel is 8 bytes.
        layout = {8, 4, 8 * 4 * 2 / 8, true};
        return true;
    case PF::PVRTC4:
    case PF::PVRTC4A:
        layout = {4, 4, 4 * 4 * 4 / 8, true};
        return true;
    default:
        // Plain formats use 1 x 1 blocks of bpp / 8 bytes. A bpp of 0, or one that is not a whole
        // number of bytes, is refused, since levelBytes could not express it.
        layout = {1, 1, static_cast<uint64_t>(row->bpp / 8), false};
        return row->bpp % 8 == 0 && row->bpp > 0;
    }
}

/** Where a level walk ends: after the header's count, also at the end of the halving chain
 *  (DDS and KTX), or when the data is used up (PVR v2, whose header count is not read). */
enum class LevelWalk
{
    COUNT,
    CHAIN_END,
    DATA_END,
};

/** Enters levels that follow each other from `offset`, each after `prefix` bytes, halving the
 *  sides down to 1; every level must end by `end`. */
bool addLevels(ImageContainerInfo& info, const LevelLayout& layout, size_t offset, size_t end, int count,
               size_t prefix, LevelWalk walk, const char* container, std::string& reason)
{
    const uint32_t fullWidth = static_cast<uint32_t>(info.width);
    const uint32_t fullHeight = static_cast<uint32_t>(info.height);
    for (int i = 0;; ++i)
    {
        // DATA_END ignores count and stops once the levels have consumed the data exactly. A level
        // that would overrun fails below, so leftover bytes fewer than the next level needs are an
        // error.
        if (walk == LevelWalk::DATA_END ? offset >= end : i >= count)
            break;
        // CHAIN_END also stops once both sides have shifted to 0. For 8 x 2 it yields 8 x 2, 4 x
        // 1, 2 x 1 and 1 x 1, then stops at i = 4 even if the count is larger.
        if (walk == LevelWalk::CHAIN_END && (fullWidth >> i) == 0 && (fullHeight >> i) == 0)
            break;
        // Checked before writing, so levels[16] is never touched. With DATA_END this is the only
        // stop for data that keeps going in 1 x 1 levels.
        if (i == ImageContainer::kMaxLevels)
            return fail(reason, container, "more than 16 mipmap levels");
        // A side that has shifted to 0 stays at 1 while the other side is still halving.
        const uint32_t width = fullWidth >> i > 0 ? fullWidth >> i : 1;
        const uint32_t height = fullHeight >> i > 0 ? fullHeight >> i : 1;
        const uint64_t bytes = levelBytes(layout, width, height);
        // Tested in this order so no subtraction underflows: offset against end first, then the
        // prefix, then the level's bytes against what remains.
        if (offset > end || prefix > end - offset || bytes > end - offset - prefix)
            return fail(reason, container, "level " + std::to_string(i) + " passes the end of the data");
        // The level's offset points past its prefix (KTX's size word); the prefix bytes themselves
        // are never read.
        offset += prefix;
        info.levels[i] = {offset, static_cast<size_t>(bytes), static_cast<int>(width), static_cast<int>(height)};
        info.numberOfMipmaps = i + 1;
        offset += static_cast<size_t>(bytes);
    }
    // A PVR v2 header whose data length is 0 ends here.
    if (info.numberOfMipmaps == 0)
        return fail(reason, container, "no image data");
    return true;
}

bool checkSides(ImageContainerInfo& info, int64_t width, int64_t height, const char* container,
                std::string& reason)
{
    // Taking int64_t lets 32-bit header values above INT_MAX be refused instead of wrapping into
    // range when cast to int.
    if (!ImageContainer::isSideInRange(width) || !ImageContainer::isSideInRange(height))
        return fail(reason, container,
                    "size " + std::to_string(width) + " x " + std::to_string(height) + " out of range 1..16384");
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    return true;
}

/** Header level counts: 0 means one stored level. */
bool levelCount(uint32_t stored, int& count, const char* container, std::string& reason)
{
    // A count above 16 is refused rather than trimmed.
    if (stored > static_cast<uint32_t>(ImageContainer::kMaxLevels))
        return fail(reason, container, "more than 16 mipmap levels");
    count = stored == 0 ? 1 : static_cast<int>(stored);
    return true;
}

struct PVRv2Format
{
    uint32_t code;
    PF format;
};

// PVR v2 pixel-type codes (the low byte of the flags word) mapped to engine formats; codes not
// listed are refused.
const PVRv2Format kPVRv2Formats[] = {
    {16, PF::RGBA4444}, {17, PF::RGB5A1},  {18, PF::RGBA8888}, {19, PF::RGB565},
    {21, PF::RGB888},   {22, PF::I8},      {23, PF::AI88},     {24, PF::PVRTC2A},
    {25, PF::PVRTC4A},  {26, PF::BGRA8888}, {27, PF::A8},
};

struct PVRv3Format
{
    uint64_t code;
    PF format;
};

// PVR v3 64-bit pixel-format words mapped to engine formats. Values 0 to 3 are the PVRTC variants,
// and any other value must match a row exactly.
const PVRv3Format kPVRv3Formats[] = {
    {0, PF::PVRTC2},
    {1, PF::PVRTC2A},
    {2, PF::PVRTC4},
    {3, PF::PVRTC4A},
    {0x0808080861726762ull, PF::BGRA8888},
    {0x0808080861626772ull, PF::RGBA8888},
    {0x0404040461626772ull, PF::RGBA4444},
    {0x0105050561626772ull, PF::RGB5A1},
    {0x0005060500626772ull, PF::RGB565},
    {0x0008080800626772ull, PF::RGB888},
    {0x0000000800000061ull, PF::A8},
    {0x000000080000006Cull, PF::I8},
    {0x000008080000616Cull, PF::AI88},
};

struct BlockFormat
{
    uint32_t code;
    PF format;
    uint64_t blockBytes;
};

const BlockFormat kDDSFormats[] = {
    {0x31545844, PF::S3TC_DXT1, 8}, // "DXT1"
    {0x33545844, PF::S3TC_DXT3, 16},
    {0x35545844, PF::S3TC_DXT5, 16},
};

// GL internal-format values from the KTX header; the block size sets each level's byte count.
const BlockFormat kKTXFormats[] = {
    {0x8C92, PF::ATC_RGB, 8},
    {0x8C93, PF::ATC_EXPLICIT_ALPHA, 16},
    {0x87EE, PF::ATC_INTERPOLATED_ALPHA, 16},
};

// Linear search over a small table; Code is deduced from the argument, so 32- and 64-bit codes
// compare at full width. Returns nullptr when nothing matches.
template <typename Row, size_t N, typename Code>
const Row* findRow(const Row (&rows)[N], Code code)
{
    for (const Row& row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

void reset(ImageContainerInfo& info, Kind kind)
{
    // Clears every field, levels included, so a failed parse never leaves an earlier file's levels
    // behind; kind is set even on failure.
    info = ImageContainerInfo();
    info.kind = kind;
}

/** The common part of the two block-compressed chains (DDS and KTX). */
bool parseBlockChain(ImageContainerInfo& info, const BlockFormat& format, uint32_t storedCount, size_t offset,
                     size_t end, size_t prefix, const char* container, std::string& reason)
{
    int count = 0;
    if (!levelCount(storedCount, count, container, reason))
        return false;
    info.pixelFormat = format.format;
    info.containerFormat = format.code;
    // A 4 x 4 block of 8 bytes averages 4 bits per pixel; one of 16 bytes averages 8.
    info.bitsPerPixel = static_cast<int>(format.blockBytes * 8 / 16);
    const LevelLayout layout{4, 4, format.blockBytes, false};
    // The number of levels is the smaller of the header count and the length of the halving chain.
    return addLevels(info, layout, offset, end, count, prefix, LevelWalk::CHAIN_END, container, reason);
}

} // namespace

bool ImageContainer::isSideInRange(int64_t side)
{
    return side >= 1 && side <= kMaxSide;
}

bool ImageContainer::parsePVRv2(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                                std::string& reason)
{
    static const char* const kName = "PVR v2";
    reset(info, Kind::PVR_V2);
    if (bytes == nullptr || length < kPVRHeaderSize)
        return fail(reason, kName, "shorter than its 52-byte header");
    if (std::memcmp(bytes + 44, "PVR!", 4) != 0)
        return fail(reason, kName, "no \"PVR!\" tag");
    // Only the low byte of the flags word names the pixel type; the higher bits are ignored.
    const uint32_t code = readLE32(bytes + 16) & 0xFF;
    const PVRv2Format* row = findRow(kPVRv2Formats, code);
    LevelLayout layout{};
    if (row == nullptr || !layoutOf(row->format, layout, info.bitsPerPixel))
        return fail(reason, kName, "unsupported pixel format " + std::to_string(code));
    // Width sits at byte 8 and height at byte 4.
    if (!checkSides(info, readLE32(bytes + 8), readLE32(bytes + 4), kName, reason))
        return false;
    const uint32_t dataLength = readLE32(bytes + 20);
    // length >= 52 is already known, so this subtraction cannot wrap.
    if (dataLength > length - kPVRHeaderSize)
        return fail(reason, kName, "data length " + std::to_string(dataLength) + " passes the end of the file");
    info.pixelFormat = row->format;
    info.containerFormat = code;
    info.premultipliedKnown = false;
    info.dataOffset = kPVRHeaderSize;
    info.dataLength = dataLength;
    // The header's mipmap count is not read. Levels are taken until the data length is used up
    // exactly, so it must equal the bytes of some run of up to 16 consecutive levels.
    return addLevels(info, layout, kPVRHeaderSize, kPVRHeaderSize + dataLength, 0, 0, LevelWalk::DATA_END, kName,
                     reason);
}

bool ImageContainer::parsePVRv3(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                                std::string& reason)
{
    static const char* const kName = "PVR v3";
    reset(info, Kind::PVR_V3);
    if (bytes == nullptr || length < kPVRHeaderSize)
        return fail(reason, kName, "shorter than its 52-byte header");
    if (readLE32(bytes) != kPVRv3Version)
        return fail(reason, kName, "wrong version");
    const uint64_t code = readLE64(bytes + 8);
    const PVRv3Format* row = findRow(kPVRv3Formats, code);
    LevelLayout layout{};
    if (row == nullptr || !layoutOf(row->format, layout, info.bitsPerPixel))
        return fail(reason, kName, "unsupported pixel format " + std::to_string(code));
    // Width at byte 28, height at byte 24.
    if (!checkSides(info, readLE32(bytes + 28), readLE32(bytes + 24), kName, reason))
        return false;
    const uint32_t storedCount = readLE32(bytes + 44);
    // Unlike DDS and KTX, a count of 0 is refused here rather than read as one level.
    if (storedCount == 0 || storedCount > static_cast<uint32_t>(kMaxLevels))
        return fail(reason, kName, "mipmap count " + std::to_string(storedCount) + " out of range 1..16");
    const uint32_t metadataLength = readLE32(bytes + 48);
    if (metadataLength > length - kPVRHeaderSize)
        return fail(reason, kName, "metadata length " + std::to_string(metadataLength) + " passes the end of the file");
    info.pixelFormat = row->format;
    info.containerFormat = code;
    // Bit 1 of the flags word at byte 4 marks premultiplied alpha.
    info.hasPremultipliedAlpha = (readLE32(bytes + 4) & 2) != 0;
    info.dataOffset = kPVRHeaderSize + metadataLength;
    // Bytes after the counted levels are accepted and left undescribed.
    info.dataLength = length - info.dataOffset;
    return addLevels(info, layout, info.dataOffset, length, static_cast<int>(storedCount), 0, LevelWalk::COUNT, kName, reason);
}

bool ImageContainer::parsePVR(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                              std::string& reason)
{
    if (parsePVRv2(bytes, length, info, reason))
        return true;
    // Saved because parsePVRv3 overwrites reason; when both versions fail, info holds version 3's
    // reset.
    const std::string v2Reason = reason;
    if (parsePVRv3(bytes, length, info, reason))
        return true;
    // A file tagged as version 2 is better explained by why version 2 refused it.
    if (length >= kPVRHeaderSize && std::memcmp(bytes + 44, "PVR!", 4) == 0)
        reason = v2Reason;
    return false;
}

bool ImageContainer::parseDDS(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                              std::string& reason)
{
    static const char* const kName = "DDS";
    reset(info, Kind::DDS);
    if (bytes == nullptr || length < kDDSHeaderSize)
        return fail(reason, kName, "shorter than its 128-byte header");
    if (std::memcmp(bytes, "DDS", 3) != 0)
        return fail(reason, kName, "no \"DDS\" magic");
    // The FourCC at byte 84 is read little-endian, so its first character lands in the low byte.
    const uint32_t fourCC = readLE32(bytes + 84);
    const BlockFormat* row = findRow(kDDSFormats, fourCC);
    if (row == nullptr)
        return fail(reason, kName, "FourCC not DXT1, DXT3 or DXT5");
    // Width at byte 16, height at byte 12; the mipmap count at byte 28 goes to parseBlockChain.
    if (!checkSides(info, readLE32(bytes + 16), readLE32(bytes + 12), kName, reason))
        return false;
    info.dataOffset = kDDSHeaderSize;
    info.dataLength = length - kDDSHeaderSize;
    return parseBlockChain(info, *row, readLE32(bytes + 28), kDDSHeaderSize, length, 0, kName, reason);
}

bool ImageContainer::parseKTX(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                              std::string& reason)
{
    static const char* const kName = "KTX";
    reset(info, Kind::KTX);
    if (bytes == nullptr || length < kKTXHeaderSize)
        return fail(reason, kName, "shorter than its 64-byte header");
    if (std::memcmp(bytes + 1, "KTX", 3) != 0)
        return fail(reason, kName, "no \"KTX\" identifier");
    const uint32_t internalFormat = readLE32(bytes + 28);
    const BlockFormat* row = findRow(kKTXFormats, internalFormat);
    if (row == nullptr)
        return fail(reason, kName, "internal format " + std::to_string(internalFormat) + " is not ATC");
    if (!checkSides(info, readLE32(bytes + 36), readLE32(bytes + 40), kName, reason))
        return false;
    const uint32_t keyValueLength = readLE32(bytes + 60);
    // Each level is preceded by its 4-byte size word, the first one included.
    if (keyValueLength > length - kKTXHeaderSize || length - kKTXHeaderSize - keyValueLength < 4)
        return fail(reason, kName, "key-value length " + std::to_string(keyValueLength) + " passes the end of the file");
    // The first level's size word starts at 64 + the key-value length, and dataOffset points past
    // it. With a key-value length of 0, an 8 x 8 ATC_RGB image puts its single level at 68, 32
    // bytes long, so the file needs at least 100 bytes.
    info.dataOffset = kKTXHeaderSize + keyValueLength + 4;
    info.dataLength = length - info.dataOffset;
    // The walk starts at the first size word and skips 4 bytes before every level. Level sizes
    // come from the header's sides, never from the size words.
    return parseBlockChain(info, *row, readLE32(bytes + 56), info.dataOffset - 4, length, 4, kName, reason);
}

bool ImageContainer::parsePKM(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                              std::string& reason)
{
    static const char* const kName = "PKM";
    reset(info, Kind::PKM);
    // etc1_pkm_is_valid also refuses a null pointer and a buffer shorter than the header.
    if (!etc1_pkm_is_valid(bytes, length))
        return fail(reason, kName, "invalid header");
    if (!checkSides(info, etc1_pkm_get_width(bytes), etc1_pkm_get_height(bytes), kName, reason))
        return false;
    info.pixelFormat = PF::ETC;
    info.containerFormat = 0;
    info.bitsPerPixel = 4;
    info.dataOffset = ETC_PKM_HEADER_SIZE;
    info.dataLength = length - ETC_PKM_HEADER_SIZE;
    const LevelLayout layout{4, 4, 8, false};
    // One level of 4 x 4 blocks of 8 bytes each; bytes after it are accepted.
    return addLevels(info, layout, ETC_PKM_HEADER_SIZE, length, 1, 0, LevelWalk::COUNT, kName, reason);
}

bool ImageContainer::parseTGA(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                              std::string& reason)
{
    static const char* const kName = "TGA";
    reset(info, Kind::TGA);
    tImageTGA header{};
    if (!tgaLoadHeader(bytes, length, &header))
        return fail(reason, kName, "header, image-ID field or colour map passes the end of the file");
    if (header.type != 2 && header.type != 3 && header.type != 10)
        return fail(reason, kName, "image type " + std::to_string(header.type) + " is not true colour or grey");
    if (!tgaIsDecodable(&header))
        return fail(reason, kName, "size " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                                       " or depth " + std::to_string(header.pixelDepth) + " not supported");
    const bool grey = header.type == 3;
    // Grey images are accepted only at 8 bits. Colour images are accepted at any depth
    // tgaIsDecodable let through except 8. Other pairings become NONE and are refused below.
    switch (header.pixelDepth)
    {
    case 8:
        info.pixelFormat = grey ? PF::I8 : PF::NONE;
        break;
    case 16:
        info.pixelFormat = grey ? PF::NONE : PF::RGB5A1;
        break;
    case 24:
        info.pixelFormat = grey ? PF::NONE : PF::RGB888;
        break;
    default:
        info.pixelFormat = grey ? PF::NONE : PF::RGBA8888;
        break;
    }
    if (info.pixelFormat == PF::NONE)
        return fail(reason, kName, "depth " + std::to_string(header.pixelDepth) + " does not suit image type " +
                                       std::to_string(header.type));
    info.width = header.width;
    info.height = header.height;
    info.containerFormat = header.type;
    info.bitsPerPixel = header.pixelDepth;
    info.dataOffset = header.dataOffset;
    info.dataLength = length - header.dataOffset;
    // A run-length level's compressed size is not known without decoding, so its single level
    // spans from the pixel data to the end of the buffer.
    if (header.type == 10)
    {
        info.levels[0] = {header.dataOffset, info.dataLength, info.width, info.height};
        info.numberOfMipmaps = 1;
        return true;
    }
    // Uncompressed images form one level of depth / 8 bytes per pixel, checked to fit inside the
    // buffer.
    const LevelLayout layout{1, 1, header.pixelDepth / 8u, false};
    return addLevels(info, layout, header.dataOffset, length, 1, 0, LevelWalk::COUNT, kName, reason);
}

uint64_t ImageContainer::decodedLevelLength(const ImageContainerInfo& info, int level)
{
    if (level < 0 || level >= info.numberOfMipmaps || level >= kMaxLevels)
        return 0;
    const ImageContainerLevel& entry = info.levels[level];
    const uint64_t pixels = static_cast<uint64_t>(entry.width) * static_cast<uint64_t>(entry.height);
    // Block formats report the clipped image, not the padded blocks: a 5 x 3 DXT1 level decodes to
    // 5 x 3 x 4 = 60 bytes, though its blocks cover 8 x 4.
    switch (info.pixelFormat)
    {
    case PF::ETC:
        return pixels * 3;
    case PF::S3TC_DXT1:
    case PF::S3TC_DXT3:
    case PF::S3TC_DXT5:
    case PF::ATC_RGB:
    case PF::ATC_EXPLICIT_ALPHA:
    case PF::ATC_INTERPOLATED_ALPHA:
        return pixels * 4;
    default:
        return entry.length;
    }
}

bool ImageContainer::decodeLevel(const unsigned char* bytes, size_t length, const ImageContainerInfo& info,
                                 int level, unsigned char* out)
{
    if (bytes == nullptr || out == nullptr || level < 0 || level >= info.numberOfMipmaps || level >= kMaxLevels)
        return false;
    const ImageContainerLevel& entry = info.levels[level];
    // The level is checked against this buffer, not just the description, and the order of the
    // tests keeps the subtraction from wrapping.
    if (entry.offset > length || entry.length > length - entry.offset)
        return false;
    const unsigned char* in = bytes + entry.offset;
    switch (info.pixelFormat)
    {
    case PF::ETC:
        return etc1_decode_image(in, entry.length, out, static_cast<unsigned>(entry.width),
                                 static_cast<unsigned>(entry.height), 3, static_cast<unsigned>(entry.width) * 3) == 0;
    case PF::S3TC_DXT1:
    case PF::S3TC_DXT3:
    case PF::S3TC_DXT5:
    {
        const S3TCDecodeFlag flag = info.pixelFormat == PF::S3TC_DXT1   ? S3TCDecodeFlag::DXT1
                                    : info.pixelFormat == PF::S3TC_DXT3 ? S3TCDecodeFlag::DXT3
                                                                        : S3TCDecodeFlag::DXT5;
        s3tc_decode(in, entry.length, out, entry.width, entry.height, flag);
        // The S3TC and ATC decoders report nothing, so success follows once the bounds checks
        // above have passed.
        return true;
    }
    case PF::ATC_RGB:
    case PF::ATC_EXPLICIT_ALPHA:
    case PF::ATC_INTERPOLATED_ALPHA:
    {
        const ATITCDecodeFlag flag = info.pixelFormat == PF::ATC_RGB              ? ATITCDecodeFlag::ATC_RGB
                                     : info.pixelFormat == PF::ATC_EXPLICIT_ALPHA ? ATITCDecodeFlag::ATC_EXPLICIT_ALPHA
                                                                                  : ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
        atitc_decode(in, entry.length, out, entry.width, entry.height, flag);
        return true;
    }
    default:
        // Plain and PVRTC formats have no decoder here.
        return false;
    }
}

} // namespace e2d
