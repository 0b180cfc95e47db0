#pragma once

#include "platform/linux/GL.h"

#include "foundation/math/Mat4.h"

namespace e2d {
class GLProgramState;
}

namespace e2d_test {

e2d::Mat4 translation(float x, float y);

/** A vertex buffer of 2D positions holding the rectangle (x0, y0)-(x1, y1) and an index buffer
 *  of its two triangles (6 indices); deleted with the object. */
class MeshBuffers
{
public:
    MeshBuffers(float x0, float y0, float x1, float y1);
    ~MeshBuffers();
    MeshBuffers(const MeshBuffers&) = delete;
    MeshBuffers& operator=(const MeshBuffers&) = delete;

    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
};

/** The shared state of program `key` with "a_position" fed two floats a vertex from offset 0 of
 *  the bound vertex buffer (for meshes over MeshBuffers). */
e2d::GLProgramState* meshState(const char* key);

} // namespace e2d_test
