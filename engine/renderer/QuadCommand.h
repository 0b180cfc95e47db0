#pragma once

#include "platform/linux/GL.h"

#include <cstdint>
#include <sys/types.h>

#include "foundation/math/BlendFunc.h"
#include "foundation/math/Mat4.h"
#include "renderer/RenderCommand.h"
#include "renderer/V3F_C4B_T2F_Quad.h"

namespace e2d {

class GLProgramState;

/**
 * A run of textured quads with one material (texture, program state, blend). The quads are in
 * node space, and the renderer transforms them by the model-view matrix into its vertex buffer,
 * or already in world space, and the renderer copies them as they are. Neighbours of equal
 * material id are drawn with one call; material id 0 never joins a neighbour. The quads are not
 * owned and must stay valid until the frame is rendered.
 */
class QuadCommand : public RenderCommand
{
public:
    QuadCommand();
    ~QuadCommand() override;

    /** Called by the owner every frame before queueing. The material id is derived again only
     *  when the texture, the program state or the blend function changed. */
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
              const Mat4& mv);

    /** The same for quads already in world space, which the renderer copies unchanged. The
     *  matrix, which the program state is still given, is kept by reference: like the quads it
     *  must stay valid until the frame is rendered (a node's own model-view matrix does). */
    void initWorldSpace(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                        const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
                        const Mat4& mv)
    {
        _globalOrder = globalOrder;
        _quads = quads;
        _quadCount = quadCount;
        _worldModelView = &mv;
        if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState)
            setMaterial(textureID, glProgramState, blendType);
    }

    /** Texture on unit 0, blend function, then the program state with this command's matrix. */
    void useMaterial() const;

    std::uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadCount; }
    const Mat4& getModelView() const { return _worldModelView ? *_worldModelView : _mv; }
    /** Whether the quads are in world space already. */
    bool isWorldSpace() const { return _worldModelView != nullptr; }

private:
    /** Takes a new material and derives its id. */
    void setMaterial(GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType);
    void generateMaterialID();

    std::uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    ssize_t _quadCount = 0;
    // Set for quads in world space: their matrix, referred to rather than copied.
    const Mat4* _worldModelView = nullptr;
    Mat4 _mv;
};

} // namespace e2d
