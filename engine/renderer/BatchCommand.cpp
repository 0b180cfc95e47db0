/*
 * Holds the state for one atlas draw and replays it. init copies the order, program, blend
 * function, model-view and the atlas texture's name, and execute applies them before the atlas
 * draws its quads.
 */
#include "renderer/BatchCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace e2d {

BatchCommand::BatchCommand()
{
    _type = Type::BATCH;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* shader, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform)
{
    _globalOrder = globalOrder;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
    const Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    // The texture name is read once, at init; an atlas without a texture records 0.
    _textureID = texture != nullptr ? texture->getName() : 0;
}

void BatchCommand::execute()
{
    if (_shader == nullptr || _textureAtlas == nullptr)
        return;
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

} // namespace e2d
