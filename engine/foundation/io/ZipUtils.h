#pragma once

#include <cstdint>
#include <mutex>
#include <sys/types.h>

namespace e2d {

/** Unpacks compressed data held in memory: zlib or gzip streams of unknown unpacked size, and
 *  the engine's ECZ container (a 16-byte big-endian header in front of a zlib stream), plain
 *  ("ECZ!") or scrambled ("ECZp"). Every failure is silent. Buffers handed out are allocated
 *  with malloc; the caller frees them with free. */
class ZipUtils
{
public:
    ZipUtils() = delete;

    /** inflateMemoryWithHint with a hint of 256 KB. */
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    /** Inflates a zlib or gzip stream (the header is detected) into a new buffer stored in *out,
     *  starting with hint bytes of room (at least one) and doubling as needed. Returns the
     *  unpacked length; 0 with *out null on any failure, a stream cut short included, and for
     *  a stream that holds no bytes. */
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);

    /** inflateMemoryWithHint (hint 256 KB, or the limit when smaller) that also fails, freeing
     *  what it unpacked, as soon as the stream would unpack to more than maxOutLength bytes: for
     *  outside data whose packed size says nothing about its unpacked size. */
    static ssize_t inflateMemoryWithLimit(const unsigned char* in, ssize_t inLength,
                                          unsigned char** out, ssize_t maxOutLength);

    /** At least 2 bytes, beginning 0x1F 0x8B. */
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);

    /** At least 16 bytes, beginning "ECZ!" or "ECZp". */
    static bool isECZBuffer(const unsigned char* buffer, ssize_t len);

    /** Unpacks an ECZ container into a new buffer stored in *out and returns its length, which
     *  is the header's and must match what the payload inflates to; -1 on any rejection or
     *  failure (*out is nulled once a buffer had been allocated). A "ECZp" container is
     *  unscrambled in place: the input bytes from offset 12 on are changed. */
    static ssize_t inflateECZBuffer(unsigned char* buffer, ssize_t len, unsigned char** out);

    /** Scrambles, in place, the bytes from offset 12 on of a container that carries (or is to
     *  carry) the "ECZp" signature: the inverse of the unscrambling that inflateECZBuffer does.
     *  Buffers shorter than 16 bytes are left alone. */
    static void scrambleECZBuffer(unsigned char* buffer, ssize_t len);

private:
    /** The inflate loop; returns zlib's result code and the unpacked length. A positive
     *  maxOutLength caps the buffer: a stream that needs more fails with Z_BUF_ERROR. */
    static int inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                     ssize_t* outLength, ssize_t outLengthHint,
                                     ssize_t maxOutLength);
    /** The public inflates' shared wrapper: 0 and a null *out on any failure or empty result. */
    static ssize_t inflateMemoryInto(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                     ssize_t outLengthHint, ssize_t maxOutLength);

    /** XORs the 32-bit words from offset 12 on with the key stream; its own inverse. */
    static void applyKeyStream(unsigned char* buffer, ssize_t len);
    static void deriveKeyStream();

    static constexpr int kKeyStreamWords = 1024;
    static const uint32_t s_keyParts[4];
    static uint32_t s_keyStream[kKeyStreamWords];
    static std::once_flag s_keyStreamDerived;
};

} // namespace e2d
