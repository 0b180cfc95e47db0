#pragma once

#include "platform/linux/GL.h"

#include "foundation/math/BlendFunc.h"
#include "foundation/math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace e2d {

class GLProgram;
class TextureAtlas;

/** A whole texture atlas drawn in one call with one program, blend function and model-view
 *  matrix. Neither the program nor the atlas is owned. */
class BatchCommand : public RenderCommand
{
public:
    BatchCommand();
    ~BatchCommand() override;

    void init(float globalOrder, GLProgram* shader, const BlendFunc& blendType,
              TextureAtlas* textureAtlas, const Mat4& modelViewTransform);
    /** Program with its built-ins, texture on unit 0, blend function, then the atlas's quads.
     *  Without a program or an atlas there is nothing to draw. */
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

private:
    GLuint _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

} // namespace e2d
