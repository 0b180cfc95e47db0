/*
 * Checks GLProgram against a live GL context through the shared program fixture. It covers compile
 * and link results with their log lines, the value cache behind each uniform setter, the built-in
 * matrices, time and random vectors, the sampler units, the description string and deletion
 * through GLStateCache. Most tests build a program, make it current with use(), and wrap the calls
 * under test in a GLCallRecorder. The GL calls made can then be compared with a map from GL
 * function name to count. Values are read back with glGetUniformfv or glGetUniformiv, so each
 * assertion covers both the cache and what GL really holds.
 */
#include "platform/linux/GL.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

using namespace e2d;
using e2d_test::GLCallRecorder;
using e2d_test::LogLines;

namespace {

// Every built-in but the random vector.
const char* const kBuiltInsVert = R"(
attribute vec4 a_position;
varying vec4 v_time;
void main()
{
    v_time = E2D_Time + E2D_SinTime + E2D_CosTime;
    gl_Position = E2D_PMatrix * E2D_MVMatrix * a_position + E2D_MVPMatrix * a_position;
}
)";

// Uses only the random built-in, so a program built from it has usesRandom set; its varying v_time
// matches kTimeFrag, so the pair links.
const char* const kRandomVert = R"(
attribute vec4 a_position;
varying vec4 v_time;
void main()
{
    v_time = E2D_Random01;
    gl_Position = a_position;
}
)";

// Reads all four sampler built-ins, so the sampler test can find each of them at a location other
// than -1.
const char* const kTimeFrag = R"(
varying vec4 v_time;
void main()
{
    gl_FragColor = v_time + texture2D(E2D_Texture0, v_time.xy) + texture2D(E2D_Texture1, v_time.xy)
                   + texture2D(E2D_Texture2, v_time.xy) + texture2D(E2D_Texture3, v_time.xy);
}
)";

class GLProgramTest : public e2d_test::ProgramFixture
{
protected:
    // Reads a uniform into a zeroed 16-float array, enough for a mat4; slots past the uniform's
    // size stay 0. The location comes from getUniformLocation, so name may pick an array element
    // such as u_array[2].
    std::array<GLfloat, 16> uniformFloats(GLProgram* program, const char* name) const
    {
        std::array<GLfloat, 16> values{};
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), values.data());
        return values;
    }

    // Keeps the first four floats, so a vec4 uniform can be compared as a whole.
    std::array<GLfloat, 4> vec4Of(GLProgram* program, const char* name) const
    {
        const std::array<GLfloat, 16> values = uniformFloats(program, name);
        return {values[0], values[1], values[2], values[3]};
    }
};

/** Values v, v + 0.25, v + 0.5, ... */
std::vector<GLfloat> series(float v, int count)
{
    std::vector<GLfloat> values(static_cast<std::size_t>(count));
    // For example series(2.0f, 4) gives 2, 2.25, 2.5, 2.75; two series with different starts
    // differ in every element, which the cache tests rely on.
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = v + 0.25f * static_cast<float>(i);
    return values;
}

// One row of the setter table: the uniform to write, the one GL function its setter is expected to
// call, how many floats a value takes, and a writer that passes such a series to the setter under
// test.
struct SetterCase
{
    const char* uniform;
    const char* glCall;
    int floats;
    std::function<void(GLProgram*, GLint, const std::vector<GLfloat>&)> write;
};

} // namespace

TEST_F(GLProgramTest, EverySetterSkipsAnUnchangedValue)
{
    GLProgram* program = buildProgram(e2d_test::kAllUniformTypesVert, e2d_test::kAllUniformTypesFrag);
    ASSERT_NE(program, nullptr);
    program->use();

    const SetterCase cases[] = {
        {"u_int", "glUniform1i", 1,
         [](GLProgram* p, GLint l, const std::vector<GLfloat>& v) {
             // Scaled by 4, so series 1 and series 2 give the integers 4 and 8; the read-back
             // after the loop checks 8.
             p->setUniformLocationWith1i(l, static_cast<GLint>(v[0] * 4));
         }},
        {"u_sampler", "glUniform1i", 1,
         [](GLProgram* p, GLint l, const std::vector<GLfloat>& v) {
             // Writes unit 1, then 2, without scaling.
             p->setUniformLocationWith1i(l, static_cast<GLint>(v[0]));
         }},
        {"u_float", "glUniform1f", 1,
         [](GLProgram* p, GLint l, const std::vector<GLfloat>& v) {
             p->setUniformLocationWith1f(l, v[0]);
         }},
        {"u_vec2", "glUniform2f", 2,
         [](GLProgram* p, GLint l, const std::vector<GLfloat>& v) {
             p->setUniformLocationWith2f(l, v[0], v[1]);
         }},
        {"u_vec3", "glUniform3f", 3,
         [](GLProgram* p, GLint l, const std::vector<GLfloat>& v) {
             p->setUniformLocationWith3f(l, v[0], v[1], v[2]);
         }},
        {"u_vec4", "glUniform4f", 4,
         [](GLProgram* p, GLint l, const std::vector<GLfloat>& v) {
             p->setUniformLocationWith4f(l, v[0], v[1], v[2], v[3]);
         }},
        {"u_array", "glUniform4fv", 12,
         [](GLProgram* p, GLint l, const std::vector<GLfloat>& v) {
             // Three vec4 elements, hence the 12 floats in this row.
             p->setUniformLocationWith4fv(l, v.data(), 3);
         }},
        {"u_mat4", "glUniformMatrix4fv", 16,
         [](GLProgram* p, GLint l, const std::vector<GLfloat>& v) {
             // One matrix, which takes all 16 floats of its series.
             p->setUniformLocationWithMatrix4fv(l, v.data(), 1);
         }},
    };

    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(c.uniform);
        const GLint location = program->getUniformLocation(c.uniform);
        ASSERT_NE(location, -1);
        // Filled inside the block below while the recorder is still alive.
        std::map<std::string, int> made;
        {
            GLCallRecorder recorder;
            // The first write at this location must reach GL exactly once.
            c.write(program, location, series(1.0f, c.floats));
            EXPECT_EQ(e2d_test::callsMade(recorder.calls()),
                      (std::map<std::string, int>{{c.glCall, 1}}));
            // The same series again matches the cached value, so the count stays at one.
            c.write(program, location, series(1.0f, c.floats));
            EXPECT_EQ(e2d_test::totalCalls(recorder.calls()), 1) << "the same value again";
            // series(2.0f, n) differs in every element, so the setter calls GL a second time.
            c.write(program, location, series(2.0f, c.floats));
            made = e2d_test::callsMade(recorder.calls());
        }
        EXPECT_EQ(made, (std::map<std::string, int>{{c.glCall, 2}})) << "a different value";
    }

    // What GL holds is the last value written.
    EXPECT_EQ(uniformFloats(program, "u_vec4")[3], 2.75f);
    // Slot 15 of series(2.0f, 16) is 2 + 0.25 × 15 = 5.75.
    EXPECT_EQ(uniformFloats(program, "u_mat4")[15], 5.75f);
    // u_array[2] starts at element 8 of series(2.0f, 12): 2 + 0.25 × 8 = 4.
    EXPECT_EQ(uniformFloats(program, "u_array[2]")[0], 4.0f);
    GLint integer = 0;
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_int"), &integer);
    // The int row's last write was 2 × 4.
    EXPECT_EQ(integer, 8);
}

TEST_F(GLProgramTest, LocationMinusOneMakesNoCallAndNoLogLine)
{
    GLProgram* program = buildProgram(e2d_test::kAllUniformTypesVert, e2d_test::kAllUniformTypesFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    const std::vector<GLfloat> values = series(1.0f, 16);
    LogLines log;
    GLCallRecorder recorder;
    // Each setter gives up on location -1 before any GL call or log line.
    program->setUniformLocationWith1i(-1, 3);
    program->setUniformLocationWith1f(-1, 3.0f);
    program->setUniformLocationWith2f(-1, 1.0f, 2.0f);
    program->setUniformLocationWith3f(-1, 1.0f, 2.0f, 3.0f);
    program->setUniformLocationWith4f(-1, 1.0f, 2.0f, 3.0f, 4.0f);
    program->setUniformLocationWith4fv(-1, values.data(), 4);
    program->setUniformLocationWithMatrix4fv(-1, values.data(), 1);
    // A valid location with a null data pointer is skipped too; the getUniformLocation call inside
    // this line is the one GL call the expected map allows.
    program->setUniformLocationWith4fv(program->getUniformLocation("u_array"), nullptr, 2);
    EXPECT_EQ(e2d_test::callsMade(recorder.calls()),
              (std::map<std::string, int>{{"glGetUniformLocation", 1}}));
    EXPECT_TRUE(log.lines().empty()) << log.joined();
}

TEST_F(GLProgramTest, AWriteOfAnotherSizeReplacesTheCachedValue)
{
    GLProgram* program = buildProgram(e2d_test::kAllUniformTypesVert, e2d_test::kAllUniformTypesFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint location = program->getUniformLocation("u_array");
    const std::vector<GLfloat> one = series(1.0f, 4);
    const std::vector<GLfloat> two = series(1.0f, 8);

    GLCallRecorder recorder;
    // A one-element write: first call.
    program->setUniformLocationWith4fv(location, one.data(), 1);
    // The same first vec4 but two elements, a different size, so a second call.
    program->setUniformLocationWith4fv(location, two.data(), 2);
    EXPECT_EQ(recorder.calls().Uniform4fv.count, 2);
    // Same size and same data: served from the cache, no call.
    program->setUniformLocationWith4fv(location, two.data(), 2);
    EXPECT_EQ(recorder.calls().Uniform4fv.count, 2);
    // Back to the shorter value: its first vec4 equals the cached one's, yet it is a change.
    program->setUniformLocationWith4fv(location, one.data(), 1);
    EXPECT_EQ(recorder.calls().Uniform4fv.count, 3);
    // Writing one element leaves GL's second element as the longer write set it: element 7 of
    // series(1.0f, 8) is 1 + 0.25 × 7 = 2.75.
    EXPECT_EQ(uniformFloats(program, "u_array[1]")[3], 2.75f);
}

TEST_F(GLProgramTest, BuiltInsAreWrittenOnlyWhenTheyChange)
{
    GLProgram* program = buildProgram(kBuiltInsVert, kTimeFrag);
    ASSERT_NE(program, nullptr);
    const GLProgram::Flags& flags = program->getFlags();
    // The flags follow the shader source: kBuiltInsVert reads P, MV, MVP and the time vectors but
    // never the random vector.
    EXPECT_TRUE(flags.usesP && flags.usesMV && flags.usesMVP && flags.usesTime);
    EXPECT_FALSE(flags.usesRandom);
    program->use();

    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 320, 0, 568, -1, 1, &projection);
    // P and MVP are taken from the director's projection stack, so the projection is loaded there
    // before the write.
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    Mat4 modelView;
    Mat4::createTranslation(10, 20, 0, &modelView);

    GLCallRecorder recorder;
    // The first write sends three matrices and the time, sin-time and cos-time vectors.
    program->setUniformsForBuiltins(modelView);
    EXPECT_EQ(e2d_test::callsMade(recorder.calls()),
              (std::map<std::string, int>{{"glUniformMatrix4fv", 3}, {"glUniform4f", 3}}));
    // Only the counts reset; the recorder keeps recording.
    recorder.clearCounts();
    // Same model-view and same frame count: every value matches its cache, so nothing is written.
    program->setUniformsForBuiltins(modelView);
    EXPECT_EQ(e2d_test::totalCalls(recorder.calls()), 0);

    // A new model-view changes MV and P × MV only.
    modelView.translate(1, 0, 0);
    program->setUniformsForBuiltins(modelView);
    EXPECT_EQ(e2d_test::callsMade(recorder.calls()),
              (std::map<std::string, int>{{"glUniformMatrix4fv", 2}}));

    Mat4 product;
    // The expected E2D_MVPMatrix is projection × the translated model-view.
    Mat4::multiply(projection, modelView, &product);
    const std::array<GLfloat, 16> p = uniformFloats(program, "E2D_PMatrix");
    const std::array<GLfloat, 16> mv = uniformFloats(program, "E2D_MVMatrix");
    const std::array<GLfloat, 16> mvp = uniformFloats(program, "E2D_MVPMatrix");
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(p[i], projection.m[i]) << i;
        EXPECT_EQ(mv[i], modelView.m[i]) << i;
        EXPECT_EQ(mvp[i], product.m[i]) << i;
    }
}

TEST_F(GLProgramTest, WithoutArgumentTheDirectorsModelViewIsUsed)
{
    GLProgram* program = buildProgram(kBuiltInsVert, kTimeFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    Mat4 modelView;
    Mat4::createTranslation(-3, 7, 0, &modelView);
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, modelView);
    // With no argument the model-view is the top of the director's model-view stack; slots 12 and
    // 13 hold its translation (-3, 7).
    program->setUniformsForBuiltins();
    EXPECT_EQ(uniformFloats(program, "E2D_MVMatrix")[12], -3.0f);
    EXPECT_EQ(uniformFloats(program, "E2D_MVMatrix")[13], 7.0f);
}

TEST_F(GLProgramTest, TimeVectorsFollowTheFrameCount)
{
    GLProgram* program = buildProgram(kBuiltInsVert, kTimeFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    // Frame 0 gives a time of 0: sin-time is all zeros, and cos-time's w is cos 0 = 1.
    ASSERT_EQ(director()->getTotalFrames(), 0u);
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    using Vec = std::array<GLfloat, 4>;
    EXPECT_EQ(vec4Of(program, "E2D_Time"), (Vec{0, 0, 0, 0}));
    EXPECT_EQ(vec4Of(program, "E2D_SinTime"), (Vec{0, 0, 0, 0}));
    EXPECT_EQ(vec4Of(program, "E2D_CosTime"), (Vec{0, 0, 0, 1}));

    director()->startAnimation();
    // Capped at 10 ticks, so a director that never advances still ends the loop; the assertion
    // below then fails.
    for (int tick = 0; tick < 10 && director()->getTotalFrames() < 3; ++tick)
        stepFrames(1);
    ASSERT_EQ(director()->getTotalFrames(), 3u);
    // glUniform calls write to the current program, so it is made current again after the frames
    // ran.
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // Time after three frames. The expected vectors are (t/10, t, 2t, 4t), (t/8, t/4, t/2, sin t)
    // and (t/8, t/4, t/2, cos t).
    const float time = static_cast<float>(3 * director()->getAnimationInterval());
    EXPECT_EQ(vec4Of(program, "E2D_Time"), (Vec{time / 10, time, time * 2, time * 4}));
    EXPECT_EQ(vec4Of(program, "E2D_SinTime"), (Vec{time / 8, time / 4, time / 2, std::sin(time)}));
    EXPECT_EQ(vec4Of(program, "E2D_CosTime"), (Vec{time / 8, time / 4, time / 2, std::cos(time)}));
    // Time's y is t itself; 0.05 over three frames means an animation interval of 1/60.
    EXPECT_FLOAT_EQ(vec4Of(program, "E2D_Time")[1], 0.05f);
}

TEST_F(GLProgramTest, TheRandomVectorTakesFourRandNumbersInOrder)
{
    GLProgram* program = buildProgram(kRandomVert, kTimeFrag);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->getFlags().usesRandom);
    program->use();
    // Seeds rand so the four values the program will draw can be computed first.
    std::srand(20240611);
    std::array<GLfloat, 4> expected{};
    for (GLfloat& value : expected)
        value = static_cast<GLfloat>(std::rand()) / 2147483648.0f;
    // Reseeded, so the program's first four rand() calls repeat those above; any other rand() call
    // in between would shift them.
    std::srand(20240611);
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    const std::array<GLfloat, 4> r = vec4Of(program, "E2D_Random01");
    EXPECT_EQ(r, expected);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GE(r[i], 0.0f);
        EXPECT_LE(r[i], 1.0f);
    }
}

TEST_F(GLProgramTest, UpdateUniformsPointsTheSamplersAtTheirUnits)
{
    GLProgram* program = buildProgram(kBuiltInsVert, kTimeFrag);
    ASSERT_NE(program, nullptr);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // buildProgram leaves the program current.
    EXPECT_EQ(current, GLint(program->getProgram()));
    for (int unit = 0; unit < 4; ++unit)
    {
        // Sampler built-in N must hold texture unit N, for N from 0 to 3.
        const GLint location = program->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER0 + unit);
        ASSERT_NE(location, -1);
        GLint value = -1;
        glGetUniformiv(program->getProgram(), location, &value);
        EXPECT_EQ(value, unit);
    }
    // These shaders never read the random vector, so it has no location; UNIFORM_MAX also answers
    // -1.
    EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_RANDOM01), -1);
    EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MAX), -1);
}

// GL ES links no program without a fragment shader: the link runs and reports GL's verdict.
TEST_F(GLProgramTest, ANullFragmentSourceAttachesTheVertexShaderOnly)
{
    GLProgram* program = newProgram();
    LogLines log;
    // A null fragment source still initialises with no log line, and only the vertex shader is
    // attached.
    ASSERT_TRUE(program->initWithByteArrays(e2d_test::kAllUniformTypesVert, nullptr));
    GLint attached = 0;
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1);
    EXPECT_TRUE(log.lines().empty()) << log.joined();

    GLint linkedByGL = GL_FALSE;
    // Whatever GL decides, link() must agree with GL_LINK_STATUS and log one "does not link" line
    // only on failure.
    const bool linked = program->link();
    glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linkedByGL);
    EXPECT_EQ(linked, linkedByGL == GL_TRUE);
    EXPECT_EQ(log.countContaining("does not link"), linked ? 0 : 1) << log.joined();
    // Both shader names read 0 after link, whatever its result.
    EXPECT_NE(program->getDescription().find("VertexShader = 0, FragmentShader = 0>"),
              std::string::npos);
}

TEST_F(GLProgramTest, MismatchedVaryingsFailToLinkWithALogLine)
{
    // kRandomVert declares only v_time, so v_other has no vertex-side match: both stages compile
    // but the pair does not link.
    const char* const fragment = "varying vec4 v_other;\nvoid main() { gl_FragColor = v_other; }\n";
    GLProgram* program = newProgram();
    LogLines log;
    ASSERT_TRUE(program->initWithByteArrays(kRandomVert, fragment));
    EXPECT_FALSE(program->link());
    ASSERT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_EQ(log.countContaining("does not link"), 1) << log.joined();
    // The first newline is the last character, so the log entry is a single line.
    EXPECT_EQ(log.lines()[0].find('\n'), log.lines()[0].size() - 1) << "one line";
    // A failed link leaves no user uniforms.
    EXPECT_TRUE(program->getUserUniforms().empty());
}

TEST_F(GLProgramTest, AShaderThatDoesNotCompileFailsWithALogLine)
{
    // Each row breaks one stage: an undeclared name in the vertex shader, an int assigned to
    // gl_FragColor in the fragment shader.
    const struct
    {
        const char* vertex;
        const char* fragment;
        const char* which;
    } cases[] = {
        {"void main() { gl_Position = undeclared; }", kTimeFrag, "vertex"},
        {kRandomVert, "void main() { gl_FragColor = 1; }", "fragment"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.which);
        GLProgram* program = newProgram();
        LogLines log;
        // initWithByteArrays reports the compile failure itself, before any link, and the log line
        // names the stage.
        EXPECT_FALSE(program->initWithByteArrays(c.vertex, c.fragment));
        EXPECT_EQ(log.countContaining(std::string("the ") + c.which + " shader does not compile"),
                  1)
            << log.joined();
    }
}

TEST_F(GLProgramTest, DescriptionNamesTheObjectAndItsGLNames)
{
    GLProgram* program = newProgram();
    // Before init every GL name is 0; the object part is 8 to 16 uppercase hex digits.
    EXPECT_THAT(program->getDescription(),
                testing::MatchesRegex("<GLProgram = [0-9A-F]{8,16} \\| Program = 0, "
                                      "VertexShader = 0, FragmentShader = 0>"));
    ASSERT_TRUE(program->initWithByteArrays(kRandomVert, kTimeFrag));
    const std::string expected = "Program = " + std::to_string(program->getProgram()) + ",";
    EXPECT_NE(program->getDescription().find(expected), std::string::npos);
    // After init the vertex shader name is no longer 0.
    EXPECT_EQ(program->getDescription().find("VertexShader = 0,"), std::string::npos);
}

TEST_F(GLProgramTest, DestructionDeletesTheProgramThroughTheStateCache)
{
    GLProgram* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(kRandomVert, kTimeFrag) && program->link());
    program->updateUniforms();
    const GLuint name = program->getProgram();
    program->release();
    // GL keeps a deleted program while it is current; the cache forgot it, so asking for the
    // same name again reaches GL.
    {
        GLCallRecorder recorder;
        GLStateCache::useProgram(name);
        EXPECT_EQ(recorder.calls().UseProgram.count, 1);
    }
    // Once another program replaces it, GL frees the deleted program, so its name no longer names
    // a program.
    GLStateCache::useProgram(0);
    EXPECT_FALSE(glIsProgram(name));
}
