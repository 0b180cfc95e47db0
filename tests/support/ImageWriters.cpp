/*
 * Builds encoded image files in memory for tests: a gradient pixel generator feeds PNG through
 * libpng, JPEG through JpegWriter, TIFF through libtiff and WebP lossless through libwebp, and
 * gzipWrap and eczWrap wrap any bytes in a compression container. libpng writes through a callback
 * that appends to a Bytes vector, libtiff through a TiffSink that acts as a seekable in-memory
 * file. Every writer returns empty Bytes when its input is too short or the library fails, and
 * librarySamples gathers one 7 × 5 sample per format.
 */
#include "support/ImageWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include "JpegWriter.h"
#include "foundation/io/ZipUtils.h"

namespace e2d_test {

namespace {

int scale(int value, int range)
{
    // Maps 0..range onto 0..255: with range 6, value 3 gives 127 and 6 gives 255; a one-pixel side
    // has range 0 and gets 0.
    return range > 0 ? value * 255 / range : 0;
}

// --- PNG ---------------------------------------------------------------------------------------

void pngAppend(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the output vector registered with png_set_write_fn.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector, so there is nothing to flush.
void pngFlush(png_structp)
{
}

size_t pngRowBytes(const PngContent& content)
{
    int samples = 1;
    switch (content.colorType)
    {
    case PNG_COLOR_TYPE_RGB:
        samples = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        samples = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        samples = 4;
        break;
    default:
        break;
    }
    // Samples per pixel by colour type (grey and palette keep 1), times bit depth, rounded up to
    // whole bytes: a 4-wide palette row at 2 bits needs (4 × 1 × 2 + 7) / 8 = 1 byte.
    return (size_t(content.width) * size_t(samples) * size_t(content.bitDepth) + 7) / 8;
}

/** No object with a destructor is made here after setjmp: libpng leaves by longjmp. */
bool writePngInto(const PngContent& content, Bytes* out, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back here; both structs are then destroyed and the write
    // fails.
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngAppend, pngFlush);
    png_set_IHDR(png, info, png_uint_32(content.width), png_uint_32(content.height), content.bitDepth, content.colorType,
                 content.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!content.palette.empty())
    {
        png_color palette[256];
        // Three bytes per palette colour, in red, green, blue order.
        const int entries = int(content.palette.size() / 3);
        for (int i = 0; i < entries && i < 256; ++i)
            palette[i] = png_color{content.palette[i * 3], content.palette[i * 3 + 1], content.palette[i * 3 + 2]};
        png_set_PLTE(png, info, palette, entries);
    }
    if (!content.transparency.empty())
    {
        // For a palette, each byte is the alpha of the entry with the same index.
        if (content.colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, content.transparency.data(), int(content.transparency.size()), nullptr);
        else
        {
            // Grey and RGB images name one transparent colour by its samples.
            png_color_16 colour{};
            // Only the member matching the colour type is read, so gray and red both take the
            // first sample.
            colour.gray = content.transparency[0];
            colour.red = content.transparency[0];
            colour.green = content.transparency.size() > 1 ? content.transparency[1] : 0;
            colour.blue = content.transparency.size() > 2 ? content.transparency[2] : 0;
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// --- TIFF --------------------------------------------------------------------------------------

struct TiffSink
{
    Bytes bytes;
    size_t offset = 0;
};

tmsize_t tiffReadSink(thandle_t handle, void* target, tmsize_t length)
{
    auto* sink = static_cast<TiffSink*>(handle);
    // Reads clamp to what the sink holds, so a read at or past the end returns 0 bytes.
    const size_t available = sink->offset < sink->bytes.size() ? sink->bytes.size() - sink->offset : 0;
    const size_t count = size_t(length) < available ? size_t(length) : available;
    std::memcpy(target, sink->bytes.data() + sink->offset, count);
    sink->offset += count;
    return tmsize_t(count);
}

tmsize_t tiffWriteSink(thandle_t handle, void* source, tmsize_t length)
{
    auto* sink = static_cast<TiffSink*>(handle);
    // Writes past the end grow the buffer, zero-filling any gap a seek left.
    if (sink->bytes.size() < sink->offset + size_t(length))
        sink->bytes.resize(sink->offset + size_t(length));
    std::memcpy(sink->bytes.data() + sink->offset, source, size_t(length));
    sink->offset += size_t(length);
    return length;
}

toff_t tiffSeekSink(thandle_t handle, toff_t offset, int whence)
{
    auto* sink = static_cast<TiffSink*>(handle);
    if (whence == SEEK_SET)
        sink->offset = size_t(offset);
    else if (whence == SEEK_CUR)
        sink->offset += size_t(offset);
    else
        sink->offset = sink->bytes.size() + size_t(offset);
    return sink->offset;
}

int tiffCloseSink(thandle_t)
{
    return 0;
}

toff_t tiffSizeSink(thandle_t handle)
{
    return static_cast<TiffSink*>(handle)->bytes.size();
}

// Returning 0 tells libtiff there is no mapping, so it reads through the read callback.
int tiffMapSink(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffUnmapSink(thandle_t, void*, toff_t)
{
}

void appendBE(Bytes& out, uint32_t value, int bytes)
{
    // Most significant byte first: value 2 over 2 bytes appends 0x00 then 0x02.
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

} // namespace

Bytes gradientPixels(int width, int height, int channels, bool opaque)
{
    Bytes pixels;
    pixels.reserve(size_t(width) * size_t(height) * size_t(channels));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Red rises across x, green down y, the diagonal from top left to bottom right; grey
            // images use the diagonal, and alpha follows x unless opaque.
            const int red = scale(x, width - 1);
            const int green = scale(y, height - 1);
            const int diagonal = scale(x + y, width + height - 2);
            const int alpha = opaque ? 255 : scale(x, width - 1);
            switch (channels)
            {
            case 1:
                pixels.push_back(static_cast<unsigned char>(diagonal));
                break;
            case 2:
                pixels.push_back(static_cast<unsigned char>(diagonal));
                pixels.push_back(static_cast<unsigned char>(alpha));
                break;
            default:
                pixels.push_back(static_cast<unsigned char>(red));
                pixels.push_back(static_cast<unsigned char>(green));
                pixels.push_back(static_cast<unsigned char>(diagonal));
                if (channels == 4)
                    pixels.push_back(static_cast<unsigned char>(alpha));
                break;
            }
        }
    }
    return pixels;
}

Bytes writePng(const PngContent& content)
{
    const size_t rowBytes = pngRowBytes(content);
    // The rows must cover rowBytes × height; a 7 × 5 RGBA image at bit depth 8 needs 28 × 5 = 140
    // bytes.
    if (content.width < 1 || content.height < 1 || content.rows.size() < rowBytes * size_t(content.height))
        return {};
    Bytes rowCopy(content.rows); // libpng takes non-const rows
    std::vector<png_bytep> rows(size_t(content.height));
    for (int y = 0; y < content.height; ++y)
        rows[size_t(y)] = rowCopy.data() + size_t(y) * rowBytes;
    Bytes out;
    if (!writePngInto(content, &out, rows.data()))
        return {};
    return out;
}

Bytes writePng(int width, int height, int channels, const Bytes& pixels, bool interlaced)
{
    // Indexed by channels − 1: grey, grey with alpha, RGB, RGBA.
    static const int kColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                      PNG_COLOR_TYPE_RGB_ALPHA};
    if (channels < 1 || channels > 4)
        return {};
    PngContent content;
    content.width = width;
    content.height = height;
    content.colorType = kColorTypes[channels - 1];
    content.interlaced = interlaced;
    content.rows = pixels;
    return writePng(content);
}

Bytes writeJpeg(int width, int height, int channels, const Bytes& pixels, int quality)
{
    return content::JpegWriter::encode(width, height, channels, pixels.data(), pixels.size(), quality);
}

namespace {

/** A TIFF open for writing into `sink` with every field the writers share set. */
TIFF* openTiff(TiffSink& sink, int width, int height, int channels, uint16_t compression, int rowsPerStrip)
{
    // The name only labels the TIFF in libtiff's messages; all bytes go through the sink
    // callbacks.
    TIFF* tiff = TIFFClientOpen("fixture.tif", "w", &sink, tiffReadSink, tiffWriteSink, tiffSeekSink,
                                tiffCloseSink, tiffSizeSink, tiffMapSink, tiffUnmapSink);
    if (!tiff)
        return nullptr;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    // Pixels are interleaved 8-bit samples, rows stored top to bottom, one strip every
    // rowsPerStrip rows.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
    if (channels == 4)
    {
        // A fourth sample is declared unassociated alpha, so colour is not premultiplied.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    return tiff;
}

} // namespace

Bytes writeTiff(int width, int height, int channels, const Bytes& pixels, int rowsPerStrip)
{
    if ((channels != 3 && channels != 4) || pixels.size() < size_t(width) * size_t(height) * size_t(channels))
        return {};
    TiffSink sink;
    TIFF* tiff = openTiff(sink, width, height, channels, COMPRESSION_NONE, rowsPerStrip);
    if (!tiff)
        return {};
    bool written = true;
    for (int y = 0; y < height && written; ++y)
    {
        // const_cast only because TIFFWriteScanline takes a non-const buffer; rows lie width ×
        // channels bytes apart.
        auto* row = const_cast<unsigned char*>(pixels.data()) + size_t(y) * size_t(width) * size_t(channels);
        written = TIFFWriteScanline(tiff, row, uint32_t(y), 0) == 1;
    }
    // Closing writes the directory into the sink, so its bytes are read only after this.
    TIFFClose(tiff);
    return written ? sink.bytes : Bytes();
}

Bytes writeTiffStrips(int width, int height, int channels, uint16_t compression, int rowsPerStrip,
                      const std::vector<Bytes>& strips)
{
    if (channels != 1 && channels != 3 && channels != 4)
        return {};
    TiffSink sink;
    TIFF* tiff = openTiff(sink, width, height, channels, compression, rowsPerStrip);
    if (!tiff)
        return {};
    bool written = true;
    for (size_t i = 0; i < strips.size() && written; ++i)
    {
        Bytes strip = strips[i];
        // Strips go in as given, not encoded by libtiff, under whatever compression the tag
        // declares, so a test can supply crafted compressed data; each must be written in full.
        written = TIFFWriteRawStrip(tiff, uint32_t(i), strip.data(), tmsize_t(strip.size())) == tmsize_t(strip.size());
    }
    TIFFClose(tiff);
    return written ? sink.bytes : Bytes();
}

Bytes writeWebpLossless(int width, int height, const Bytes& rgba)
{
    if (rgba.size() < size_t(width) * size_t(height) * 4u)
        return {};
    uint8_t* output = nullptr;
    // Rows lie width × 4 bytes apart; a failed encode returns length 0 and so an empty result.
    const size_t length = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + length);
    WebPFree(output);
    return out;
}

Bytes gzipWrap(const Bytes& bytes)
{
    z_stream stream{};
    // Window bits 15 + 16 make zlib write a gzip header and trailer instead of a zlib one.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Sized from deflateBound with a margin, so a single deflate with Z_FINISH can finish;
    // anything but Z_STREAM_END yields empty.
    Bytes out(deflateBound(&stream, uLong(bytes.size())) + 32);
    stream.next_in = const_cast<unsigned char*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : Bytes();
}

Bytes eczWrap(const Bytes& bytes, bool scrambled)
{
    uLongf packedLength = compressBound(uLong(bytes.size()));
    Bytes packed(packedLength);
    if (compress2(packed.data(), &packedLength, bytes.data(), uLong(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedLength);

    // A 16-byte header of four magic bytes, a 2-byte compression type, a 2-byte version, 4
    // reserved bytes and the 4-byte big-endian unpacked length, then the zlib stream.
    Bytes out = {'E', 'C', 'Z', static_cast<unsigned char>(scrambled ? 'p' : '!')};
    appendBE(out, 0, 2);                 // compression type: zlib
    appendBE(out, scrambled ? 0 : 2, 2); // version
    appendBE(out, 0, 4);                 // reserved
    appendBE(out, uint32_t(bytes.size()), 4);
    out.insert(out.end(), packed.begin(), packed.end());
    // In the scrambled variant the whole buffer, header included, goes to scrambleECZBuffer.
    if (scrambled)
        e2d::ZipUtils::scrambleECZBuffer(out.data(), ssize_t(out.size()));
    return out;
}

std::vector<NamedFile> librarySamples()
{
    const int w = 7;
    const int h = 5;
    const Bytes rgba = gradientPixels(w, h, 4, false);
    const Bytes rgb = gradientPixels(w, h, 3);
    // Encoded once and reused as the payload of the gzip and ECZ samples.
    const Bytes png = writePng(w, h, 4, rgba);

    PngContent palette;
    palette.width = 4;
    palette.height = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    // Four colours at 2 bits per index, so a 4-pixel row fits one byte; three transparency entries
    // leave the fourth colour opaque.
    palette.bitDepth = 2;
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    palette.transparency = {255, 128, 0};
    palette.rows = {0x1B, 0xE4};

    return {
        {"png_rgba", png},
        {"png_rgb", writePng(w, h, 3, rgb)},
        {"png_grey", writePng(w, h, 1, gradientPixels(w, h, 1))},
        {"png_grey_alpha", writePng(w, h, 2, gradientPixels(w, h, 2, false))},
        {"png_palette_trns", writePng(palette)},
        {"png_interlaced", writePng(w, h, 4, rgba, true)},
        {"jpeg_rgb", writeJpeg(w, h, 3, rgb)},
        {"jpeg_grey", writeJpeg(w, h, 1, gradientPixels(w, h, 1))},
        {"tiff_rgba", writeTiff(w, h, 4, rgba)},
        {"tiff_rgb", writeTiff(w, h, 3, rgb)},
        {"webp_lossless", writeWebpLossless(w, h, rgba)},
        {"gzip_png", gzipWrap(png)},
        {"ecz_png", eczWrap(png, false)},
        {"eczp_png", eczWrap(png, true)},
    };
}

} // namespace e2d_test
