/*
 * Checks e2d::base64Decode against a table of inputs, against a small reference encoder, and
 * against bad arguments. The decode helper calls the decoder with a pointer to an output pointer.
 * It copies the returned block into a string and releases the block with std::free, so each test
 * compares plain strings. Taken together, the cases show what the decoder does: it skips bytes
 * outside the alphabet, stops at the first pad and drops an unfinished group. A lone digit before
 * a pad is refused with no block at all.
 */
#include "core/base/Base64.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

using e2d::base64Decode;

namespace {

// What one call gave back: count is the decoder's result, blockGiven says whether it handed out a
// block, and bytes holds that block's first count bytes.
struct Decoded
{
    int count = -1;
    bool blockGiven = false;
    std::string bytes;
};

Decoded decode(const std::string& text)
{
    Decoded d;
    // The output pointer starts at the address of d, which no decoded block can have, so a call
    // that leaves it untouched is never mistaken for one that set it.
    unsigned char* out = reinterpret_cast<unsigned char*>(&d); // must be overwritten
    d.count = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<unsigned int>(text.size()), &out);
    d.blockGiven = out != nullptr;
    if (out)
    {
        d.bytes.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(d.count));
        std::free(out);
    }
    return d;
}

// Straightforward reference encoder, padded or not.
std::string encode(const std::string& bytes, bool pad)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        // Each full group of three bytes becomes four digits, taken six bits at a time from the
        // top.
        for (int shift = 18; shift >= 0; shift -= 6)
            out += alphabet[(v >> shift) & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0)
    {
        // A tail of one byte gives two digits and a tail of two bytes gives three. For "A" (0x41),
        // v is 0x410000, and both (v >> 18) & 63 and (v >> 12) & 63 are 16, the digit Q, so the
        // padded form is QQ==.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2)
            out += alphabet[(v >> 6) & 63];
        if (pad)
            out += rest == 2 ? "=" : "==";
    }
    return out;
}

} // namespace

TEST(Base64Test, DecodesWellFormedAndSloppyInput)
{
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
        // Every case here, the empty ones included, must come back with a block; only the error
        // cases below leave it null.
        EXPECT_TRUE(d.blockGiven);
        EXPECT_EQ(d.count, static_cast<int>(c.expected.size()));
        EXPECT_EQ(d.bytes, c.expected);
    }
}

TEST(Base64Test, SingleDigitBeforePadIsAnError)
{
    for (const char* in : {"Q===", "Q=", "QUJDQ=", "QUJD Q\n=="})
    {
        SCOPED_TRACE(in);
        const Decoded d = decode(in);
        EXPECT_EQ(d.count, 0);
        EXPECT_FALSE(d.blockGiven);
    }
}

TEST(Base64Test, RoundTripsEveryByteValueAtEveryTailLength)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // Lengths 0 to 12 cover each tail length several times, then the step of 61 visits 73, 134,
    // 195 and 256. Taking the tail of the 0..255 run puts the high byte values into every sample.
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
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);
    EXPECT_EQ(base64Decode(nullptr, 4, &out), 0);
    EXPECT_EQ(out, nullptr);

    const unsigned char text[] = "QUJD";
    EXPECT_EQ(base64Decode(text, 4, nullptr), 0);

    // A count that would not fit the int result is refused before anything is read.
    out = reinterpret_cast<unsigned char*>(&out);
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
    // 22369628 digits are 5592407 groups of three bytes, 16777221 in all. That is above 2^24,
    // where a float holds only even integers, so a count kept in a float rounds to 16777220.
    EXPECT_EQ(count, 16777221);
    // All-'A' input decodes to zero bytes, and this read touches the very last byte of the block.
    EXPECT_EQ(out[count - 1], 0);
    std::free(out);
}
