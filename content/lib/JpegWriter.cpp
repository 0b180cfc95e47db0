/*
 * Encodes grey or RGB pixels as JPEG into memory. libjpeg writes to a buffer it allocates, the
 * result is copied into a vector, and the buffer is freed. The standard error manager ends the
 * process on a libjpeg error instead of returning.
 */
#include "JpegWriter.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace content {

std::vector<std::uint8_t> JpegWriter::encode(int width, int height, int channels,
                                             const std::uint8_t* pixels, std::size_t size,
                                             int quality)
{
    // `size` must cover every pixel: 640 × 480 RGB needs at least 921600 bytes.
    if ((channels != 1 && channels != 3) || width <= 0 || height <= 0 || !pixels ||
        size < std::size_t(width) * std::size_t(height) * std::size_t(channels))
        return {};
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // Rows are fed top first, each width × channels bytes after the one before.
        JSAMPROW row = const_cast<unsigned char*>(pixels) +
                       std::size_t(info.next_scanline) * std::size_t(width) * std::size_t(channels);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + length);
    // jpeg_mem_dest allocated the buffer with malloc, so it is released with free once copied.
    std::free(buffer);
    return out;
}

} // namespace content
