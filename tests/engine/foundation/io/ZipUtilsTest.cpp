/*
 * Checks ZipUtils' in-memory helpers: gzip and ECZ detection, zlib or gzip inflation with a
 * starting-size hint or an output limit, and unpacking of ECZ containers, the scrambled "ECZp"
 * kind included. Inputs are made with zlib directly through deflateWith, then cut or flipped to
 * damage them. eczContainer wraps a payload in the 16-byte ECZ header. inflated and eczInflated
 * turn each function's failure convention into nullopt and free the results: 0 and null for the
 * inflate calls, -1 and null for ECZ. The last tests check that scrambling round-trips in place,
 * that rejected input is left alone and that concurrent first use gives correct results.
 */
#include "foundation/io/ZipUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

using e2d::ZipUtils;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes toBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

/** Text that compresses well but is not one repeated byte. */
std::string sampleText(size_t length)
{
    // The counter runs modulo 97, so the text repeats often enough for deflate to shrink it well;
    // the result is cut to exactly length bytes.
    std::string text;
    text.reserve(length);
    for (size_t i = 0; text.size() < length; ++i)
        text += "line " + std::to_string(i % 97) + " of the sample;";
    text.resize(length);
    return text;
}

/** Bytes that barely compress. */
std::string noise(size_t length, uint32_t seed)
{
    // Each byte is the top byte of a linear congruential state, so a seed always yields the same
    // bytes, with little repetition for deflate to exploit.
    std::string text(length, '\0');
    for (char& c : text)
    {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return text;
}

/** windowBits 15 gives a zlib wrapper, 31 a gzip one. */
Bytes deflateWith(const std::string& data, int windowBits, const std::string& dictionary = "")
{
    // Negative windowBits give raw deflate with no header, used below for a case that must fail. A
    // non-empty dictionary is set before any input, so inflating the stream then needs that
    // dictionary.
    z_stream stream = {};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    if (!dictionary.empty())
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size()));
    // deflateBound plus slack lets one Z_FINISH call complete the whole stream, so no output loop
    // is needed; the buffer is then shrunk to what was written.
    Bytes out(deflateBound(&stream, data.size()) + 64);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes zlibOf(const std::string& data)
{
    return deflateWith(data, 15);
}

Bytes gzipOf(const std::string& data)
{
    return deflateWith(data, 31);
}

Bytes cut(Bytes bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

// XOR with 0x5A changes four bits of the chosen byte, enough to break a checksum.
Bytes flip(Bytes bytes, size_t index)
{
    bytes[index] ^= 0x5A;
    return bytes;
}

// Lays out the 16-byte ECZ header, then the payload. The header holds four signature bytes,
// compression and version as big-endian 16-bit values, four fixed filler bytes, and the
// uncompressed length as a big-endian 32-bit value, e.g. 3000 becomes 00 00 0B B8 at bytes 12 to
// 15.
Bytes eczContainer(const char* signature, uint16_t compression, uint16_t version, uint32_t length,
                   const Bytes& payload)
{
    Bytes out(signature, signature + 4);
    out.push_back(static_cast<unsigned char>(compression >> 8));
    out.push_back(static_cast<unsigned char>(compression));
    out.push_back(static_cast<unsigned char>(version >> 8));
    out.push_back(static_cast<unsigned char>(version));
    out.insert(out.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(length >> shift));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes plainECZ(const std::string& data)
{
    return eczContainer("ECZ!", 0, 0, static_cast<uint32_t>(data.size()), zlibOf(data));
}

// Built with the ECZp signature and then scrambled in place by the library, the form
// inflateECZBuffer accepts for that signature.
Bytes scrambledECZ(const std::string& data)
{
    Bytes container = eczContainer("ECZp", 0, 0, static_cast<uint32_t>(data.size()), zlibOf(data));
    ZipUtils::scrambleECZBuffer(container.data(), static_cast<ssize_t>(container.size()));
    return container;
}

std::optional<std::string> inflated(const Bytes& input, ssize_t hint)
{
    // Preset to a non-null value so the checks below can see that a failed call sets the pointer
    // to null rather than leaving it alone.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    ssize_t length = ZipUtils::inflateMemoryWithHint(input.data(), static_cast<ssize_t>(input.size()), &out, hint);
    // Zero means failure for this call, so a stream that inflates to no bytes is also reported as
    // nullopt.
    if (length == 0)
    {
        EXPECT_EQ(out, nullptr);
        return std::nullopt;
    }
    EXPECT_NE(out, nullptr);
    std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(length));
    std::free(out);
    return result;
}

/** The result of inflateECZBuffer on a copy; nullopt for -1. */
std::optional<std::string> eczInflated(Bytes input)
{
    // The input is a copy because inflateECZBuffer can rewrite the buffer in place. Unlike the
    // inflate calls, 0 is a valid result here and comes with a non-null buffer, as the "ECZ! of
    // nothing" case expects.
    unsigned char* out = nullptr;
    ssize_t length = ZipUtils::inflateECZBuffer(input.data(), static_cast<ssize_t>(input.size()), &out);
    if (length < 0)
    {
        EXPECT_EQ(length, -1);
        EXPECT_EQ(out, nullptr);
        return std::nullopt;
    }
    EXPECT_NE(out, nullptr);
    std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(length));
    std::free(out);
    return result;
}

} // namespace

TEST(ZipUtils, Detectors)
{
    // Sixteen bytes, the header size, is the least isECZBuffer accepts: fifteen are refused even
    // with the right signature.
    const Bytes ecz16 = toBytes(std::string("ECZ!") + std::string(12, '\0'));
    // Gzip needs only its two magic bytes 1F 8B. ECZ needs 16 bytes and the signature ECZ! or
    // ECZp; changing any one letter gets it refused.
    const struct
    {
        const char* name;
        Bytes bytes;
        bool gzip;
        bool ecz;
    } cases[] = {
        {"empty", {}, false, false},
        {"one 0x1F", {0x1F}, false, false},
        {"gzip magic alone", {0x1F, 0x8B}, true, false},
        {"gzip magic and more", {0x1F, 0x8B, 0x00, 0x42}, true, false},
        {"wrong second byte", {0x1F, 0x8C}, false, false},
        {"fifteen ECZ! bytes", cut(ecz16, 15), false, false},
        {"sixteen ECZ! bytes", ecz16, false, true},
        {"ECZp", toBytes(std::string("ECZp") + std::string(12, '\0')), false, true},
        {"ECZx", toBytes(std::string("ECZx") + std::string(12, '\0')), false, false},
        {"CCZ!", toBytes(std::string("CCZ!") + std::string(12, '\0')), false, false},
        {"ECY!", toBytes(std::string("ECY!") + std::string(12, '\0')), false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZipUtils::isGZipBuffer(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), c.gzip);
        EXPECT_EQ(ZipUtils::isECZBuffer(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), c.ecz);
    }
    // A null pointer is refused even with a length that would otherwise be enough.
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
    EXPECT_FALSE(ZipUtils::isECZBuffer(nullptr, 16));
}

TEST(ZipUtils, InflateMemoryCases)
{
    const std::string small = sampleText(1000);
    const std::string large = sampleText(600 * 1024); // beyond the default 256 KB start
    const std::string hintPlusOne = sampleText(17);
    const Bytes zSmall = zlibOf(small);
    const Bytes gSmall = gzipOf(small);
    const Bytes zLarge = zlibOf(large);
    const ssize_t byDefault = 256 * 1024;

    // Hints of 0, below zero and 1 still inflate correctly. Seventeen bytes under a hint of 16 end
    // one byte past the first buffer, so it must grow; sixteen bytes fit exactly. Truncations, bad
    // checksums, raw deflate, a stream needing a preset dictionary, plain text and empty input all
    // fail. The gzip trailer is a CRC-32 followed by the size, so size - 6 lands inside the CRC.
    const struct
    {
        const char* name;
        Bytes input;
        ssize_t hint;
        std::optional<std::string> expected;
    } cases[] = {
        {"zlib", zSmall, byDefault, small},
        {"gzip of the same data", gSmall, byDefault, small},
        {"grows past the first buffer", zLarge, byDefault, large},
        {"hint of 0 starts from one byte", zSmall, 0, small},
        {"negative hint", zSmall, -5, small},
        {"hint of 1", zSmall, 1, small},
        {"one byte more than the hint", zlibOf(hintPlusOne), 16, hintPlusOne},
        {"exactly the hint", zlibOf(sampleText(16)), 16, sampleText(16)},
        {"noise", zlibOf(noise(5000, 7)), 100, noise(5000, 7)},
        {"zlib cut in half", cut(zLarge, zLarge.size() / 2), byDefault, std::nullopt},
        {"zlib without its last byte", cut(zSmall, zSmall.size() - 1), byDefault, std::nullopt},
        {"zlib without its checksum, small hint", cut(zSmall, zSmall.size() - 4), 8, std::nullopt},
        {"zlib header only", cut(zSmall, 2), byDefault, std::nullopt},
        {"gzip without its trailer", cut(gSmall, gSmall.size() - 8), byDefault, std::nullopt},
        {"bad zlib checksum", flip(zSmall, zSmall.size() - 1), byDefault, std::nullopt},
        {"bad gzip checksum", flip(gSmall, gSmall.size() - 6), byDefault, std::nullopt},
        {"raw deflate has no header", deflateWith(small, -15), byDefault, std::nullopt},
        {"preset dictionary", deflateWith(small, 15, "line of the sample"), byDefault, std::nullopt},
        {"stream of no bytes gives 0 and null", zlibOf(""), byDefault, std::nullopt},
        {"garbage", toBytes("this is not compressed"), byDefault, std::nullopt},
        {"empty input", {}, byDefault, std::nullopt},
    };
    // ASSERT stops at the first case whose success differs, before result could be dereferenced
    // when it holds no value.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = inflated(c.input, c.hint);
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (c.expected)
        {
            EXPECT_TRUE(*result == *c.expected) << "sizes " << result->size() << " / " << c.expected->size();
        }
    }

    // inflateMemory, the form without a hint, must give the same data, and it must reject a null
    // input with 0 and a null pointer.
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::inflateMemory(zSmall.data(), static_cast<ssize_t>(zSmall.size()), &out),
              static_cast<ssize_t>(small.size()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out, small.data(), small.size()), 0);
    std::free(out);
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(ZipUtils, ALimitedInflateRefusesWhatUnpacksBeyondIt)
{
    const std::string exact = sampleText(4096);
    const std::string large = sampleText(600 * 1024);
    // The limit is inclusive: output of exactly limit bytes is accepted and one byte more is
    // refused, also when the buffer had to grow to get there. A limit of 0 or below refuses
    // everything.
    const struct
    {
        const char* name;
        Bytes input;
        ssize_t limit;
        std::optional<std::string> expected;
    } cases[] = {
        {"well below", zlibOf(exact), 1 << 20, exact},
        {"exactly the limit", gzipOf(exact), 4096, exact},
        {"one byte beyond", zlibOf(exact), 4095, std::nullopt},
        {"grows up to the limit", zlibOf(large), 600 * 1024, large},
        {"beyond after growing", gzipOf(large), 512 * 1024, std::nullopt},
        {"no room at all", zlibOf(exact), 0, std::nullopt},
        {"negative limit", zlibOf(exact), -1, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const ssize_t length = ZipUtils::inflateMemoryWithLimit(
            c.input.data(), static_cast<ssize_t>(c.input.size()), &out, c.limit);
        // Success must return a positive length. On refusal the length is 0, and the pointer,
        // preset non-null, must be set to null.
        ASSERT_EQ(length > 0, c.expected.has_value());
        if (!c.expected)
        {
            EXPECT_EQ(length, 0);
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(length)), *c.expected);
        std::free(out);
    }
}

TEST(ZipUtils, InflateECZCases)
{
    const std::string data = sampleText(3000);
    const auto length = static_cast<uint32_t>(data.size());
    const Bytes payload = zlibOf(data);

    // Only signature ECZ! or ECZp, compression 0 and versions 0 and 2 pass here, with a zlib
    // payload whose inflated size equals the header length exactly, 0 for a zlib stream of
    // nothing. Refused: a bare header with no payload, a length mismatch either way, a gzip
    // payload and an ECZp container never scrambled. 16 + payload.size() - 1 is the payload's last
    // byte, part of its Adler-32.
    const struct
    {
        const char* name;
        Bytes input;
        std::optional<std::string> expected;
    } cases[] = {
        {"ECZ! version 0", eczContainer("ECZ!", 0, 0, length, payload), data},
        {"ECZ! version 2", eczContainer("ECZ!", 0, 2, length, payload), data},
        {"ECZ! of nothing", plainECZ(""), std::string()},
        {"ECZ! version 3", eczContainer("ECZ!", 0, 3, length, payload), std::nullopt},
        {"ECZ! compression 1", eczContainer("ECZ!", 1, 0, length, payload), std::nullopt},
        {"CCZ! signature", eczContainer("CCZ!", 0, 0, length, payload), std::nullopt},
        {"ECY! signature", eczContainer("ECY!", 0, 0, length, payload), std::nullopt},
        {"ECZx signature", eczContainer("ECZx", 0, 0, length, payload), std::nullopt},
        {"payload shorter than the header's length", eczContainer("ECZ!", 0, 0, length + 1, payload), std::nullopt},
        {"payload longer than the header's length", eczContainer("ECZ!", 0, 0, length - 1, payload), std::nullopt},
        {"zero length over a payload", eczContainer("ECZ!", 0, 0, 0, payload), std::nullopt},
        {"truncated payload", cut(eczContainer("ECZ!", 0, 0, length, payload), 16 + payload.size() / 2), std::nullopt},
        {"bad payload checksum", flip(eczContainer("ECZ!", 0, 0, length, payload), 16 + payload.size() - 1), std::nullopt},
        {"header only", eczContainer("ECZ!", 0, 0, 0, {}), std::nullopt},
        {"fifteen bytes", cut(eczContainer("ECZ!", 0, 0, 0, {}), 15), std::nullopt},
        {"gzip payload", eczContainer("ECZ!", 0, 0, length, gzipOf(data)), std::nullopt},
        {"ECZp left unscrambled", eczContainer("ECZp", 0, 0, length, payload), std::nullopt},
        {"ECZp scrambled", scrambledECZ(data), data},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = eczInflated(c.input);
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (c.expected)
        {
            EXPECT_TRUE(*result == *c.expected);
        }
    }

    unsigned char* out = nullptr;
    // A null input and a null output pointer both give -1.
    EXPECT_EQ(ZipUtils::inflateECZBuffer(nullptr, 100, &out), -1);
    Bytes valid = plainECZ(data);
    EXPECT_EQ(ZipUtils::inflateECZBuffer(valid.data(), static_cast<ssize_t>(valid.size()), nullptr), -1);
}

TEST(ZipUtils, ScrambledRoundTripRestoresTheContainerInPlace)
{
    // Lengths around the word size, and past the key stream's 4096 bytes so that it wraps.
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 1000u, 20000u})
    {
        SCOPED_TRACE(size);
        const std::string data = noise(size, static_cast<uint32_t>(size) + 1);
        const Bytes plain = eczContainer("ECZp", 0, 0, static_cast<uint32_t>(size), zlibOf(data));
        Bytes scrambled = plain;
        ZipUtils::scrambleECZBuffer(scrambled.data(), static_cast<ssize_t>(scrambled.size()));

        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 12, scrambled.begin())) << "the header's first 12 bytes stay";
        EXPECT_FALSE(std::equal(plain.begin() + 12, plain.begin() + 16, scrambled.begin() + 12)) << "the length is hidden";
        // Counts the header plus every full 4-byte word after byte 12; e.g. a 39-byte container
        // gives 12 + 27 / 4 * 4 = 36, so its last 3 bytes must be unchanged.
        const size_t wholeWords = 12 + (plain.size() - 12) / 4 * 4;
        EXPECT_TRUE(std::equal(plain.begin() + wholeWords, plain.end(), scrambled.begin() + wholeWords))
            << "a tail shorter than a word stays";
        // The signature survives scrambling, so detection still works on the scrambled buffer.
        EXPECT_TRUE(ZipUtils::isECZBuffer(scrambled.data(), static_cast<ssize_t>(scrambled.size())));

        unsigned char* out = nullptr;
        ssize_t length = ZipUtils::inflateECZBuffer(scrambled.data(), static_cast<ssize_t>(scrambled.size()), &out);
        ASSERT_EQ(length, static_cast<ssize_t>(size));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), data);
        std::free(out);
        // Besides producing the output, the call rewrites its input so that it equals the
        // container as it was before scrambling.
        EXPECT_EQ(scrambled, plain) << "the input is unscrambled in place";
    }
}

TEST(ZipUtils, RejectedScrambledContainerIsNotTouched)
{
    // Version 1 is refused for this container, and the refusal comes before any unscrambling, so
    // the buffer stays byte for byte as it was.
    Bytes input = eczContainer("ECZp", 0, 1, 10, zlibOf(sampleText(10)));
    ZipUtils::scrambleECZBuffer(input.data(), static_cast<ssize_t>(input.size()));
    const Bytes before = input;
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::inflateECZBuffer(input.data(), static_cast<ssize_t>(input.size()), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(input, before);

    // Compression 1 is refused as well; this container was never scrambled, and the unchanged
    // bytes show that no unscrambling was applied to it either.
    Bytes compressed = eczContainer("ECZp", 1, 0, 10, zlibOf(sampleText(10)));
    const Bytes compressedBefore = compressed;
    EXPECT_EQ(ZipUtils::inflateECZBuffer(compressed.data(), static_cast<ssize_t>(compressed.size()), &out), -1);
    EXPECT_EQ(compressed, compressedBefore);
}

TEST(ZipUtils, KeyStreamIsDerivedOnceAcrossThreads)
{
    // Each test runs in its own process under CTest, so the threads race for the first use.
    const std::string data = sampleText(50000);
    const Bytes plain = eczContainer("ECZp", 0, 0, static_cast<uint32_t>(data.size()), zlibOf(data));
    std::vector<std::thread> threads;
    // Uses int rather than bool because vector<bool> packs elements into shared words, so threads
    // writing different elements would race.
    std::vector<int> ok(8, 0);
    // Each thread scrambles and inflates its own copy, so a failure can only come from state the
    // library keeps between calls.
    for (size_t t = 0; t < ok.size(); ++t)
        threads.emplace_back([&, t] {
            Bytes copy = plain;
            ZipUtils::scrambleECZBuffer(copy.data(), static_cast<ssize_t>(copy.size()));
            unsigned char* out = nullptr;
            ssize_t length = ZipUtils::inflateECZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out);
            ok[t] = length == static_cast<ssize_t>(data.size()) && out &&
                    std::memcmp(out, data.data(), data.size()) == 0;
            std::free(out);
        });
    // The results are read only after every join, which makes each thread's write to ok visible
    // here.
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < ok.size(); ++t)
        EXPECT_TRUE(ok[t]) << "thread " << t;
}
