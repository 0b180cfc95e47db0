#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "renderer/Texture2D.h"

namespace e2d {

/** One stored mipmap level: where its bytes lie in the parsed buffer and its sides. */
struct ImageContainerLevel
{
    /** Byte offset from the start of the parsed buffer. */
    size_t offset = 0;
    size_t length = 0;
    int width = 0;
    int height = 0;
};

/**
 * What a container header says, checked against the buffer it came from: sides within
 * 1..ImageContainer::kMaxSide, 1..kMaxLevels levels, every level wholly inside the buffer and
 * inside [dataOffset, dataOffset + dataLength).
 */
struct ImageContainerInfo
{
    enum class Kind
    {
        NONE,
        PVR_V2,
        PVR_V3,
        DDS,
        KTX,
        PKM,
        TGA,
    };

    Kind kind = Kind::NONE;
    int width = 0;
    int height = 0;
    /** The stored data's format: PVRTC and plain formats for PVR, S3TC_DXT1/3/5 for DDS,
     *  ATC_RGB/EXPLICIT_ALPHA/INTERPOLATED_ALPHA for KTX, ETC for PKM, RGB5A1/RGB888/RGBA8888/I8
     *  for TGA (the TGA loader's output). */
    Texture2D::PixelFormat pixelFormat = Texture2D::PixelFormat::NONE;
    /** The container's own format value: PVR v2 code, PVR v3 64-bit format, DDS FourCC as a
     *  little-endian word, KTX GL internal format, TGA image type. */
    uint64_t containerFormat = 0;
    /** Bits per pixel of the stored data (a block average for compressed formats). */
    int bitsPerPixel = 0;
    bool hasPremultipliedAlpha = false;
    /** False when the file cannot tell (PVR v2). */
    bool premultipliedKnown = true;
    /** The payload after the header and any metadata; an image copies this range. */
    size_t dataOffset = 0;
    size_t dataLength = 0;
    int numberOfMipmaps = 0;
    ImageContainerLevel levels[16];
};

/**
 * The one place where image containers are taken apart. Each parser reads only inside
 * [bytes, bytes + length) and either fills the description and returns true, or returns false
 * with a short reason ("DDS level 2 passes the end of the data"). Size products are 64-bit.
 * GPU capabilities (PVRTC, BGRA8888, NPOT) are the caller's to check against the result.
 */
class ImageContainer
{
public:
    ImageContainer() = delete;

    /** Largest side accepted anywhere, library formats included: Mesa's largest texture side. */
    static constexpr int kMaxSide = 16384;
    static constexpr int kMaxLevels = 16;

    /** True when the side lies within 1..kMaxSide. */
    static bool isSideInRange(int64_t side);

    /** PVR version 2 (tag "PVR!" at 44). Levels follow each other from the payload start until
     *  the header's data length; only PVRTC raises a level to two blocks each way. */
    static bool parsePVRv2(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                           std::string& reason);
    /** PVR version 3 (0x03525650 at 0); the payload follows the metadata. */
    static bool parsePVRv3(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                           std::string& reason);
    /** Version 2, then version 3; the reason is version 2's for a file with its tag. */
    static bool parsePVR(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                         std::string& reason);
    /** DDS with FourCC DXT1, DXT3 or DXT5; a level count of 0 means one level. */
    static bool parseDDS(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                         std::string& reason);
    /** KTX with an ATC internal format; a level count of 0 means one level. Each level's offset
     *  is past its 4-byte size word. */
    static bool parseKTX(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                         std::string& reason);
    /** PKM with ETC1 blocks: one level of ((w + 3) / 4) x ((h + 3) / 4) blocks after 16 bytes. */
    static bool parsePKM(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                         std::string& reason);
    /** TGA types 2, 3 and 10 that the TGA loader decodes. One level: the pixel data, or for
     *  run-length images everything from the pixel data to the end. */
    static bool parseTGA(const unsigned char* bytes, size_t length, ImageContainerInfo& info,
                         std::string& reason);

    /** Bytes a level takes once decoded by decodeLevel: w x h x 3 for ETC, w x h x 4 for S3TC
     *  and ATC, the stored length otherwise. */
    static uint64_t decodedLevelLength(const ImageContainerInfo& info, int level);

    /**
     * Expands a block-compressed level of a parsed buffer (S3TC and ATC into RGBA8888, ETC into
     * RGB888) into `out`, which holds decodedLevelLength bytes; pixels the blocks do not cover
     * are left as prepared. False for other formats or a level outside the description.
     */
    static bool decodeLevel(const unsigned char* bytes, size_t length, const ImageContainerInfo& info,
                            int level, unsigned char* out);
};

} // namespace e2d
