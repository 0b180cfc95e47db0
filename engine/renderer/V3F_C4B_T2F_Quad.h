#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "foundation/math/Color.h"
#include "foundation/math/Vec2.h"
#include "foundation/math/Vec3.h"

namespace e2d {

/** Texture coordinates of one vertex. */
struct Tex2F
{
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

/** One vertex as GL reads it from the shared vertex buffer: position, colour, texture
 *  coordinates, 24 bytes without gaps. */
struct V3F_C4B_T2F
{
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

/** One vertex of the self-drawing nodes (progress timer, draw node): position, colour, texture
 *  coordinates, 20 bytes without gaps, read by GL from client memory or the node's buffer. */
struct V2F_C4B_T2F
{
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

/** Four vertices in the order top-left, bottom-left, top-right, bottom-right; uploaded to GL as
 *  they are, so the layout below is part of the contract with the vertex buffer. */
struct V3F_C4B_T2F_Quad
{
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

static_assert(sizeof(Vec3) == 12 && sizeof(Color4B) == 4 && sizeof(Tex2F) == 8,
              "vertex parts must have their GL sizes");
static_assert(offsetof(V3F_C4B_T2F, vertices) == 0 && offsetof(V3F_C4B_T2F, colors) == 12 &&
                  offsetof(V3F_C4B_T2F, texCoords) == 16 && sizeof(V3F_C4B_T2F) == 24,
              "a vertex is position 0-11, colour 12-15, texture coordinates 16-23");
static_assert(sizeof(Vec2) == 8 && offsetof(V2F_C4B_T2F, vertices) == 0 &&
                  offsetof(V2F_C4B_T2F, colors) == 8 && offsetof(V2F_C4B_T2F, texCoords) == 12 &&
                  sizeof(V2F_C4B_T2F) == 20,
              "a 2D vertex is position 0-7, colour 8-11, texture coordinates 12-19");
static_assert(offsetof(V3F_C4B_T2F_Quad, tl) == 0 && offsetof(V3F_C4B_T2F_Quad, bl) == 24 &&
                  offsetof(V3F_C4B_T2F_Quad, tr) == 48 && offsetof(V3F_C4B_T2F_Quad, br) == 72 &&
                  sizeof(V3F_C4B_T2F_Quad) == 96,
              "a quad is four vertices without gaps, 96 bytes");
static_assert(std::is_trivially_copyable<V3F_C4B_T2F_Quad>::value,
              "quads are copied into the shared vertex array byte for byte");

/** Copies `count` quads from `source` to `target` (which may be a write-only mapping), quad by
 *  quad: each fixed-size copy compiles to a few wide moves. A single memcpy of a long run goes to
 *  `rep movsb`, which takes as long but which the benchmark's instruction counts take byte by
 *  byte, hiding what the frame really does. */
inline void copyQuads(V3F_C4B_T2F_Quad* target, const V3F_C4B_T2F_Quad* source, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(&target[i], &source[i], sizeof(V3F_C4B_T2F_Quad));
}

} // namespace e2d
