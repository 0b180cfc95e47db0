/*
 * Defines the GLSL sources of the engine's built-in programs as raw string constants, vertex
 * stages first and fragment stages after. A vertex source and a fragment source work together
 * through varyings of the same name and type: v_fragmentColor and v_texCoord for the 2D sources,
 * v_color and v_texcoord for the length-texture pair, and TextureCoordOut for the 3D ones. None of
 * the sources declares E2D_MVPMatrix, E2D_PMatrix or E2D_Texture0, so each compiles only after
 * text that declares them is placed before it.
 */
#include "renderer/Shaders.h"

// Colours travel at low precision and texture coordinates at medium; the fragment sources set a
// low default under GL_ES so that ES drivers without highp in fragments accept them.

namespace e2d {
namespace shaders {

// One colour from a uniform for every vertex, with the size from u_pointSize, which GL uses only
// when drawing points; pairs with colorFrag.
const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = E2D_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Per-vertex colour and no texture; pairs with colorFrag.
const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = E2D_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Texture coordinates only; pairs with textureFrag or textureUColorFrag, which read v_texCoord at
// the same precision.
const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = E2D_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The textured and tinted vertex stage, feeding v_fragmentColor and v_texCoord to the
// texture-colour, A8, alpha-test and label fragment sources.
const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = E2D_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Applies only the projection, so the positions must already carry the model-view transform.
const char* const positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = E2D_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Premultiplies the colour here: (1, 0, 0, 0.5) leaves as (0.5, 0, 0, 0.5), so
// colorLengthTextureFrag only scales it.
const char* const positionColorLengthTextureVert = R"(
#ifdef GL_ES
precision mediump float;
#endif

attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = E2D_MVPMatrix * a_position;
}
)";

// Flips v, so a coordinate of 0.2 reaches the fragment stage as 0.8; pairs with texture3DFrag.
const char* const position3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main()
{
    gl_Position = E2D_MVPMatrix * a_position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// Sixty joints of three palette rows each make 180 vec4 uniforms. Joint index 2 reads rows 6, 7
// and 8. The first weight is always applied, even when it is 0.
const char* const skinPosition3DVert = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

varying vec2 TextureCoordOut;

// Three palette rows per joint; joints past the first count only when their weight is positive.
vec4 skinnedPosition()
{
    float weight = a_blendWeight[0];
    int row = int(a_blendIndex[0]) * 3;
    vec4 row1 = u_matrixPalette[row] * weight;
    vec4 row2 = u_matrixPalette[row + 1] * weight;
    vec4 row3 = u_matrixPalette[row + 2] * weight;

    weight = a_blendWeight[1];
    if (weight > 0.0)
    {
        row = int(a_blendIndex[1]) * 3;
        row1 += u_matrixPalette[row] * weight;
        row2 += u_matrixPalette[row + 1] * weight;
        row3 += u_matrixPalette[row + 2] * weight;
    }
    weight = a_blendWeight[2];
    if (weight > 0.0)
    {
        row = int(a_blendIndex[2]) * 3;
        row1 += u_matrixPalette[row] * weight;
        row2 += u_matrixPalette[row + 1] * weight;
        row3 += u_matrixPalette[row + 2] * weight;
    }
    weight = a_blendWeight[3];
    if (weight > 0.0)
    {
        row = int(a_blendIndex[3]) * 3;
        row1 += u_matrixPalette[row] * weight;
        row2 += u_matrixPalette[row + 1] * weight;
        row3 += u_matrixPalette[row + 2] * weight;
    }

    vec4 p = vec4(a_position, 1.0);
    return vec4(dot(p, row1), dot(p, row2), dot(p, row3), 1.0);
}

void main()
{
    gl_Position = E2D_MVPMatrix * skinnedPosition();
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// Writes the interpolated colour unchanged.
const char* const colorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The texel alone, with no tint.
const char* const textureFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(E2D_Texture0, v_texCoord);
}
)";

// Only the texture's alpha is used, so a one-channel alpha texture is tinted by the vertex
// colour's rgb.
const char* const textureA8ColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(E2D_Texture0, v_texCoord).a);
}
)";

// Vertex colour times texel, component by component.
const char* const textureColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(E2D_Texture0, v_texCoord);
}
)";

// With E2D_alpha_value at 0, only fully transparent texels are discarded. With 0.5, any texel
// whose alpha is at most 0.5 is discarded.
const char* const textureColorAlphaTestFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float E2D_alpha_value;

void main()
{
    vec4 texColor = texture2D(E2D_Texture0, v_texCoord);
    if (texColor.a <= E2D_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Tints with one uniform colour instead of a per-vertex one.
const char* const textureUColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(E2D_Texture0, v_texCoord) * u_color;
}
)";

// The step is 1 when the texture coordinate lies on or inside the unit circle, so (0.6, 0.8) at
// length 1 is kept and (1, 1) at length 1.414 is cleared to transparent.
const char* const colorLengthTextureFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// A distance of 0.5 gives half of u_textColor.a, and a distance below 0.46 gives 0.
const char* const labelDistanceFieldNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(E2D_Texture0, v_texCoord).a;
    // Edge at 0.5 with a half width of 0.04.
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// The glow alpha mu starts only above a distance of 0.25, because sqrt(0.25) is 0.5. At 0.36, sqrt
// is 0.6 and mu is about 0.10. Outside the glyph the colour is u_effectColor.
const char* const labelDistanceFieldGlowFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(E2D_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// Coverage comes from the texture's alpha and scales u_textColor.a, while u_textColor.rgb is kept
// as it is.
const char* const labelNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor *
        vec4(u_textColor.rgb, u_textColor.a * texture2D(E2D_Texture0, v_texCoord).a);
}
)";

// A font alpha of 1 gives the text colour and 0 gives the effect colour. The final alpha is the
// larger of the two coverages.
const char* const labelOutlineFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

// Glyph coverage is in alpha, the outline's in red.
void main()
{
    vec4 texel = texture2D(E2D_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha <= 0.0)
        discard;
    vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
}
)";

// DestinationColor is declared but not read; every fragment takes u_color.
const char* const color3DFrag = R"(
#ifdef GL_ES
varying lowp vec4 DestinationColor;
#else
varying vec4 DestinationColor;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Reads the flipped coordinates from position3DVert or skinPosition3DVert and tints the texel by
// u_color.
const char* const texture3DFrag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(E2D_Texture0, TextureCoordOut) * u_color;
}
)";

} // namespace shaders
} // namespace e2d
