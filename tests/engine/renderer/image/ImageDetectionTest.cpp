#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ImageTestSupport.h"

using e2d::Image;
using e2d_test::Bytes;
using image_test::Decoded;

namespace {

struct Magic
{
    const char* name;
    size_t offset;
    Bytes bytes;
    /** The shortest buffer that is recognised. */
    size_t shortest;
    Image::Format type;
};

/** Every magic laid into zeros, cut at each length from 0 to 60: below its shortest length a
 *  buffer is unknown (and no TGA either), from there on it is recognised, and the decoders
 *  that then run on a zero-filled header read nothing outside the buffer. */
TEST(ImageDetection, EachMagicAtEveryLengthFromZeroToSixty)
{
    const Magic magics[] = {
        {"PNG", 0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 9, Image::Format::PNG},
        {"JPEG", 0, {0xFF, 0xD8}, 5, Image::Format::JPG},
        {"TIFF little-endian", 0, {'I', 'I', '*', 0}, 5, Image::Format::TIFF},
        {"TIFF big-endian", 0, {'M', 'M', 0, '*'}, 5, Image::Format::TIFF},
        {"WebP", 0, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, 13, Image::Format::WEBP},
        {"PVR v2", 44, {'P', 'V', 'R', '!'}, 52, Image::Format::PVR},
        {"PVR v3", 0, {'P', 'V', 'R', 3}, 52, Image::Format::PVR},
        {"PKM", 0, {'P', 'K', 'M', ' ', '1', '0'}, 16, Image::Format::ETC},
        {"DDS", 0, {'D', 'D', 'S'}, 3, Image::Format::S3TC},
        {"KTX", 0, {0xAB, 'K', 'T', 'X'}, 4, Image::Format::ATITC},
    };
    for (const Magic& magic : magics)
    {
        Bytes whole(60, 0);
        std::memcpy(whole.data() + magic.offset, magic.bytes.data(), magic.bytes.size());
        for (size_t length = 0; length <= whole.size(); ++length)
        {
            SCOPED_TRACE(std::string(magic.name) + " cut at " + std::to_string(length));
            Decoded image(Bytes(whole.begin(), whole.begin() + long(length)));
            EXPECT_FALSE(image.ok);
            EXPECT_EQ(image->getFileType(), length >= magic.shortest ? magic.type : Image::Format::UNKNOWN);
        }
    }
}

} // namespace
