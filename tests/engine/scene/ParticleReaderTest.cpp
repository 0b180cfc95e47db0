/*
 * Tests how a particle system is read from a property list. It checks which keys land in which
 * fields, how each emitter mode reads only its own keys, and how counts, emitter types and blend
 * factors outside the accepted values are refused or replaced. It also checks how textures are
 * found by name beside the list or decoded from embedded gzip or zlib data. Most tests build a
 * ValueMap with gravityList or radiusList, change keys and load it through systemOf, while
 * LogLines captures log output so each refusal's message can be counted. The last fixture has no
 * view and checks that decoding an embedded image makes no GL call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "foundation/io/Plist.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/GLCallRecorder.h"

#include "ParticleTestSupport.h"
#include "SceneTestSupport.h"

using namespace e2d;
using e2d_test::embedded;
using e2d_test::gravityList;
using e2d_test::LogLines;
using e2d_test::radiusList;

namespace {

// Single RGBA pixels for building solid PNGs whose colour tells textures apart.
const std::uint8_t kRedPixel[4] = {255, 0, 0, 255};
const std::uint8_t kBluePixel[4] = {0, 0, 255, 255};

class ParticleReaderTest : public e2d_test::ParticleFixture
{
protected:
    // Looks up the cached texture under the full resource path of `name`, so a test can compare it
    // with a system's texture.
    Texture2D* textureOfFile(const std::string& name)
    {
        return textureCache()->getTextureForKey(resources.file(name));
    }
};

TEST_F(ParticleReaderTest, AConfigNameReadsFourKeysAsIntegers)
{
    // Runs the same list with and without a configName, because its presence changes how four keys
    // are read.
    for (bool named : {false, true})
    {
        SCOPED_TRACE(named ? "config name" : "no config name");
        ValueMap list = radiusList(10, 2.0f, -1.0f);
        list["configName"] = Value(named ? "snow" : "");
        // With a config name the four values are truncated to integers: 12.7 gives 12, 5.9 gives 5
        // and 30.6 gives 30. Without one the fractions are kept. The blend source 770.9 must come
        // out as GL_SRC_ALPHA in both runs.
        list["maxRadius"] = Value(12.7);
        list["minRadius"] = Value(5.9);
        list["rotatePerSecond"] = Value(30.6);
        list["blendFuncSource"] = Value(770.9);
        ParticleSystemQuad* system = systemOf("integers.plist", list);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getConfigName(), named ? "snow" : "");
        EXPECT_FLOAT_EQ(system->getStartRadius(), named ? 12.0f : 12.7f);
        EXPECT_FLOAT_EQ(system->getEndRadius(), named ? 5.0f : 5.9f);
        EXPECT_FLOAT_EQ(system->getRotatePerSecond(), named ? 30.0f : 30.6f);
        EXPECT_EQ(system->getBlendFunc().src, static_cast<unsigned>(GL_SRC_ALPHA));
    }
}

TEST_F(ParticleReaderTest, EveryKeyLandsInItsField)
{
    // The expectations below read back 100 particles, a life of 2 and a duration of 3.5 from these
    // arguments.
    ValueMap list = gravityList(100, 2.0f, 3.5f);
    list["angle"] = Value(45.0);
    list["angleVariance"] = Value(5.0);
    list["startColorRed"] = Value(0.25);
    list["startColorVarianceGreen"] = Value(0.125);
    list["finishColorBlue"] = Value(0.75);
    list["finishColorVarianceAlpha"] = Value(0.5);
    list["startParticleSize"] = Value(12.0);
    list["startParticleSizeVariance"] = Value(2.0);
    // A finish size of -1 comes back as START_SIZE_EQUAL_TO_END_SIZE.
    list["finishParticleSize"] = Value(-1.0);
    list["finishParticleSizeVariance"] = Value(3.0);
    // The source position becomes the node's position, while its variance goes to its own field.
    list["sourcePositionx"] = Value(160.0);
    list["sourcePositiony"] = Value(600.0);
    list["sourcePositionVariancex"] = Value(200.0);
    list["rotationStart"] = Value(10.0);
    list["rotationEndVariance"] = Value(20.0);
    list["gravityx"] = Value(1.5);
    list["gravityy"] = Value(-8.0);
    list["speed"] = Value(45.0);
    list["speedVariance"] = Value(15.0);
    list["radialAcceleration"] = Value(2.0);
    list["tangentialAccelVariance"] = Value(6.0);
    list["rotationIsDir"] = Value(true);
    list["particleLifespanVariance"] = Value(0.5);
    list["maxRadius"] = Value(99.0); // a radius key: not read in gravity mode
    ParticleSystemQuad* system = systemOf("snow.plist", list);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 100);
    EXPECT_EQ(system->getAllocatedParticles(), 100);
    EXPECT_FLOAT_EQ(system->getAngle(), 45.0f);
    EXPECT_FLOAT_EQ(system->getAngleVar(), 5.0f);
    EXPECT_FLOAT_EQ(system->getDuration(), 3.5f);
    EXPECT_FLOAT_EQ(system->getStartColor().r, 0.25f);
    EXPECT_FLOAT_EQ(system->getStartColorVar().g, 0.125f);
    EXPECT_FLOAT_EQ(system->getEndColor().b, 0.75f);
    EXPECT_FLOAT_EQ(system->getEndColorVar().a, 0.5f);
    EXPECT_FLOAT_EQ(system->getStartSize(), 12.0f);
    EXPECT_FLOAT_EQ(system->getStartSizeVar(), 2.0f);
    EXPECT_FLOAT_EQ(system->getEndSize(), ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    EXPECT_FLOAT_EQ(system->getEndSizeVar(), 3.0f);
    EXPECT_EQ(system->getPosition(), Vec2(160.0f, 600.0f)) << "the source is the node's position";
    EXPECT_EQ(system->getPosVar(), Vec2(200.0f, 0.0f));
    EXPECT_FLOAT_EQ(system->getStartSpin(), 10.0f);
    EXPECT_FLOAT_EQ(system->getEndSpinVar(), 20.0f);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(system->getGravity(), Vec2(1.5f, -8.0f));
    EXPECT_FLOAT_EQ(system->getSpeed(), 45.0f);
    EXPECT_FLOAT_EQ(system->getSpeedVar(), 15.0f);
    EXPECT_FLOAT_EQ(system->getRadialAccel(), 2.0f);
    EXPECT_FLOAT_EQ(system->getTangentialAccelVar(), 6.0f);
    EXPECT_TRUE(system->getRotationIsDir());
    EXPECT_FLOAT_EQ(system->getStartRadius(), 0.0f);
    EXPECT_FLOAT_EQ(system->getLife(), 2.0f);
    EXPECT_FLOAT_EQ(system->getLifeVar(), 0.5f);
    // The emission rate is derived rather than read: 100 particles over a life of 2 gives 50 per
    // second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f) << "total ÷ life";
    EXPECT_EQ(system->getYCoordFlipped(), 1) << "absent: 1";
    EXPECT_EQ(system->getPositionType(), ParticleSystem::PositionType::FREE);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getPlistFile(), resources.file("snow.plist"));
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 100>");
}

TEST_F(ParticleReaderTest, RadiusModeReadsItsOwnKeysOnly)
{
    ValueMap list = radiusList(10, 2.0f, -1.0f);
    // Gravity-mode keys are set, but radius mode must ignore them and leave gravity and speed at
    // zero.
    list["gravityy"] = Value(-50.0);
    list["speed"] = Value(10.0);
    // minRadius -1 comes back as START_RADIUS_EQUAL_TO_END_RADIUS.
    list["minRadius"] = Value(-1.0);
    list["maxRadiusVariance"] = Value(4.0);
    list["rotatePerSecondVariance"] = Value(7.0);
    list["yCoordFlipped"] = Value(-1);
    ParticleSystemQuad* system = systemOf("ring.plist", list);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(system->getGravity(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(system->getSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(system->getStartRadius(), 10.0f);
    EXPECT_FLOAT_EQ(system->getStartRadiusVar(), 4.0f);
    EXPECT_FLOAT_EQ(system->getEndRadius(), ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    EXPECT_FLOAT_EQ(system->getEndRadiusVar(), 0.0f) << "absent minRadiusVariance: 0";
    EXPECT_FLOAT_EQ(system->getRotatePerSecondVar(), 7.0f);
    EXPECT_EQ(system->getYCoordFlipped(), -1);

    // Adding minRadiusVariance to the same list shows the end radius variance is read when the key
    // is present.
    list["minRadiusVariance"] = Value(3.0);
    ParticleSystemQuad* varied = systemOf("ring2.plist", list);
    ASSERT_NE(varied, nullptr);
    EXPECT_FLOAT_EQ(varied->getEndRadiusVar(), 3.0f);
}

TEST_F(ParticleReaderTest, KeysReadAsTheKindAskedFor)
{
    ValueMap list = gravityList(10, 2.0f, -1.0f);
    // Each key holds another kind of value and is converted to the kind asked for. The strings
    // "12" and "1.5" parse as numbers, true reads as 1, an array reads as 0, and the string "0"
    // reads as false.
    list["maxParticles"] = Value("12");
    list["duration"] = Value("1.5");
    list["speed"] = Value(true);
    list["angle"] = Value(ValueVector{Value(3)});
    list["rotationIsDir"] = Value("0");
    ParticleSystemQuad* system = systemOf("kinds.plist", list);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 12);
    EXPECT_FLOAT_EQ(system->getDuration(), 1.5f);
    EXPECT_FLOAT_EQ(system->getSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(system->getAngle(), 0.0f);
    EXPECT_FALSE(system->getRotationIsDir());
}

TEST_F(ParticleReaderTest, AnUnknownEmitterTypeIsRefused)
{
    ValueMap list = gravityList(10, 2.0f, -1.0f);
    // Type 2 is neither mode, so loading gives null and logs one line naming the type.
    list["emitterType"] = Value(2);
    LogLines lines;
    EXPECT_EQ(systemOf("odd.plist", list), nullptr);
    EXPECT_EQ(lines.countContaining("emitter type 2"), 1) << lines.joined();
}

TEST_F(ParticleReaderTest, ListsThatCannotBeReadGiveNullWithOneLine)
{
    // Four more lists that cannot give a usable dictionary join a missing file. They are broken
    // XML, a root array, an empty dictionary and a directory with a .plist name. Each must give
    // null with exactly one log line.
    e2d_test::writeFile(resources.file("malformed.plist"),
                        "<?xml version=\"1.0\"?><plist><dict><key>");
    e2d_test::writeFile(resources.file("array.plist"),
              e2d::plist::writeXml(Value(ValueVector{Value(1), Value(2)})));
    e2d_test::writeFile(resources.file("empty.plist"), e2d::plist::writeXml(Value(ValueMap())));
    ::mkdir(resources.file("folder.plist").c_str(), 0700);
    for (const char* name :
         {"missing.plist", "malformed.plist", "array.plist", "empty.plist", "folder.plist"})
    {
        SCOPED_TRACE(name);
        LogLines lines;
        EXPECT_EQ(ParticleSystemQuad::create(name), nullptr);
        EXPECT_EQ(lines.lines().size(), 1u) << lines.joined();
        EXPECT_EQ(lines.countContaining("no particle list can be read"), 1);
    }
}

TEST_F(ParticleReaderTest, ParticleCountsOutsideTheRangeAreRefusedAtOnce)
{
    // -1 and 100001 lie outside the range and 2147483647 is the largest int; each is refused with
    // one log line.
    for (long long count : {-1LL, 100001LL, 2147483647LL})
    {
        SCOPED_TRACE(count);
        ValueMap list = gravityList(10, 2.0f, -1.0f);
        list["maxParticles"] = Value(static_cast<int>(count));
        LogLines lines;
        EXPECT_EQ(systemOf("many.plist", list), nullptr);
        EXPECT_EQ(lines.countContaining("particles refused"), 1) << lines.joined();
    }
    // 0 and MAX_TOTAL_PARTICLES are the two ends of the accepted range, and both load.
    ValueMap none = gravityList(0, 2.0f, -1.0f);
    ParticleSystemQuad* system = systemOf("none.plist", none);
    ASSERT_NE(system, nullptr) << "0 is a valid count: the emitter never emits";
    // Even after 60 steps, a total of 0 leaves the system with no particle.
    run(system, 60);
    EXPECT_EQ(system->getParticleCount(), 0);
    ValueMap most = gravityList(ParticleSystem::MAX_TOTAL_PARTICLES, 2.0f, -1.0f);
    EXPECT_NE(systemOf("most.plist", most), nullptr);
}

TEST_F(ParticleReaderTest, TextureNamesAreLookedUpBesideTheList)
{
    // The red flake sits beside the list and blue flakes sit elsewhere under the same file name,
    // so finding the wrong file gives a different texture.
    writeBytes("particle/flake.png", e2d_test::solidPng(4, 4, kRedPixel));
    writeBytes("images/flake.png", e2d_test::solidPng(4, 4, kBluePixel));
    writeBytes("flake.png", e2d_test::solidPng(4, 4, kBluePixel));
    Texture2D* beside = nullptr;
    // Whether bare, in another folder or already prefixed with the list's folder, each name must
    // resolve to the flake.png beside the list.
    for (const char* name : {"flake.png", "images/flake.png", "particle/flake.png"})
    {
        SCOPED_TRACE(name);
        ValueMap list = gravityList(10, 2.0f, -1.0f);
        list["textureFileName"] = Value(name);
        ParticleSystemQuad* system = systemOf("particle/snow.plist", list);
        ASSERT_NE(system, nullptr);
        beside = textureOfFile("particle/flake.png");
        ASSERT_NE(beside, nullptr);
        EXPECT_EQ(system->getTexture(), beside);
    }
    // Named without a folder, the list's texture is found through the search paths, where the
    // resource root comes first.
    ValueMap list = gravityList(10, 2.0f, -1.0f);
    list["textureFileName"] = Value("flake.png");
    writeList("particle/rain.plist", list);
    ParticleSystemQuad* system = ParticleSystemQuad::create("rain.plist");
    ASSERT_NE(system, nullptr);
    // The recorded list path is where the search paths actually found it, inside particle/.
    EXPECT_EQ(system->getPlistFile(), resources.file("particle/rain.plist"));
    EXPECT_EQ(system->getTexture(), textureOfFile("flake.png"));
}

TEST_F(ParticleReaderTest, EmbeddedTexturesInflateFromGzipAndZlib)
{
    const e2d_test::Bytes png = e2d_test::solidPng(6, 4, kRedPixel);
    for (bool gzip : {true, false})
    {
        SCOPED_TRACE(gzip ? "gzip" : "zlib");
        ValueMap list = gravityList(10, 2.0f, -1.0f);
        // The name points to no file, so the picture must come from the embedded data. The
        // resulting texture is then cached under that name.
        list["textureFileName"] = Value("nowhere.png");
        list["textureImageData"] = Value(embedded(png, gzip));
        ParticleSystemQuad* system = systemOf(gzip ? "g.plist" : "z.plist", list);
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->getTexture(), nullptr);
        // 6 by 4 pixels shows the embedded PNG itself was decoded, for both compressions.
        EXPECT_EQ(system->getTexture()->getPixelsWide(), 6);
        EXPECT_EQ(system->getTexture()->getPixelsHigh(), 4);
        EXPECT_EQ(textureCache()->getTextureForKey("nowhere.png"), system->getTexture())
            << "kept under the list's texture name";
    }
}

TEST_F(ParticleReaderTest, NamelessEmbeddedTexturesAreKeptApart)
{
    ValueMap red = gravityList(10, 2.0f, -1.0f);
    red["textureImageData"] = Value(embedded(e2d_test::solidPng(2, 2, kRedPixel), true));
    ValueMap blue = gravityList(10, 2.0f, -1.0f);
    blue["textureImageData"] = Value(embedded(e2d_test::solidPng(2, 2, kBluePixel), true));
    ParticleSystemQuad* first = systemOf("red.plist", red);
    ParticleSystemQuad* second = systemOf("blue.plist", blue);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->getTexture(), second->getTexture());
    // Nameless embedded textures are not cached under an empty key, which is how the red and blue
    // lists end up with different textures.
    EXPECT_EQ(textureCache()->getTextureForKey(""), nullptr);
    // Loading the red data again under another list name shares the first texture, so sharing
    // follows the data.
    ParticleSystemQuad* again = systemOf("red2.plist", red);
    EXPECT_EQ(again->getTexture(), first->getTexture()) << "the same data shares one texture";
}

TEST_F(ParticleReaderTest, EmbeddedTexturesThatFailAreRefused)
{
    const e2d_test::Bytes png = e2d_test::solidPng(8, 8, kRedPixel);
    // The first half of the PNG, compressed with zlib below, inflates fine but cannot be decoded
    // as an image.
    const e2d_test::Bytes truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    const struct
    {
        const char* name;
        std::string data;
        const char* line;
    } cases[] = {
        {"garbage base64", "!!!!", "not base64"},
        {"does not inflate", e2d_test::base64Encode(png), "does not inflate"},
        {"not an image", embedded(e2d_test::Bytes(64, 'x'), true), "not an image"},
        {"truncated PNG", embedded(truncated, false), "not an image"},
        {"bomb of 1 GiB", e2d_test::base64Encode(e2d_test::gzipZeroBomb(1ULL << 30)),
         "does not inflate"},
    };
    // Each case fails at a different stage: base64 decoding, inflating PNG bytes that were never
    // compressed, decoding 64 bytes of 'x', decoding a truncated PNG, and inflating gzip data that
    // would expand to 1 GiB of zeros. Each must give null and log its stage's line at least once.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueMap list = gravityList(10, 2.0f, -1.0f);
        list["textureImageData"] = Value(c.data);
        LogLines lines;
        EXPECT_EQ(systemOf("broken.plist", list), nullptr);
        EXPECT_GE(lines.countContaining(c.line), 1) << lines.joined();
    }
}

TEST_F(ParticleReaderTest, WithoutTextureTheWhiteOneStandsIn)
{
    // With no texture key at all, the list still loads.
    ParticleSystemQuad* system = systemOf("plain.plist", gravityList(10, 2.0f, -1.0f));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTexture(), Sprite::getWhiteTexture());
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED)
        << "the white texture is not premultiplied";
    EXPECT_FALSE(system->isOpacityModifyRGB());
}

TEST_F(ParticleReaderTest, PremultipliedTexturesModifyColoursByOpacity)
{
    const std::uint8_t half[4] = {255, 255, 255, 128};
    for (int channels : {4, 3})
    {
        SCOPED_TRACE(channels == 4 ? "RGBA: premultiplied when loaded" : "RGB: straight");
        ValueMap list = gravityList(10, 2.0f, -1.0f);
        list["textureImageData"] = Value(embedded(e2d_test::solidPng(2, 2, half, channels), true));
        ParticleSystemQuad* system = systemOf("tinted.plist", list);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTexture()->hasPremultipliedAlpha(), channels == 4);
        EXPECT_EQ(system->isOpacityModifyRGB(), channels == 4);
        EXPECT_EQ(system->getBlendFunc(), channels == 4 ? BlendFunc::ALPHA_PREMULTIPLIED
                                                        : BlendFunc::ALPHA_NON_PREMULTIPLIED);

        // Turning additive off returns to the blend the texture chose, not to one fixed default.
        system->setBlendAdditive(true);
        EXPECT_TRUE(system->isBlendAdditive());
        EXPECT_EQ(system->getBlendFunc(), BlendFunc::ADDITIVE);
        system->setBlendAdditive(false);
        EXPECT_FALSE(system->isBlendAdditive());
        EXPECT_EQ(system->getBlendFunc(), channels == 4 ? BlendFunc::ALPHA_PREMULTIPLIED
                                                        : BlendFunc::ALPHA_NON_PREMULTIPLIED);
    }
}

TEST_F(ParticleReaderTest, AListBlendIsKeptWhenItIsNotTheDefault)
{
    ValueMap list = gravityList(10, 2.0f, -1.0f);
    // The test expects this pair to read as additive. Because the list gives a blend other than
    // the default, the embedded texture does not switch on opacity-modified colours.
    list["blendFuncSource"] = Value(770);
    list["blendFuncDestination"] = Value(1);
    list["textureImageData"] = Value(embedded(e2d_test::solidPng(2, 2, kRedPixel), true));
    ParticleSystemQuad* system = systemOf("glow.plist", list);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isBlendAdditive());
    EXPECT_FALSE(system->isOpacityModifyRGB());
}

TEST_F(ParticleReaderTest, BlendValuesThatAreNoFactorGiveTheDefault)
{
    const struct
    {
        const char* name;
        bool configName;
        Value source;
        Value destination;
    } cases[] = {
        {"unknown source", false, Value(5), Value(771)},
        {"unknown destination", false, Value(1), Value(0x8005)},
        {"saturate as destination", false, Value(1), Value(0x308)},
        {"negative float", true, Value(-3.0), Value(771)},
        {"huge float", true, Value(1e20), Value(771)},
        {"not a number", true, Value("nan"), Value(771)},
    };
    // The first three pairs hold an unaccepted factor; saturate is accepted only as a source. The
    // other three, with a config name, give -3, 1e20 and "nan", which become no factor after
    // conversion. Each falls back to the premultiplied blend of the embedded RGBA texture and logs
    // one line.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueMap list = gravityList(10, 2.0f, -1.0f);
        if (c.configName)
            list["configName"] = Value("x");
        list["blendFuncSource"] = c.source;
        list["blendFuncDestination"] = c.destination;
        list["textureImageData"] = Value(embedded(e2d_test::solidPng(2, 2, kRedPixel), true));
        LogLines lines;
        ParticleSystemQuad* system = systemOf("blend.plist", list);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
        EXPECT_EQ(lines.countContaining("not OpenGL ES 2.0 factors"), 1) << lines.joined();
    }
    ValueMap saturate = gravityList(10, 2.0f, -1.0f);
    // As a source, the saturate factor is kept as given.
    saturate["blendFuncSource"] = Value(0x308);
    saturate["blendFuncDestination"] = Value(1);
    ParticleSystemQuad* system = systemOf("saturate.plist", saturate);
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{0x308, 1})) << "a source may saturate";
}

/** The reading up to the decoded image needs no GL: tested without a view. */
class ParticleImageWithoutViewTest : public e2d_test::EngineFixture
{
};

TEST_F(ParticleImageWithoutViewTest, DecodingAnEmbeddedTextureMakesNoGLCall)
{
    const std::uint8_t green[4] = {0, 255, 0, 255};
    const std::string text = embedded(e2d_test::solidPng(3, 5, green), true);
    e2d_test::GLCallRecorder recorder;
    // The recorder counts every GL call made while the base64 and compressed text is turned into
    // an Image.
    Image* image = ParticleSystem::decodeTextureImageData(text);
    int calls = 0;
// E2D_GL_FUNCTIONS expands this macro once per GL function, so calls ends up summing the recorded
// count of each function.
#define E2D_COUNT_CALLS(ret, name, params, args) calls += recorder.calls().name.count;
    E2D_GL_FUNCTIONS(E2D_COUNT_CALLS)
#undef E2D_COUNT_CALLS
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 5);
    // The decoded Image comes back holding a reference the caller must release.
    image->release();
    EXPECT_EQ(calls, 0);
}

} // namespace
