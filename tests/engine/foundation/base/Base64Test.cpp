/*
 * Checks base64 decoding and encoding. decode wraps the C-style decoder, which returns a byte
 * count and hands back a block through an out pointer that the caller frees. It records both, so
 * tests can tell an empty result that came with a block from an error that gave none. encode runs
 * the engine's encoder and can strip the padding, to make input the decoder must cope with.
 */
#include "foundation/base/Base64.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

using e2d::base64Decode;

namespace {

struct Decoded
{
    int count = -1;
    bool blockGiven = false;
    std::string bytes;
};

Decoded decode(const std::string& text)
{
    Decoded d;
    // Pointing out at d first means the error tests pass only if the decoder writes null into it.
    unsigned char* out = reinterpret_cast<unsigned char*>(&d); // must be overwritten
    d.count = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<unsigned int>(text.size()), &out);
    d.blockGiven = out != nullptr;
    if (out)
    {
        d.bytes.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(d.count));
        // The block is released with std::free, so the decoder must allocate it with malloc.
        std::free(out);
    }
    return d;
}

// The engine's encoder, padded or with the padding taken off.
std::string encode(const std::string& bytes, bool pad)
{
    std::string out =
        e2d::base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (!pad)
        out.erase(out.find_last_not_of('=') + 1);
    return out;
}

} // namespace

TEST(Base64Test, DecodesWellFormedAndSloppyInput)
{
    // The decoder skips blanks, line breaks and bytes outside the standard alphabet, and the first
    // pad ends decoding. A trailing group of two or three digits with no padding is dropped, while
    // the whole groups before it are kept.
    const struct
    {
        const char* name;
        std::string in;
        std::string expected;
    } cases[] = {
        {"one group", "QUJD", "ABC"},
        {"two pads", "QQ==", "A"},
        {"one pad", "QUI=", "AB"},
        {"rfc foobar", "Zm9vYmFy", "foobar"},
        {"rfc fooba", "Zm9vYmE=", "fooba"},
        {"rfc foob", "Zm9vYg==", "foob"},
        {"all ones", "////", "\xFF\xFF\xFF"},
        {"plus", "++++", "\xFB\xEF\xBE"},
        {"line break inside", "QU\nJD", "ABC"},
        {"blanks and CRLF", " Q U\r\nJ\tD ", "ABC"},
        {"url-safe digits are skipped", "-_QUJD", "ABC"},
        {"high bytes skipped", "\xFF\x80QUJD", "ABC"},
        {"zero byte skipped", std::string("QU\0JD", 5), "ABC"},
        {"stops at the first pad", "QUJD=QUJD", "ABC"},
        {"pad first", "=QUJD", ""},
        {"pad after a full group", "QUJD=", "ABC"},
        {"unfinished group dropped", "QUJDQQ", "ABC"},
        {"three digits without pad", "QUJ", ""},
        {"empty", "", ""},
        {"only skipped bytes", " \n-", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.in);
        // Even an empty result comes with a block.
        EXPECT_TRUE(d.blockGiven);
        EXPECT_EQ(d.count, static_cast<int>(c.expected.size()));
        EXPECT_EQ(d.bytes, c.expected);
    }
}

TEST(Base64Test, SingleDigitBeforePadIsAnError)
{
    // A single digit carries six bits, less than a byte, so a pad after it is refused with a count
    // of 0 and no block.
    for (const char* in : {"Q===", "Q=", "QUJDQ=", "QUJD Q\n=="})
    {
        SCOPED_TRACE(in);
        const Decoded d = decode(in);
        EXPECT_EQ(d.count, 0);
        EXPECT_FALSE(d.blockGiven);
    }
}

TEST(Base64Test, EncodesTheStandardVectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& vector : vectors)
        EXPECT_EQ(encode(vector.first, true), vector.second) << vector.first;
}

TEST(Base64Test, RoundTripsEveryByteValueAtEveryTailLength)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // Lengths 0 to 12 cover every tail of a group, then steps of 61 reach 73, 134, 195 and 256.
    // Taking the end of the table makes every length include byte 255.
    for (size_t length = 0; length <= bytes.size(); length += (length < 12 ? 1 : 61))
    {
        const std::string original = bytes.substr(bytes.size() - length);
        SCOPED_TRACE(length);
        EXPECT_EQ(decode(encode(original, true)).bytes, original);
        // Without padding the last partial group is dropped.
        EXPECT_EQ(decode(encode(original, false)).bytes,
                  original.substr(0, original.size() / 3 * 3));
    }
}

TEST(Base64Test, BadArgumentsAreRefused)
{
    // out points at itself, so the test sees whether the refusal writes null.
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);
    EXPECT_EQ(base64Decode(nullptr, 4, &out), 0);
    EXPECT_EQ(out, nullptr);

    const unsigned char text[] = "QUJD";
    EXPECT_EQ(base64Decode(text, 4, nullptr), 0);

    // A count that would not fit the int result is refused before anything is read.
    out = reinterpret_cast<unsigned char*>(&out);
    // UINT_MAX exceeds INT_MAX, the largest count the int result could hold.
    EXPECT_EQ(base64Decode(text, UINT_MAX, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(Base64Test, LargeInputGetsABlockLargeEnough)
{
    // At this length a block size computed in single precision comes out one byte short.
    const std::string in(22369628, 'A');
    unsigned char* out = nullptr;
    const int count = base64Decode(reinterpret_cast<const unsigned char*>(in.data()),
                                   static_cast<unsigned int>(in.size()), &out);
    ASSERT_NE(out, nullptr);
    // 22369628 digits are 5592407 groups of 3 bytes, 16777221 bytes in all. 'A' is digit zero, so
    // every decoded byte is 0.
    EXPECT_EQ(count, 16777221);
    EXPECT_EQ(out[count - 1], 0);
    std::free(out);
}
