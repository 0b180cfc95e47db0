/*
 * Shared helpers for tests of GL programs: counting the GL calls a recorder saw, converting
 * colours between bytes and unit floats, and a fixture for drawing one quad through a program.
 * SetUp leaves identity matrices and blending that writes the source colour unchanged. Programs
 * made through newProgram or buildProgram are kept in _programs until TearDown releases them, so a
 * test must not release them itself. TearDown then destroys both program caches and fails the test
 * on any pending GL error. drawQuad feeds a program from client memory with GL_ARRAY_BUFFER
 * unbound, enabling only the attributes the program has, and draws one four-vertex strip.
 */
#include "ProgramTestSupport.h"

#include <algorithm>
#include <cmath>

#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace e2d_test {

using namespace e2d;

// Each channel differs from the others and none is 0 or 255, so a pixel no draw touched is not
// mistaken for one drawn black, white or transparent.
const Rgba ProgramFixture::kClear{10, 20, 30, 40};

// Every user uniform feeds v_sum or gl_Position so that the GLSL compiler keeps each one active; a
// uniform that feeds no output may be dropped and would then have no location.
const char* const kAllUniformTypesVert = R"(
attribute vec4 a_position;
uniform int u_int;
uniform float u_float;
uniform vec2 u_vec2;
uniform vec3 u_vec3;
uniform vec4 u_vec4;
uniform mat4 u_mat4;
uniform vec4 u_array[3];
varying vec4 v_sum;
void main()
{
    v_sum = vec4(u_vec2, u_float, float(u_int)) + vec4(u_vec3, 0.0) + u_vec4 + u_array[0] +
            u_array[1] + u_array[2];
    gl_Position = u_mat4 * a_position;
}
)";

// Reading u_sampler once keeps the sampler active as well.
const char* const kAllUniformTypesFrag = R"(
uniform sampler2D u_sampler;
varying vec4 v_sum;
void main()
{
    gl_FragColor = v_sum * texture2D(u_sampler, vec2(0.5));
}
)";

std::map<std::string, int> callsMade(const GLCallRecords& records)
{
    std::map<std::string, int> made;
#define E2D_COUNT_CALLS(ret, name, params, args) \
    if (records.name.count != 0) \
        made["gl" #name] = records.name.count;
    E2D_GL_FUNCTIONS(E2D_COUNT_CALLS)
#undef E2D_COUNT_CALLS
    return made;
}

int totalCalls(const GLCallRecords& records)
{
    // Sums the counts callsMade keeps; 0 when the recorder saw no call.
    int total = 0;
    for (const auto& entry : callsMade(records))
        total += entry.second;
    return total;
}

Rgba toBytes(const std::array<double, 4>& colour)
{
    Rgba bytes{};
    // Clamping to [0, 1] comes first, so 1.2 gives 255 and -0.1 gives 0; lround rounds halves away
    // from zero, so 0.5 gives 127.5 and then 128.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(std::lround(std::clamp(colour[i], 0.0, 1.0) * 255.0));
    return bytes;
}

std::array<double, 4> toUnit(const Rgba& colour)
{
    // Divides each byte by 255, so 255 gives 1.0 and 128 about 0.502; toBytes of the result gives
    // the same byte back.
    return {colour[0] / 255.0, colour[1] / 255.0, colour[2] / 255.0, colour[3] / 255.0};
}

void ProgramFixture::SetUp()
{
    RenderFixture::SetUp();
    // The base fixture may have failed before making the director, so nothing below may run.
    if (HasFatalFailure())
        return;
    // With both matrices at identity, quad positions reach the shader as clip coordinates.
    director()->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director()->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // GL_ONE, GL_ZERO writes the source colour as it is, which is the same as blending off.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
}

void ProgramFixture::TearDown()
{
    // drawQuad leaves arrays enabled that point into its own stack memory; disabling them through
    // the cache keeps them from being read by later draws and keeps the cache's mask in step with
    // GL.
    GLStateCache::enableVertexAttribs(0);
    for (GLProgram* program : _programs)
        program->release();
    _programs.clear();
    // The state cache is destroyed first; its states hold programs from the program cache.
    GLProgramStateCache::destroyInstance();
    GLProgramCache::destroyInstance();
    // A GL error left by the test fails it here, before the base fixture takes the context down.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    RenderFixture::TearDown();
}

GLProgram* ProgramFixture::builtIn(const char* key) const
{
    // The cache owns this program, so it is not added to _programs.
    return GLProgramCache::getInstance()->getGLProgram(key);
}

GLProgram* ProgramFixture::newProgram()
{
    GLProgram* program = new GLProgram();
    // Recorded before any use so that TearDown releases it even if the test fails early.
    _programs.push_back(program);
    return program;
}

GLProgram* ProgramFixture::buildProgram(const char* vertexSource, const char* fragmentSource)
{
    GLProgram* program = newProgram();
    // A compile or link failure is only a non-fatal failure; the null result then stops drawQuad
    // at its ASSERT_NE, and the program still sits in _programs for release.
    if (!program->initWithByteArrays(vertexSource, fragmentSource) || !program->link())
    {
        ADD_FAILURE() << "the test program does not build";
        return nullptr;
    }
    // Run after link, as the header says the cache builds programs.
    program->updateUniforms();
    return program;
}

void ProgramFixture::clear()
{
    // kClear's bytes divided by 255 are exact unit values, so cleared pixels read back as kClear.
    glClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, kClear[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void ProgramFixture::drawQuad(GLProgram* program, const QuadInput& quad)
{
    // ASSERT_NE returns from this void method, so a null program draws nothing.
    ASSERT_NE(program, nullptr);
    program->use();
    // Built-ins are set before the callback, so a callback that writes a built-in uniform wins.
    program->setUniformsForBuiltins(quad.modelView);
    if (quad.uniforms)
        quad.uniforms(program);
    GLStateCache::bindTexture2D(quad.texture);
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);

    // The one colour repeated at each of the four vertices: 4 × 4 bytes.
    std::array<GLubyte, 16> colours{};
    for (int v = 0; v < 4; ++v)
        std::copy(quad.color.begin(), quad.color.end(), colours.begin() + 4 * v);
    // One buffer of four copies of a constant's value for each constant; these must live until
    // glDrawArrays, which reads through the pointers given below.
    std::vector<std::array<float, 16>> constants(quad.constants.size());

    struct Stream
    {
        const VertexAttrib* attribute;
        GLint size;
        GLenum type;
        GLboolean normalized;
        const void* data;
    };
    std::vector<Stream> streams;
    // Attributes the program lacks are skipped without error; both the engine's texture-coordinate
    // name and "a_texcoord" are fed from the same data, so shaders using either name get
    // coordinates.
    auto add = [&](const char* name, GLint size, GLenum type, GLboolean normalized,
                   const void* data) {
        if (const VertexAttrib* attribute = program->getVertexAttrib(name))
            streams.push_back({attribute, size, type, normalized, data});
    };
    add(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, quad.positions.data());
    add(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, colours.data());
    add(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, quad.texCoords.data());
    add("a_texcoord", 2, GL_FLOAT, GL_FALSE, quad.texCoords.data());
    for (std::size_t i = 0; i < quad.constants.size(); ++i)
    {
        for (int v = 0; v < 4; ++v)
            std::copy(quad.constants[i].value.begin(), quad.constants[i].value.end(),
                      constants[i].begin() + 4 * v);
        add(quad.constants[i].name.c_str(), 4, GL_FLOAT, GL_FALSE, constants[i].data());
    }

    // One bit for each fed attribute index, e.g. indices 0 and 2 give 0b101; the indices must be
    // below 32 for the shift.
    std::uint32_t mask = 0;
    for (const Stream& stream : streams)
        mask |= 1u << stream.attribute->index;
    GLStateCache::enableVertexAttribs(mask);
    // With no buffer bound, the pointers below are client memory addresses, not buffer offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (const Stream& stream : streams)
        glVertexAttribPointer(stream.attribute->index, stream.size, stream.type,
                              stream.normalized, 0, stream.data);
    // Four vertices as a strip make the triangles bl-br-tl and br-tl-tr, which cover the whole
    // quad.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace e2d_test
