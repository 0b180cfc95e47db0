/*
 * Helpers shared by renderer tests: a translation matrix, a pair of GL buffers holding one
 * rectangle as two indexed triangles, and a program state set to read 2D positions from the bound
 * vertex buffer. MeshBuffers leaves both buffer targets unbound after uploading, so the binds made
 * by the renderer decide what is current.
 */
#include "RenderTestSupport.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"

namespace e2d_test {

e2d::Mat4 translation(float x, float y)
{
    e2d::Mat4 matrix;
    e2d::Mat4::createTranslation(x, y, 0.0f, &matrix);
    return matrix;
}

MeshBuffers::MeshBuffers(float x0, float y0, float x1, float y1)
{
    // Corners in the order (x0, y0), (x1, y0), (x1, y1), (x0, y1); indices 0, 1, 2 and 0, 2, 3
    // split the rectangle along a diagonal into six indices.
    const GLfloat positions[] = {x0, y0, x1, y0, x1, y1, x0, y1};
    const GLushort indices[] = {0, 1, 2, 0, 2, 3};
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

MeshBuffers::~MeshBuffers()
{
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &indexBuffer);
}

e2d::GLProgramState* meshState(const char* key)
{
    e2d::GLProgramState* state = e2d::GLProgramState::getOrCreateWithGLProgramName(key);
    // A null state is returned unchanged; otherwise the cache's shared state is changed for every
    // user of the key.
    if (state != nullptr)
        state->setVertexAttribPointer(e2d::GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT,
                                      GL_FALSE, 0, nullptr);
    return state;
}

} // namespace e2d_test
