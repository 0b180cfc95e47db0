#pragma once

#include "foundation/math/Color.h"
#include "foundation/math/Vec2.h"

namespace e2d {

class GLProgram;

/**
 * Filled shapes drawn at once, outside the render queues, with the current projection and
 * model-view and one shared program ("ShaderPosition_uColor", looked up on first use). Each
 * draw counts one batch and its vertices on the director's renderer. The director's purge frees
 * the shared state; the next draw looks the program up again.
 */
namespace DrawPrimitives {

/** The axis-aligned rectangle between two corners. */
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
/** A convex polygon of `numberOfPoints` points, as a triangle fan. Null points with a count
 *  above 0 draw nothing (logged). */
void drawSolidPoly(const Vec2* points, unsigned int numberOfPoints, const Color4F& color);
/** Releases the shared program; the next draw initialises again. */
void free();

/** The shared program, or null before the first draw and after `free`. */
GLProgram* getProgram();

} // namespace DrawPrimitives
} // namespace e2d
