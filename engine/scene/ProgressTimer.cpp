/*
 * Draws part of a sprite as a pie or a bar by building its own vertex list from the sprite's quad.
 * A percentage change runs updateProgress, which hands off to updateRadial or updateBar; these
 * refill _vertexData from alpha points mapped through vertexFromAlphaPoint and
 * textureCoordFromAlphaPoint. updateColor copies the colour of the sprite quad's top-left vertex
 * into every vertex. draw only records the transform and queues _customCommand, whose callback
 * onDraw later feeds _vertexData to GL from client memory as a fan or a strip.
 */
#include "scene/ProgressTimer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "scene/SceneDirector.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace e2d {

namespace {

// The radial shape has at most seven vertices (the centre, twelve o'clock, four corners, the
// hit point); the bar has four.
constexpr std::size_t kMaxVertices = 8;

// Pins a component into 0..1 for setMidpoint: -0.2 becomes 0 and 1.3 becomes 1.
float clamp01(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

} // namespace

// Returns an autoreleased timer, or null when allocation or initWithSprite fails; a failed timer
// is deleted here, and deleting null does nothing.
ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    auto* timer = new (std::nothrow) ProgressTimer();
    if (timer && timer->initWithSprite(sprite))
    {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

ProgressTimer::ProgressTimer()
    : _type(Type::RADIAL), _percentage(0.0f), _sprite(nullptr)
{
    // Eight covers the radial maximum of seven, so later resizes in updateRadial and updateBar
    // stay within this capacity.
    _vertexData.reserve(kMaxVertices);
    // Bound once: the callback reads the transform the draw stored.
    _customCommand.func = [this]() { onDraw(); };
}

ProgressTimer::~ProgressTimer()
{
    if (_sprite)
        _sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    if (!Node::init())
        return false;
    // Only a re-initialised timer can have a nonzero percentage here; the vertex list is cleared
    // just after, so after init nothing is drawn until the percentage next changes.
    if (_percentage != 0.0f)
    {
        _percentage = 0.0f;
        updateProgress();
    }
    _vertexData.clear();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _midpoint = Vec2(0.5f, 0.5f);
    _barChangeRate = Vec2(1.0f, 1.0f);
    // setSprite comes after the defaults so the content size is taken from the sprite; with a null
    // sprite the size is zero.
    setSprite(sprite);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

void ProgressTimer::setPercentage(float percentage)
{
    // A NaN would fail every comparison below, so it is mapped to 0 first.
    if (std::isnan(percentage))
        percentage = 0.0f;
    // The comparison uses the unclamped value: with the percentage already at 100, setting 150
    // differs from 100 and rebuilds the same full shape.
    if (_percentage != percentage)
    {
        _percentage = std::min(std::max(percentage, 0.0f), 100.0f);
        updateProgress();
    }
}

void ProgressTimer::setMidpoint(const Vec2& point)
{
    _midpoint = Vec2(clamp01(point.x), clamp01(point.y));
}

void ProgressTimer::setType(Type type)
{
    // Setting the same type keeps the vertices; a new type leaves nothing to draw until
    // setPercentage changes the value.
    if (type != _type)
    {
        _vertexData.clear();
        _type = type;
    }
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    // The same sprite keeps its vertices and its reference count as they are.
    if (_sprite == sprite)
        return;
    // After this _sprite is the new sprite, which the destructor releases when the timer goes.
    retainInto(_sprite, sprite);
    setContentSize(_sprite ? _sprite->getContentSize() : Size::ZERO);
    _vertexData.clear();
}

void ProgressTimer::setColor(const Color3B& color)
{
    // With no sprite the colour has nowhere to be stored, so the call does nothing.
    if (!_sprite)
        return;
    _sprite->setColor(color);
    // updateColor copies the sprite quad's colour into the timer's own vertices, which do not
    // follow the sprite by themselves.
    updateColor();
}

const Color3B& ProgressTimer::getColor() const
{
    return _sprite ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setOpacity(uint8_t opacity)
{
    if (!_sprite)
        return;
    _sprite->setOpacity(opacity);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const
{
    return _sprite ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::updateColor()
{
    if (!_sprite || _vertexData.empty())
        return;
    // Only the top-left colour is read; Sprite::updateColor writes one colour to all four corners,
    // with RGB scaled by opacity when it modifies RGB.
    const Color4B colour = _sprite->getQuad().tl.colors;
    for (V2F_C4B_T2F& vertex : _vertexData)
        vertex.colors = colour;
}

void ProgressTimer::updateProgress()
{
    // No default branch: each Type value has a case.
    switch (_type)
    {
    case Type::RADIAL:
        updateRadial();
        break;
    case Type::BAR:
        updateBar();
        break;
    }
}

Vec2 ProgressTimer::boundaryTexCoord(int index)
{
    // The corners are the bit pairs of 0x4B from the low end: x = bit 2i + 1, y = bit 2i.
    constexpr unsigned kCorners = 0x4B;
    // Only 0..3 name corners; updateRadial reduces its indices with % 4, so it never asks for
    // others.
    if (index < 0 || index >= 4)
        return Vec2::ZERO;
    return Vec2(static_cast<float>((kCorners >> (2 * index + 1)) & 1),
                static_cast<float>((kCorners >> (2 * index)) & 1));
}

Vec2 ProgressTimer::vertexFromAlphaPoint(Vec2 alpha) const
{
    if (!_sprite)
        return Vec2::ZERO;
    // Interpolates between the quad's bottom-left and top-right positions: (0, 0) maps to bl, (1,
    // 1) to tr and (0.5, 0.5) to the centre. The quad is treated as an axis-aligned rectangle.
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x,
                min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const
{
    if (!_sprite)
        return Tex2F();
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Tex2F min = quad.bl.texCoords;
    const Tex2F max = quad.tr.texCoords;
    // A frame stored turned in its texture runs its texture axes the other way round.
    if (_sprite->isTextureRectRotated())
        std::swap(alpha.x, alpha.y);
    // This is the same interpolation on texture coordinates. A flipped sprite has its bl and tr
    // coordinates swapped by setTextureCoords, so the flip carries through here.
    return Tex2F(min.u * (1.0f - alpha.x) + max.u * alpha.x,
                 min.v * (1.0f - alpha.y) + max.v * alpha.y);
}

void ProgressTimer::setVertex(V2F_C4B_T2F& vertex, const Vec2& alpha) const
{
    vertex.vertices = vertexFromAlphaPoint(alpha);
    vertex.texCoords = textureCoordFromAlphaPoint(alpha);
}

void ProgressTimer::updateRadial()
{
    if (!_sprite)
        return;

    // Worked: 25 percent gives alpha 0.25 and angle 1.5π. Rotating topMid by that angle about the
    // midpoint gives percentagePt, the far end of the ray from the midpoint whose crossing with
    // the square's border is the hit point.
    const float alpha = _percentage / 100.0f;
    const float angle = 2.0f * static_cast<float>(M_PI) * (1.0f - alpha);

    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // Both ends skip the intersection search. At 0 no corners are used (three vertices, an empty
    // fan); at 100 all four corners are used and the hit at topMid closes the fan.
    if (alpha == 0.0f)
    {
        hit = topMid;
        index = 0;
    }
    else if (alpha == 1.0f)
    {
        hit = topMid;
        index = 4;
    }
    else
    {
        // Five edges are tried: edge i runs from corner i % 4 to corner (i + 3) % 4, and the top
        // edge is split at the midpoint's x into edges 0 and 4. The edge with the smallest ray
        // parameter t ≥ 0 wins, and its i is the number of corners that come before the hit.
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i)
        {
            const int pIndex = (i + 3) % 4;
            Vec2 edgePtA = boundaryTexCoord(i % 4);
            Vec2 edgePtB = boundaryTexCoord(pIndex);
            // The top edge is split at twelve o'clock: the sweep starts and ends there.
            if (i == 0)
                edgePtB = edgePtA * _midpoint.x + edgePtB * (1.0f - _midpoint.x);
            else if (i == 4)
                edgePtA = edgePtA * _midpoint.x + edgePtB * (1.0f - _midpoint.x);

            float s = 0.0f;
            float t = 0.0f;
            if (Vec2::isLineIntersect(edgePtA, edgePtB, _midpoint, percentagePt, &s, &t))
            {
                // The two half edges count only when crossed within the segment (s in 0..1);
                // otherwise a crossing on the other half's line would be taken.
                if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f))
                    continue;
                if (t >= 0.0f && t < minT)
                {
                    minT = t;
                    index = i;
                }
            }
        }
        // A midpoint on the top edge meets no edge: nothing is swept.
        if (minT == FLT_MAX)
        {
            index = 0;
            hit = topMid;
        }
        else
        {
            // The hit lies minT of the way from the midpoint to percentagePt, which puts it on the
            // border.
            hit = _midpoint + (percentagePt - _midpoint) * minT;
        }
    }

    // Fan layout: centre, topMid, the index corners passed, then the hit; index 2, for example,
    // gives five vertices.
    const std::size_t count = static_cast<std::size_t>(index + 3);
    // When the count is unchanged only the hit vertex is rewritten and the rest are kept from the
    // last build; a count change rewrites them all.
    const bool sameIndexCount = count == _vertexData.size();
    if (!sameIndexCount)
        _vertexData.resize(count);
    // This runs before the positions are set because setVertex writes only positions and texture
    // coordinates, so newly sized vertices get their colour here.
    updateColor();
    if (!sameIndexCount)
    {
        setVertex(_vertexData[0], _midpoint);
        setVertex(_vertexData[1], topMid);
        for (int i = 0; i < index; ++i)
            setVertex(_vertexData[static_cast<std::size_t>(i + 2)], boundaryTexCoord(i));
    }
    setVertex(_vertexData[count - 1], hit);
}

void ProgressTimer::updateBar()
{
    if (!_sprite)
        return;

    const float alpha = _percentage / 100.0f;
    // Per axis the half-extent is (1 − rate + alpha · rate) / 2. Worked: rate (1, 0), alpha 0.5
    // and midpoint (0, 0.5) give offset (0.25, 0.5), min (−0.25, 0) and max (0.25, 1); the shift
    // below then makes x run 0..0.5.
    const Vec2 alphaOffset = Vec2(1.0f * (1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                                  1.0f * (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                             0.5f;
    Vec2 min = _midpoint - alphaOffset;
    Vec2 max = _midpoint + alphaOffset;

    // Shifted, not cut, into the unit square: a bar from an edge grows away from it.
    if (min.x < 0.0f)
    {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f)
    {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f)
    {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f)
    {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    // Strip order is top-left, bottom-left, top-right, bottom-right: two triangles sharing the
    // bottom-left to top-right diagonal.
    const bool fresh = _vertexData.size() != 4;
    if (fresh)
        _vertexData.resize(4);
    setVertex(_vertexData[0], Vec2(min.x, max.y));
    setVertex(_vertexData[1], Vec2(min.x, min.y));
    setVertex(_vertexData[2], Vec2(max.x, max.y));
    setVertex(_vertexData[3], Vec2(max.x, min.y));
    // New vertices have no colour yet.
    if (fresh)
        updateColor();
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    // Nothing is queued while no shape is built or there is no sprite.
    if (_vertexData.empty() || !_sprite)
        return;
    // The command runs after the visit, so the transform is copied here for onDraw to read.
    _customCommand.init(_globalZOrder);
    _drawTransform = transform;
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw()
{
    GLProgram* program = getGLProgram();
    if (!program || !_sprite || _vertexData.empty())
        return;
    program->use();
    program->setUniformsForBuiltins(_drawTransform);

    // The sprite's blend function and texture are used, so the partial shape blends as the sprite
    // would; with no texture, 0 is bound.
    const BlendFunc& blend = _sprite->getBlendFunc();
    GLStateCache::blendFunc(blend.src, blend.dst);
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    Texture2D* texture = _sprite->getTexture();
    GLStateCache::bindTexture2D(texture ? texture->getName() : 0);

    // Client memory: with a buffer bound GL would read the pointers as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const unsigned char*>(_vertexData.data());
    constexpr GLsizei kStride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(V2F_C4B_T2F, vertices));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(V2F_C4B_T2F, colors));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(V2F_C4B_T2F, texCoords));

    const GLsizei count = static_cast<GLsizei>(_vertexData.size());
    // The radial list starts at the centre, so it is drawn as a fan; the bar's four vertices are
    // laid out for a strip.
    glDrawArrays(_type == Type::RADIAL ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP, 0, count);

    // The renderer's statistics count this as one batch holding all its vertices.
    Renderer* renderer = SceneDirector::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(count);
}

} // namespace e2d
