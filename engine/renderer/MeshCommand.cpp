/*
 * Describes one indexed mesh draw with its own cull and depth state. It derives a material id from
 * everything its set-up binds, so the renderer can share one set-up across consecutive meshes of
 * equal id. init and the setters hash the id again whenever a hashed field changes, and init also
 * drops the VAO when the program state or a buffer changes. preBatchDraw binds state plus either a
 * lazily built VAO or the raw buffers, batchDraw sets uniforms and issues one glDrawElements, and
 * postBatchDraw undoes what preBatchDraw turned on.
 */
#include "renderer/MeshCommand.h"

#include <xxhash.h>

#include "platform/Configuration.h"
#include "renderer/RenderDirector.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace e2d {

MeshCommand::MeshCommand()
{
    _type = Type::MESH;
}

MeshCommand::~MeshCommand()
{
    releaseVAO();
}

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv)
{
    _globalOrder = globalOrder;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;

    // Of init's arguments only texture, program state, blend and the two buffers feed the id.
    // Order, primitive, index format, count and matrix change every frame without a new hash.
    if (_textureID != textureID || _glProgramState != glProgramState || _blendType != blendType ||
        _vertexBuffer != vertexBuffer || _indexBuffer != indexBuffer)
    {
        // A VAO records the old buffers and attribute pointers: build it again on next use.
        if (_glProgramState != glProgramState || _vertexBuffer != vertexBuffer ||
            _indexBuffer != indexBuffer)
            releaseVAO();
        _textureID = textureID;
        _glProgramState = glProgramState;
        _blendType = blendType;
        _vertexBuffer = vertexBuffer;
        _indexBuffer = indexBuffer;
        generateMaterialID();
    }
}

void MeshCommand::setCullFaceEnabled(bool enabled)
{
    _cullFaceEnabled = enabled;
    generateMaterialID();
}

void MeshCommand::setCullFace(GLenum cullFace)
{
    _cullFace = cullFace;
    generateMaterialID();
}

void MeshCommand::setDepthTestEnabled(bool enabled)
{
    _depthTestEnabled = enabled;
    generateMaterialID();
}

void MeshCommand::setDepthWriteEnabled(bool enabled)
{
    _depthWriteEnabled = enabled;
    generateMaterialID();
}

// The palette leaves the material id alone, since it is a uniform set per draw in batchDraw.
void MeshCommand::setMatrixPalette(const Vec4* matrixPalette, int size)
{
    _matrixPalette = matrixPalette;
    _matrixPaletteSize = size;
}

// Packs eight 32-bit words and hashes them with XXH32, seed 0. The state bits are 1 for cull, 2
// for depth test and 4 for depth write, so culling plus depth test gives 3. The cull face enters
// the key only while culling is on, so changing it on a mesh that does not cull keeps the id.
void MeshCommand::generateMaterialID()
{
    const GLProgram* program =
        _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
    const std::uint32_t renderState = (_cullFaceEnabled ? 1u : 0u) |
                                      (_depthTestEnabled ? 2u : 0u) |
                                      (_depthWriteEnabled ? 4u : 0u);
    const std::uint32_t key[8] = {program != nullptr ? program->getProgram() : 0u,
                                  _textureID,
                                  _blendType.src,
                                  _blendType.dst,
                                  _vertexBuffer,
                                  _indexBuffer,
                                  renderState,
                                  _cullFaceEnabled ? _cullFace : 0u};
    _materialID = XXH32(key, sizeof key, 0);
}

// Only turns state on; whatever is off here stays as the previous command left it.
// restoreRenderState turns off exactly what this turned on.
void MeshCommand::applyRenderState()
{
    if (_cullFaceEnabled)
    {
        glEnable(GL_CULL_FACE);
        glCullFace(_cullFace);
    }
    if (_depthTestEnabled)
        glEnable(GL_DEPTH_TEST);
    if (_depthWriteEnabled)
        glDepthMask(GL_TRUE);
}

void MeshCommand::restoreRenderState()
{
    if (_cullFaceEnabled)
        glDisable(GL_CULL_FACE);
    if (_depthTestEnabled)
        glDisable(GL_DEPTH_TEST);
    if (_depthWriteEnabled)
        glDepthMask(GL_FALSE);
}

void MeshCommand::preBatchDraw()
{
    if (_glProgramState == nullptr)
        return;
    applyRenderState();
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);

    // VAO support is checked on each pre-draw that has no VAO yet. Without support, the buffers
    // and attribute pointers are bound directly every time.
    if (_vao == 0 && Configuration::getInstance()->supportsShareableVAO())
        buildVAO();
    if (_vao != 0)
    {
        GLStateCache::bindVAO(_vao);
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        _glProgramState->applyAttributes(true);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::batchDraw()
{
    if (_glProgramState == nullptr)
        return;
    // Colour and palette are set for every mesh, including later members of a shared run, because
    // preBatchDraw binds nothing per mesh.
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize != 0 && _matrixPalette != nullptr)
    {
        const Vec4* palette = _matrixPalette;
        const int rows = _matrixPaletteSize;
        // The lambda captures the pointer and row count by value, so the palette memory must stay
        // valid until applyUniforms below runs it.
        _glProgramState->setUniformCallback(
            "u_matrixPalette", [palette, rows](GLProgram* program, Uniform* uniform) {
                program->setUniformLocationWith4fv(uniform->location, &palette->x,
                                                   static_cast<unsigned int>(rows));
            });
    }
    _glProgramState->applyGLProgram(_mv);
    _glProgramState->applyUniforms();

    // The null offset draws from the start of the bound index buffer.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);

    // Statistics are counted only when a director and a renderer exist. The vertex figure is the
    // index count, not the number of distinct vertices.
    if (RenderDirector* director = RenderDirector::peekInstance())
    {
        if (Renderer* renderer = director->getRenderer())
        {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(_indexCount);
        }
    }
}

void MeshCommand::postBatchDraw()
{
    if (_glProgramState == nullptr)
        return;
    restoreRenderState();
    if (_vao != 0)
    {
        GLStateCache::bindVAO(0);
    }
    else
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void MeshCommand::buildVAO()
{
    releaseVAO();
    // The VAO is bound first so that the attribute enables, the pointers and the element buffer
    // bound below are all recorded in it.
    glGenVertexArraysOES(1, &_vao);
    GLStateCache::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const std::uint32_t flags = _glProgramState->getVertexAttribsFlags();
    // Each set bit of the program state's attribute flags, bits 0 to 31, enables that attribute
    // index inside this VAO.
    for (GLuint index = 0; index < 32; ++index)
    {
        if ((flags & (1u << index)) != 0)
            glEnableVertexAttribArray(index);
    }
    // The enables above live in this VAO; the cache's mask describes VAO 0 and stays as it is.
    _glProgramState->applyAttributes(false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The VAO is unbound before the buffers, so clearing the element-array binding afterwards
    // leaves the VAO's recorded index buffer intact.
    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO()
{
    if (_vao == 0)
        return;
    glDeleteVertexArraysOES(1, &_vao);
    _vao = 0;
    // Resets the cache to VAO 0 so that it does not keep the deleted name as its bound VAO.
    GLStateCache::bindVAO(0);
}

} // namespace e2d
