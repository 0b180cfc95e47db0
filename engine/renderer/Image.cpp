/*
 * Decodes an image file or byte buffer into pixels for texture upload, or into the
 * still-compressed levels of a container. Every entry point resets the image first. decode then
 * removes an ECZ or gzip wrapper when there is one, detectFormat picks the format from the leading
 * bytes, and one init…Data function per format fills the pixels, sides, render format and
 * premultiplied flag. Failures travel back as a reason string; failWith logs one line and resets
 * again, keeping only the detected format. libpng and libjpeg report errors by longjmp, so their
 * decode functions keep their buffers as raw malloc'd pointers in a context that recovery frees.
 */
#include "renderer/Image.h"

#include <climits>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "platform/Configuration.h"
#include "foundation/base/Data.h"
#include "foundation/base/Log.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/ZipUtils.h"
#include "renderer/image/ETC1Decoder.h"
#include "renderer/image/ImageContainer.h"
#include "renderer/image/TGALoader.h"

namespace e2d {

namespace {

using PixelFormat = Texture2D::PixelFormat;

// The size of every message buffer below; snprintf cuts longer text to fit.
constexpr size_t kMessageLength = 256;

bool sidesInRange(uint64_t width, uint64_t height)
{
    // Each side is compared with INT64_MAX before the signed cast, so a huge unsigned side is
    // refused instead of wrapping to a negative value.
    return width <= uint64_t(INT64_MAX) && height <= uint64_t(INT64_MAX) &&
           ImageContainer::isSideInRange(int64_t(width)) && ImageContainer::isSideInRange(int64_t(height));
}

std::string sidesReason(uint64_t width, uint64_t height)
{
    char text[96];
    std::snprintf(text, sizeof(text), "sides %llu x %llu outside 1..%d", static_cast<unsigned long long>(width),
                  static_cast<unsigned long long>(height), ImageContainer::kMaxSide);
    return text;
}

bool startsWith(const unsigned char* data, size_t length, size_t offset, const char* magic, size_t magicLength)
{
    // The length test guards the read: a buffer too short to hold the magic at that offset never
    // matches.
    return length >= offset + magicLength && std::memcmp(data + offset, magic, magicLength) == 0;
}

/** Recognises the file by its first bytes; every test first makes sure the bytes it reads exist. */
Image::Format detectFormat(const unsigned char* data, size_t length)
{
    static const char kPng[] = "\x89PNG\r\n\x1A\n";
    // Each length test lets its check read the bytes it compares; JPEG needs only its two-byte
    // start marker.
    if (length > 8 && startsWith(data, length, 0, kPng, 8))
        return Image::Format::PNG;
    if (length > 4 && data[0] == 0xFF && data[1] == 0xD8)
        return Image::Format::JPG;
    if (length > 4 && (startsWith(data, length, 0, "II*\0", 4) || startsWith(data, length, 0, "MM\0*", 4)))
        return Image::Format::TIFF;
    if (length > 12 && startsWith(data, length, 0, "RIFF", 4) && startsWith(data, length, 8, "WEBP", 4))
        return Image::Format::WEBP;
    // Two PVR layouts are accepted, with the tag either 44 bytes in or at the start.
    if (length >= 52 && (startsWith(data, length, 44, "PVR!", 4) || startsWith(data, length, 0, "PVR\3", 4)))
        return Image::Format::PVR;
    if (etc1_pkm_is_valid(data, length))
        return Image::Format::ETC;
    if (startsWith(data, length, 0, "DDS", 3))
        return Image::Format::S3TC;
    if (startsWith(data, length, 1, "KTX", 3))
        return Image::Format::ATITC;
    return Image::Format::UNKNOWN;
}

/** Deflate expands a byte into at most 1032, so a header promising more than that cannot be
 *  met by its payload; refusing it keeps the unpacker from allocating what it announces. */
bool eczLengthIsPossible(const unsigned char* data, size_t length)
{
    unsigned char header[16];
    // Copied so that unscrambling does not touch the caller's bytes; the 16-byte header is read
    // before any length check of its own.
    std::memcpy(header, data, sizeof(header));
    // A header whose fourth byte is 'p' is scrambled and is unscrambled here before the length is
    // read.
    if (header[3] == 'p')
        ZipUtils::scrambleECZBuffer(header, sizeof(header));
    // The promised unpacked length is the big-endian 32-bit value in bytes 12 to 15.
    const uint64_t declared = (uint64_t(header[12]) << 24) | (uint64_t(header[13]) << 16) |
                              (uint64_t(header[14]) << 8) | uint64_t(header[15]);
    // Example: a 116-byte buffer has 100 payload bytes, so a header may promise at most 103200
    // unpacked bytes.
    return declared <= uint64_t(length - sizeof(header)) * 1032u;
}

void copyMessage(char* target, const char* text)
{
    // A null text becomes an empty message; longer text is cut to kMessageLength including the
    // terminator.
    std::snprintf(target, kMessageLength, "%s", text ? text : "");
}

// --- PNG ---------------------------------------------------------------------------------------
// libpng reports errors by longjmp: the decoding function below holds no C++ object with a
// destructor, and everything it allocates hangs off the context, where recovery frees it.

struct PngContext
{
    // The file path or "memory", used only in log lines.
    const char* source;
    const unsigned char* data;
    size_t size;
    // How far pngRead has consumed the data.
    size_t offset;
    char message[kMessageLength];
    // Row pointers into pixels; freed after reading and by the recovery path.
    png_bytep* rows;
    // The decoded image; initWithPngData takes it over on success, and recovery frees it on
    // failure.
    unsigned char* pixels;
    png_uint_32 width;
    png_uint_32 height;
    int colorType;
    size_t rowBytes;
};

void pngError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    copyMessage(context->message, message);
    // Does not return: control resumes at the setjmp in decodePng with the message stored.
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    log("Image: %s: PNG warning: %s", context->source, message);
}

void pngRead(png_structp png, png_bytep target, png_size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    // Compares the request with the bytes left rather than adding it to the offset, so a huge
    // length cannot wrap the sum; a short read is a decode error, not a partial fill.
    if (length > context->size - context->offset)
        png_error(png, "pngReaderCallback failed");
    std::memcpy(target, context->data + context->offset, length);
    context->offset += length;
}

int pngChannels(int colorType)
{
    switch (colorType)
    {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        // Any other colour type gives 0, and decodePng then refuses the layout.
        return 0;
    }
}

bool decodePng(PngContext* context)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, context, pngError, pngWarning);
    if (!png)
    {
        copyMessage(context->message, "cannot create the PNG reader");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        copyMessage(context->message, "cannot create the PNG reader");
        return false;
    }
    // Every png_error after this point, including those raised in this function, resumes here with
    // a non-zero result; the buffers are freed through the context because locals set after setjmp
    // are not reliable here.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(context->rows);
        context->rows = nullptr;
        std::free(context->pixels);
        context->pixels = nullptr;
        return false;
    }

    png_set_read_fn(png, context, pngRead);
    png_read_info(png, info);
    context->width = png_get_image_width(png, info);
    context->height = png_get_image_height(png, info);
    // png_error longjmps, so an out-of-range side stops the decode before any pixel buffer is
    // allocated.
    if (!sidesInRange(context->width, context->height))
    {
        char text[96];
        std::snprintf(text, sizeof(text), "sides %u x %u outside 1..%d", unsigned(context->width),
                      unsigned(context->height), ImageContainer::kMaxSide);
        png_error(png, text);
    }

    int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    {
        png_set_expand_gray_1_2_4_to_8(png);
        // Tracked locally, so expanded gray does not also take the packing branch below.
        bitDepth = 8;
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // 16-bit channels are cut to 8 bits and sub-byte depths are unpacked, so every channel ends as
    // one byte.
    if (bitDepth == 16)
        png_set_strip_16(png);
    else if (bitDepth < 8)
        png_set_packing(png);
    // Before the update, so that libpng knows the rows are wanted whole, not pass by pass.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    context->colorType = png_get_color_type(png, info);
    const int channels = pngChannels(context->colorType);
    context->rowBytes = png_get_rowbytes(png, info);
    // After the transforms a row must hold exactly width × channels bytes, so a 100-pixel RGBA row
    // must be 400 bytes; any other layout would misread the buffers sized from it.
    if (channels == 0 || context->rowBytes != size_t(context->width) * size_t(channels))
        png_error(png, "unexpected pixel layout after the transformations");

    context->pixels = static_cast<unsigned char*>(std::malloc(context->rowBytes * context->height));
    context->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * context->height));
    if (!context->pixels || !context->rows)
        png_error(png, "out of memory");
    for (png_uint_32 row = 0; row < context->height; ++row)
        context->rows[row] = context->pixels + size_t(row) * context->rowBytes;
    png_read_image(png, context->rows);
    png_read_end(png, nullptr);

    png_destroy_read_struct(&png, &info, nullptr);
    // Only the row table is freed; the pixels stay in the context for initWithPngData to take.
    std::free(context->rows);
    context->rows = nullptr;
    return true;
}

// --- JPEG --------------------------------------------------------------------------------------
// libjpeg leaves through error_exit; as with PNG, nothing with a destructor lives in decodeJpeg.

struct JpegErrorManager
{
    // First member, so the err pointer libjpeg passes around can be cast back to the whole
    // manager.
    jpeg_error_mgr pub;
    jmp_buf recovery;
    const char* source;
};

struct JpegContext
{
    const char* source;
    const unsigned char* data;
    size_t size;
    char message[kMessageLength];
    unsigned char* pixels;
    JDIMENSION width;
    JDIMENSION height;
    int components;
};

void jpegErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    // Jumps back into decodeJpeg, which formats the pending message itself.
    longjmp(errors->recovery, 1);
}

void jpegOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    log("Image: %s: JPEG warning: %s", reinterpret_cast<JpegErrorManager*>(info->err)->source, text);
}

bool decodeJpeg(JpegContext* context)
{
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegErrorExit;
    errors.pub.output_message = jpegOutputMessage;
    errors.source = context->source;
    // Every libjpeg error after this resumes here; the message still held by the error manager is
    // formatted into the context.
    if (setjmp(errors.recovery))
    {
        char text[JMSG_LENGTH_MAX];
        (*info.err->format_message)(reinterpret_cast<j_common_ptr>(&info), text);
        std::snprintf(context->message, kMessageLength, "JPEG: %s", text);
        jpeg_destroy_decompress(&info);
        std::free(context->pixels);
        context->pixels = nullptr;
        return false;
    }

    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, context->data, static_cast<unsigned long>(context->size));
    jpeg_read_header(&info, TRUE);
    // The sides are known after the header, so an oversized image is refused before decompression
    // starts or pixels are allocated.
    if (!sidesInRange(info.image_width, info.image_height))
    {
        std::snprintf(context->message, kMessageLength, "JPEG: sides %u x %u outside 1..%d",
                      unsigned(info.image_width), unsigned(info.image_height), ImageContainer::kMaxSide);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Grayscale stays one channel and every other colour space becomes RGB, so output is 1 or 3
    // bytes a pixel.
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);

    context->width = info.output_width;
    context->height = info.output_height;
    context->components = info.output_components;
    const size_t rowBytes = size_t(context->width) * size_t(context->components);
    context->pixels = static_cast<unsigned char*>(std::malloc(rowBytes * context->height));
    if (!context->pixels)
    {
        copyMessage(context->message, "out of memory");
        jpeg_destroy_decompress(&info);
        return false;
    }
    // One scanline per call, each written at its own row, so output_scanline always names the row
    // being filled.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = context->pixels + size_t(info.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
        {
            copyMessage(context->message, "JPEG: scanline not delivered");
            jpeg_destroy_decompress(&info);
            std::free(context->pixels);
            context->pixels = nullptr;
            return false;
        }
    }
    // On success the pixels stay in the context for initWithJpgData to take.
    jpeg_destroy_decompress(&info);
    return true;
}

// --- TIFF --------------------------------------------------------------------------------------

struct TiffSource
{
    const unsigned char* data;
    size_t size;
    size_t offset;
    char message[kMessageLength];
    // Set by the first error; later errors keep the first message.
    bool failed;
    // The first warning, logged only when the decode succeeds: a failure has its one line.
    char warning[kMessageLength];
    // Counts every warning, while only the first text is kept.
    int warnings;
};

tmsize_t tiffRead(thandle_t handle, void* target, tmsize_t length)
{
    auto* source = static_cast<TiffSource*>(handle);
    if (length <= 0)
        return 0;
    // A read past the end returns 0 rather than copying part of the request.
    if (size_t(length) > source->size - source->offset)
        return 0;
    std::memcpy(target, source->data + source->offset, size_t(length));
    source->offset += size_t(length);
    return length;
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
    // The source is opened read-only, so nothing is written.
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    uint64_t target;
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR && offset <= UINT64_MAX - source->offset)
        target = source->offset + offset;
    else
        return toff_t(-1); // reading never seeks from the end
    if (target >= source->size)
        return toff_t(-1);
    source->offset = size_t(target);
    return target;
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->size;
}

// Returning 0 reports the data as not mapped, so libtiff reads it through tiffRead.
int tiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t)
{
}

/** The first error of this decode becomes the reason of its one failure line. */
int tiffErrorForDecode(TIFF*, void* userData, const char* module, const char* format, va_list arguments)
{
    auto* source = static_cast<TiffSource*>(userData);
    if (!source->failed)
    {
        char text[kMessageLength];
        std::vsnprintf(text, sizeof(text), format, arguments);
        // The module and the text are cut to 40 and 200 characters so both fit the 256-byte
        // message.
        std::snprintf(source->message, kMessageLength, "TIFF %.40s: %.200s", module ? module : "", text);
        source->failed = true;
    }
    return 1;
}

int tiffWarningForDecode(TIFF*, void* userData, const char* module, const char* format, va_list arguments)
{
    auto* source = static_cast<TiffSource*>(userData);
    if (source->warnings++ == 0)
    {
        char text[kMessageLength];
        std::vsnprintf(text, sizeof(text), format, arguments);
        std::snprintf(source->warning, kMessageLength, "%.40s: %.200s", module ? module : "", text);
    }
    return 1;
}

void tiffToLog(const char* kind, const char* module, const char* format, va_list arguments)
{
    char text[kMessageLength];
    std::vsnprintf(text, sizeof(text), format, arguments);
    log("Image: TIFF %s: %s: %s", kind, module ? module : "", text);
}

void tiffWarningToLog(const char* module, const char* format, va_list arguments)
{
    tiffToLog("warning", module, format, arguments);
}

void tiffErrorToLog(const char* module, const char* format, va_list arguments)
{
    tiffToLog("error", module, format, arguments);
}

/** libtiff's handlers are process-wide and print to standard error: route them to the log,
 *  once, before the first TIFF is opened on any thread. */
void installTiffHandlers()
{
    static std::once_flag installed;
    // call_once also makes any other thread that gets here wait until the handlers are installed.
    std::call_once(installed, [] {
        TIFFSetWarningHandler(tiffWarningToLog);
        TIFFSetErrorHandler(tiffErrorToLog);
    });
}

} // namespace

// --- Image -------------------------------------------------------------------------------------

Image::Image() = default;

Image::~Image()
{
    // Frees the pixels; mipmap addresses point into them and become invalid with them.
    std::free(_data);
}

void Image::reset()
{
    std::free(_data);
    _data = nullptr;
    _dataLen = 0;
    _fileType = Format::UNKNOWN;
    _width = 0;
    _height = 0;
    _renderFormat = PixelFormat::NONE;
    _hasPremultipliedAlpha = false;
    for (MipmapInfo& level : _mipmaps)
        level = MipmapInfo();
    _numberOfMipmaps = 0;
    // After a reset the premultiplied flag counts as known; only a PVR container sets it
    // otherwise.
    _premultipliedAlphaKnown = true;
}

bool Image::failWith(const std::string& reason)
{
    // reset also clears the format, so it is saved and restored: the caller can still see what
    // kind of file failed.
    const Format detected = _fileType;
    reset();
    _fileType = detected;
    log("Image: %s: %s", _filePath.empty() ? "memory" : _filePath.c_str(), reason.c_str());
    return false;
}

bool Image::initWithImageFile(const std::string& path)
{
    reset();
    FileUtils* files = FileUtils::getInstance();
    // A name the file layer cannot resolve is tried as given.
    _filePath = files ? files->fullPathForFilename(path) : std::string();
    if (_filePath.empty())
        _filePath = path;
    return decodeFile();
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath)
{
    reset();
    _filePath = fullpath;
    // A relative name would be resolved through the file layer's cache, which only the frame
    // thread may change.
    if (fullpath.empty() || fullpath[0] != '/')
        return failWith("not a full path");
    return decodeFile();
}

bool Image::decodeFile()
{
    FileUtils* files = FileUtils::getInstance();
    const Data data = files ? files->getDataFromFile(_filePath) : Data();
    if (data.isNull())
        return failWith("cannot read the file");
    std::string reason;
    if (decode(data.getBytes(), size_t(data.getSize()), reason))
        return true;
    return failWith(reason);
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen)
{
    reset();
    _filePath.clear();
    if (!data || dataLen < 1)
        return failWith("no bytes");
    std::string reason;
    if (decode(data, size_t(dataLen), reason))
        return true;
    return failWith(reason);
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int /*bitsPerComponent*/, bool preMulti)
{
    reset();
    _fileType = Format::RAW_DATA;
    _filePath.clear();
    if (!data || width <= 0 || height <= 0)
        return failWith("raw data without pixels");
    // Always 4 bytes a pixel, whatever the bits-per-component argument says; the product is taken
    // in 64 bits, so 65536 × 65536 × 4 does not wrap.
    const uint64_t length = uint64_t(width) * uint64_t(height) * 4u;
    // Longer input is accepted, and only the first width × height × 4 bytes are copied.
    if (dataLen < 0 || uint64_t(dataLen) < length)
        return failWith("raw data shorter than width x height x 4");
    std::string reason;
    if (!allocatePixels(length, reason))
        return failWith(reason);
    std::memcpy(_data, data, size_t(length));
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMulti;
    return true;
}

bool Image::isCompressed() const
{
    // An unknown render format, including NONE after a reset, counts as not compressed.
    const Texture2D::PixelFormatInfo* info = Texture2D::findPixelFormatInfo(_renderFormat);
    return info && info->compressed;
}

void Image::premultiplyAlpha(unsigned char* rgba, size_t pixelCount)
{
    // One 32-bit word a pixel (R in the low byte on this little-endian target), so that the
    // compiler can work on several pixels at once.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as words");
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4)
    {
        uint32_t pixel;
        std::memcpy(&pixel, rgba, sizeof(pixel));
        // Multiplying by alpha + 1 and shifting by 8 approximates dividing by 255: alpha 255
        // leaves a channel unchanged, alpha 0 gives 0, and alpha 128 turns red 200 into 200 × 129
        // >> 8 = 100.
        const uint32_t factor = (pixel >> 24) + 1u;
        const uint32_t red = ((pixel & 0xFFu) * factor) >> 8;
        const uint32_t green = (((pixel >> 8) & 0xFFu) * factor) >> 8;
        const uint32_t blue = (((pixel >> 16) & 0xFFu) * factor) >> 8;
        // Alpha is kept; only the three colour bytes change.
        pixel = (pixel & 0xFF000000u) | (blue << 16) | (green << 8) | red;
        std::memcpy(rgba, &pixel, sizeof(pixel));
    }
}

bool Image::allocatePixels(uint64_t length, std::string& reason)
{
    // Zero is refused so that a decoded image always has pixels, and the SSIZE_MAX cap keeps the
    // length representable in _dataLen.
    if (length == 0 || length > uint64_t(SSIZE_MAX))
    {
        reason = "no room for the pixels";
        return false;
    }
    _data = static_cast<unsigned char*>(std::malloc(size_t(length)));
    if (!_data)
    {
        reason = "out of memory";
        return false;
    }
    _dataLen = ssize_t(length);
    return true;
}

bool Image::decode(const unsigned char* data, size_t length, std::string& reason)
{
    unsigned char* unpacked = nullptr;
    ssize_t unpackedLength = 0;
    // At most one wrapper is removed; the unpacked bytes go straight to format detection, not back
    // through decode.
    if (ZipUtils::isECZBuffer(data, ssize_t(length)))
    {
        if (!eczLengthIsPossible(data, length))
        {
            reason = "ECZ header promises more bytes than its payload can hold";
            return false;
        }
        // A scrambled container is unscrambled in place; the caller's bytes must stay as given.
        unsigned char* copy = static_cast<unsigned char*>(std::malloc(length));
        if (!copy)
        {
            reason = "out of memory";
            return false;
        }
        std::memcpy(copy, data, length);
        // inflateECZBuffer allocates the unpacked buffer, which is freed on every path below,
        // including failure.
        unpackedLength = ZipUtils::inflateECZBuffer(copy, ssize_t(length), &unpacked);
        std::free(copy);
        if (unpackedLength < 1)
        {
            std::free(unpacked);
            reason = "ECZ container does not unpack";
            return false;
        }
    }
    else if (ZipUtils::isGZipBuffer(data, ssize_t(length)))
    {
        unpackedLength = ZipUtils::inflateMemory(data, ssize_t(length), &unpacked);
        if (unpackedLength < 1)
        {
            std::free(unpacked);
            reason = "gzip stream does not unpack";
            return false;
        }
    }

    // Without a wrapper, unpacked stays null and the caller's bytes are decoded directly.
    const bool decoded = unpacked ? decodeFormat(unpacked, size_t(unpackedLength), reason)
                                  : decodeFormat(data, length, reason);
    std::free(unpacked);
    return decoded;
}

bool Image::decodeFormat(const unsigned char* data, size_t length, std::string& reason)
{
    // Set before the format decoder runs, so failWith keeps it even when that decoder fails.
    _fileType = detectFormat(data, length);
    switch (_fileType)
    {
    case Format::PNG:
        return initWithPngData(data, length, reason);
    case Format::JPG:
        return initWithJpgData(data, length, reason);
    case Format::TIFF:
        return initWithTiffData(data, length, reason);
    case Format::WEBP:
        return initWithWebpData(data, length, reason);
    case Format::PVR:
        return initWithPVRData(data, length, reason);
    case Format::ETC:
        return initWithETCData(data, length, reason);
    case Format::S3TC:
        return initWithS3TCData(data, length, reason);
    case Format::ATITC:
        return initWithATITCData(data, length, reason);
    default:
        // Anything unrecognised goes to the TGA loader, which has no signature to test.
        return initWithTGAData(data, length, reason);
    }
}

bool Image::initWithPngData(const unsigned char* data, size_t length, std::string& reason)
{
    if (length < 8 || png_sig_cmp(data, 0, 8) != 0)
    {
        reason = "PNG: no signature";
        return false;
    }
    PngContext context{};
    context.source = _filePath.empty() ? "memory" : _filePath.c_str();
    context.data = data;
    context.size = length;
    if (!decodePng(&context))
    {
        reason = std::string("PNG: ") + context.message;
        return false;
    }
    // The context's malloc'd pixels become the image's pixels.
    _data = context.pixels;
    _dataLen = ssize_t(context.rowBytes * context.height);
    _width = int(context.width);
    _height = int(context.height);
    switch (context.colorType)
    {
    case PNG_COLOR_TYPE_GRAY:
        _renderFormat = PixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        _renderFormat = PixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB:
        _renderFormat = PixelFormat::RGB888;
        break;
    // RGBA is the only other type decodePng lets through; it is premultiplied in place and
    // flagged, while the three formats above keep their bytes as read.
    default:
        _renderFormat = PixelFormat::RGBA8888;
        premultiplyAlpha(_data, size_t(_width) * size_t(_height));
        _hasPremultipliedAlpha = true;
        return true;
    }
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, size_t length, std::string& reason)
{
    JpegContext context{};
    context.source = _filePath.empty() ? "memory" : _filePath.c_str();
    context.data = data;
    context.size = length;
    if (!decodeJpeg(&context))
    {
        reason = context.message;
        return false;
    }
    _data = context.pixels;
    _width = int(context.width);
    _height = int(context.height);
    // 1 or 3 bytes a pixel, as chosen by the output colour space.
    _dataLen = ssize_t(size_t(_width) * size_t(_height) * size_t(context.components));
    _renderFormat = context.components == 1 ? PixelFormat::I8 : PixelFormat::RGB888;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, size_t length, std::string& reason)
{
    installTiffHandlers();
    TiffSource source{};
    source.data = data;
    source.size = length;

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
    {
        reason = "out of memory";
        return false;
    }
    // These handlers receive this decode's source, so each decode collects its own messages
    // instead of going through the process-wide handlers.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffErrorForDecode, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarningForDecode, &source);
    // The name only labels libtiff's messages; the bytes come through the callbacks.
    TIFF* tiff = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                   tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
    {
        reason = source.failed ? source.message : "TIFF: cannot open";
        return false;
    }

    uint32_t width = 0;
    uint32_t height = 0;
    // A missing tag leaves 0, which the side check then refuses.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    bool decoded = false;
    if (!sidesInRange(width, height))
        reason = "TIFF: " + sidesReason(width, height);
    else if (allocatePixels(uint64_t(width) * uint64_t(height) * 4u, reason))
    {
        // libtiff's raster words hold R in the lowest byte: on this little-endian target the
        // words are the RGBA8888 bytes, so the pixel data serves as the raster.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "raster words are read as RGBA bytes");
        // Stop at the first error: a strip that cannot be read would otherwise leave rows of
        // whatever the raster held, and the decode would still say it succeeded.
        decoded = TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(_data),
                                            ORIENTATION_TOPLEFT, 1) != 0
                  && !source.failed;
        if (!decoded)
            reason = source.failed ? source.message : "TIFF: cannot read the image";
    }
    // Closed on every path once the open has succeeded, before the result is reported.
    TIFFClose(tiff);
    if (!decoded)
        return false;
    // Logged only after a success: one line with the first warning and a count of the rest, such
    // as "(and 2 more)" for three warnings.
    if (source.warnings > 0)
        log("Image: TIFF warning: %s%s", source.warning,
            source.warnings > 1 ? (" (and " + std::to_string(source.warnings - 1) + " more)").c_str() : "");
    _width = int(width);
    _height = int(height);
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = true; // libtiff delivers associated alpha
    return true;
}

bool Image::initWithWebpData(const unsigned char* data, size_t length, std::string& reason)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(data, length, &config.input) != VP8_STATUS_OK)
    {
        reason = "WebP: cannot read the features";
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    // Negative sides are refused before the unsigned casts and are shown as 0 in the message.
    if (width < 0 || height < 0 || !sidesInRange(uint64_t(width), uint64_t(height)))
    {
        reason = "WebP: " + sidesReason(uint64_t(width < 0 ? 0 : width), uint64_t(height < 0 ? 0 : height));
        return false;
    }
    if (!allocatePixels(uint64_t(width) * uint64_t(height) * 4u, reason))
        return false;
    config.output.colorspace = MODE_RGBA;
    // libwebp writes straight into _data, so the stride must be width × 4 bytes and the size must
    // be the whole buffer.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = _data;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = size_t(_dataLen);
    const VP8StatusCode status = WebPDecode(data, length, &config);
    // With is_external_memory set, this leaves _data alone.
    WebPFreeDecBuffer(&config.output);
    // On failure the pixel buffer stays in _data until failWith's reset frees it.
    if (status != VP8_STATUS_OK)
    {
        reason = "WebP: cannot decode (status " + std::to_string(int(status)) + ")";
        return false;
    }
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithPVRData(const unsigned char* data, size_t length, std::string& reason)
{
    ImageContainerInfo info;
    if (!ImageContainer::parsePVR(data, length, info, reason))
        return false;
    const PixelFormat format = info.pixelFormat;
    const Configuration* configuration = Configuration::getInstance();
    // Example: 256 passes, while 0 and 100 do not.
    const auto isPowerOfTwo = [](int side) { return side > 0 && (side & (side - 1)) == 0; };
    // Only version-2 PVR files must have power-of-two sides, and only when the GPU lacks NPOT
    // support.
    if (info.kind == ImageContainerInfo::Kind::PVR_V2 && !configuration->supportsNPOT() &&
        (!isPowerOfTwo(info.width) || !isPowerOfTwo(info.height)))
    {
        reason = "PVR: sides are not powers of two and the GPU needs them";
        return false;
    }
    const bool pvrtc = format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A ||
                       format == PixelFormat::PVRTC4 || format == PixelFormat::PVRTC4A;
    if (pvrtc && !configuration->supportsPVRTC())
    {
        reason = "PVR: the GPU does not take PVRTC";
        return false;
    }
    if (format == PixelFormat::BGRA8888 && !configuration->supportsBGRA8888())
    {
        reason = "PVR: the GPU does not take BGRA8888";
        return false;
    }
    if (!Texture2D::findPixelFormatInfo(format))
    {
        reason = "PVR: no texture format for the pixel format";
        return false;
    }
    // The levels are copied as stored, still compressed, for direct upload.
    if (!adoptContainerLevels(data, info, reason))
        return false;
    _renderFormat = format;
    _width = info.width;
    _height = info.height;
    _hasPremultipliedAlpha = info.hasPremultipliedAlpha;
    _premultipliedAlphaKnown = info.premultipliedKnown;
    return true;
}

bool Image::initWithETCData(const unsigned char* data, size_t length, std::string& reason)
{
    // ETC1 has no compressed upload here (the configuration never reports it): always expanded.
    ImageContainerInfo info;
    return ImageContainer::parsePKM(data, length, info, reason) &&
           expandContainerLevels(data, length, info, PixelFormat::RGB888, reason);
}

bool Image::initWithS3TCData(const unsigned char* data, size_t length, std::string& reason)
{
    // No texture row takes S3TC data, and the configuration says so: always expanded.
    ImageContainerInfo info;
    return ImageContainer::parseDDS(data, length, info, reason) &&
           expandContainerLevels(data, length, info, PixelFormat::RGBA8888, reason);
}

bool Image::initWithATITCData(const unsigned char* data, size_t length, std::string& reason)
{
    ImageContainerInfo info;
    return ImageContainer::parseKTX(data, length, info, reason) &&
           expandContainerLevels(data, length, info, PixelFormat::RGBA8888, reason);
}

bool Image::initWithTGAData(const unsigned char* data, size_t length, std::string& reason)
{
    // A null result is reported as out of memory; a parse failure comes back as a status other
    // than TGA_OK.
    tImageTGA* tga = tgaLoadBuffer(data, length);
    if (!tga)
    {
        reason = "out of memory";
        return false;
    }
    ImageContainerInfo info;
    std::string tgaReason;
    // Both the loader and the container parser must accept the bytes, and the parser supplies the
    // pixel format.
    if (tga->status != TGA_OK || !ImageContainer::parseTGA(data, length, info, tgaReason))
    {
        reason = "not an image of a known kind (as TGA: " +
                 (tga->status != TGA_OK ? "status " + std::to_string(tga->status) : tgaReason) + ")";
        tgaDestroy(tga);
        return false;
    }
    const PixelFormat format = info.pixelFormat;
    const Texture2D::PixelFormatInfo* row = Texture2D::findPixelFormatInfo(format);
    // The format's bits per pixel must match the loader's depth, so that _dataLen below matches
    // the buffer the loader filled.
    if (!row || row->bpp != tga->pixelDepth || !tga->imageData)
    {
        reason = "TGA: pixel depth without a texture format";
        tgaDestroy(tga);
        return false;
    }
    // Set only on success, so a failed TGA keeps the UNKNOWN that detection gave.
    _fileType = Format::TGA;
    _width = tga->width;
    _height = tga->height;
    _data = tga->imageData;
    _dataLen = ssize_t(size_t(_width) * size_t(_height) * size_t(tga->pixelDepth / 8));
    // Taken over from the loader and cleared there, so that tgaDestroy does not free the pixels
    // the image now owns.
    tga->imageData = nullptr;
    tgaDestroy(tga);
    _renderFormat = format;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::adoptContainerLevels(const unsigned char* data, const ImageContainerInfo& info,
                                 std::string& reason)
{
    // The count indexes _mipmaps, so it must lie between 1 and MIPMAP_MAX.
    if (info.numberOfMipmaps < 1 || info.numberOfMipmaps > MIPMAP_MAX)
    {
        reason = "level count outside 1..16";
        return false;
    }
    if (!allocatePixels(info.dataLength, reason))
        return false;
    // One copy of the whole data block; each level's address is then its file offset minus the
    // block's start. Example: data at offset 52 and a level at 180 give _data + 128.
    std::memcpy(_data, data + info.dataOffset, info.dataLength);
    for (int i = 0; i < info.numberOfMipmaps; ++i)
    {
        _mipmaps[i].address = _data + (info.levels[i].offset - info.dataOffset);
        _mipmaps[i].len = int(info.levels[i].length);
    }
    _numberOfMipmaps = info.numberOfMipmaps;
    return true;
}

bool Image::expandContainerLevels(const unsigned char* data, size_t length, const ImageContainerInfo& info,
                                  PixelFormat outFormat, std::string& reason)
{
    if (info.numberOfMipmaps < 1 || info.numberOfMipmaps > MIPMAP_MAX)
    {
        reason = "level count outside 1..16";
        return false;
    }
    uint64_t total = 0;
    for (int i = 0; i < info.numberOfMipmaps; ++i)
    {
        const uint64_t levelLength = ImageContainer::decodedLevelLength(info, i);
        // Each level is capped at INT_MAX because MipmapInfo::len is an int; the sum is kept in 64
        // bits.
        if (levelLength == 0 || levelLength > uint64_t(INT_MAX))
        {
            reason = "level " + std::to_string(i) + " has no decodable size";
            return false;
        }
        total += levelLength;
    }
    if (!allocatePixels(total, reason))
        return false;
    // Blocks that a decoder does not reach leave their pixels as prepared: transparent black.
    std::memset(_data, 0, size_t(total));
    size_t offset = 0;
    for (int i = 0; i < info.numberOfMipmaps; ++i)
    {
        const size_t levelLength = size_t(ImageContainer::decodedLevelLength(info, i));
        // The levels are packed one after another in _data, in level order.
        if (!ImageContainer::decodeLevel(data, length, info, i, _data + offset))
        {
            reason = "level " + std::to_string(i) + " does not decode";
            return false;
        }
        _mipmaps[i].address = _data + offset;
        _mipmaps[i].len = int(levelLength);
        offset += levelLength;
    }
    // Only the mipmapped containers report levels; an ETC1 file holds exactly one image.
    _numberOfMipmaps = info.kind == ImageContainerInfo::Kind::PKM ? 0 : info.numberOfMipmaps;
    if (_numberOfMipmaps == 0)
        _mipmaps[0] = MipmapInfo();
    _renderFormat = outFormat;
    _width = info.width;
    _height = info.height;
    _hasPremultipliedAlpha = false;
    return true;
}

} // namespace e2d
