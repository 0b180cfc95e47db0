/*
 * Turns the colour layer's single fill into a two-colour gradient by overriding updateColor, which
 * rewrites the four corner colours. The start colour is the node's displayed colour, while the end
 * colour and both opacities are fields here. Each corner's weight comes from the corner's position
 * along the direction vector. Setters store their field and then recompute the colours; noteVector
 * only logs a vector that has no direction, and the recomputation then keeps the plain fill.
 */
#include "scene/LayerGradient.h"

#include <cmath>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"

namespace e2d {

namespace {

// √2 and 2√2 as floats: the corner weights run from 0 to 1 across the diagonal.
constexpr float kDiagonal = 1.41421354f;
constexpr float kDoubleDiagonal = 2.82842708f;

// A weight of 1 gives start, a weight of 0 gives end, and 0.5 gives the midpoint of each
// component.
Color4F mix(const Color4F& end, const Color4F& start, float weight)
{
    return Color4F(end.r + (start.r - end.r) * weight, end.g + (start.g - end.g) * weight,
                   end.b + (start.b - end.b) * weight, end.a + (start.a - end.a) * weight);
}

} // namespace

LayerGradient* LayerGradient::create()
{
    LayerGradient* layer = new LayerGradient();
    if (layer->init())
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    LayerGradient* layer = new LayerGradient();
    if (layer->initWithColor(start, end, vector))
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient::LayerGradient()
    : _endColor(Color3B::BLACK)
    , _startOpacity(255)
    , _endOpacity(255)
    , _alongVector(0.0f, -1.0f)
    , _compressedInterpolation(true)
{
}

LayerGradient::~LayerGradient()
{
}

bool LayerGradient::init()
{
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    // The fields are stored before the base init because that init calls updateColor, which
    // dispatches to the override here and reads them. The start colour goes in at alpha 255, so
    // the node's opacity stays full and the start alpha acts only through _startOpacity.
    noteVector(vector);
    _endColor.r = end.r;
    _endColor.g = end.g;
    _endColor.b = end.b;
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const
{
    return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

void LayerGradient::setStartColor(const Color3B& color)
{
    setColor(color);
}

const Color3B& LayerGradient::getStartColor() const
{
    return _realColor;
}

void LayerGradient::setEndColor(const Color3B& color)
{
    _endColor = color;
    updateColor();
}

const Color3B& LayerGradient::getEndColor() const
{
    return _endColor;
}

uint8_t LayerGradient::getStartOpacity() const
{
    return _startOpacity;
}

uint8_t LayerGradient::getEndOpacity() const
{
    return _endOpacity;
}

void LayerGradient::setVector(const Vec2& vector)
{
    noteVector(vector);
    _alongVector = vector;
    updateColor();
}

const Vec2& LayerGradient::getVector() const
{
    return _alongVector;
}

bool LayerGradient::isCompressedInterpolation() const
{
    return _compressedInterpolation;
}

void LayerGradient::noteVector(const Vec2& vector)
{
    const float length = vector.length();
    // The negated comparison also catches a NaN length, since NaN compares false with everything.
    if (!(length > 0.0f) || !std::isfinite(length))
        log("LayerGradient: the vector (%g, %g) gives no direction; the layer is one colour",
            static_cast<double>(vector.x), static_cast<double>(vector.y));
}

void LayerGradient::updateColor()
{
    // The base fill runs first, so a vector with no direction leaves every corner at the start
    // colour and the displayed opacity.
    LayerColor::updateColor();

    const float h = _alongVector.length();
    // Also stops a vector with a non-finite component, which would spread NaN into the colours.
    if (h == 0.0f || !std::isfinite(h))
        return;

    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    const float c = kDiagonal;
    if (_compressedInterpolation)
    {
        // Scaling by √2 over |x|+|y| stretches an axis-aligned vector to length √2 and leaves a
        // diagonal one unchanged. For (0, -1), u becomes (0, -1.414). Corner 0 then gets (1.414 +
        // 0 - 1.414) / 2.828 = 0, the end colour, and corner 2 gets (1.414 + 0 + 1.414) / 2.828 =
        // 1, the start colour.
        const float factor = c / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * factor, u.y * factor);
    }

    // Each end's alpha is the node's opacity times its own opacity: node opacity 255 and start
    // opacity 128 give 0.502.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f,
                        _displayedColor.b / 255.0f, opacity * _startOpacity / 255.0f);
    const Color4F end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                      opacity * _endOpacity / 255.0f);

    const float d = kDoubleDiagonal;
    _squareColors[0] = mix(end, start, (c + u.x + u.y) / d);
    _squareColors[1] = mix(end, start, (c - u.x + u.y) / d);
    _squareColors[2] = mix(end, start, (c + u.x - u.y) / d);
    _squareColors[3] = mix(end, start, (c - u.x - u.y) / d);
}

} // namespace e2d
