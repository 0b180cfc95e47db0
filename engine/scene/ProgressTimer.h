#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Color.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/V3F_C4B_T2F_Quad.h"
#include "scene/Node.h"

namespace e2d {

class Sprite;

/**
 * Shows part of a sprite by a percentage: as a pie swept clockwise from twelve o'clock around a
 * midpoint (radial), or as a rectangle growing from a midpoint along the axes a change rate picks
 * (bar). The timer builds its own triangles from the sprite's quad and draws them in a custom
 * command from client memory. Points called alpha points lie in the sprite's unit square, (0, 0)
 * its bottom left and (1, 1) its top right.
 *
 * Colour and opacity live in the sprite. The vertices are built when the percentage changes and
 * dropped when the type or the sprite changes; until they are built again nothing is drawn. Their
 * storage is kept, so a percentage change never allocates.
 */
class ProgressTimer : public Node
{
public:
    enum class Type
    {
        /** A pie, clockwise from twelve o'clock. */
        RADIAL = 0,
        /** A rectangle growing from the midpoint. */
        BAR = 1,
    };

    /** Null when `initWithSprite` fails. */
    static ProgressTimer* create(Sprite* sprite);

    ~ProgressTimer() override;

    /** Percentage 0, radial, midpoint (0.5, 0.5), bar change rate (1, 1), the sprite, the
     *  textured-and-coloured program. */
    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    /** A new type drops the vertices; the next percentage change builds the new shape. */
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    /** Clamped to 0..100 (not a number counts as 0); the shape is rebuilt only on a change. */
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    /** Retains the new sprite, takes its content size (zero without one), drops the vertices. */
    void setSprite(Sprite* sprite);
    /** Each component clamped to 0..1. */
    void setMidpoint(const Vec2& point);
    Vec2 getMidpoint() const { return _midpoint; }
    /** How much each axis of a bar grows with the percentage: 1 fully, 0 not at all. */
    void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }
    Vec2 getBarChangeRate() const { return _barChangeRate; }
    /** The vertices of the current shape (empty while none is built). */
    const std::vector<V2F_C4B_T2F>& getVertices() const { return _vertexData; }
    int getVertexCount() const { return static_cast<int>(_vertexData.size()); }

    // Colour and opacity are the sprite's.
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    ProgressTimer();

    /** Every vertex takes the colour of the sprite quad's top-left vertex. */
    void updateColor() override;
    void updateProgress();
    void updateRadial();
    void updateBar();
    /** The command's callback, with what the last draw stored. */
    void onDraw();

    /** Position and texture coordinates of an alpha point (zero without a sprite). */
    Vec2 vertexFromAlphaPoint(Vec2 alpha) const;
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    /** The unit square's corners clockwise from the top right; (0, 0) for other indices. */
    static Vec2 boundaryTexCoord(int index);

    Type _type;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage;
    Sprite* _sprite;
    std::vector<V2F_C4B_T2F> _vertexData;
    CustomCommand _customCommand;
    Mat4 _drawTransform;

private:
    /** Writes the vertex's position and texture coordinates for the alpha point. */
    void setVertex(V2F_C4B_T2F& vertex, const Vec2& alpha) const;

    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;
};

} // namespace e2d
