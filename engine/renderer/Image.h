#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "foundation/base/Ref.h"
#include "renderer/Texture2D.h"

namespace e2d {

struct ImageContainerInfo;

/**
 * The pixels of one image file (PNG, JPEG, TIFF, WebP, PVR, ETC1 in PKM, S3TC in DDS, ATC in KTX,
 * TGA, any of them possibly inside gzip or ECZ) or of raw RGBA bytes, ready for a texture.
 *
 * All input is untrusted: a file that does not decode gives false and one log line naming the
 * file (or "memory") and the reason; sides are 1 to ImageContainer::kMaxSide whatever the
 * format. An image belongs to one thread at a time and keeps no shared state, so the texture
 * cache's loader thread may decode while the frame thread decodes another.
 */
class Image : public Ref
{
public:
    enum class Format
    {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        UNKNOWN = 10
    };

    /** One mipmap level: where it starts inside the pixel data and how many bytes it has. */
    struct MipmapInfo
    {
        unsigned char* address = nullptr;
        int len = 0;
    };

    static constexpr int MIPMAP_MAX = 16;

    Image();
    virtual ~Image();

    /** Resolves the name through the file layer, keeps the full path and decodes the file. */
    bool initWithImageFile(const std::string& path);
    /** Decodes the file at a full path without touching the file layer's shared state; for the
     *  texture cache's loader thread. A path that is not absolute is refused. */
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    /** Decodes a whole file held in memory. The bytes stay the caller's and are never written. */
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    /** Copies width x height RGBA pixels; false unless both sides are above 0 and dataLen holds
     *  that many bytes. bitsPerComponent is not consulted (the data is always 8 bits each). */
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    Texture2D::PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    /** False when the file cannot tell (PVR version 2); the texture then decides. */
    bool isPremultipliedAlphaKnown() const { return _premultipliedAlphaKnown; }
    const std::string& getFilePath() const { return _filePath; }

    /** The compressed flag of the render format's table row; false without a row. */
    bool isCompressed() const;

    /** Multiplies the colour of `pixelCount` RGBA pixels by their alpha: c = (c x (A + 1)) >> 8. */
    static void premultiplyAlpha(unsigned char* rgba, size_t pixelCount);

private:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    /** Empties the image so that a failed or repeated init leaves nothing half made. */
    void reset();
    /** Reads the file at _filePath and decodes it. */
    bool decodeFile();
    bool decode(const unsigned char* data, size_t length, std::string& reason);
    bool decodeFormat(const unsigned char* data, size_t length, std::string& reason);
    bool failWith(const std::string& reason);

    bool initWithPngData(const unsigned char* data, size_t length, std::string& reason);
    bool initWithJpgData(const unsigned char* data, size_t length, std::string& reason);
    bool initWithTiffData(const unsigned char* data, size_t length, std::string& reason);
    bool initWithWebpData(const unsigned char* data, size_t length, std::string& reason);
    bool initWithPVRData(const unsigned char* data, size_t length, std::string& reason);
    bool initWithETCData(const unsigned char* data, size_t length, std::string& reason);
    bool initWithS3TCData(const unsigned char* data, size_t length, std::string& reason);
    bool initWithATITCData(const unsigned char* data, size_t length, std::string& reason);
    bool initWithTGAData(const unsigned char* data, size_t length, std::string& reason);
    /** Copies a validated container's payload and enters its levels. */
    bool adoptContainerLevels(const unsigned char* data, const ImageContainerInfo& info,
                              std::string& reason);
    /** Expands every level of a validated block-compressed container in software. */
    bool expandContainerLevels(const unsigned char* data, size_t length, const ImageContainerInfo& info,
                               Texture2D::PixelFormat outFormat, std::string& reason);

    /** Allocates the pixel data for sides already checked; false when the allocation fails. */
    bool allocatePixels(uint64_t length, std::string& reason);

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    Texture2D::PixelFormat _renderFormat = Texture2D::PixelFormat::NONE;
    bool _hasPremultipliedAlpha = false;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _premultipliedAlphaKnown = true;
    std::string _filePath;
};

} // namespace e2d
