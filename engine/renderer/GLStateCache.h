#pragma once

#include "platform/linux/GL.h"

#include <cstdint>

namespace e2d {

/**
 * The one place that changes the GL program, blend function, 2D texture bindings, active texture
 * unit, vertex array object and enabled vertex attributes. Each function remembers what it set
 * and skips the GL call when the request is already in place, so callers may ask for their full
 * state before every draw. Frame thread only. A direct GL call that changes any of this state
 * leaves the cache wrong until `invalidateStateCache`.
 */
namespace GLStateCache {

/** The number of texture units the cache keeps; higher units are refused (logged). */
constexpr GLuint kMaxTextureUnits = 16;

/** Enabled-attribute mask bits, one per predefined attribute location. */
enum : std::uint32_t
{
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_NORMAL = 1 << 3,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

/** Forgets everything (program, textures, blend, VAO, attribute mask) without a GL call, so the
 *  next request of each kind reaches GL; also resets the director's matrix stacks when a director
 *  exists. The active texture unit is kept. */
void invalidateStateCache();

/** glUseProgram when `program` is not the current one. */
void useProgram(GLuint program);
/** glDeleteProgram, forgetting it first when it is the current program. */
void deleteProgram(GLuint program);

/** {GL_ONE, GL_ZERO} disables blending (no glBlendFunc); any other pair enables it and sets it. */
void blendFunc(GLenum src, GLenum dst);

/** glActiveTexture when `unit` (GL_TEXTURE0 + n) is not the active one. Code that changes a
 *  texture through its binding (uploads, filters) makes its unit active first: a texture already
 *  cached on unit 0 is not bound again, whatever unit is active. */
void activeTexture(GLenum unit);

/** `bindTexture2DN(0, texture)`. */
void bindTexture2D(GLuint texture);
/** Binds on `unit` (below kMaxTextureUnits), activating the unit first when it is not the
 *  active one. A texture already cached on the unit costs nothing, whatever unit is active. */
void bindTexture2DN(GLuint unit, GLuint texture);
/** Clears every unit holding the texture, then glDeleteTextures. */
void deleteTexture(GLuint texture);

/** glBindVertexArrayOES when VAOs are supported and `vao` is not bound; nothing otherwise. */
void bindVAO(GLuint vao);
/** Binds VAO 0, then enables or disables only the attributes (0-15) whose bit changed. */
void enableVertexAttribs(std::uint32_t flags);

/** The director calls this after setting a projection; nothing depends on it. */
void markProjectionChanged();

} // namespace GLStateCache
} // namespace e2d
