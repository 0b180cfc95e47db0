/*
 * Tests the Configuration registry and the EglContext it reads GPU facts through. A fresh registry
 * holds four build keys. getValue hands back references, either to the caller's default or to
 * Value::Null when a key is absent. gatherGPUInfo fills the GL keys from whatever context is
 * current and overwrites them on every call. parseGLExtensions is tested alone as a plain
 * substring search. Shareable VAO support needs both the listed OES extension and each of four
 * resolved entry points, shown by faking glGetString with GLCallRecorder and hiding an entry point
 * with gl::setUnresolvedForTesting.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include <EGL/egl.h>

#include "platform/Configuration.h"
#include "foundation/base/Version.h"
#include "platform/linux/EglContext.h"
#include "support/GLCallRecorder.h"

using e2d::Configuration;
using e2d::Value;

namespace {

// Destroying the singleton in both SetUp and TearDown means each test starts fresh, even if an
// earlier test outside this fixture created the registry.
class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

/** The lines of a map's description between its braces. */
std::set<std::string> describedEntries(const std::string& info)
{
    // Splits the text at newlines and keeps each non-empty line that is not a lone brace. The set
    // drops order and duplicates, so "\n{\n\tk: v\n}" gives just {"\tk: v"}.
    std::set<std::string> entries;
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line != "{" && line != "}")
            entries.insert(line);
    }
    return entries;
}

// Each line is a tab, the key, a colon and the value, as getInfo prints them. Comparing whole sets
// fails on any extra, missing or reformatted key.
const std::set<std::string> kBuildEntries = {
    "\te2d.version: e2d 1.0",
    "\te2d.compiled_with_profiler: false",
    "\te2d.compiled_with_gl_state_cache: true",
    "\te2d.build_type: RELEASE",
};

TEST_F(ConfigurationTest, FreshRegistryHoldsOnlyTheBuildKeys)
{
    Configuration* config = Configuration::getInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(Configuration::getInstance(), config);

    const std::string info = config->getInfo();
    // rfind at position 0 is a starts-with test: the text must open with a newline and a brace
    // line.
    EXPECT_EQ(info.rfind("\n{\n", 0), 0u) << info;
    EXPECT_EQ(describedEntries(info), kBuildEntries);
    EXPECT_EQ(config->getValue("e2d.version").asString(), e2d::e2dVersion());

    // Before any gather, every GPU limit is zero and every support flag is false.
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_EQ(config->getMaxTextureUnits(), 0);
    EXPECT_EQ(config->getMaxSamplesAllowed(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsETC());
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_FALSE(config->supportsDiscardFramebuffer());
    EXPECT_FALSE(config->supportsShareableVAO());
}

TEST_F(ConfigurationTest, AbsentKeyAnswersWithTheCallersOwnDefault)
{
    Configuration* config = Configuration::getInstance();
    const Value fallback(60);
    // getValue returns a reference. For an absent key that reference is the caller's own fallback
    // object, compared here by address, or the shared Value::Null when no fallback is given.
    EXPECT_EQ(&config->getValue("e2d.fps", fallback), &fallback);
    EXPECT_EQ(&config->getValue("e2d.fps"), &Value::Null);
    // A stored key wins over the fallback: "RELEASE" comes back, and below a stored false beats a
    // default of true.
    EXPECT_NE(&config->getValue("e2d.build_type", fallback), &fallback);
    EXPECT_EQ(config->getValue("e2d.build_type", fallback).asString(), "RELEASE");
    EXPECT_FALSE(config->getValue("e2d.compiled_with_profiler", Value(true)).asBool());
}

TEST_F(ConfigurationTest, DestroyingStartsAFreshRegistry)
{
    Configuration::getInstance()->gatherGPUInfo();
    // Even without a context, gathering adds GL keys, so the description has more than the four
    // build lines.
    EXPECT_GT(describedEntries(Configuration::getInstance()->getInfo()).size(), 4u);
    Configuration::destroyInstance();
    // A second destroy with no instance must be harmless. The next getInstance builds a registry
    // holding only the build keys again.
    Configuration::destroyInstance();
    EXPECT_EQ(describedEntries(Configuration::getInstance()->getInfo()), kBuildEntries);
}

TEST(ConfigurationExtensionsTest, FlagsComeFromASubstringSearchOfTheText)
{
    using Flags = Configuration::GLExtensionSupport;
    struct Case
    {
        const char* text;
        bool etc1, s3tc, atitc, pvrtc, bgra, discard, vao;
    };
    // Each row gives the text and the seven expected flags. Only the IMG BGRA8888 name sets
    // bgra8888, and one text can set two flags. The lower-case row matches while the upper-case
    // row does not, so the search is case-sensitive. The VAO flag needs only a lower-case part
    // that the OES and APPLE names share.
    const Case cases[] = {
        {"", false, false, false, false, false, false, false},
        {"GL_OES_vertex_array_object", false, false, false, false, false, false, true},
        {"GL_APPLE_vertex_array_object GL_EXT_foo", false, false, false, false, false, false, true},
        {"GL_OES_compressed_ETC1_RGB8_texture", true, false, false, false, false, false, false},
        {"GL_EXT_texture_compression_s3tc GL_AMD_compressed_ATC_texture", false, true, true, false,
         false, false, false},
        {"GL_IMG_texture_compression_pvrtc", false, false, false, true, false, false, false},
        {"GL_IMG_texture_format_BGRA8888", false, false, false, false, true, false, false},
        {"GL_EXT_texture_format_BGRA8888", false, false, false, false, false, false, false},
        {"GL_EXT_discard_framebuffer", false, false, false, false, false, true, false},
        // No word boundaries: a longer name containing one counts.
        {"GL_EXT_texture_compression_s3tc_srgb", false, true, false, false, false, false, false},
        {"gl_oes_vertex_array_object", false, false, false, false, false, false, true},
        {"GL_OES_VERTEX_ARRAY_OBJECT", false, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // parseGLExtensions is static and needs neither a context nor an instance.
        const Flags f = Configuration::parseGLExtensions(c.text);
        EXPECT_EQ(f.etc1, c.etc1);
        EXPECT_EQ(f.s3tc, c.s3tc);
        EXPECT_EQ(f.atitc, c.atitc);
        EXPECT_EQ(f.pvrtc, c.pvrtc);
        EXPECT_EQ(f.bgra8888, c.bgra);
        EXPECT_EQ(f.discardFramebuffer, c.discard);
        EXPECT_EQ(f.vertexArrayObject, c.vao);
    }
}

TEST(EglContextTest, MakesAnEs2ContextCurrentAndReleasesItWhenDestroyed)
{
    {
        e2d::EglContext context;
        // A context that has not been created is invalid and cannot be made current.
        EXPECT_FALSE(context.isValid());
        EXPECT_FALSE(context.makeCurrent());
        // create both builds the context and makes it current, and the next check relies on that.
        ASSERT_TRUE(context.create()) << "no EGL surfaceless context: see the log line";
        EXPECT_TRUE(context.isValid());
        EXPECT_EQ(eglGetCurrentContext(), context.getContext());

        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
        const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
        // When the override variable asks for ES 2.0, the version must be exactly that, not just
        // any ES version.
        if (override && std::string(override) == "2.0")
        {
            EXPECT_EQ(std::string(version).rfind("OpenGL ES 2.0", 0), 0u) << version;
        }

        // A second context lives beside the first; the display is shared.
        e2d::EglContext second;
        ASSERT_TRUE(second.create());
        EXPECT_EQ(eglGetCurrentContext(), second.getContext());
        // Destroying the current context leaves none current. The first context is not restored
        // automatically, so it has to be made current again.
        second.destroy();
        EXPECT_FALSE(second.isValid());
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
        EXPECT_TRUE(context.makeCurrent());
        EXPECT_EQ(eglGetCurrentContext(), context.getContext());
    }
    // The first context's destructor released it, so no context is current.
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST_F(ConfigurationTest, GathersTheCurrentContextsCapabilitiesAndOverwritesOnEachCall)
{
    Configuration* config = Configuration::getInstance();

    // Without a current context every GL answer is empty or zero.
    config->gatherGPUInfo();
    EXPECT_EQ(config->getValue("gl.vendor").asString(), "");
    // The string keys are stored as empty strings, not left absent or null.
    EXPECT_EQ(config->getValue("gl.vendor").getType(), Value::Type::STRING);
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsShareableVAO());
    // NPOT is set true by any gather, even one with no context.
    EXPECT_TRUE(config->supportsNPOT());

    e2d::EglContext context;
    ASSERT_TRUE(context.create()) << "no EGL surfaceless context: see the log line";

    // An error left by someone else must not be taken for the driver rejecting a query.
    glEnable(0xFFFF);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    // The first glEnable's error was consumed by glGetError above. This second call leaves an
    // error pending for gatherGPUInfo to meet.
    glEnable(0xFFFF);

    config->gatherGPUInfo();
    // No error remains afterwards, so the pending one was taken off the queue during gathering.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    for (const char* key : {"gl.vendor", "gl.renderer", "gl.version"})
    {
        SCOPED_TRACE(key);
        const Value& v = config->getValue(key);
        EXPECT_EQ(v.getType(), Value::Type::STRING);
        EXPECT_FALSE(v.asString().empty());
    }
    // gl.version holds the driver's string exactly.
    EXPECT_EQ(config->getValue("gl.version").asString(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    EXPECT_GT(config->getMaxTextureSize(), 0);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), config->getMaxTextureSize());
    EXPECT_GT(config->getMaxTextureUnits(), 0);
    EXPECT_EQ(config->getValue("gl.max_texture_units").asInt(), config->getMaxTextureUnits());

    GLint samples = -1;
    // The samples limit is read directly here. When the driver rejects the query with an error,
    // the registry must report 0.
    glGetIntegerv(0x8D57, &samples);
    const bool answered = glGetError() == GL_NO_ERROR;
    EXPECT_EQ(config->getMaxSamplesAllowed(), answered ? samples : 0);
    EXPECT_EQ(config->getValue("gl.max_samples_allowed").asInt(), config->getMaxSamplesAllowed());

    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const auto expected = Configuration::parseGLExtensions(extensions);
    EXPECT_EQ(config->getValue("gl.supports_S3TC").asBool(), expected.s3tc);
    EXPECT_EQ(config->getValue("gl.supports_ATITC").asBool(), expected.atitc);
    EXPECT_EQ(config->supportsPVRTC(), expected.pvrtc);
    EXPECT_EQ(config->supportsBGRA8888(), expected.bgra8888);
    EXPECT_EQ(config->supportsDiscardFramebuffer(), expected.discardFramebuffer);
    // Shareable VAO follows the OES name only, unlike the parse flag, which an APPLE name also
    // sets.
    EXPECT_EQ(config->supportsShareableVAO(),
              extensions.find("GL_OES_vertex_array_object") != std::string::npos);
    EXPECT_EQ(config->getValue("gl.supports_ETC1").asBool(), expected.etc1);
    EXPECT_FALSE(config->supportsETC()) << "decoded in software whatever the GPU takes";
    EXPECT_EQ(config->getValue("gl.supports_vertex_array_object").asBool(),
              config->supportsShareableVAO());
    EXPECT_TRUE(config->getValue("gl.supports_NPOT").asBool());

    // The registry kept its own copy of the extension text.
    context.destroy();
    // With the context destroyed, checkForGLExtension still answers from the text stored at gather
    // time, using the same substring rule.
    EXPECT_EQ(config->checkForGLExtension("GL_OES_"), extensions.find("GL_OES_") != std::string::npos);
    EXPECT_FALSE(config->checkForGLExtension("GL_NOT_AN_EXTENSION_AT_ALL"));

    // Gathering again without a context overwrites every value.
    config->gatherGPUInfo();
    EXPECT_EQ(config->getValue("gl.renderer").asString(), "");
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), 0);
    EXPECT_FALSE(config->supportsShareableVAO());
    EXPECT_FALSE(config->checkForGLExtension("GL_OES_"));
    // A contextless gather still writes every key: 18 lines, the four build keys plus fourteen GL
    // ones.
    EXPECT_EQ(describedEntries(config->getInfo()).size(), 18u);
}

TEST_F(ConfigurationTest, VertexArrayObjectsNeedTheOesExtensionListedAndItsEntryPointsResolved)
{
    e2d::EglContext context;
    ASSERT_TRUE(context.create());
    const std::string real = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The fake lists below only prove something if the real driver would otherwise report support.
    ASSERT_NE(real.find("GL_OES_vertex_array_object"), std::string::npos)
        << "Mesa lists the extension in ES 2.0 and 3.x contexts";

    struct Case
    {
        const char* extensions; // null: the driver's own list
        e2d::GLFunction hidden; // Count: every entry point resolved
        bool supported;
    };
    // The first row is the control: the real list, nothing hidden, and support reported. An
    // APPLE-only list gives false here even though its parse flag is true. Hiding any one of the
    // four OES entry points gives false even with the real list.
    const Case cases[] = {
        {nullptr, e2d::GLFunction::Count, true},
        {"GL_OES_mapbuffer GL_EXT_discard_framebuffer", e2d::GLFunction::Count, false},
        // Another vendor's extension has other entry points than the ones used.
        {"GL_APPLE_vertex_array_object", e2d::GLFunction::Count, false},
        {nullptr, e2d::GLFunction::GenVertexArraysOES, false},
        {nullptr, e2d::GLFunction::BindVertexArrayOES, false},
        {nullptr, e2d::GLFunction::DeleteVertexArraysOES, false},
        {nullptr, e2d::GLFunction::IsVertexArrayOES, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.extensions ? c.extensions : "driver list") + ", hidden " +
                     e2d::gl::name(c.hidden));
        // Built inside the loop, so each row starts with a fresh recorder.
        e2d_test::GLCallRecorder recorder;
        // The replacement captures fake by reference, so fake must outlive the gather call below.
        const std::string fake = c.extensions ? c.extensions : "";
        if (c.extensions)
        {
            auto& getString = recorder.calls().GetString;
            getString.replacement = [&fake](GLenum name) {
                // Every other name answers "fake", so vendor and renderer still come back
                // non-empty.
                return reinterpret_cast<const GLubyte*>(name == GL_EXTENSIONS ? fake.c_str()
                                                                              : "fake");
            };
        }
        // The entry point is hidden only around the gather and restored before the expectations,
        // so a failed expectation cannot leave it hidden for later rows.
        if (c.hidden != e2d::GLFunction::Count)
            e2d::gl::setUnresolvedForTesting(c.hidden, true);
        Configuration::getInstance()->gatherGPUInfo();
        if (c.hidden != e2d::GLFunction::Count)
            e2d::gl::setUnresolvedForTesting(c.hidden, false);

        EXPECT_EQ(Configuration::getInstance()->supportsShareableVAO(), c.supported);
        EXPECT_EQ(Configuration::getInstance()->getValue("gl.supports_vertex_array_object").asBool(),
                  c.supported);
    }
}

} // namespace
