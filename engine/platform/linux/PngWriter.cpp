/*
 * Encodes RGBA8 pixels to PNG in memory with libpng and writes the result to a file atomically.
 * libpng's output and error callbacks both reach one Sink. Output is appended to the caller's
 * vector; an error copies its message into the Sink and longjmps back into encode, which frees
 * libpng's structures and answers an empty vector. write adds only the file step and its error
 * text.
 */
#include "platform/linux/PngWriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "foundation/io/AtomicFile.h"

namespace e2d {

namespace {

// Reached by appendBytes through the io pointer and by onError through the error pointer; it lives
// on encode's stack for the whole encoding.
struct Sink
{
    std::vector<std::uint8_t>* bytes;
    std::jmp_buf failure;
    char message[256];
};

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->bytes->insert(sink->bytes->end(), data, data + length);
}

void flushNothing(png_structp) {}

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    // The copy stops at 255 characters and the last byte is set by hand, because strncpy adds no
    // terminator to a source that long.
    std::strncpy(sink->message, message ? message : "libpng error", sizeof sink->message - 1);
    sink->message[sizeof sink->message - 1] = '\0';
    std::longjmp(sink->failure, 1);
}

void onWarning(png_structp, png_const_charp) {}

} // namespace

std::vector<std::uint8_t> PngWriter::encode(int width, int height, const std::uint8_t* rgba,
                                            std::size_t size, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    // For example, 2 × 3 pixels must come as exactly 24 bytes; any other size is refused before
    // libpng is started.
    if (width <= 0 || height <= 0 || !rgba ||
        size != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    {
        if (error)
            *error = "the pixels do not match the image size";
        return bytes;
    }

    Sink sink{};
    sink.bytes = &bytes;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        if (error)
            *error = "libpng could not start";
        return bytes;
    }
    // Nothing with a destructor is made between here and the end of the encoding.
    if (setjmp(sink.failure) != 0)
    {
        // Reached only through onError's longjmp; the bytes written so far are part of a file, so
        // they are dropped and the empty vector marks the failure.
        png_destroy_write_struct(&png, &info);
        bytes.clear();
        if (error)
            *error = sink.message;
        return bytes;
    }
    png_set_write_fn(png, &sink, appendBytes, flushNothing);
    // Compression level and filters are fixed, and nothing else goes into the header, so the
    // output depends on the pixels alone.
    png_set_compression_level(png, 6);
    // Rows filtered by difference with the left or upper neighbour only: the Paeth predictor
    // saves a few per cent of the file but costs a reader several times more to undo, and the
    // pack's sheets are decoded in front of the first frame.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Each row is width × 4 bytes, taken top row first; the const_cast is there because
    // png_write_row takes a pointer to non-const bytes.
    for (int row = 0; row < height; ++row)
        png_write_row(png, const_cast<png_bytep>(rgba + rowBytes * static_cast<std::size_t>(row)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool PngWriter::write(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgba, std::string* error)
{
    const std::vector<std::uint8_t> bytes =
        encode(width, height, rgba.data(), rgba.size(), error);
    // encode has already put its reason in `error`.
    if (bytes.empty())
        return false;
    // Cleared so that a failure that sets no errno gets the plain sentence rather than an earlier
    // call's error.
    errno = 0;
    if (!writeFileAtomically(path, bytes.data(), bytes.size()))
    {
        if (error)
            *error = errno != 0 ? std::strerror(errno) : "the file could not be written";
        return false;
    }
    return true;
}

} // namespace e2d
