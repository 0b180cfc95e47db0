#pragma once

// The engine's built-in GLSL ES 1.00 sources. The program puts its precision line and the E2D_
// uniform block in front of each, so the sources use E2D_MVPMatrix, E2D_Texture0, ... without
// declaring them. A vertex source and a fragment source pair up through equal varying names.

namespace e2d {
namespace shaders {

// Vertex sources.
extern const char* const positionUColorVert;          // a_position; u_color, u_pointSize
extern const char* const positionColorVert;           // a_position, a_color
extern const char* const positionTextureVert;         // a_position, a_texCoord
extern const char* const positionTextureColorVert;    // a_position, a_texCoord, a_color
extern const char* const positionTextureColorNoMVPVert; // as above, projection only
extern const char* const positionColorLengthTextureVert; // a_texcoord (lower-case c), premultiplies
extern const char* const position3DVert;              // v flipped
extern const char* const skinPosition3DVert;          // a joint palette of 60 joints

// Fragment sources.
extern const char* const colorFrag;                   // vertex colour
extern const char* const textureFrag;                 // texel
extern const char* const textureA8ColorFrag;          // colour, alpha × texel alpha
extern const char* const textureColorFrag;            // colour × texel
extern const char* const textureColorAlphaTestFrag;   // discards at or below E2D_alpha_value
extern const char* const textureUColorFrag;           // texel × u_color
extern const char* const colorLengthTextureFrag;      // colour inside the unit circle
extern const char* const labelDistanceFieldNormalFrag;
extern const char* const labelDistanceFieldGlowFrag;
extern const char* const labelNormalFrag;
extern const char* const labelOutlineFrag;
extern const char* const color3DFrag;                 // u_color
extern const char* const texture3DFrag;               // texel × u_color

} // namespace shaders
} // namespace e2d
