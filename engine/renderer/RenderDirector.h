#pragma once

#include "foundation/math/Mat4.h"
#include "platform/PlatformDirector.h"

namespace e2d {

class Renderer;
class TextureCache;

/** The three matrix stacks of the director. Any other value is ignored by the stack operations. */
enum class MATRIX_STACK_TYPE
{
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

/** What the renderer and audio floor needs of the frame driver: the renderer, the texture cache,
 *  the matrix stacks and the frame count. */
class RenderDirector : public PlatformDirector
{
public:
    static RenderDirector* getInstance() { return static_cast<RenderDirector*>(PlatformDirector::getInstance()); }
    static RenderDirector* peekInstance() { return static_cast<RenderDirector*>(PlatformDirector::peekInstance()); }

    virtual Renderer* getRenderer() const = 0;
    virtual TextureCache* getTextureCache() const = 0;
    virtual unsigned int getTotalFrames() const = 0;
    virtual double getAnimationInterval() const = 0;

    virtual void pushMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void popMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void loadIdentityMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) = 0;
    virtual Mat4 getMatrix(MATRIX_STACK_TYPE type) const = 0;
    virtual void resetMatrixStack() = 0;

protected:
    RenderDirector() = default;
    ~RenderDirector() = default;
};

} // namespace e2d
