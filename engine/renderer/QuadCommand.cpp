/*
 * Holds a run of quads with one material and the id that the renderer compares to merge neighbours
 * into one draw. init stores the per-frame fields and hashes again only when the material changed.
 * generateMaterialID yields 0, which never batches, when there is no program state or it carries
 * uniforms. Otherwise it hashes the program name, texture and blend factors with XXH32.
 * useMaterial binds the texture, the blend function and the program state before the renderer
 * draws the run.
 */
#include "renderer/QuadCommand.h"

#include <xxhash.h>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace e2d {

QuadCommand::QuadCommand()
{
    _type = Type::QUAD;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
                       const Mat4& mv)
{
    _globalOrder = globalOrder;
    _quads = quads;
    _quadCount = quadCount;
    // Clearing the world pointer makes getModelView return the copied _mv and isWorldSpace report
    // false, even after an earlier initWorldSpace.
    _worldModelView = nullptr;
    _mv = mv;
    if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState)
        setMaterial(textureID, glProgramState, blendType);
}

void QuadCommand::setMaterial(GLuint textureID, GLProgramState* glProgramState,
                              const BlendFunc& blendType)
{
    _textureID = textureID;
    _blendType = blendType;
    _glProgramState = glProgramState;
    generateMaterialID();
}

void QuadCommand::generateMaterialID()
{
    // Uniform values belong to the state, not to the id: such commands never batch.
    if (_glProgramState == nullptr || _glProgramState->getUniformCount() > 0)
    {
        _materialID = 0;
        return;
    }
    const GLProgram* program = _glProgramState->getGLProgram();
    const std::uint32_t key[4] = {program != nullptr ? program->getProgram() : 0u, _textureID,
                                  _blendType.src, _blendType.dst};
    _materialID = XXH32(key, sizeof key, 0);
}

void QuadCommand::useMaterial() const
{
    if (_glProgramState == nullptr)
        return;
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    _glProgramState->apply(getModelView());
}

} // namespace e2d
