#pragma once

#include "platform/linux/GL.h"

#include <cstdint>
#include <sys/types.h>

#include "foundation/math/BlendFunc.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/Vec4.h"
#include "renderer/RenderCommand.h"

namespace e2d {

class GLProgramState;

/**
 * An indexed mesh drawn from its own vertex and index buffers with its own cull and depth state.
 * Consecutive meshes of equal material id share one set-up: the renderer calls preBatchDraw for
 * the first of a run, batchDraw for each, and postBatchDraw when the run ends. With VAO support
 * the mesh records its buffers and attribute pointers in a VAO of its own on first use.
 *
 * Nothing in the engine builds meshes yet; `init` and the setters are the plain way to fill one.
 * The material id covers everything the set-up binds (program, texture, blend, buffers, cull and
 * depth state), so meshes that share it may share the set-up.
 */
class MeshCommand : public RenderCommand
{
public:
    MeshCommand();
    ~MeshCommand() override;

    /** The buffers are not owned; `indexCount` indices of `indexFormat` from offset 0. */
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, GLuint vertexBuffer, GLuint indexBuffer,
              GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv);

    void setCullFaceEnabled(bool enabled);
    void setCullFace(GLenum cullFace);
    void setDepthTestEnabled(bool enabled);
    void setDepthWriteEnabled(bool enabled);
    /** Given to the uniform "u_color" at each draw. */
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    /** Three rows per joint, `size` rows in all; not owned. Size 0 or no palette: none is set. */
    void setMatrixPalette(const Vec4* matrixPalette, int size);

    /** Render state, texture, blend, then the VAO (built on first use) or the buffers and
     *  attribute pointers. */
    void preBatchDraw();
    /** Colour and palette uniforms, program with this mesh's matrix, uniforms, one draw. */
    void batchDraw();
    /** Undoes the render state and unbinds what preBatchDraw bound. */
    void postBatchDraw();

    std::uint32_t getMaterialID() const { return _materialID; }
    GLuint getVAO() const { return _vao; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }

private:
    void generateMaterialID();
    void applyRenderState();
    void restoreRenderState();
    void buildVAO();
    void releaseVAO();

    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    const Vec4* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    std::uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    ssize_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    Mat4 _mv;
};

} // namespace e2d
