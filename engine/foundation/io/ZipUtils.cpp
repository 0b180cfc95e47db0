#include "foundation/io/ZipUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <zlib.h>

namespace e2d {

namespace {

constexpr ssize_t kDefaultHint = 256 * 1024;
constexpr ssize_t kECZHeaderLength = 16;

uint32_t readBigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t readBigEndian16(const unsigned char* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t rotateLeft(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

const uint32_t ZipUtils::s_keyParts[4] = {0x5A3C96E1u, 0x0F7B2D48u, 0xC4E1A953u, 0x7D0263BFu};
uint32_t ZipUtils::s_keyStream[ZipUtils::kKeyStreamWords];
std::once_flag ZipUtils::s_keyStreamDerived;

void ZipUtils::deriveKeyStream()
{
    // Each word mixes the previous one with a key part and a running Weyl sum, so that the
    // stream has no short period and every word depends on all four parts.
    uint32_t previous = s_keyParts[0] ^ s_keyParts[1] ^ s_keyParts[2] ^ s_keyParts[3];
    uint32_t sum = 0;
    for (int i = 0; i < kKeyStreamWords; ++i)
    {
        sum += 0x9E3779B9u;
        uint32_t z = previous + (sum ^ s_keyParts[i & 3]);
        z = (z ^ (z >> 16)) * 0x7FEB352Du;
        z = (z ^ (z >> 15)) * 0x846CA68Bu;
        z ^= z >> 16;
        z ^= rotateLeft(s_keyParts[(i + 1) & 3], i % 31 + 1);
        s_keyStream[i] = z;
        previous = z;
    }
}

void ZipUtils::applyKeyStream(unsigned char* buffer, ssize_t len)
{
    std::call_once(s_keyStreamDerived, deriveKeyStream);
    const ssize_t words = (len - 12) / 4;
    unsigned char* p = buffer + 12;
    for (ssize_t i = 0; i < words; ++i, p += 4)
    {
        const uint32_t key = s_keyStream[i % kKeyStreamWords];
        p[0] ^= static_cast<unsigned char>(key >> 24);
        p[1] ^= static_cast<unsigned char>(key >> 16);
        p[2] ^= static_cast<unsigned char>(key >> 8);
        p[3] ^= static_cast<unsigned char>(key);
    }
}

void ZipUtils::scrambleECZBuffer(unsigned char* buffer, ssize_t len)
{
    if (buffer == nullptr || len < kECZHeaderLength)
        return;
    applyKeyStream(buffer, len);
}

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t* outLength, ssize_t outLengthHint,
                                    ssize_t maxOutLength)
{
    // zlib counts input in 32-bit units; a longer input cannot be handed over in one piece.
    if (in == nullptr || inLength < 0 || static_cast<size_t>(inLength) > UINT_MAX)
        return Z_DATA_ERROR;

    // A hint of 0 would never grow by doubling.
    size_t bufferSize = outLengthHint > 0 ? static_cast<size_t>(outLengthHint) : 1;
    if (bufferSize > UINT_MAX)
        bufferSize = UINT_MAX;
    const size_t limit = maxOutLength > 0 ? static_cast<size_t>(maxOutLength) : SIZE_MAX;
    if (bufferSize > limit)
        bufferSize = limit;
    *out = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (*out == nullptr)
        return Z_MEM_ERROR;

    z_stream stream = {};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = *out;
    stream.avail_out = static_cast<uInt>(bufferSize);

    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK)
        return err;

    for (;;)
    {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END)
        {
            *outLength = static_cast<ssize_t>(bufferSize - stream.avail_out);
            return inflateEnd(&stream);
        }
        if (err == Z_NEED_DICT)
        {
            inflateEnd(&stream);
            return Z_DATA_ERROR;
        }
        if (err == Z_DATA_ERROR || err == Z_MEM_ERROR)
        {
            inflateEnd(&stream);
            return err;
        }
        // Inflate only stops short of the end with room left when the input has run out: the
        // stream was cut off, and a bigger buffer would not help.
        if (stream.avail_out > 0)
        {
            inflateEnd(&stream);
            return Z_BUF_ERROR;
        }
        if (bufferSize > UINT_MAX)
        {
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        // The stream wants more than the caller allows: a bomb is refused without unpacking it.
        if (bufferSize >= limit)
        {
            inflateEnd(&stream);
            return Z_BUF_ERROR;
        }
        const size_t grownSize = std::min(bufferSize * 2, limit);
        auto* grown = static_cast<unsigned char*>(std::realloc(*out, grownSize));
        if (grown == nullptr)
        {
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        *out = grown;
        stream.next_out = grown + bufferSize;
        stream.avail_out = static_cast<uInt>(grownSize - bufferSize);
        bufferSize = grownSize;
    }
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint)
{
    return inflateMemoryInto(in, inLength, out, outLengthHint, 0);
}

ssize_t ZipUtils::inflateMemoryWithLimit(const unsigned char* in, ssize_t inLength,
                                         unsigned char** out, ssize_t maxOutLength)
{
    if (maxOutLength <= 0)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return inflateMemoryInto(in, inLength, out, std::min(kDefaultHint, maxOutLength), maxOutLength);
}

ssize_t ZipUtils::inflateMemoryInto(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t outLengthHint, ssize_t maxOutLength)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    ssize_t outLength = 0;
    int err = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint, maxOutLength);
    // An empty result is handed out like a failure: 0 always comes with a null pointer, so a
    // caller that treats 0 as "nothing to free" leaks nothing.
    if (err != Z_OK || *out == nullptr || outLength == 0)
    {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, kDefaultHint);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len)
{
    return buffer != nullptr && len >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isECZBuffer(const unsigned char* buffer, ssize_t len)
{
    return buffer != nullptr && len >= kECZHeaderLength && buffer[0] == 'E' && buffer[1] == 'C' &&
           buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

ssize_t ZipUtils::inflateECZBuffer(unsigned char* buffer, ssize_t len, unsigned char** out)
{
    if (buffer == nullptr || out == nullptr || len < kECZHeaderLength)
        return -1;
    if (buffer[0] != 'E' || buffer[1] != 'C' || buffer[2] != 'Z')
        return -1;

    const uint16_t compressionType = readBigEndian16(buffer + 4);
    const uint16_t version = readBigEndian16(buffer + 6);
    if (buffer[3] == '!')
    {
        if (version > 2 || compressionType != 0)
            return -1;
    }
    else if (buffer[3] == 'p')
    {
        if (version != 0 || compressionType != 0)
            return -1;
        applyKeyStream(buffer, len);
    }
    else
        return -1;

    const uint32_t length = readBigEndian32(buffer + 12);
    // malloc(0) may give null; one spare byte keeps an empty result apart from a failure.
    *out = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (*out == nullptr)
        return -1;

    uLongf destLength = length;
    int err = uncompress(*out, &destLength, buffer + kECZHeaderLength,
                         static_cast<uLong>(len - kECZHeaderLength));
    // A payload that inflates to fewer bytes than the header says would hand out bytes never
    // written.
    if (err != Z_OK || destLength != length)
    {
        std::free(*out);
        *out = nullptr;
        return -1;
    }
    return static_cast<ssize_t>(length);
}

} // namespace e2d
