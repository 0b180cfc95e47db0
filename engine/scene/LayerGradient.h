#pragma once

#include <cstdint>
#include <string>

#include "foundation/math/Color.h"
#include "foundation/math/Vec2.h"
#include "scene/LayerColor.h"

namespace e2d {

/**
 * A colour layer whose corners run from a start colour (the node's colour) to an end colour
 * along a direction vector. The interpolation is compressed so that a diagonal vector reaches
 * the corners and an axis-aligned one the edges. A vector of length 0 (or not finite) leaves the
 * layer one colour. Corner colours change only with the colour, the opacity, the end colour or
 * the vector.
 */
class LayerGradient : public LayerColor
{
public:
    /** Opaque black to opaque black, over the window; null when `init` fails. */
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    LayerGradient();
    ~LayerGradient() override;

    bool init() override;
    /** Along (0, -1): the start colour at the top, the end colour at the bottom. */
    bool initWithColor(const Color4B& start, const Color4B& end);
    /** The start colour becomes the node's colour at opacity 255; the alphas become the start
     *  and end opacity. */
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    std::string getDescription() const override;

    /** The node's colour. */
    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const;
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const;
    uint8_t getStartOpacity() const;
    uint8_t getEndOpacity() const;
    void setVector(const Vec2& vector);
    const Vec2& getVector() const;
    bool isCompressedInterpolation() const;

protected:
    void updateColor() override;

    Color3B _endColor;
    uint8_t _startOpacity;
    uint8_t _endOpacity;
    Vec2 _alongVector;
    bool _compressedInterpolation;

private:
    /** Logs a vector that gives no direction; the layer then draws one colour. */
    static void noteVector(const Vec2& vector);

    LayerGradient(const LayerGradient&) = delete;
    LayerGradient& operator=(const LayerGradient&) = delete;
};

} // namespace e2d
