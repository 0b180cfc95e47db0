#pragma once

#include "platform/linux/GL.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/math/Mat4.h"
#include "support/GLCallRecorder.h"
#include "support/RenderFixture.h"

namespace e2d {
class GLProgram;
}

namespace e2d_test {

/** GL function name → calls, for every function called at least once. */
std::map<std::string, int> callsMade(const GLCallRecords& records);
int totalCalls(const GLCallRecords& records);

/** A generic attribute fed the same value at every vertex. */
struct ConstantAttribute
{
    std::string name;
    std::array<float, 4> value;
};

/** One quad drawn with raw GL through a program: positions and texture coordinates per vertex in
 *  the order bottom-left, bottom-right, top-left, top-right (a triangle strip). */
struct QuadInput
{
    std::array<float, 12> positions{-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    std::array<float, 8> texCoords{0, 0, 1, 0, 0, 1, 1, 1};
    Rgba color{255, 255, 255, 255};
    GLuint texture = 0;
    e2d::Mat4 modelView;
    /** Runs after the program is current and its built-ins are set. */
    std::function<void(e2d::GLProgram*)> uniforms;
    std::vector<ConstantAttribute> constants;
};

/**
 * The drawing fixture with identity projection and model-view (quads are given in clip space),
 * blending off, and the program caches destroyed after each test.
 */
class ProgramFixture : public RenderFixture
{
protected:
    static const Rgba kClear;

    void SetUp() override;
    void TearDown() override;

    e2d::GLProgram* builtIn(const char* key) const;
    /** A program built the way the cache builds one and released after the test; null (after a
     *  failure) when it does not compile or link. */
    e2d::GLProgram* buildProgram(const char* vertexSource, const char* fragmentSource);
    /** A program released after the test. */
    e2d::GLProgram* newProgram();

    /** Clears the view to kClear. */
    void clear();
    /** Draws `quad` through `program` (blending off, GL_ARRAY_BUFFER unbound). */
    void drawQuad(e2d::GLProgram* program, const QuadInput& quad);

    /** The pixel at the view's centre. */
    static constexpr int kCentreX = kWidth / 2;
    static constexpr int kCentreY = kHeight / 2;

private:
    std::vector<e2d::GLProgram*> _programs;
};

/** Sources of a program with one active user uniform of each type the program state applies:
 *  u_int, u_float, u_vec2, u_vec3, u_vec4, u_mat4, u_array (vec4[3]) and u_sampler. */
extern const char* const kAllUniformTypesVert;
extern const char* const kAllUniformTypesFrag;

/** round(255 × each channel), clamped to 0-255. */
Rgba toBytes(const std::array<double, 4>& colour);
std::array<double, 4> toUnit(const Rgba& colour);

} // namespace e2d_test
