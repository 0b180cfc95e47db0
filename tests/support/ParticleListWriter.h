#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/Value.h"
#include "support/ContainerWriters.h"

/**
 * Particle lists for tests and fuzz seeds, written through the engine's own property-list writer,
 * and the wrappings of embedded textures. Plain functions without GoogleTest (the fuzz seed
 * writer uses them too).
 */
namespace e2d_test {

/** Standard base64 (RFC 4648) with padding. */
std::string base64Encode(const Bytes& bytes);
/** The bytes as one zlib stream. */
Bytes zlibWrap(const Bytes& bytes);
/** A gzip stream that unpacks to `unpackedBytes` zero bytes (rounded up to whole MiB), built
 *  block by block without ever holding them: about 1 KB of stream per MiB unpacked. */
Bytes gzipZeroBomb(std::uint64_t unpackedBytes);
/** A PNG of one colour, `channels` 3 (RGB, no alpha) or 4 (RGBA). */
Bytes solidPng(int width, int height, const std::uint8_t (&rgba)[4], int channels = 4);

/**
 * A gravity emitter as the sheet tools write it: `maxParticles`, a life without variance, the
 * duration, opaque white particles of size 10 that neither move nor spin, no texture. Tests
 * change what they look at.
 */
e2d::ValueMap gravityList(int maxParticles, float life, float duration);
/** The same emitter in radius mode: radius 10 to 20, 90 degrees a second. */
e2d::ValueMap radiusList(int maxParticles, float life, float duration);

/** The list as property-list XML. */
std::string listXml(const e2d::ValueMap& list);

} // namespace e2d_test
