#pragma once

#include "platform/linux/GL.h"

#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

#include "foundation/base/Ref.h"
#include "foundation/math/Size.h"

namespace e2d {

class GLProgram;
class Image;
struct FontDefinition;

/**
 * One GL texture and what the engine needs to know about it: pixel format, size, premultiplied
 * alpha, mipmaps, filtering and the program that draws it. Made from a decoded image (converted
 * to the pixel format asked for), from raw pixels or mipmap levels, or from text drawn with the
 * system font. The pixel-format table is class-level data, built once and read-only afterwards,
 * so decoders on any thread may read it; everything else belongs to the frame thread (GL).
 *
 * Failures (no image, no table row for a format, a short level, a GL error during the upload)
 * answer false with a log line, so owners such as the texture cache never keep a texture without
 * storage.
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

    /** One mipmap level handed to initWithMipmaps: its bytes and how many there are. */
    struct MipmapInfo
    {
        const unsigned char* address = nullptr;
        ssize_t len = 0;
    };

    /** Pixels after convertDataToFormat: the input itself when no conversion applies (nothing
     *  copied), else a buffer of their own. */
    struct ConvertedPixels
    {
        const unsigned char* data = nullptr;
        ssize_t length = 0;
        /** NONE when the new buffer could not be had. */
        PixelFormat format = PixelFormat::NONE;
        std::unique_ptr<unsigned char[]> buffer;
    };

    /** The formats a texture can be made in: 13 rows. ETC, S3TC and ATC have none. */
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    /** The format's row, or null for AUTO, NONE and the formats without one. Every look-up of
     *  the table goes through here, so a missing row is an answer and never a fault. */
    static const PixelFormatInfo* findPixelFormatInfo(PixelFormat format);

    /** Bits per pixel of the format's row; 0 for a format without one. */
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);

    /**
     * Converts `dataLen` bytes of pixels from one format to another in one pass. Only the pairs
     * of the conversion table convert (sources I8, AI88, RGB888, RGBA8888); any other pair, the
     * same format or AUTO as target leaves the pixels (and their format) as they are.
     */
    static ConvertedPixels convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                               PixelFormat originFormat, PixelFormat format);

    /** The format images are converted to when no other is asked for; AUTO keeps each image's
     *  own. The director sets it at start-up from the configuration. */
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    /** Whether PVR images that cannot tell carry premultiplied alpha. */
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    Texture2D();
    ~Texture2D() override;

    /** "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>" */
    virtual std::string getDescription() const;

    /** One level of raw pixels. The content size becomes the pixel size whatever is passed. */
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    /** Makes the GL texture (replacing any earlier one) and uploads every level, halving the
     *  size from level to level. A level shorter than its size needs fails the texture. */
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                         int pixelsWide, int pixelsHigh);
    /** Replaces a rectangle of level 0 with pixels of the texture's format, rows packed. False
     *  without a GL name, without data or for a rectangle outside the texture. */
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    /** initWithImage in the default alpha pixel format. */
    bool initWithImage(Image* image);
    /** The image's pixels converted to `format` (AUTO or NONE: the image's own format); mipmapped
     *  and compressed images upload as they are. */
    bool initWithImage(Image* image, PixelFormat format);

    /** The text drawn by the system font, converted to the default alpha pixel format. */
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    /** Linear filtering (the default); nothing when already on. */
    void setAntiAliasTexParameters();
    /** Nearest filtering; nothing when already on. */
    void setAliasTexParameters();

    /** Retains the new program and releases the old one. */
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _shaderProgram; }

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    /** In points: pixels divided by the director's content scale factor. */
    Size getContentSize() const;
    const Size& getContentSizeInPixels() const { return _contentSize; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntiAliasEnabled() const { return _antialiasEnabled; }
    /** Bits per pixel of the texture's format; 0 before the first init. */
    unsigned int getBitsPerPixelForFormat() const;

private:
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    /** Binds the texture on unit 0 with unit 0 active, so a change reaches this texture. */
    void bindForChange() const;
    void applyFilterParameters(bool mipmapped) const;
    void setFiltering(bool antialias);
    /** One level of `data` in `format`, `width` × `height`. */
    bool initWithPixels(const unsigned char* data, ssize_t dataLen, PixelFormat format, int width,
                        int height);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
};

} // namespace e2d
