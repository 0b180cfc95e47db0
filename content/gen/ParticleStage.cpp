// The particle lists: snow with its texture beside the list, hearts with theirs inside it.
#include <zlib.h>

#include "Canvas.h"
#include "PackLayout.h"
#include "Stages.h"
#include "foundation/base/Base64.h"
#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"
#include "platform/linux/PngWriter.h"

namespace contentgen {

namespace {

using e2d::Value;
using e2d::ValueMap;

/** One gzip stream; zlib writes a zero time stamp unless told otherwise. */
std::vector<std::uint8_t> gzip(const std::vector<std::uint8_t>& bytes)
{
    z_stream stream{};
    std::vector<std::uint8_t> out;
    // Level 9, with window bits 15 + 16, which makes zlib write a gzip header and trailer instead
    // of a zlib wrapper.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    // The output is sized from deflateBound plus some spare bytes, so one Z_FINISH call can finish
    // the whole stream. If it cannot, the result is not Z_STREAM_END and the output is cleared
    // below.
    out.resize(deflateBound(&stream, uLong(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Callers treat an empty vector as failure.
    if (result != Z_STREAM_END)
        out.clear();
    return out;
}

Canvas snowflake()
{
    Canvas c(32, 32);
    // A white glow centred on the 32 × 32 texture, with a radius of half its width.
    c.glow(16, 16, 16, Rgba{255, 255, 255, 255});
    return c;
}

Canvas heart(const Colour& colour)
{
    // The heart is two circles of radius 8 for the lobes plus a triangle with corners (3,14),
    // (29,14) and (16,29) for the point. The polygon list holds x,y pairs.
    Canvas c(32, 32);
    c.fillEllipse(10, 11, 8, 8, rgba(colour));
    c.fillEllipse(22, 11, 8, 8, rgba(colour));
    c.fillPolygon({3, 14, 29, 14, 16, 29}, rgba(colour));
    return c;
}

void put(ValueMap& m, const char* key, double value)
{
    m[key] = Value(value);
}

// Builds the keys both emitters share. `total` becomes maxParticles, and the keys in the list
// below are all set to 0.
ValueMap common(int total, double duration, double life, double lifeVariance)
{
    ValueMap m;
    m["maxParticles"] = Value(total);
    m["configName"] = Value(std::string());
    put(m, "duration", duration);
    // Premultiplied textures: the engine premultiplies PNGs when it loads them.
    m["blendFuncSource"] = Value(1);
    m["blendFuncDestination"] = Value(771);
    m["emitterType"] = Value(0);
    put(m, "particleLifespan", life);
    put(m, "particleLifespanVariance", lifeVariance);
    for (const char* key : {"startColorVarianceRed", "startColorVarianceGreen", "startColorVarianceBlue",
                            "startColorVarianceAlpha", "finishColorVarianceRed", "finishColorVarianceGreen",
                            "finishColorVarianceBlue", "finishColorVarianceAlpha", "radialAcceleration",
                            "radialAccelVariance", "rotationEndVariance", "sourcePositiony",
                            "sourcePositionVariancey", "gravityx"})
        put(m, key, 0.0);
    m["rotationIsDir"] = Value(false);
    return m;
}

} // namespace

bool writeParticles(const StageInput& in, PackWriter& out)
{
    for (const content::ParticleSpec& p : in.manifests.particles)
    {
        // Milliseconds become seconds, for example 4500 → 4.5. A negative value gives -1, which is
        // the duration the snow emitter uses to run for ever.
        const double total = p.milliseconds < 0 ? -1.0 : p.milliseconds / 1000.0;
        ValueMap m;
        // Snow writes its texture as a separate PNG named by p.texture. Any other emitter embeds
        // its texture inside the list.
        if (p.emitter == "snow")
        {
            // Falls for ever across the whole width from above the top edge.
            m = common(120, total, 10.0, 2.0);
            put(m, "angle", 270.0);
            put(m, "angleVariance", 12.0);
            put(m, "speed", 45.0);
            put(m, "speedVariance", 15.0);
            put(m, "gravityy", -8.0);
            put(m, "tangentialAcceleration", 0.0);
            put(m, "tangentialAccelVariance", 6.0);
            put(m, "sourcePositionx", 160.0);
            put(m, "sourcePositionVariancex", 200.0);
            put(m, "startParticleSize", 10.0);
            put(m, "startParticleSizeVariance", 6.0);
            // A finish size of -1 is written together with a finish-size variance of 0.
            put(m, "finishParticleSize", -1.0);
            put(m, "finishParticleSizeVariance", 0.0);
            put(m, "rotationStart", 0.0);
            put(m, "rotationStartVariance", 180.0);
            put(m, "rotationEnd", 90.0);
            for (const char* key : {"startColorRed", "startColorGreen", "startColorBlue", "finishColorRed",
                                    "finishColorGreen", "finishColorBlue"})
                put(m, key, 1.0);
            put(m, "startColorAlpha", 0.9);
            put(m, "finishColorAlpha", 0.4);
            m["textureFileName"] = Value(p.texture);
            if (!out.writePng(content::layout::particle(p.texture), snowflake()))
                return false;
        }
        else
        {
            // A burst: emits for a third of the time, each heart lives the rest.
            const double emit = total / 3.0;
            // For example, a 3-second burst emits for 1.0 s, and each heart lives 2.0 s with a
            // variance of 0.1.
            m = common(40, emit, total - emit, 0.1);
            put(m, "angle", 90.0);
            put(m, "angleVariance", 70.0);
            put(m, "speed", 130.0);
            put(m, "speedVariance", 40.0);
            put(m, "gravityy", -160.0);
            put(m, "tangentialAcceleration", 0.0);
            put(m, "tangentialAccelVariance", 0.0);
            put(m, "sourcePositionx", 0.0);
            put(m, "sourcePositionVariancex", 20.0);
            put(m, "startParticleSize", 26.0);
            put(m, "startParticleSizeVariance", 8.0);
            put(m, "finishParticleSize", 10.0);
            put(m, "finishParticleSizeVariance", 4.0);
            put(m, "rotationStart", 0.0);
            put(m, "rotationStartVariance", 20.0);
            put(m, "rotationEnd", 0.0);
            put(m, "startColorRed", 1.0);
            put(m, "startColorGreen", 0.45);
            put(m, "startColorBlue", 0.6);
            put(m, "startColorAlpha", 1.0);
            put(m, "finishColorRed", 1.0);
            put(m, "finishColorGreen", 0.45);
            put(m, "finishColorBlue", 0.6);
            put(m, "finishColorAlpha", 0.0);
            // The texture is drawn white, so the start and finish colour keys decide the hearts'
            // tint.
            const Canvas texture = heart(Colour{255, 255, 255});
            std::string reason;
            const std::vector<std::uint8_t> png = e2d::PngWriter::encode(
                texture.width(), texture.height(), texture.pixels().data(), texture.pixels().size(), &reason);
            const std::vector<std::uint8_t> packed = gzip(png);
            // Both steps are checked. `reason` is filled only by the PNG encoder; a gzip failure
            // leaves it as it was.
            if (png.empty() || packed.empty())
            {
                out.fail(p.file + ": the heart texture could not be packed " + reason);
                return false;
            }
            m["textureFileName"] = Value(std::string());
            // The embedded texture is the gzip stream of the PNG, encoded as Base64 text, and
            // textureFileName is left empty.
            m["textureImageData"] = Value(e2d::base64Encode(packed.data(), packed.size()));
        }
        const std::string xml = e2d::plist::writeXml(Value(m));
        // The function returns on the first failed write. The writer has already recorded the
        // reason.
        if (!out.write(content::layout::particle(p.file), xml))
            return false;
    }
    return true;
}

bool writeShell(const StageInput& in, PackWriter& out)
{
    ValueMap info;
    for (const content::ShellKey& key : in.manifests.shell)
        info[key.key] = Value(key.value);
    return out.write(content::layout::appInfo(), e2d::plist::writeXml(Value(info)));
}

} // namespace contentgen
