#include "support/ParticleListWriter.h"

#include <zlib.h>

#include "foundation/base/Base64.h"
#include "foundation/io/Plist.h"
#include "support/ImageWriters.h"

namespace e2d_test {

using e2d::Value;
using e2d::ValueMap;

std::string base64Encode(const Bytes& bytes)
{
    return e2d::base64Encode(bytes.data(), bytes.size());
}

Bytes zlibWrap(const Bytes& bytes)
{
    uLongf packedLength = compressBound(uLong(bytes.size()));
    Bytes packed(packedLength);
    if (compress2(packed.data(), &packedLength, bytes.data(), uLong(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedLength);
    return packed;
}

Bytes gzipZeroBomb(std::uint64_t unpackedBytes)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    const Bytes zeros(kMiB, 0);
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    // After a full flush the compressor forgets its history, so every further MiB packs to the
    // same bytes: pack one, then repeat it.
    Bytes out(deflateBound(&stream, kMiB) * 2 + 64);
    auto pack = [&](int flush) -> Bytes {
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = flush == Z_FINISH ? 0 : uInt(kMiB);
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        return Bytes(out.data(), out.data() + (out.size() - stream.avail_out));
    };
    Bytes bomb = pack(Z_FULL_FLUSH); // gzip header and the first MiB
    const Bytes repeat = pack(Z_FULL_FLUSH);
    const std::uint64_t blocks = (unpackedBytes + kMiB - 1) / kMiB;
    bomb.reserve(bomb.size() + repeat.size() * blocks + 32);
    for (std::uint64_t i = 2; i < blocks; ++i)
        bomb.insert(bomb.end(), repeat.begin(), repeat.end());
    bomb.insert(bomb.end(), repeat.begin(), repeat.end());
    // The last block; the trailer's length and checksum are those of two MiB, which a reader
    // that stops at a limit never reaches.
    const Bytes tail = pack(Z_FINISH);
    bomb.insert(bomb.end(), tail.begin(), tail.end());
    deflateEnd(&stream);
    return bomb;
}

Bytes solidPng(int width, int height, const std::uint8_t (&rgba)[4], int channels)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba, rgba + channels);
    return writePng(width, height, channels, pixels);
}

namespace {

void put(ValueMap& m, const char* key, double value)
{
    m[key] = Value(value);
}

} // namespace

ValueMap gravityList(int maxParticles, float life, float duration)
{
    ValueMap m;
    m["maxParticles"] = Value(maxParticles);
    m["configName"] = Value(std::string());
    put(m, "angle", 90.0);
    put(m, "angleVariance", 0.0);
    put(m, "duration", duration);
    m["blendFuncSource"] = Value(1);
    m["blendFuncDestination"] = Value(771);
    for (const char* key : {"startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha",
                            "finishColorRed", "finishColorGreen", "finishColorBlue",
                            "finishColorAlpha"})
        put(m, key, 1.0);
    for (const char* key :
         {"startColorVarianceRed", "startColorVarianceGreen", "startColorVarianceBlue",
          "startColorVarianceAlpha", "finishColorVarianceRed", "finishColorVarianceGreen",
          "finishColorVarianceBlue", "finishColorVarianceAlpha", "startParticleSizeVariance",
          "finishParticleSizeVariance", "sourcePositionx", "sourcePositiony",
          "sourcePositionVariancex", "sourcePositionVariancey", "rotationStart",
          "rotationStartVariance", "rotationEnd", "rotationEndVariance", "gravityx", "gravityy",
          "speed", "speedVariance", "radialAcceleration", "radialAccelVariance",
          "tangentialAcceleration", "tangentialAccelVariance", "particleLifespanVariance"})
        put(m, key, 0.0);
    put(m, "startParticleSize", 10.0);
    put(m, "finishParticleSize", 10.0);
    m["emitterType"] = Value(0);
    m["rotationIsDir"] = Value(false);
    put(m, "particleLifespan", life);
    m["textureFileName"] = Value(std::string());
    return m;
}

ValueMap radiusList(int maxParticles, float life, float duration)
{
    ValueMap m = gravityList(maxParticles, life, duration);
    for (const char* key : {"gravityx", "gravityy", "speed", "speedVariance", "radialAcceleration",
                            "radialAccelVariance", "tangentialAcceleration",
                            "tangentialAccelVariance", "rotationIsDir"})
        m.erase(key);
    m["emitterType"] = Value(1);
    put(m, "maxRadius", 10.0);
    put(m, "maxRadiusVariance", 0.0);
    put(m, "minRadius", 20.0);
    put(m, "rotatePerSecond", 90.0);
    put(m, "rotatePerSecondVariance", 0.0);
    return m;
}

std::string listXml(const ValueMap& list)
{
    return e2d::plist::writeXml(Value(list));
}

} // namespace e2d_test
