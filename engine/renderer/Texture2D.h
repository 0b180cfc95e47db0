#pragma once

#include "platform/linux/GL.h"

#include <map>

#include "core/base/Ref.h"

namespace e2d {

/**
 * A GL texture and the pixel formats it can be made in. The pixel-format table is class-level
 * data, built once and read-only afterwards, so decoders on any thread may read it.
 */
class Texture2D : public Ref
{
public:
    enum class PixelFormat
    {
        AUTO = 0,
        BGRA8888 = 1,
        RGBA8888 = 2,
        RGB888 = 3,
        RGB565 = 4,
        A8 = 5,
        I8 = 6,
        AI88 = 7,
        RGBA4444 = 8,
        RGB5A1 = 9,
        PVRTC4 = 10,
        PVRTC4A = 11,
        PVRTC2 = 12,
        PVRTC2A = 13,
        ETC = 14,
        S3TC_DXT1 = 15,
        S3TC_DXT3 = 16,
        S3TC_DXT5 = 17,
        ATC_RGB = 18,
        ATC_EXPLICIT_ALPHA = 19,
        ATC_INTERPOLATED_ALPHA = 20,
        DEFAULT = AUTO,
        NONE = -1
    };

    struct PixelFormatInfo
    {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    typedef std::map<PixelFormat, const PixelFormatInfo> PixelFormatInfoMap;

    /** The formats a texture can be made in: 13 rows. ETC, S3TC and ATC have none. */
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    /** The format's row, or null for AUTO, NONE and the formats without one. Every look-up of
     *  the table goes through here, so a missing row is an answer and never a fault. */
    static const PixelFormatInfo* findPixelFormatInfo(PixelFormat format);
};

} // namespace e2d
