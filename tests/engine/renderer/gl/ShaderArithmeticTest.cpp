/*
 * Checks the arithmetic and geometry of the engine's built-in shader programs by drawing with them
 * and reading back pixels. Most tests are tables run through runTable, which draws a full-view
 * quad with a case's vertex colour, 1×1 texel and uniforms, then compares the centre pixel with a
 * CPU formula applied to the same inputs; a formula returning nothing means the fragment must be
 * discarded, leaving the cleared colour. The remaining tests draw by hand to check
 * texture-coordinate length, projection-only transforms, the flipped V of the 3D vertex source,
 * joint-palette skinning and point size.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

using namespace e2d;
using e2d_test::QuadInput;
using e2d_test::Rgba;
using e2d_test::kWhite;
using e2d_test::toBytes;
using e2d_test::toUnit;

namespace {

using Colour = std::array<double, 4>;
using Uniforms = std::map<std::string, Colour>;

/** One 1×1 texel: GL_RGBA (4 bytes), GL_ALPHA (1) or GL_LUMINANCE_ALPHA (2). */
struct Texel
{
    GLenum format;
    std::vector<std::uint8_t> bytes;
};

Texel rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return {GL_RGBA, {r, g, b, a}};
}
Texel alpha(std::uint8_t a)
{
    return {GL_ALPHA, {a}};
}
Texel luminanceAlpha(std::uint8_t l, std::uint8_t a)
{
    return {GL_LUMINANCE_ALPHA, {l, a}};
}

/** What the sampler returns for the texel. */
Colour sampled(const Texel& texel)
{
    // Bytes map to [0, 1] by dividing by 255, so 128 becomes about 0.502 and 255 exactly 1.
    const auto unit = [&](std::size_t i) { return texel.bytes[i] / 255.0; };
    switch (texel.format)
    {
    // An alpha-only texture samples as black with the byte as alpha, so formulas read only t[3]
    // for it.
    case GL_ALPHA:
        return {0, 0, 0, unit(0)};
    case GL_LUMINANCE_ALPHA:
        // The luminance byte is copied into all three colour channels, and the second byte becomes
        // alpha.
        return {unit(0), unit(0), unit(0), unit(1)};
    // Any format other than the two above is read as four RGBA bytes.
    default:
        return {unit(0), unit(1), unit(2), unit(3)};
    }
}

// Multiplies component by component, which is how the shaders modulate one colour by another.
Colour times(const Colour& a, const Colour& b)
{
    return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]};
}

// Mirrors GLSL smoothstep: x is scaled to t in [0, 1] and eased with 3t² − 2t³. For the
// distance-field edge (0.46, 0.54) and a byte of 128 (0.502), t ≈ 0.525 and the result is about
// 0.537.
double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// One table row: the inputs the quad is drawn with, and the same inputs the formula is given.
struct ArithmeticCase
{
    const char* name;
    // Given as bytes; runTable converts it with toUnit before passing it to the formula.
    Rgba vertexColour;
    Texel texel;
    /** Four-float uniforms; a name in `floats` is set with its first value only. */
    Uniforms uniforms;
};

/** The shader's result from the vertex colour, the sampled texel and the uniforms; nothing for a
 *  discarded fragment. */
using Formula = std::function<std::optional<Colour>(const Colour& colour, const Colour& texel,
                                                    const Uniforms& uniforms)>;

// Uniform names set with setUniformLocationWith1f instead of the four-float setter; only v[0] is
// sent.
const char* const kFloatUniforms[] = {"E2D_alpha_value"};

class ShaderArithmeticTest : public e2d_test::ProgramFixture
{
protected:
    /** Draws each case over the whole view and compares the centre pixel with the formula. */
    void runTable(const char* key, const std::vector<ArithmeticCase>& cases, const Formula& formula)
    {
        // builtIn looks up the program by its key; a null result stops the test before any case is
        // drawn.
        GLProgram* program = builtIn(key);
        ASSERT_NE(program, nullptr);
        for (const ArithmeticCase& c : cases)
        {
            // Labels any failure below with the program key and the case name.
            SCOPED_TRACE(std::string(key) + ": " + c.name);
            // Clearing before every case keeps an earlier draw from showing through, which matters
            // most for discard cases that expect kClear.
            clear();
            QuadInput quad;
            quad.color = c.vertexColour;
            // A 1×1 texture means every texture coordinate samples the same texel, so the centre
            // pixel reflects exactly sampled(c.texel).
            quad.texture = makeTexture(c.texel.format, 1, 1, c.texel.bytes);
            // Capturing c by reference is fine because drawQuad calls the setter before this
            // iteration ends.
            quad.uniforms = [&c](GLProgram* p) { setUniforms(p, c.uniforms); };
            drawQuad(program, quad);

            // The formula sees the same unit-range colours the shader receives, so its result
            // converts back to bytes for comparison.
            const std::optional<Colour> expected =
                formula(toUnit(c.vertexColour), sampled(c.texel), c.uniforms);
            // A discarded fragment writes nothing, so the pixel must still hold the clear colour.
            EXPECT_TRUE(pixelIs(kCentreX, kCentreY, expected ? toBytes(*expected) : kClear, 1))
                << (expected ? "drawn" : "discarded");
        }
    }

    // Sets each uniform of a case by name, choosing the one- or four-float setter by membership in
    // kFloatUniforms.
    static void setUniforms(GLProgram* program, const Uniforms& uniforms)
    {
        for (const auto& [name, v] : uniforms)
        {
            const GLint location = program->getUniformLocation(name);
            // A location of −1 means the program has no active uniform by that name; the ASSERT
            // returns from setUniforms only, but the failure is still recorded.
            ASSERT_NE(location, -1) << name;
            const bool isFloat = std::find(std::begin(kFloatUniforms), std::end(kFloatUniforms),
                                           name) != std::end(kFloatUniforms);
            if (isFloat)
                program->setUniformLocationWith1f(location, static_cast<float>(v[0]));
            else
                program->setUniformLocationWith4f(location, float(v[0]), float(v[1]), float(v[2]),
                                                  float(v[3]));
        }
    }
};

} // namespace

// The colour program outputs the vertex colour unchanged; the texel is unused.
TEST_F(ShaderArithmeticTest, VertexColour)
{
    runTable(GLProgram::SHADER_NAME_POSITION_COLOR,
             {{"opaque", {255, 0, 0, 255}, rgba(0, 0, 0, 0), {}},
              {"translucent", {10, 200, 30, 128}, rgba(0, 0, 0, 0), {}}},
             [](const Colour& c, const Colour&, const Uniforms&) { return c; });
}

// The texture program outputs the texel alone; the vertex colour {1, 2, 3, 4} must have no effect.
TEST_F(ShaderArithmeticTest, Texel)
{
    runTable(GLProgram::SHADER_NAME_POSITION_TEXTURE,
             {{"texel", kWhite, rgba(12, 34, 56, 78), {}},
              {"transparent yellow", {1, 2, 3, 4}, rgba(255, 255, 0, 0), {}}},
             [](const Colour&, const Colour& t, const Uniforms&) { return t; });
}

// Colour channels come from the vertex colour, and alpha is vertex alpha times texel alpha; for
// "half", 1 × 128/255 gives alpha near 0.502.
TEST_F(ShaderArithmeticTest, ColourWithTexelAlpha)
{
    runTable(GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR,
             {{"half", {200, 100, 50, 255}, alpha(128), {}},
              {"full", {10, 20, 30, 100}, alpha(255), {}},
              {"none", {90, 80, 70, 255}, alpha(0), {}}},
             [](const Colour& c, const Colour& t, const Uniforms&) {
                 return Colour{c[0], c[1], c[2], c[3] * t[3]};
             });
}

// Vertex colour modulates the texel channel by channel; the white cases check that either factor
// alone passes through unchanged.
TEST_F(ShaderArithmeticTest, ColourTimesTexel)
{
    runTable(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
             {{"both", {255, 128, 64, 200}, rgba(100, 200, 255, 128), {}},
              {"white colour", kWhite, rgba(7, 77, 177, 250), {}},
              {"white texel", {33, 66, 99, 132}, rgba(255, 255, 255, 255), {}}},
             [](const Colour& c, const Colour& t, const Uniforms&) { return times(c, t); });
}

// The texture's alpha is compared with E2D_alpha_value and the fragment is dropped when it is not
// strictly greater.
TEST_F(ShaderArithmeticTest, AlphaTestDiscardsAtAndBelowTheThreshold)
{
    const Formula formula = [](const Colour& c, const Colour& t,
                               const Uniforms& u) -> std::optional<Colour> {
        // Equality discards: "opaque at 1" (1 ≤ 1) and "transparent at 0" (0 ≤ 0) are dropped,
        // while "half above 0.25" (0.502 > 0.25) is drawn.
        if (t[3] <= u.at("E2D_alpha_value")[0])
            return std::nullopt;
        return times(t, c);
    };
    const std::vector<ArithmeticCase> cases = {
        {"opaque at 1", {200, 150, 100, 255}, rgba(100, 100, 100, 255), {{"E2D_alpha_value", {1.0}}}},
        {"opaque above 0.99", {200, 150, 100, 255}, rgba(100, 100, 100, 255),
         {{"E2D_alpha_value", {0.99}}}},
        {"transparent at 0", kWhite, rgba(50, 60, 70, 0), {{"E2D_alpha_value", {0.0}}}},
        {"half above 0.25", {255, 128, 0, 255}, rgba(200, 100, 50, 128),
         {{"E2D_alpha_value", {0.25}}}},
        {"half below 0.75", kWhite, rgba(200, 100, 50, 128), {{"E2D_alpha_value", {0.75}}}},
    };
    // Both alpha-test variants share one table and formula, so their arithmetic must agree.
    runTable(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, cases, formula);
    runTable(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, cases, formula);
}

// u_color modulates the texel, and the vertex colour is ignored.
TEST_F(ShaderArithmeticTest, TexelTimesUniformColour)
{
    runTable(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
             {{"tinted", {1, 2, 3, 4}, rgba(200, 100, 255, 128), {{"u_color", {0.5, 1.0, 0.2, 0.8}}}},
              {"white texel", kWhite, rgba(255, 255, 255, 255), {{"u_color", {0.1, 0.3, 0.6, 1.0}}}}},
             [](const Colour&, const Colour& t, const Uniforms& u) { return times(t, u.at("u_color")); });
}

// The glyph's distance byte is softened by smoothstep around 0.5; that coverage scales the text
// colour's alpha, and the result is modulated by the vertex colour.
TEST_F(ShaderArithmeticTest, DistanceFieldNormalAroundTheEdge)
{
    const Uniforms text{{"u_textColor", {0.8, 0.6, 0.4, 0.9}}};
    runTable(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
             {{"below", {255, 200, 100, 255}, alpha(51), text},
              {"at", {255, 200, 100, 255}, alpha(128), text},
              {"above", {255, 200, 100, 255}, alpha(200), text},
              {"inside the edge", kWhite, alpha(122), text}},
             [](const Colour& c, const Colour& t, const Uniforms& u) {
                 const Colour& tc = u.at("u_textColor");
                 // Worked values: 51/255 = 0.2 gives 0, 200/255 ≈ 0.784 gives 1, and 122/255 ≈
                 // 0.478 gives t ≈ 0.23, smoothstep ≈ 0.135, alpha ≈ 0.121 after × 0.9.
                 const double a = smoothstep(0.46, 0.54, t[3]) * tc[3];
                 return times(c, Colour{tc[0], tc[1], tc[2], a});
             });
}

// The edge coverage a blends from effect colour to text colour, and a wider glow term from
// sqrt(distance) can raise the alpha outside the edge.
TEST_F(ShaderArithmeticTest, DistanceFieldGlowAroundTheEdge)
{
    const Uniforms colours{{"u_effectColor", {0.1, 0.9, 0.3, 0.7}},
                           {"u_textColor", {0.9, 0.2, 0.6, 1.0}}};
    runTable(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
             {{"below", kWhite, alpha(51), colours},
              {"glow below the edge", kWhite, alpha(102), colours},
              {"at", {200, 255, 150, 255}, alpha(128), colours},
              {"above", kWhite, alpha(200), colours},
              {"far above", {128, 128, 128, 200}, alpha(250), colours}},
             [](const Colour& v, const Colour& t, const Uniforms& u) {
                 const double d = t[3];
                 const double a = smoothstep(0.46, 0.54, d);
                 // For "glow below the edge", d = 0.4 gives a = 0 but sqrt(d) ≈ 0.632, so mu ≈
                 // 0.173 and alpha ≈ 0.121 after × 0.7. For "below", d = 0.2 gives sqrt ≈ 0.447 <
                 // 0.5, so both terms are 0.
                 const double mu = smoothstep(0.5, 1.0, std::sqrt(d));
                 const Colour& e = u.at("u_effectColor");
                 const Colour& tc = u.at("u_textColor");
                 Colour c{};
                 for (int i = 0; i < 4; ++i)
                     c[i] = e[i] * (1 - a) + tc[i] * a;
                 return times(v, Colour{c[0], c[1], c[2], std::max(a, mu) * c[3]});
             });
}

// Without a distance field, the glyph alpha scales the text colour's alpha directly before
// modulation by the vertex colour.
TEST_F(ShaderArithmeticTest, LabelNormal)
{
    runTable(GLProgram::SHADER_NAME_LABEL_NORMAL,
             {{"half glyph", {255, 128, 64, 255}, alpha(128), {{"u_textColor", {0.5, 1.0, 0.25, 0.8}}}},
              {"full glyph", kWhite, alpha(255), {{"u_textColor", {0.2, 0.4, 0.6, 1.0}}}}},
             [](const Colour& c, const Colour& t, const Uniforms& u) {
                 const Colour& tc = u.at("u_textColor");
                 return times(c, Colour{tc[0], tc[1], tc[2], tc[3] * t[3]});
             });
}

// In a luminance-alpha texel the luminance byte is the outline coverage and the alpha byte is the
// glyph coverage.
TEST_F(ShaderArithmeticTest, OutlineFromATwoChannelTexel)
{
    const Uniforms colours{{"u_effectColor", {0.0, 0.5, 1.0, 0.6}},
                           {"u_textColor", {1.0, 0.8, 0.2, 1.0}}};
    runTable(GLProgram::SHADER_NAME_LABEL_OUTLINE,
             {{"no outline is discarded", kWhite, luminanceAlpha(0, 200), colours},
              {"outline only", kWhite, luminanceAlpha(255, 0), colours},
              {"glyph and outline", {200, 150, 255, 230}, luminanceAlpha(128, 100), colours},
              {"glyph", kWhite, luminanceAlpha(255, 255), colours}},
             [](const Colour& v, const Colour& t, const Uniforms& u) -> std::optional<Colour> {
                 const double fontAlpha = t[3];
                 const double outlineAlpha = t[0];
                 // No outline coverage discards the fragment even with glyph coverage, as in "no
                 // outline is discarded" (luminance 0, alpha 200).
                 if (outlineAlpha <= 0)
                     return std::nullopt;
                 const Colour& e = u.at("u_effectColor");
                 const Colour& tc = u.at("u_textColor");
                 Colour c{};
                 for (int i = 0; i < 4; ++i)
                     c[i] = tc[i] * fontAlpha + e[i] * (1 - fontAlpha);
                 return times(v, Colour{c[0], c[1], c[2], std::max(fontAlpha, outlineAlpha) * c[3]});
             });
}

// This 3D program outputs u_color alone; neither the vertex colour nor the texel affects it.
TEST_F(ShaderArithmeticTest, UniformColourOnly)
{
    runTable(GLProgram::SHADER_3D_POSITION,
             {{"colour", {9, 9, 9, 9}, rgba(1, 2, 3, 4), {{"u_color", {0.2, 0.4, 0.6, 0.8}}}}},
             [](const Colour&, const Colour&, const Uniforms& u) { return u.at("u_color"); });
}

// With a 1×1 texel the V flip of this program cannot show, so only the tint by u_color is checked.
TEST_F(ShaderArithmeticTest, FlippedTexelTimesUniformColour)
{
    runTable(GLProgram::SHADER_3D_POSITION_TEXTURE,
             {{"tinted", kWhite, rgba(40, 120, 240, 200), {{"u_color", {1.0, 0.5, 0.25, 0.5}}}}},
             [](const Colour&, const Colour& t, const Uniforms& u) { return times(t, u.at("u_color")); });
}

TEST_F(ShaderArithmeticTest, LengthTextureColourInsideAndOutsideTheUnitCircle)
{
    // Inside the unit circle of texture coordinates, the vertex colour is drawn premultiplied by
    // its alpha; outside, the pixel must be all-zero bytes.
    GLProgram* program = builtIn(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    const Rgba colour{200, 100, 50, 128};
    const double a = colour[3] / 255.0;
    // For 200 at alpha 128: 200/255 × 128/255 ≈ 0.394, so the expected red byte is about 100.
    const Rgba premultiplied =
        toBytes({colour[0] / 255.0 * a, colour[1] / 255.0 * a, colour[2] / 255.0 * a, a});

    clear();
    QuadInput quad;
    quad.color = colour;
    // From (−2, −2) at the bottom left to (2, 2) at the top right.
    quad.texCoords = {-2, -2, 2, -2, -2, 2, 2, 2};
    drawQuad(program, quad);

    // u = −2 + 4 × (x + 0.5) / width; the centre row has v ≈ 0.
    const struct
    {
        const char* where;
        int x, y;
        bool inside;
    } points[] = {
        {"centre", kCentreX, kCentreY - 1, true},
        {"u = 0.89", 231, kCentreY - 1, true},
        {"u = 1.11", 248, kCentreY - 1, false},
        {"corner", 2, 2, false},
    };
    // The x positions straddle u = 1 on the row just above centre, and the corner has |(u, v)|
    // near 2.8, well outside.
    for (const auto& p : points)
    {
        SCOPED_TRACE(p.where);
        EXPECT_TRUE(pixelIs(p.x, p.y, p.inside ? premultiplied : Rgba{0, 0, 0, 0}, 1));
    }
}

// A translation model-view moves the quad for the full-MVP program, while the NO_MVP variant
// ignores it but still applies the projection.
TEST_F(ShaderArithmeticTest, ProjectionOnlyIgnoresTheModelView)
{
    Mat4 right;
    // A shift of 1 in clip space is half of the −1…1 view, so the translated quad leaves the left
    // quarter uncovered.
    Mat4::createTranslation(1.0f, 0.0f, 0.0f, &right);
    Mat4 half;
    // Mapping −2…2 onto the view halves every coordinate, so a quad spanning the view shrinks to
    // its middle half.
    Mat4::createOrthographicOffCenter(-2, 2, -2, 2, -1, 1, &half);
    const struct
    {
        const char* key;
        bool halfProjection;
        bool leftQuarterCovered;
        bool centreCovered;
    } cases[] = {
        // Moved right by half the view: the left quarter is empty.
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, false, false, true},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, false, true, true},
        // The projection still applies: the quad covers the middle half only.
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, true, false, true},
    };
    const GLuint white = makeTexture(GL_RGBA, 1, 1, {255, 255, 255, 255});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + (c.halfProjection ? " with a halving projection" : ""));
        // The projection is loaded on every pass, so the halving matrix set for one case cannot
        // leak into a later one.
        director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION,
                               c.halfProjection ? half : Mat4::IDENTITY);
        clear();
        QuadInput quad;
        quad.texture = white;
        quad.modelView = right;
        drawQuad(builtIn(c.key), quad);
        // The first check samples near the left edge, and the second just right of centre, which
        // every case covers.
        EXPECT_TRUE(pixelIs(40, kCentreY, c.leftQuarterCovered ? kWhite : kClear));
        EXPECT_TRUE(pixelIs(kCentreX + 2, kCentreY, c.centreCovered ? kWhite : kClear));
    }
}

TEST_F(ShaderArithmeticTest, TheThreeDimensionalVertexSourceFlipsV)
{
    // Row t = 0 red, row t = 1 green.
    const GLuint texture = makeTexture(GL_RGBA, 1, 2, {255, 0, 0, 255, 0, 255, 0, 255});
    const Rgba red{255, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};
    const struct
    {
        const char* key;
        Rgba top;
        Rgba bottom;
    } cases[] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE, green, red},
        {GLProgram::SHADER_3D_POSITION_TEXTURE, red, green},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        clear();
        QuadInput quad;
        quad.texture = texture;
        // White u_color keeps the 3D program's tint neutral; for a program without u_color the
        // lookup gives −1, and GL ignores uniform calls at location −1.
        quad.uniforms = [](GLProgram* p) {
            p->setUniformLocationWith4f(p->getUniformLocation("u_color"), 1, 1, 1, 1);
        };
        drawQuad(builtIn(c.key), quad);
        EXPECT_TRUE(pixelIs(kCentreX, 10, c.top));
        EXPECT_TRUE(pixelIs(kCentreX, kHeight - 10, c.bottom));
    }
}

TEST_F(ShaderArithmeticTest, SkinningMovesAQuadByItsJointPalette)
{
    GLProgram* program = builtIn(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE);
    ASSERT_NE(program, nullptr);
    // The palette uniform's location is used directly in the setter below.
    const Uniform* palette = program->getUniform("u_matrixPalette");
    ASSERT_NE(palette, nullptr);
    // Joint 0 moves right by 0.5, joint 1 left by 0.5; three rows each.
    const std::vector<GLfloat> rows = {
        1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0,
        1, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, 1, 0,
    };
    const GLuint white = makeTexture(GL_RGBA, 1, 1, {255, 255, 255, 255});
    // Clip x = −0.5 and +0.5 fall at a quarter and three quarters of the width, where a quad
    // shifted by a joint lands.
    const int leftX = kWidth / 4;
    const int rightX = kWidth * 3 / 4;
    const struct
    {
        const char* name;
        std::array<float, 4> weights;
        std::array<float, 4> joints;
        int coveredX;
        std::vector<int> emptyX;
    } cases[] = {
        {"joint 0 alone", {1, 0, 0, 0}, {0, 1, 0, 0}, rightX, {kCentreX, leftX}},
        {"joint 1 alone", {1, 0, 0, 0}, {1, 0, 0, 0}, leftX,
         {kCentreX, rightX}},
        {"two joints of half weight cancel out", {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, kCentreX,
         {leftX, rightX}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        clear();
        QuadInput quad;
        // The quad spans −0.25…0.25, so after any shift it stays clear of the other two sampled
        // columns.
        quad.positions = {-0.25f, -0.25f, 0, 0.25f, -0.25f, 0, -0.25f, 0.25f, 0, 0.25f, 0.25f, 0};
        quad.texture = white;
        // Weights and indices are passed as constant attributes, so every vertex of the quad uses
        // the same blend.
        quad.constants = {{"a_blendWeight", c.weights}, {"a_blendIndex", c.joints}};
        quad.uniforms = [&](GLProgram* p) {
            p->setUniformLocationWith4fv(palette->location, rows.data(), 6);
            p->setUniformLocationWith4f(p->getUniformLocation("u_color"), 1, 1, 1, 1);
        };
        drawQuad(program, quad);
        EXPECT_TRUE(pixelIs(c.coveredX, kCentreY, kWhite));
        for (int x : c.emptyX)
            EXPECT_TRUE(pixelIs(x, kCentreY, kClear)) << x;
    }
}

TEST_F(ShaderArithmeticTest, UniformColourPointsTakeTheirSize)
{
    GLProgram* program = builtIn(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    clear();
    program->use();
    // Built-in matrices are set to identity, so the point at clip origin lands at the view centre.
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), 0.2f, 0.4f, 0.6f, 1.0f);
    program->setUniformLocationWith1f(program->getUniformLocation("u_pointSize"), 9.0f);
    const GLfloat point[] = {0.0f, 0.0f};
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
    // Only the position attribute is enabled, read from a client-side array of one two-float
    // point.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, point);
    glDrawArrays(GL_POINTS, 0, 1);

    const Rgba colour = toBytes({0.2, 0.4, 0.6, 1.0});
    // A 9-pixel point covers about four pixels each side of centre, so an offset of 3 is inside
    // and an offset of 7 is outside.
    EXPECT_TRUE(pixelIs(kCentreX, kCentreY, colour, 1));
    EXPECT_TRUE(pixelIs(kCentreX + 3, kCentreY - 3, colour, 1));
    EXPECT_TRUE(pixelIs(kCentreX + 7, kCentreY, kClear));
    EXPECT_TRUE(pixelIs(kCentreX, kCentreY - 7, kClear));
}
