/*
 * Checks the built-in program cache against GL. For each built-in key in order it checks the key,
 * the link status, the expected attributes and their predefined indices, and the user uniforms
 * with their sizes. It also covers unknown keys and out-of-range types, rebuilding after
 * destroyInstance, and built-ins whose shaders fail to compile, which are still registered and
 * logged. kBuiltIns is indexed by type, and kPredefined maps attribute names to the indices each
 * program must use. ProgramFixture supplies builtIn and the GL context.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"

using namespace e2d;
using e2d_test::GLCallRecorder;
using e2d_test::LogLines;

namespace {

using ProgramCacheTest = e2d_test::ProgramFixture;

// One expectation row per built-in type, matched to getKeyForType by its position in kBuiltIns.
struct BuiltInCase
{
    const char* key;
    /** Attributes that reach the output, so every driver keeps them active. */
    std::set<std::string> attributes;
    /** User uniforms by name → array size. */
    std::map<std::string, GLint> uniforms;
};

const std::set<std::string> kTextureColour{"a_position", "a_texCoord", "a_color"};

// Sized by kTypeMax, so a row missing at the end is zero-filled rather than a compile error, and
// its null key fails EXPECT_STREQ; rows must follow the cache's type order.
const BuiltInCase kBuiltIns[GLProgramCache::kTypeMax] = {
    {"ShaderPositionTextureColor", kTextureColour, {}},
    {"ShaderPositionTextureColor_noMVP", kTextureColour, {}},
    {"ShaderPositionTextureColorAlphaTest", kTextureColour, {}},
    {"ShaderPositionTextureColorAlphaTest_NoMV", kTextureColour, {}},
    {"ShaderPositionColor", {"a_position", "a_color"}, {}},
    {"ShaderPositionColor_noMVP", {"a_position", "a_color"}, {}},
    {"ShaderPositionTexture", {"a_position", "a_texCoord"}, {}},
    {"ShaderPositionTexture_uColor", {"a_position", "a_texCoord"}, {{"u_color", 1}}},
    {"ShaderPositionTextureA8Color", kTextureColour, {}},
    {"ShaderPosition_uColor", {"a_position"}, {{"u_color", 1}, {"u_pointSize", 1}}},
    {"ShaderPositionLengthTextureColor", {"a_position", "a_texcoord", "a_color"}, {}},
    {"ShaderLabelDFNormal", kTextureColour, {{"u_textColor", 1}}},
    {"ShaderLabelDFGlow", kTextureColour, {{"u_effectColor", 1}, {"u_textColor", 1}}},
    {"ShaderLabelNormal", kTextureColour, {{"u_textColor", 1}}},
    {"ShaderLabelOutline", kTextureColour, {{"u_effectColor", 1}, {"u_textColor", 1}}},
    {"Shader3DPosition", {"a_position"}, {{"u_color", 1}}},
    {"Shader3DPositionTexture", {"a_position", "a_texCoord"}, {{"u_color", 1}}},
    {"Shader3DSkinPositionTexture",
     {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord"},
     {{"u_color", 1}, {"u_matrixPalette", 180}}},
};

// Only attributes named here have their index checked; any other attribute may take any index.
const std::map<std::string, GLuint> kPredefined{
    {"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}, {"a_normal", 3}};

} // namespace

TEST_F(ProgramCacheTest, EveryBuiltInLinksWithItsAttributesAndUniforms)
{
    LogLines log;
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (int type = 0; type < GLProgramCache::kTypeMax; ++type)
    {
        const BuiltInCase& c = kBuiltIns[type];
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(GLProgramCache::getKeyForType(type), c.key);
        GLProgram* program = cache->getGLProgram(c.key);
        ASSERT_NE(program, nullptr);
        // Handed out without a reference for the caller.
        EXPECT_EQ(program->getReferenceCount(), 1u);

        GLint linked = GL_FALSE;
        // The link status is read straight from GL, not from the wrapper.
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);

        for (const std::string& name : c.attributes)
            EXPECT_NE(program->getVertexAttrib(name), nullptr) << name;
        for (const auto& entry : program->getVertexAttribs())
        {
            const auto predefined = kPredefined.find(entry.first);
            if (predefined != kPredefined.end())
            {
                EXPECT_EQ(entry.second.index, predefined->second) << entry.first;
            }
        }

        std::map<std::string, GLint> uniforms;
        // Each user uniform's stored name must match its key and its stored location must equal
        // GL's own lookup; the collected name-to-size map must then equal the row exactly, so an
        // extra or missing uniform fails.
        for (const auto& entry : program->getUserUniforms())
        {
            EXPECT_EQ(entry.first, entry.second.name);
            EXPECT_EQ(entry.second.location,
                      glGetUniformLocation(program->getProgram(), entry.first.c_str()));
            uniforms[entry.first] = entry.second.size;
        }
        EXPECT_EQ(uniforms, c.uniforms);
    }
    // The cache logs a failed built-in with "is broken" (see ABrokenBuiltIn... below), so no such
    // line may appear here.
    EXPECT_EQ(log.countContaining("broken"), 0) << log.joined();
    EXPECT_EQ(log.countContaining("does not"), 0) << log.joined();
}

TEST_F(ProgramCacheTest, TheAlphaThresholdIsNoUserUniformButHasALocation)
{
    GLProgram* program = builtIn(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    ASSERT_NE(program, nullptr);
    // The alpha threshold is absent from the user uniforms, yet GL has a location for it, so it
    // can only be reached through getUniformLocation.
    EXPECT_EQ(program->getUniform(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), nullptr);
    EXPECT_NE(program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), -1);
}

TEST_F(ProgramCacheTest, DrawNodeTextureCoordinatesAreAtTheTextureCoordinateLocation)
{
    GLProgram* program = builtIn(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    // The lower-case a_texcoord is this program's own name; it must still sit at the tex-coord
    // index, and GL's location must agree at 2, the index kPredefined gives a_texCoord.
    const VertexAttrib* texcoord = program->getVertexAttrib("a_texcoord");
    ASSERT_NE(texcoord, nullptr);
    EXPECT_EQ(texcoord->index, GLuint(GLProgram::VERTEX_ATTRIB_TEX_COORD));
    EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_texcoord"), 2);
}

TEST_F(ProgramCacheTest, AnUnknownKeyGivesNullAndALogLine)
{
    LogLines log;
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram("ShaderNoSuchThing"), nullptr);
    // An empty key takes the same path as an unknown one: null and one log line each, two in
    // total.
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(""), nullptr);
    EXPECT_EQ(log.countContaining("no program"), 2) << log.joined();
    // getKeyForType is bounds-checked at both ends: kTypeMax and -1 both give null.
    EXPECT_EQ(GLProgramCache::getKeyForType(GLProgramCache::kTypeMax), nullptr);
    EXPECT_EQ(GLProgramCache::getKeyForType(-1), nullptr);
}

TEST_F(ProgramCacheTest, IsRebuiltAfterDestroyInstance)
{
    GLProgram* old = builtIn(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(old, nullptr);
    // The extra reference keeps the old program alive past its cache; releasing it at the end must
    // delete the GL program.
    old->retain();
    const GLuint oldName = old->getProgram();

    GLProgramCache::destroyInstance();
    EXPECT_EQ(GLProgramCache::peekInstance(), nullptr);
    // Whoever retained a program keeps a working one.
    EXPECT_EQ(old->getReferenceCount(), 1u);
    EXPECT_TRUE(glIsProgram(oldName));

    for (int type = 0; type < GLProgramCache::kTypeMax; ++type)
    {
        GLProgram* fresh = GLProgramCache::getInstance()->getGLProgram(
            GLProgramCache::getKeyForType(type));
        ASSERT_NE(fresh, nullptr) << type;
        GLint linked = GL_FALSE;
        glGetProgramiv(fresh->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << type;
    }
    // The rebuilt cache made new programs, so the pointer differs from the retained one.
    EXPECT_NE(builtIn(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR), old);
    old->release();
    EXPECT_FALSE(glIsProgram(oldName));
}

TEST_F(ProgramCacheTest, ABrokenBuiltInIsStillRegisteredAndLoggedWithItsKey)
{
    // The cache is destroyed first so that getInstance below builds every program while the
    // recorder fakes failures.
    GLProgramCache::destroyInstance();
    LogLines log;
    {
        GLCallRecorder recorder;
        // Every shader reports a failed compilation.
        recorder.calls().GetShaderiv.replacement = [](GLuint, GLenum pname, GLint* params) {
            *params = pname == GL_COMPILE_STATUS ? GL_FALSE : 0;
        };
        // The replacement makes GL_COMPILE_STATUS report false for every shader, so each built-in
        // is built broken while the recorder is alive.
        GLProgramCache::getInstance();
    }
    for (int type = 0; type < GLProgramCache::kTypeMax; ++type)
    {
        const char* key = GLProgramCache::getKeyForType(type);
        SCOPED_TRACE(key);
        EXPECT_NE(GLProgramCache::peekInstance()->getGLProgram(key), nullptr);
        // Each key must appear in exactly one quoted "is broken" line, so every failure is logged
        // once and names its program.
        EXPECT_EQ(log.countContaining(std::string("\"") + key + "\" is broken"), 1)
            << log.joined();
    }
    GLProgramCache::destroyInstance();
    // Querying and using programs that did not link raises GL errors; they are not this test's.
    while (glGetError() != GL_NO_ERROR)
    {
    }
}

TEST_F(ProgramCacheTest, ATypeOutOfRangeLoadsNothing)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    // A bare program is enough: an out-of-range type must return false before any GL call, which
    // leaves the program name at 0.
    GLProgram* program = new GLProgram();
    {
        GLCallRecorder recorder;
        EXPECT_FALSE(cache->loadDefaultGLProgram(program, GLProgramCache::kTypeMax));
        EXPECT_EQ(e2d_test::totalCalls(recorder.calls()), 0);
    }
    EXPECT_EQ(program->getProgram(), 0u);
    program->release();
}
