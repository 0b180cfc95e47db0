#include "renderer/BatchCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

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
    // Seam: _textureID becomes the GL name of the atlas's texture once texture atlases exist.
}

void BatchCommand::execute()
{
    if (_shader == nullptr || _textureAtlas == nullptr)
        return;
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::blendFunc(_blendType.src, _blendType.dst);
    // Seam: the atlas draws all its quads here (TextureAtlas::drawQuads) once atlases exist.
}

} // namespace e2d
