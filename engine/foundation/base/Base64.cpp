/*
 * Converts between bytes and standard base64 text. base64Decode checks its arguments, allocates a
 * block large enough for any result and lets decode walk the text, gathering six bits per digit
 * and writing three bytes per four digits until a '=' or the end. base64Encode turns each three
 * bytes into four digits and pads the last group.
 */
#include "foundation/base/Base64.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace e2d {

namespace {

// Digit value of an alphabet byte, or -1 for a byte that is skipped.
int digitValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Writes the decoded bytes to `output`; returns the count, or -1 for malformed input.
int64_t decode(const unsigned char* in, unsigned int inLength, unsigned char* output)
{
    // After each of the first three digits the accumulator shifts left by 6, so a full group holds
    // 24 bits with the first digit on top.
    uint32_t accumulator = 0;
    int digits = 0;
    int64_t written = 0;
    for (unsigned int i = 0; i < inLength; ++i)
    {
        const unsigned char c = in[i];
        if (c == '=')
        {
            // An unfinished group at the '=': two digits hold 12 bits and give one byte, three
            // give two. Example: digits 19, 22, 4 leave 5071104, whose shifts give bytes 77 and
            // 97. One digit cannot make a byte and is malformed; none simply ends the input.
            switch (digits)
            {
            case 1:
                return -1;
            case 2:
                output[written++] = static_cast<unsigned char>(accumulator >> 10);
                break;
            case 3:
                output[written++] = static_cast<unsigned char>(accumulator >> 16);
                output[written++] = static_cast<unsigned char>((accumulator >> 8) & 0xFF);
                break;
            default:
                break;
            }
            return written;
        }

        const int value = digitValue(c);
        if (value < 0)
            continue;
        accumulator += static_cast<uint32_t>(value);
        if (++digits == 4)
        {
            output[written++] = static_cast<unsigned char>(accumulator >> 16);
            output[written++] = static_cast<unsigned char>((accumulator >> 8) & 0xFF);
            output[written++] = static_cast<unsigned char>(accumulator & 0xFF);
            accumulator = 0;
            digits = 0;
        }
        else
        {
            accumulator <<= 6;
        }
    }
    // Digits of an unfinished group without padding are dropped.
    return written;
}

} // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!in && inLength > 0)
        return 0;

    // Every four digits give at most three bytes; integer arithmetic keeps the bound exact for
    // any length, and the count must fit the int that reports it.
    const uint64_t capacity = static_cast<uint64_t>(inLength) * 3 / 4 + 1;
    if (capacity - 1 > static_cast<uint64_t>(INT_MAX))
        return 0;

    // The extra byte keeps the block non-empty for an empty input; 8 input bytes get a 7-byte
    // block for at most 6 decoded bytes.
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!block)
        return 0;

    const int64_t written = decode(in, inLength, block);
    if (written < 0)
    {
        std::free(block);
        return 0;
    }
    *out = block;
    return static_cast<int>(written);
}

std::string base64Encode(const unsigned char* in, std::size_t length)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        const uint32_t group = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    // One leftover byte gives two digits and '==', two give three digits and '='. Example: bytes
    // 77 and 97 give digits 19, 22, 4 and one '='.
    if (i < length)
    {
        const bool two = i + 1 < length;
        const uint32_t group = (uint32_t(in[i]) << 16) | (two ? uint32_t(in[i + 1]) << 8 : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += two ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace e2d
