/*
 * Creates and updates GL 2D textures from raw pixels, mipmap chains, images and rendered text.
 * Image and text pixels first pass through convertDataToFormat. It uses a table of per-format read
 * and write functions to repack them into the requested format. Every init path then ends in
 * initWithMipmaps, which checks each level's size, sets the unpack alignment, clears stale GL
 * errors, makes a fresh texture name and uploads level by level. Two process-wide settings, the
 * default pixel format and the PVR premultiplied flag, steer image and text uploads. Every bind
 * for a change goes through texture unit 0.
 */
#include "renderer/Texture2D.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/Configuration.h"
#include "foundation/base/Data.h"
#include "foundation/base/Log.h"
#include "renderer/RenderDirector.h"
#include "platform/Device.h"
#include "platform/FontDefinition.h"
#include "platform/linux/E2DES2Renderer.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"

namespace e2d {

namespace {

using PF = Texture2D::PixelFormat;

// PVRTC uploads name only the internal format; the other two fields are never read for them.
constexpr GLenum kUnused = 0xFFFFFFFFu;

// Drivers keep one flag per kind of error; more than this many in a row means a driver that
// answers an error for every call, and the upload's own check will tell.
constexpr int kMaxPendingErrors = 8;

// AUTO keeps image and text pixels in the format they arrive in, since convertDataToFormat
// converts nothing for AUTO.
PF s_defaultAlphaPixelFormat = PF::AUTO;
// Consulted only for PVR images that do not say whether their alpha is premultiplied.
bool s_PVRHaveAlphaPremultiplied = false;

// Pixel conversion: each source format reads a pixel as RGBA, each target writes it. Sources
// with one intensity read it into all three colours; since the grey weights add up to 1000,
// their grey is that intensity again.

struct Rgba8
{
    std::uint8_t r, g, b, a;
};

// Weighted grey, rounded: pure red (255, 0, 0) gives (76245 + 500) / 1000 = 76, while a grey of
// 200 in all three channels gives 200 back.
unsigned grey(const Rgba8& c)
{
    return (299u * c.r + 587u * c.g + 114u * c.b + 500u) / 1000u;
}

// memcpy writes the word in host byte order even at an odd output address; GL's packed 16-bit
// types read it as a native short.
void store16(std::uint8_t* out, unsigned word)
{
    const auto value = static_cast<std::uint16_t>(word);
    std::memcpy(out, &value, sizeof value);
}

// Per-format pixel codec: kBytes is the pixel size, read turns one pixel into Rgba8 and write
// packs one back. Formats without read can only be conversion targets.
template <PF F>
struct Pixel;

template <>
struct Pixel<PF::RGBA8888>
{
    static constexpr std::size_t kBytes = 4;
    static Rgba8 read(const std::uint8_t* in) { return {in[0], in[1], in[2], in[3]}; }
    static void write(std::uint8_t* out, const Rgba8& c)
    {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    }
};

template <>
struct Pixel<PF::RGB888>
{
    static constexpr std::size_t kBytes = 3;
    // Formats without alpha read as fully opaque, 255.
    static Rgba8 read(const std::uint8_t* in) { return {in[0], in[1], in[2], 255}; }
    static void write(std::uint8_t* out, const Rgba8& c)
    {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
};

template <>
struct Pixel<PF::I8>
{
    static constexpr std::size_t kBytes = 1;
    static Rgba8 read(const std::uint8_t* in) { return {in[0], in[0], in[0], 255}; }
    static void write(std::uint8_t* out, const Rgba8& c) { out[0] = static_cast<std::uint8_t>(grey(c)); }
};

template <>
struct Pixel<PF::AI88>
{
    static constexpr std::size_t kBytes = 2;
    static Rgba8 read(const std::uint8_t* in) { return {in[0], in[0], in[0], in[1]}; }
    static void write(std::uint8_t* out, const Rgba8& c)
    {
        out[0] = static_cast<std::uint8_t>(grey(c));
        out[1] = c.a;
    }
};

template <>
struct Pixel<PF::A8>
{
    static constexpr std::size_t kBytes = 1;
    // Keeps only alpha and drops the colour.
    static void write(std::uint8_t* out, const Rgba8& c) { out[0] = c.a; }
};

template <>
struct Pixel<PF::RGB565>
{
    static constexpr std::size_t kBytes = 2;
    static void write(std::uint8_t* out, const Rgba8& c)
    {
        // Keeps the top 5, 6 and 5 bits: white (255, 255, 255) packs to 31 << 11 | 63 << 5 | 31 =
        // 0xFFFF.
        store16(out, (c.r >> 3u) << 11u | (c.g >> 2u) << 5u | (c.b >> 3u));
    }
};

template <>
struct Pixel<PF::RGBA4444>
{
    static constexpr std::size_t kBytes = 2;
    static void write(std::uint8_t* out, const Rgba8& c)
    {
        // Keeps the top 4 bits of each channel, so an alpha of 128 becomes 8 in the low nibble.
        store16(out, (c.r >> 4u) << 12u | (c.g >> 4u) << 8u | (c.b >> 4u) << 4u | (c.a >> 4u));
    }
};

template <>
struct Pixel<PF::RGB5A1>
{
    static constexpr std::size_t kBytes = 2;
    static void write(std::uint8_t* out, const Rgba8& c)
    {
        // Alpha shrinks to one bit, set only from 128 up; each colour keeps 5 bits.
        store16(out, (c.r >> 3u) << 11u | (c.g >> 3u) << 6u | (c.b >> 3u) << 1u | (c.a >> 7u));
    }
};

template <PF From, PF To>
void convertPixels(const std::uint8_t* in, std::size_t count, std::uint8_t* out)
{
    // Walks both buffers in step; in must hold count source pixels and out count target pixels.
    for (std::size_t i = 0; i < count; ++i)
        Pixel<To>::write(out + i * Pixel<To>::kBytes, Pixel<From>::read(in + i * Pixel<From>::kBytes));
}

// One table entry holds the pair, its function and both pixel sizes, so callers can size the
// output before converting.
struct Conversion
{
    PF from;
    PF to;
    void (*convert)(const std::uint8_t* in, std::size_t count, std::uint8_t* out);
    std::size_t fromBytes;
    std::size_t toBytes;
};

template <PF From, PF To>
constexpr Conversion conversion()
{
    return {From, To, &convertPixels<From, To>, Pixel<From>::kBytes, Pixel<To>::kBytes};
}

// Every pair that converts. I8 and RGB888 have no alpha to give A8, so those pairs stay out.
const Conversion kConversions[] = {
    conversion<PF::I8, PF::RGBA8888>(),
    conversion<PF::I8, PF::RGB888>(),
    conversion<PF::I8, PF::RGB565>(),
    conversion<PF::I8, PF::AI88>(),
    conversion<PF::I8, PF::RGBA4444>(),
    conversion<PF::I8, PF::RGB5A1>(),
    conversion<PF::AI88, PF::RGBA8888>(),
    conversion<PF::AI88, PF::RGB888>(),
    conversion<PF::AI88, PF::RGB565>(),
    conversion<PF::AI88, PF::A8>(),
    conversion<PF::AI88, PF::I8>(),
    conversion<PF::AI88, PF::RGBA4444>(),
    conversion<PF::AI88, PF::RGB5A1>(),
    conversion<PF::RGB888, PF::RGBA8888>(),
    conversion<PF::RGB888, PF::RGB565>(),
    conversion<PF::RGB888, PF::I8>(),
    conversion<PF::RGB888, PF::AI88>(),
    conversion<PF::RGB888, PF::RGBA4444>(),
    conversion<PF::RGB888, PF::RGB5A1>(),
    conversion<PF::RGBA8888, PF::RGB888>(),
    conversion<PF::RGBA8888, PF::RGB565>(),
    conversion<PF::RGBA8888, PF::A8>(),
    conversion<PF::RGBA8888, PF::I8>(),
    conversion<PF::RGBA8888, PF::AI88>(),
    conversion<PF::RGBA8888, PF::RGBA4444>(),
    conversion<PF::RGBA8888, PF::RGB5A1>(),
};

// Linear search returning null for any pair not in the table, such as a format to itself, BGRA8888
// or a compressed format; callers then keep the pixels as they are.
const Conversion* findConversion(PF from, PF to)
{
    for (const Conversion& c : kConversions)
    {
        if (c.from == from && c.to == to)
            return &c;
    }
    return nullptr;
}

/** The unpack alignment GL must use to read rows of `rowBytes` packed one after the other. */
GLint unpackAlignmentFor(std::uint64_t rowBytes)
{
    // Tries the largest alignment first: 5 RGBA8888 pixels make a 20-byte row, not a multiple of
    // 8, so 4; 3 RGB888 pixels make 9 bytes and get 1.
    for (GLint alignment : {8, 4, 2})
    {
        if (rowBytes % static_cast<std::uint64_t>(alignment) == 0)
            return alignment;
    }
    return 1;
}

/** Logs and clears errors left by earlier GL work, so they are not taken for this upload's. */
void drainPendingGLErrors()
{
    // Stops at the first call that answers GL_NO_ERROR, or after kMaxPendingErrors tries.
    for (int i = 0; i < kMaxPendingErrors; ++i)
    {
        if (logPendingGLError("Texture2D (left by earlier GL work)", __LINE__) == GL_NO_ERROR)
            return;
    }
}

// The enum's integer value, for log lines.
int formatCode(PF format)
{
    return static_cast<int>(format);
}

} // namespace

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap()
{
    // Built once on first use, so pointers handed out by findPixelFormatInfo stay valid for the
    // program's life. The first five fields are read below as internalFormat, format, type, bpp
    // and compressed.
    static const PixelFormatInfoMap table = {
        {PixelFormat::BGRA8888, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kUnused, kUnused, 2, true, false}},
        {PixelFormat::PVRTC2A, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kUnused, kUnused, 2, true, true}},
        {PixelFormat::PVRTC4, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kUnused, kUnused, 4, true, false}},
        {PixelFormat::PVRTC4A, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kUnused, kUnused, 4, true, true}},
    };
    return table;
}

const Texture2D::PixelFormatInfo* Texture2D::findPixelFormatInfo(PixelFormat format)
{
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    const auto it = table.find(format);
    return it != table.end() ? &it->second : nullptr;
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format)
{
    const PixelFormatInfo* info = findPixelFormatInfo(format);
    // Formats the table lacks, AUTO and NONE among them, answer 0.
    return info != nullptr ? static_cast<unsigned int>(info->bpp) : 0u;
}

Texture2D::ConvertedPixels Texture2D::convertDataToFormat(const unsigned char* data,
                                                          ssize_t dataLen,
                                                          PixelFormat originFormat,
                                                          PixelFormat format)
{
    ConvertedPixels result;
    // AUTO asks for no conversion, so the pixels pass through in their origin format.
    const Conversion* conversion =
        format == PixelFormat::AUTO ? nullptr : findConversion(originFormat, format);
    // With no conversion, null data or a non-positive length, the input comes back unchanged and
    // no copy is made.
    if (conversion == nullptr || data == nullptr || dataLen <= 0)
    {
        result.data = data;
        result.length = dataLen;
        result.format = originFormat;
        return result;
    }

    // A trailing partial pixel is dropped: 16 bytes of RGBA8888 going to RGB565 give count 4 and
    // length 8.
    const std::size_t count = static_cast<std::size_t>(dataLen) / conversion->fromBytes;
    const std::size_t length = count * conversion->toBytes;
    // nothrow turns an allocation failure into a logged return instead of an exception; at least
    // one byte is always asked for.
    result.buffer.reset(new (std::nothrow) unsigned char[length > 0 ? length : 1]);
    if (!result.buffer)
    {
        log("Texture2D: no memory for %zu bytes of converted pixels", length);
        // Returns with data, length and format left as the result was constructed.
        return result;
    }
    conversion->convert(data, count, result.buffer.get());
    // data points into the result's own buffer, so the result must outlive the upload that reads
    // it.
    result.data = result.buffer.get();
    result.length = static_cast<ssize_t>(length);
    result.format = format;
    return result;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

void Texture2D::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    // The program was retained by setGLProgram; the texture name is deleted through the state
    // cache.
    if (_shaderProgram != nullptr)
        _shaderProgram->release();
    if (_name != 0)
        GLStateCache::deleteTexture(_name);
}

std::string Texture2D::getDescription() const
{
    // snprintf cuts the text to 159 characters should it run longer.
    char text[160];
    std::snprintf(text, sizeof text,
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh),
                  static_cast<double>(_maxS), static_cast<double>(_maxT));
    return text;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat,
                             int pixelsWide, int pixelsHigh, const Size& /*contentSize*/)
{
    // The content size argument goes unused: initWithMipmaps sets the content size from the pixel
    // size.
    return initWithPixels(static_cast<const unsigned char*>(data), dataLen, pixelFormat,
                          pixelsWide, pixelsHigh);
}

bool Texture2D::initWithPixels(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                               int width, int height)
{
    // A single level, so the texture gets no mipmaps.
    MipmapInfo level;
    level.address = data;
    level.len = dataLen;
    return initWithMipmaps(&level, 1, format, width, height);
}

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh)
{
    if (mipmaps == nullptr || mipmapsNum < 1)
    {
        log("Texture2D: no mipmap level to upload");
        return false;
    }
    if (pixelsWide < 1 || pixelsHigh < 1)
    {
        log("Texture2D: a texture of %d x %d pixels cannot be made", pixelsWide, pixelsHigh);
        return false;
    }
    const PixelFormatInfo* info = findPixelFormatInfo(pixelFormat);
    if (info == nullptr)
    {
        log("Texture2D: pixel format %d cannot be uploaded", formatCode(pixelFormat));
        return false;
    }
    // Only asks whether the GL supports at least one of the four compressed families.
    if (info->compressed)
    {
        const Configuration* configuration = Configuration::getInstance();
        if (!configuration->supportsPVRTC() && !configuration->supportsETC() &&
            !configuration->supportsS3TC() && !configuration->supportsATITC())
        {
            log("Texture2D: compressed pixel format %d is not supported by this GL",
                formatCode(pixelFormat));
            return false;
        }
    }

    // GL reads each level by its size alone: a level holding fewer bytes would be read past.
    {
        std::uint64_t width = static_cast<std::uint64_t>(pixelsWide);
        std::uint64_t height = static_cast<std::uint64_t>(pixelsHigh);
        for (int i = 0; i < mipmapsNum; ++i)
        {
            // Compressed levels need only be non-empty; others need width × height × bpp / 8
            // bytes, each level halving and never below 1: 10 × 6 RGB565 needs 120, then 5 × 3
            // needs 30, then 2 × 1 needs 4.
            const std::uint64_t needed =
                info->compressed ? 1u : width * height * static_cast<std::uint64_t>(info->bpp) / 8u;
            const MipmapInfo& level = mipmaps[i];
            if (level.address == nullptr || level.len < 0 ||
                static_cast<std::uint64_t>(level.len) < needed)
            {
                log("Texture2D: mipmap level %d has %lld bytes; %llu x %llu pixels of format %d "
                    "need %llu",
                    i, static_cast<long long>(level.len), static_cast<unsigned long long>(width),
                    static_cast<unsigned long long>(height), formatCode(pixelFormat),
                    static_cast<unsigned long long>(needed));
                return false;
            }
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
    }

    // Only a single uncompressed level gets an alignment from its row size; mipmap chains and
    // compressed data are read with alignment 1.
    const GLint alignment =
        (mipmapsNum == 1 && !info->compressed)
            ? unpackAlignmentFor(static_cast<std::uint64_t>(pixelsWide) *
                                 static_cast<std::uint64_t>(info->bpp) / 8u)
            : 1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // Runs just before the upload, so the glGetError after each level reports that level's own
    // error.
    drainPendingGLErrors();

    // Any earlier texture is deleted before a new name is made; if a level fails below, the new
    // name stays in _name, where the destructor or the next init deletes it.
    if (_name != 0)
    {
        GLStateCache::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    bindForChange();

    // Mipmap filtering is chosen only when more than one level is uploaded; the parameters apply
    // to the texture just bound.
    applyFilterParameters(mipmapsNum > 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i)
    {
        const MipmapInfo& level = mipmaps[i];
        if (info->compressed)
        {
            // Compressed levels pass their own byte length; GL takes the block layout from the
            // internal format.
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0,
                                   static_cast<GLsizei>(level.len), level.address);
        }
        else
        {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), width, height,
                         0, info->format, info->type, level.address);
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
        {
            log("Texture2D: uploading level %d (%d x %d, pixel format %d) failed: OpenGL error "
                "0x%04X",
                i, width, height, formatCode(pixelFormat), static_cast<unsigned>(error));
            return false;
        }
        // Halves exactly as the size check above did, so each upload matches the level it checked.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }

    // These fields are written only after every level uploaded, so a failed init leaves size and
    // format as they were.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    // The whole texture is used, so texture coordinates run to 1 on both axes.
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Cleared here; initWithImage and initWithString set it after this returns.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;
    // Every new texture starts with the position-texture program, retained through setGLProgram.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    if (_name == 0)
        return false;
    const PixelFormatInfo* info = findPixelFormatInfo(_pixelFormat);
    // The region must lie inside level 0: a 64 × 64 texture takes 16 × 16 at (48, 48) but refuses
    // it at (49, 48). Comparing against _pixelsWide − offsetX avoids adding the two.
    if (data == nullptr || info == nullptr || info->compressed || offsetX < 0 || offsetY < 0 ||
        width < 0 || height < 0 || width > _pixelsWide - offsetX || height > _pixelsHigh - offsetY)
    {
        log("Texture2D: update of %d x %d pixels at (%d, %d) refused for a %d x %d texture",
            width, height, offsetX, offsetY, _pixelsWide, _pixelsHigh);
        return false;
    }
    // The rows are packed: an alignment left by another upload would make GL read past them.
    glPixelStorei(GL_UNPACK_ALIGNMENT,
                  unpackAlignmentFor(static_cast<std::uint64_t>(width) *
                                     static_cast<std::uint64_t>(info->bpp) / 8u));
    bindForChange();
    // Uses the texture's own format and type, so data must already be in _pixelFormat.
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type,
                    data);
    return true;
}

bool Texture2D::initWithImage(Image* image)
{
    // Uses the process-wide format set by setDefaultAlphaPixelFormat.
    return initWithImage(image, s_defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (image == nullptr)
    {
        log("Texture2D: no image to make a texture of");
        return false;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // Checked before any pixel is read, against the limit the configuration reports.
    if (width > maxTextureSize || height > maxTextureSize)
    {
        log("Texture2D: an image of %d x %d pixels is larger than the largest texture (%d)", width,
            height, maxTextureSize);
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    const PixelFormatInfo* info = findPixelFormatInfo(renderFormat);
    if (info == nullptr || image->getData() == nullptr)
    {
        log("Texture2D: the image holds no pixels a texture can take (pixel format %d)",
            formatCode(renderFormat));
        return false;
    }

    // Mipmapped images upload their stored levels in the render format without conversion; a chain
    // longer than Image::MIPMAP_MAX is cut to that many levels.
    const int levelCount = image->getNumberOfMipmaps();
    if (levelCount > 1)
    {
        MipmapInfo levels[Image::MIPMAP_MAX];
        const int count = levelCount < Image::MIPMAP_MAX ? levelCount : Image::MIPMAP_MAX;
        for (int i = 0; i < count; ++i)
        {
            levels[i].address = image->getMipmaps()[i].address;
            levels[i].len = image->getMipmaps()[i].len;
        }
        return initWithMipmaps(levels, count, renderFormat, width, height);
    }
    // Compressed data cannot be repacked, so it goes up as it is.
    if (info->compressed)
        return initWithPixels(image->getData(), image->getDataLen(), renderFormat, width, height);

    // NONE and AUTO keep the render format; any other format is a conversion target, and a pair
    // with no conversion still keeps the render format.
    const PixelFormat target =
        (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;
    const ConvertedPixels pixels =
        convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, target);
    // pixels holds any converted buffer until initWithPixels has handed it to GL, which copies it.
    if (pixels.format == PixelFormat::NONE ||
        !initWithPixels(pixels.data, pixels.length, pixels.format, width, height))
        return false;

    // The image's own answer wins; otherwise only PVR files take the global flag and every other
    // file counts as not premultiplied.
    if (image->isPremultipliedAlphaKnown())
        _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    else
        _hasPremultipliedAlpha =
            image->getFileType() == Image::Format::PVR && s_PVRHaveAlphaPremultiplied;
    return true;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (text == nullptr || *text == '\0')
        return false;

    // The vertical and horizontal codes are ORed into one Device::TextAlign: TOP with LEFT gives
    // 0x11, CENTER with CENTER gives 0x33.
    unsigned vertical = 0;
    switch (textDefinition.vertAlignment)
    {
    case TextVAlignment::TOP:
        vertical = 0x10;
        break;
    case TextVAlignment::BOTTOM:
        vertical = 0x20;
        break;
    case TextVAlignment::CENTER:
        vertical = 0x30;
        break;
    default:
        log("Texture2D: vertical text alignment %d is unknown",
            static_cast<int>(textDefinition.vertAlignment));
        return false;
    }
    // Any horizontal alignment other than LEFT and CENTER takes 0x2.
    unsigned horizontal = 0x2;
    if (textDefinition.alignment == TextHAlignment::LEFT)
        horizontal = 0x1;
    else if (textDefinition.alignment == TextHAlignment::CENTER)
        horizontal = 0x3;
    const auto align = static_cast<Device::TextAlign>(vertical | horizontal);

    // Without a director the scale is 1.
    const RenderDirector* director = RenderDirector::peekInstance();
    const float scale = director != nullptr ? director->getContentScaleFactor() : 1.0f;
    FontDefinition scaled = textDefinition;
    // Sizes are scaled into pixels and the font size is truncated, so 13 at scale 1.5 becomes 19.
    scaled.fontSize = static_cast<int>(static_cast<float>(textDefinition.fontSize) * scale);
    scaled.dimensions.width = textDefinition.dimensions.width * scale;
    scaled.dimensions.height = textDefinition.dimensions.height * scale;
    scaled.stroke.strokeSize = textDefinition.stroke.strokeSize * scale;
    // The shadow is always switched off for the bitmap.
    scaled.shadow.shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    const Data bitmap =
        Device::getTextureDataForText(text, scaled, align, width, height, premultiplied);
    if (bitmap.isNull())
        return false;
    // The bitmap must hold width × height × 4 bytes of RGBA8888; a non-positive width or height
    // counts as 0 and is refused, and extra bytes are ignored.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width > 0 ? width : 0) *
                                static_cast<std::uint64_t>(height > 0 ? height : 0) * 4u;
    if (bytes == 0 || static_cast<std::uint64_t>(bitmap.getSize()) < bytes)
    {
        log("Texture2D: the text bitmap of %d x %d pixels holds %lld bytes", width, height,
            static_cast<long long>(bitmap.getSize()));
        return false;
    }

    // Converted to the default format; under AUTO it stays RGBA8888.
    const ConvertedPixels pixels =
        convertDataToFormat(bitmap.getBytes(), static_cast<ssize_t>(bytes), PixelFormat::RGBA8888,
                            s_defaultAlphaPixelFormat);
    if (pixels.format == PixelFormat::NONE ||
        !initWithPixels(pixels.data, pixels.length, pixels.format, width, height))
        return false;
    // Premultiplication follows what the device reported for its bitmap.
    _hasPremultipliedAlpha = premultiplied;
    return true;
}

void Texture2D::bindForChange() const
{
    // The cache makes no call when the texture already sits on unit 0, even while another unit
    // is active: without this the change would reach that unit's texture.
    GLStateCache::activeTexture(GL_TEXTURE0);
    GLStateCache::bindTexture2DN(0, _name);
}

void Texture2D::applyFilterParameters(bool mipmapped) const
{
    // Magnification never uses mipmaps; minification on a mipmapped texture picks the nearest
    // level and filters within it.
    GLint minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    if (mipmapped)
        minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
}

void Texture2D::setFiltering(bool antialias)
{
    // Makes no GL call when nothing changes. Before a texture exists only the flag is stored, and
    // initWithMipmaps applies it later.
    if (_antialiasEnabled == antialias)
        return;
    _antialiasEnabled = antialias;
    if (_name == 0)
        return;
    bindForChange();
    // Uses the stored mipmap flag, so a mipmapped texture keeps a mipmap min filter.
    applyFilterParameters(_hasMipmaps);
}

void Texture2D::setAntiAliasTexParameters()
{
    setFiltering(true);
}

void Texture2D::setAliasTexParameters()
{
    setFiltering(false);
}

void Texture2D::setGLProgram(GLProgram* program)
{
    // The same program returns at once; otherwise the new one is retained before the old one is
    // released, and null is accepted.
    if (program == _shaderProgram)
        return;
    if (program != nullptr)
        program->retain();
    if (_shaderProgram != nullptr)
        _shaderProgram->release();
    _shaderProgram = program;
}

Size Texture2D::getContentSize() const
{
    const RenderDirector* director = RenderDirector::peekInstance();
    const float scale = director != nullptr ? director->getContentScaleFactor() : 1.0f;
    // The stored size is in pixels and dividing by the scale gives points: 200 × 100 at scale 2 is
    // 100 × 50.
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

unsigned int Texture2D::getBitsPerPixelForFormat() const
{
    return getBitsPerPixelForFormat(_pixelFormat);
}

} // namespace e2d
