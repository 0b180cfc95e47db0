/*
 * Checks that GLStateCache passes on to GL only the calls that change GL state, and that GL then
 * really holds the requested state. The main test is a table of cases; before each one the loop
 * disables all attributes and invalidates the cache. It then runs the case's uncounted prepare
 * step, records the calls its run step makes, compares them with the expected map, and checks the
 * final state with glGet and glGetError. GL state other than the attributes carries over from one
 * case to the next; only the cache is reset. Further tests cover logging of out-of-range texture
 * units, vertex array object binding with and without support, and the reset of the director's
 * matrix stacks on invalidation.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "ProgramTestSupport.h"
#include "platform/Configuration.h"
#include "director/Director.h"
#include "renderer/GLStateCache.h"

using namespace e2d;
using e2d_test::GLCallRecorder;
using e2d_test::LogLines;

namespace {

GLint getInteger(GLenum name)
{
    // Starts at -1, so a query that writes nothing shows as -1 rather than 0.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

bool attributeEnabled(GLuint index)
{
    GLint enabled = -1;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled == GL_TRUE;
}

/** A linked program (glUseProgram refuses any other), made with raw GL. */
GLuint linkedProgram()
{
    const char* const vertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* const fragment = "void main() { gl_FragColor = vec4(1.0); }";
    const GLuint program = glCreateProgram();
    for (const auto& [type, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex},
                                       {GL_FRAGMENT_SHADER, fragment}})
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // Only flagged for deletion: GL keeps an attached shader until its program is deleted.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

/** The 2D texture bound on `unit`, asked without disturbing the active unit afterwards. */
GLint textureOnUnit(GLuint unit)
{
    // The active unit is read first so it can be restored, because the binding query reads only
    // the active unit.
    const GLint active = getInteger(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0 + unit);
    const GLint bound = getInteger(GL_TEXTURE_BINDING_2D);
    // Restored with raw GL, so GL's active unit is back where the cache believes it is.
    glActiveTexture(static_cast<GLenum>(active));
    return bound;
}

class GLStateCacheTest : public e2d_test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // Two texture names, reused by the table on units 0 and 1.
        glGenTextures(2, _textureNames);
        _program = linkedProgram();
        _doomed = linkedProgram();
    }

    void TearDown() override
    {
        // The current program is replaced first, so the program deleted below is freed rather than
        // left current.
        GLStateCache::useProgram(0);
        // Deleted through the cache, so it forgets every unit still holding them.
        GLStateCache::deleteTexture(_textureNames[0]);
        GLStateCache::deleteTexture(_textureNames[1]);
        glDeleteProgram(_program);
        ProgramFixture::TearDown();
    }

public:
    // Read by the sequence table's steps.
    GLuint _textureNames[2] = {};
    GLuint _program = 0;
    /** Deleted by the sequence table. */
    GLuint _doomed = 0;
};

// One table row; prepare and check may be null.
struct StateCase
{
    const char* name;
    /** Not counted: brings the cache into the case's starting state. */
    std::function<void(GLStateCacheTest&)> prepare;
    std::function<void(GLStateCacheTest&)> run;
    // GL function name to call count, compared with what the recorder saw during run alone; an
    // empty map means no GL call at all.
    std::map<std::string, int> calls;
    /** The final GL state, asked with glGet. */
    std::function<void(GLStateCacheTest&)> check;
};

} // namespace

TEST_F(GLStateCacheTest, SequencesMakeOnlyTheNeededCallsAndLeaveTheState)
{
    // The first row shows ONE, ZERO handled as blending off: after invalidation it only disables
    // GL_BLEND and sets no function.
    const StateCase cases[] = {
        {"blend off", nullptr, [](GLStateCacheTest&) { GLStateCache::blendFunc(GL_ONE, GL_ZERO); },
         {{"glDisable", 1}},
         [](GLStateCacheTest&) { EXPECT_FALSE(glIsEnabled(GL_BLEND)); }},
        {"blend off, on, on again",
         [](GLStateCacheTest&) { GLStateCache::blendFunc(GL_ONE, GL_ZERO); },
         [](GLStateCacheTest&) {
             // Blending is already cached as off from prepare, so no call. The first SRC_ALPHA
             // pair enables blending and sets the function; the repeat makes no call.
             GLStateCache::blendFunc(GL_ONE, GL_ZERO);
             GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
             GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         },
         {{"glEnable", 1}, {"glBlendFunc", 1}},
         [](GLStateCacheTest&) {
             EXPECT_TRUE(glIsEnabled(GL_BLEND));
             EXPECT_EQ(getInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
             EXPECT_EQ(getInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
         }},
        {"texture on unit 0, 1, then 0 again",
         // Leaves unit 1 as the cached active unit, so the first bind on unit 0 activates it.
         [](GLStateCacheTest& t) {
             GLStateCache::bindTexture2DN(1, t._textureNames[1]);
             GLStateCache::invalidateStateCache();
         },
         [](GLStateCacheTest& t) {
             // Unit 0 after invalidation: activate and bind. Unit 1: activate and bind, even for
             // the same texture. Unit 0 again matches its cached binding, so no call is made and
             // unit 1 stays active.
             GLStateCache::bindTexture2DN(0, t._textureNames[0]);
             GLStateCache::bindTexture2DN(1, t._textureNames[0]);
             GLStateCache::bindTexture2DN(0, t._textureNames[0]);
         },
         {{"glActiveTexture", 2}, {"glBindTexture", 2}},
         [](GLStateCacheTest& t) {
             EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
             EXPECT_EQ(textureOnUnit(0), GLint(t._textureNames[0]));
             EXPECT_EQ(textureOnUnit(1), GLint(t._textureNames[0]));
         }},
        {"unit 0 made active while its texture stays bound",
         // Unit 1 is active and unit 0 holds texture 0: binding it again would make no call.
         [](GLStateCacheTest& t) {
             GLStateCache::bindTexture2DN(0, t._textureNames[0]);
             GLStateCache::bindTexture2DN(1, t._textureNames[1]);
         },
         [](GLStateCacheTest& t) {
             // The second activation is cached, and the bind matches unit 0's cached texture, so
             // only one glActiveTexture is made.
             GLStateCache::activeTexture(GL_TEXTURE0);
             GLStateCache::activeTexture(GL_TEXTURE0);
             GLStateCache::bindTexture2DN(0, t._textureNames[0]);
         },
         {{"glActiveTexture", 1}},
         [](GLStateCacheTest& t) {
             EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
             EXPECT_EQ(textureOnUnit(0), GLint(t._textureNames[0]));
             EXPECT_EQ(textureOnUnit(1), GLint(t._textureNames[1]));
         }},
        {"a texture deleted on two units binds again",
         [](GLStateCacheTest& t) {
             GLStateCache::bindTexture2DN(0, t._textureNames[0]);
             GLStateCache::bindTexture2DN(1, t._textureNames[0]);
         },
         // Bound again by the same name: GL makes a new texture of a deleted name.
         [](GLStateCacheTest& t) {
             // Deleting the texture clears its entry on both units. Unit 1 is still active from
             // prepare, so rebinding there needs only glBindTexture; unit 0 also needs
             // glActiveTexture.
             GLStateCache::deleteTexture(t._textureNames[0]);
             GLStateCache::bindTexture2DN(1, t._textureNames[0]);
             GLStateCache::bindTexture2DN(0, t._textureNames[0]);
         },
         {{"glDeleteTextures", 1}, {"glActiveTexture", 1}, {"glBindTexture", 2}},
         [](GLStateCacheTest& t) {
             EXPECT_EQ(textureOnUnit(0), GLint(t._textureNames[0]));
             EXPECT_EQ(textureOnUnit(1), GLint(t._textureNames[0]));
         }},
        {"a texture unit of 16 is refused", nullptr,
         [](GLStateCacheTest& t) { GLStateCache::bindTexture2DN(16, t._textureNames[0]); },
         {},
         nullptr},
        {"the same program twice, then again after deleting another", nullptr,
         [](GLStateCacheTest& t) {
             GLStateCache::useProgram(t._program);
             GLStateCache::useProgram(t._program);
             // Deleting name 0 still reaches GL, which ignores it, and the cached current program
             // stays, so the third use makes no call.
             GLStateCache::deleteProgram(0);
             GLStateCache::useProgram(t._program);
         },
         {{"glUseProgram", 1}, {"glDeleteProgram", 1}},
         [](GLStateCacheTest& t) { EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), GLint(t._program)); }},
        // GL keeps a deleted program current until another replaces it, so its name stays usable.
        {"deleting the current program forgets it", nullptr,
         [](GLStateCacheTest& t) {
             GLStateCache::useProgram(t._doomed);
             // The cache forgets _doomed as current, so the next use calls GL even though GL still
             // has it current.
             GLStateCache::deleteProgram(t._doomed);
             GLStateCache::useProgram(t._doomed);
         },
         {{"glUseProgram", 2}, {"glDeleteProgram", 1}},
         [](GLStateCacheTest& t) { EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), GLint(t._doomed)); }},
        {"attribute masks 1 then 7",
         [](GLStateCacheTest&) { GLStateCache::enableVertexAttribs(1); },
         [](GLStateCacheTest&) { GLStateCache::enableVertexAttribs(7); },
         {{"glEnableVertexAttribArray", 2}},
         [](GLStateCacheTest&) {
             // Mask 7 is bits 0 to 2; bit 0 was already on from mask 1, so only attributes 1 and 2
             // were enabled.
             EXPECT_TRUE(attributeEnabled(0));
             EXPECT_TRUE(attributeEnabled(1));
             EXPECT_TRUE(attributeEnabled(2));
             EXPECT_FALSE(attributeEnabled(3));
         }},
        {"attribute masks 7 then 3",
         [](GLStateCacheTest&) { GLStateCache::enableVertexAttribs(7); },
         [](GLStateCacheTest&) {
             // From 7 to 3 only bit 2 clears, so one disable; the repeat makes no call.
             GLStateCache::enableVertexAttribs(3);
             GLStateCache::enableVertexAttribs(3);
         },
         {{"glDisableVertexAttribArray", 1}},
         [](GLStateCacheTest&) {
             EXPECT_TRUE(attributeEnabled(0));
             EXPECT_TRUE(attributeEnabled(1));
             EXPECT_FALSE(attributeEnabled(2));
         }},
        {"after invalidation each request reaches GL once",
         [](GLStateCacheTest& t) {
             GLStateCache::useProgram(t._program);
             GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE);
             GLStateCache::bindTexture2D(t._textureNames[0]);
             GLStateCache::enableVertexAttribs(1);
             // Forgets everything set above, though GL still holds all of it.
             GLStateCache::invalidateStateCache();
         },
         [](GLStateCacheTest& t) {
             // First pass: each request reaches GL, blendFunc as an enable plus the function.
             // Second pass: all cached. enableVertexAttribs(1) after invalidation makes one enable
             // and no disables.
             for (int i = 0; i < 2; ++i)
             {
                 GLStateCache::useProgram(t._program);
                 GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE);
                 GLStateCache::bindTexture2D(t._textureNames[0]);
                 GLStateCache::enableVertexAttribs(1);
             }
         },
         {{"glUseProgram", 1}, {"glEnable", 1}, {"glBlendFunc", 1}, {"glBindTexture", 1},
          {"glEnableVertexAttribArray", 1}},
         [](GLStateCacheTest& t) {
             EXPECT_EQ(getInteger(GL_CURRENT_PROGRAM), GLint(t._program));
             EXPECT_EQ(getInteger(GL_BLEND_DST_RGB), GL_ONE);
             EXPECT_EQ(textureOnUnit(0), GLint(t._textureNames[0]));
             EXPECT_TRUE(attributeEnabled(0));
         }},
        {"invalidation and the projection notice make no call", nullptr,
         [](GLStateCacheTest&) {
             GLStateCache::invalidateStateCache();
             GLStateCache::markProjectionChanged();
         },
         {},
         nullptr},
    };

    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Attributes off while the cache still knows them, so GL and the forgotten cache agree.
        GLStateCache::enableVertexAttribs(0);
        GLStateCache::invalidateStateCache();
        if (c.prepare)
            c.prepare(*this);
        std::map<std::string, int> made;
        {
            GLCallRecorder recorder;
            c.run(*this);
            // Copied out before the recorder ends at the block's close.
            made = e2d_test::callsMade(recorder.calls());
        }
        EXPECT_EQ(made, c.calls);
        if (c.check)
            c.check(*this);
        // Every case must also leave GL with no pending error.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(GLStateCacheTest, ATextureUnitOf16OrMoreIsLogged)
{
    LogLines log;
    GLStateCache::bindTexture2DN(16, _textureNames[0]);
    // The largest unsigned unit is refused too; each refused bind logs one line naming the texture
    // unit.
    GLStateCache::bindTexture2DN(0xFFFFFFFFu, _textureNames[0]);
    EXPECT_EQ(log.countContaining("texture unit"), 2) << log.joined();
}

TEST_F(GLStateCacheTest, VertexArrayObjectsBindOnlyWithSupport)
{
    // The supported path runs only where the platform offers shareable VAOs; the unsupported path
    // below runs everywhere by switching support off.
    if (Configuration::getInstance()->supportsShareableVAO())
    {
        GLuint vao = 0;
        glGenVertexArraysOES(1, &vao);
        {
            GLCallRecorder recorder;
            GLStateCache::bindVAO(vao);
            // A second bind of the same VAO is cached.
            GLStateCache::bindVAO(vao);
            EXPECT_EQ(recorder.calls().BindVertexArrayOES.count, 1);
            EXPECT_EQ(getInteger(GL_VERTEX_ARRAY_BINDING_OES), GLint(vao));
            // Attribute changes always happen on VAO 0.
            GLStateCache::enableVertexAttribs(0);
            EXPECT_EQ(recorder.calls().BindVertexArrayOES.count, 2);
            EXPECT_EQ(getInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);
        }
        glDeleteVertexArraysOES(1, &vao);
    }

    // Support stays off until the end of the test's scope.
    e2d_test::ScopedNoVAOSupport noVAO;
    ASSERT_FALSE(Configuration::getInstance()->supportsShareableVAO());
    {
        GLCallRecorder recorder;
        // Without support neither bind reaches GL, and the attribute change makes no bind to VAO
        // 0.
        GLStateCache::bindVAO(3);
        GLStateCache::bindVAO(0);
        GLStateCache::enableVertexAttribs(1);
        EXPECT_EQ(recorder.calls().BindVertexArrayOES.count, 0);
        EXPECT_EQ(recorder.calls().EnableVertexAttribArray.count, 1);
    }
}

TEST_F(GLStateCacheTest, InvalidationResetsTheDirectorsMatrixStacks)
{
    Mat4 moved;
    Mat4::createTranslation(3.0f, 4.0f, 5.0f, &moved);
    director()->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, moved);
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, moved);

    // Even after a push and a load, invalidation leaves the identity on top of both stacks.
    GLStateCache::invalidateStateCache();

    for (MATRIX_STACK_TYPE type :
         {MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION})
    {
        const Mat4 top = director()->getMatrix(type);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(top.m[i], Mat4::IDENTITY.m[i]) << i;
    }
}
