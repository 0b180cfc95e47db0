#pragma once

#include <string>

#include "foundation/math/BlendFunc.h"
#include "foundation/math/Color.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/Vec2.h"
#include "foundation/math/Vec3.h"
#include "renderer/CustomCommand.h"
#include "scene/BlendProtocol.h"
#include "scene/Layer.h"

namespace e2d {

/**
 * A layer that fills its content rectangle with its colour and opacity, one colour per corner.
 * Drawing transforms the four corners on the CPU and queues one custom command that draws them
 * as a strip with the position-and-colour program for eye-space vertices.
 */
class LayerColor : public Layer, public BlendProtocol
{
public:
    /** Transparent black over the window; null when `init` fails. */
    static LayerColor* create();
    /** The colour, its alpha as opacity, over (width × height). */
    static LayerColor* create(const Color4B& color, float width, float height);
    /** The colour over the window. */
    static LayerColor* create(const Color4B& color);

    /** Blend function (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) until an initWithColor. */
    LayerColor();
    ~LayerColor() override;

    /** Transparent black over the window. */
    bool init() override;
    bool initWithColor(const Color4B& color);
    /** Straight-alpha blending, the colour and its alpha, the size, the program. */
    bool initWithColor(const Color4B& color, float width, float height);

    std::string getDescription() const override;

    /** Updates the corners and then the node, even when the size is unchanged. */
    void setContentSize(const Size& size) override;

    using Layer::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    /** The corner colours, in the order (0,0), (width,0), (0,height), (width,height). */
    const Color4F* getSquareColors() const { return _squareColors; }
    /** The corners as the last draw transformed them, same order. */
    const Vec3* getTransformedVertices() const { return _noMVPVertices; }

protected:
    /** Every corner takes the displayed colour and opacity. */
    void updateColor() override;
    /** The command's callback: issues the GL calls with what the last draw stored. */
    void onDraw();

    BlendFunc _blendFunc;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
    // What the last draw received, read by the command's callback: binding them into the
    // callback would allocate every frame.
    Mat4 _drawTransform;
    uint32_t _drawFlags;

private:
    LayerColor(const LayerColor&) = delete;
    LayerColor& operator=(const LayerColor&) = delete;
};

} // namespace e2d
