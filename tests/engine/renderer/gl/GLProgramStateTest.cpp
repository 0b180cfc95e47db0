/*
 * Checks per-program state objects: one cached state per program, uniform counts, how attribute
 * pointers and callbacks set the attribute mask and reach GL, and how each uniform type and
 * never-set values are applied. It also covers how uniform callbacks are replaced and destroyed,
 * that unknown names are ignored, and that a state held past destroyInstance keeps working.
 * CountingCallback tracks its live copies through a shared counter, so the tests can see when a
 * stored callback is copied, replaced or destroyed. Most tests fetch a built-in state by key,
 * apply it, and read the values back from GL.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

using namespace e2d;
using e2d_test::GLCallRecorder;
using e2d_test::LogLines;
using e2d_test::Rgba;

namespace {

using ProgramStateTest = e2d_test::ProgramFixture;

/** A callable that counts the live copies of itself and its calls. */
struct CountingCallback
{
    // Shared with the test, so both counts survive the callback's copies and destruction.
    std::shared_ptr<int> alive;
    std::shared_ptr<int> calls;

    // Every construction, copies included, increments alive and the destructor decrements it, so
    // alive equals the number of live copies and drops to zero once a stored callback is replaced.
    CountingCallback(std::shared_ptr<int> a, std::shared_ptr<int> c)
        : alive(std::move(a)), calls(std::move(c))
    {
        ++*alive;
    }
    CountingCallback(const CountingCallback& other) : alive(other.alive), calls(other.calls)
    {
        ++*alive;
    }
    // Deleted, so every copy goes through the counting copy constructor.
    CountingCallback& operator=(const CountingCallback&) = delete;
    ~CountingCallback() { --*alive; }

    // Matches the uniform callback signature of program and uniform, and counts each call.
    void operator()(GLProgram*, Uniform*) const { ++*calls; }
};

} // namespace

TEST_F(ProgramStateTest, OneStatePerProgram)
{
    GLProgramState* byKey =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(byKey, nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(
                  GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR),
              byKey);
    // Looking the state up by its program returns the same object as looking it up by key.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(byKey->getGLProgram()), byKey);
    EXPECT_EQ(byKey->getGLProgram(), builtIn(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // The cache's reference only; the state holds one on its program.
    EXPECT_EQ(byKey->getReferenceCount(), 1u);
    EXPECT_EQ(byKey->getGLProgram()->getReferenceCount(), 2u);
    EXPECT_NE(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR),
              byKey);
}

TEST_F(ProgramStateTest, UniformCountsAreTheUserUniforms)
{
    // The counts cover user uniforms only; the skinning program's two are u_color and
    // u_matrixPalette, as in the program cache test's table.
    const struct
    {
        const char* key;
        std::size_t uniforms;
    } cases[] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, 0},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, 0},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, 1},
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, 2},
        {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(c.key);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getUniformCount(), c.uniforms);
    }
}

TEST_F(ProgramStateTest, AnUnknownKeyOrANullProgramGivesNullAndALogLine)
{
    LogLines log;
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(nullptr), nullptr);
    EXPECT_EQ(GLProgramStateCache::getInstance()->getGLProgramState(nullptr), nullptr);
    // Each of the three null results logs exactly one line.
    EXPECT_EQ(log.lines().size(), 3u) << log.joined();
}

TEST_F(ProgramStateTest, AllAttributesDisabledTouchNoGLState)
{
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(state, nullptr);
    // applyGLProgram refreshes the mask from the state's attributes; with none set it is 0, and
    // applyAttributes with either argument then makes no GL call.
    state->applyGLProgram(Mat4::IDENTITY);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    GLCallRecorder recorder;
    state->applyAttributes(true);
    state->applyAttributes(false);
    EXPECT_EQ(e2d_test::totalCalls(recorder.calls()), 0);
}

TEST_F(ProgramStateTest, AttributePointersSetTheirMaskBitsAndDraw)
{
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(state, nullptr);
    // The four corners of the -1..1 square in triangle-strip order, so the draw covers the centre
    // pixel.
    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0,
                                  positions);
    // Setting a pointer sets the attribute's mask bit at once, before any apply.
    EXPECT_EQ(state->getVertexAttribsFlags(), GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
    state->applyGLProgram(Mat4::IDENTITY);
    EXPECT_EQ(state->getVertexAttribsFlags(), GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
    // After the one refresh the setter alone keeps the mask right.
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                                  texCoords);
    EXPECT_EQ(state->getVertexAttribsFlags(),
              GLStateCache::VERTEX_ATTRIB_FLAG_POSITION | GLStateCache::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // The expected centre pixel is the texel times u_color: 200×0.5 = 100, 100×1 = 100, 255×0.25 ≈
    // 64 and 255×1 = 255, within a tolerance of 1.
    state->setUniformVec4("u_color", Vec4(0.5f, 1.0f, 0.25f, 1.0f));

    const GLuint texture = makeTexture(GL_RGBA, 1, 1, {200, 100, 255, 255});
    GLStateCache::bindTexture2D(texture);
    clear();
    {
        // apply must enable and point both attributes and upload the one vec4, each exactly once.
        GLCallRecorder recorder;
        state->apply(Mat4::IDENTITY);
        EXPECT_EQ(recorder.calls().EnableVertexAttribArray.count, 2);
        EXPECT_EQ(recorder.calls().VertexAttribPointer.count, 2);
        EXPECT_EQ(recorder.calls().Uniform4f.count, 1);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_TRUE(pixelIs(kCentreX, kCentreY, Rgba{100, 100, 64, 255}, 1));
}

TEST_F(ProgramStateTest, AnAttributeCallbackFeedsItsAttribute)
{
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(state, nullptr);
    std::vector<std::string> fed;
    // Registering the callback sets the colour bit; apply then calls it once with the a_color
    // attribute.
    state->setVertexAttribCallback(GLProgram::ATTRIBUTE_NAME_COLOR,
                                   [&fed](VertexAttrib* attribute) { fed.push_back(attribute->name); });
    EXPECT_EQ(state->getVertexAttribsFlags(), GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(fed, (std::vector<std::string>{"a_color"}));
}

TEST_F(ProgramStateTest, UniformsAreAppliedByTheirType)
{
    GLProgram* program = buildProgram(e2d_test::kAllUniformTypesVert, e2d_test::kAllUniformTypesFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(program);
    ASSERT_NE(state, nullptr);
    // The shader pair declares eight user uniforms, and only seven of them get values below.
    EXPECT_EQ(state->getUniformCount(), 8u);

    Mat4 matrix;
    Mat4::createTranslation(1.5f, 2.5f, 3.5f, &matrix);
    const GLuint texture = makeTexture(GL_RGBA, 1, 1, {1, 2, 3, 4});
    state->setUniformInt("u_int", 7);
    state->setUniformFloat("u_float", 0.5f);
    state->setUniformVec2("u_vec2", Vec2(1, 2));
    state->setUniformVec3("u_vec3", Vec3(3, 4, 5));
    state->setUniformVec4("u_vec4", Vec4(6, 7, 8, 9));
    state->setUniformMat4("u_mat4", matrix);
    // Texture unit 3: applying binds the texture there and sets the sampler to 3, and the checks
    // below expect unit 3 to be left active.
    state->setUniformTexture("u_sampler", texture, 3);
    // The program is made current before applyUniforms writes values to it.
    state->applyGLProgram(Mat4::IDENTITY);
    state->applyUniforms();

    const auto floats = [&](const char* name) {
        std::array<GLfloat, 16> values{};
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), values.data());
        return values;
    };
    const auto integer = [&](const char* name) {
        GLint value = -1;
        glGetUniformiv(program->getProgram(), program->getUniformLocation(name), &value);
        return value;
    };
    EXPECT_EQ(integer("u_int"), 7);
    EXPECT_EQ(floats("u_float")[0], 0.5f);
    EXPECT_EQ(floats("u_vec2")[1], 2.0f);
    EXPECT_EQ(floats("u_vec3")[2], 5.0f);
    EXPECT_EQ(floats("u_vec4")[3], 9.0f);
    // Element 13 of the column-major 4x4 is the y translation, 2.5 from createTranslation.
    EXPECT_EQ(floats("u_mat4")[13], 2.5f);
    EXPECT_EQ(integer("u_sampler"), 3);
    GLint active = 0;
    GLint bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE3);
    EXPECT_EQ(bound, GLint(texture));
    // Clears unit 3 through the state cache, so the cache and GL both end with no texture on that
    // unit.
    GLStateCache::bindTexture2DN(3, 0);
}

TEST_F(ProgramStateTest, AValueNeverSetIsAppliedAsZeros)
{
    GLProgram* program = buildProgram(e2d_test::kAllUniformTypesVert, e2d_test::kAllUniformTypesFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(program);
    ASSERT_NE(state, nullptr);
    // Every uniform is first set to ones directly through the program, so zeros read back
    // afterwards can only come from applyUniforms.
    const std::vector<GLfloat> ones(16, 1.0f);
    const auto location = [&](const char* name) { return program->getUniformLocation(name); };
    // The program must be current for the direct setters to reach it.
    program->use();
    program->setUniformLocationWith1i(location("u_int"), 1);
    program->setUniformLocationWith1f(location("u_float"), 1);
    program->setUniformLocationWith2f(location("u_vec2"), 1, 1);
    program->setUniformLocationWith3f(location("u_vec3"), 1, 1, 1);
    program->setUniformLocationWith4f(location("u_vec4"), 1, 1, 1, 1);
    program->setUniformLocationWithMatrix4fv(location("u_mat4"), ones.data(), 1);
    program->setUniformLocationWith1i(location("u_sampler"), 1);

    state->applyUniforms();
    for (const char* name : {"u_float", "u_vec2", "u_vec3", "u_vec4", "u_mat4"})
    {
        std::array<GLfloat, 16> values{};
        // Filled with -1 so an element GL did not write cannot pass as zero.
        values.fill(-1.0f);
        glGetUniformfv(program->getProgram(), location(name), values.data());
        const std::size_t count = name == std::string("u_mat4") ? 16 : 1;
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(values[i], 0.0f) << name << "[" << i << "]";
    }
    for (const char* name : {"u_int", "u_sampler"})
    {
        GLint value = -1;
        glGetUniformiv(program->getProgram(), location(name), &value);
        EXPECT_EQ(value, 0) << name;
    }
}

TEST_F(ProgramStateTest, AReplacedCallbackIsDestroyedAndOnlyTheLastOneRuns)
{
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(state, nullptr);
    auto firstAlive = std::make_shared<int>(0), firstCalls = std::make_shared<int>(0);
    auto secondAlive = std::make_shared<int>(0), secondCalls = std::make_shared<int>(0);
    auto lastAlive = std::make_shared<int>(0), lastCalls = std::make_shared<int>(0);
    Uniform* seen = nullptr;

    // The temporary is copied into the state, and after it dies exactly one copy stays alive.
    state->setUniformCallback("u_color", CountingCallback(firstAlive, firstCalls));
    EXPECT_EQ(*firstAlive, 1);
    // Replacing the callback must destroy the stored first one.
    state->setUniformCallback("u_color", CountingCallback(secondAlive, secondCalls));
    EXPECT_EQ(*firstAlive, 0);
    // The init-capture puts the last counter inside the lambda, so the stored lambda's copies are
    // counted too; the lambda also records the uniform it is given.
    state->setUniformCallback("u_color", [&, keep = CountingCallback(lastAlive, lastCalls)](
                                             GLProgram* program, Uniform* uniform) {
        keep(program, uniform);
        EXPECT_EQ(program, state->getGLProgram());
        seen = uniform;
    });
    EXPECT_EQ(*secondAlive, 0);
    EXPECT_EQ(*lastAlive, 1);

    // apply runs only the last callback, once, with the state's own program and the u_color
    // uniform.
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(*firstCalls + *secondCalls, 0);
    EXPECT_EQ(*lastCalls, 1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->name, "u_color");

    // A value replaces the callback, which is then gone too.
    state->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    EXPECT_EQ(*lastAlive, 0);
}

TEST_F(ProgramStateTest, UnknownNamesAreIgnored)
{
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(state, nullptr);
    LogLines log;
    bool called = false;
    // Unknown uniform and attribute names, and a tex-coord attribute this program lacks, are
    // ignored: no callback runs, the uniform count stays 2, no mask bit is set and nothing is
    // logged.
    state->setUniformVec4("u_nothing", Vec4(1, 2, 3, 4));
    state->setUniformCallback("u_nothing", [&](GLProgram*, Uniform*) { called = true; });
    state->setVertexAttribPointer("a_nothing", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                                  nullptr);
    state->apply(Mat4::IDENTITY);
    EXPECT_FALSE(called);
    EXPECT_EQ(state->getUniformCount(), 2u);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    EXPECT_TRUE(log.lines().empty()) << log.joined();
}

TEST_F(ProgramStateTest, AfterDestroyInstanceANewStateIsMadeWhileTheOldIsHeld)
{
    GLProgramState* old =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(old, nullptr);
    // The retain keeps the old state alive after its cache lets go, so a count of 1 afterwards is
    // the test's own reference.
    old->retain();
    GLProgram* program = old->getGLProgram();

    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(GLProgramStateCache::peekInstance(), nullptr);
    EXPECT_EQ(old->getReferenceCount(), 1u);

    // The new cache has no entry for the program, so a different state is made for the same
    // program.
    GLProgramState* fresh = GLProgramState::getOrCreateWithGLProgram(program);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->getGLProgram(), program);

    // The old state still works and keeps its program alive past the program cache.
    GLProgramCache::destroyInstance();
    // With both caches destroyed, the old state's reference is the program's only one.
    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(program->getReferenceCount(), 1u);
    old->setUniformVec4("u_color", Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // Applying the held state must upload the value to the program's location, and reading it back
    // through GL shows it arrived.
    old->apply(Mat4::IDENTITY);
    std::array<GLfloat, 4> values{};
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_color"), values.data());
    EXPECT_EQ(values, (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    old->release();
}
