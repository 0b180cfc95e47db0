/*
 * Builds and recolours the quads of a fixed-grid character label. The second create runs
 * initWithString, which sizes the atlas node for the text and passes it to setString. setString
 * trims the text, grows the texture atlas when needed, stores the text and calls
 * updateAtlasValues. updateAtlasValues writes one quad per byte, taking texture coordinates from
 * the character's grid cell, x position from its index and colour from the displayed colour and
 * opacity. updateColor rewrites only the colours of those quads, so a colour change leaves the
 * geometry alone.
 */
#include "text/LabelAtlas.h"

#include <algorithm>
#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/SceneDirector.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace e2d {

LabelAtlas* LabelAtlas::create()
{
    auto* label = new (std::nothrow) LabelAtlas();
    if (label != nullptr)
        label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& string, Texture2D* texture, int itemWidth,
                               int itemHeight, int startCharMap)
{
    auto* label = new (std::nothrow) LabelAtlas();
    if (label == nullptr)
        return nullptr;
    // The label is not yet autoreleased, so a failed initialisation deletes it directly.
    if (!label->initWithString(string, texture, itemWidth, itemHeight, startCharMap))
    {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth,
                                int itemHeight, int startCharMap)
{
    // The first quad capacity is the text's length, capped at TextureAtlas::MAX_CAPACITY, the same
    // cap setString applies.
    const auto length = static_cast<int>(
        std::min<std::size_t>(string.size(), static_cast<std::size_t>(TextureAtlas::MAX_CAPACITY)));
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, length))
        return false;
    // Only the low byte is kept: a startCharMap of 300 becomes 44.
    _mapStartChar = static_cast<unsigned char>(startCharMap);
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label)
{
    if (_textureAtlas == nullptr)
    {
        log("LabelAtlas: setString before initWithString is ignored");
        return;
    }
    std::string text = label;
    if (text.size() > static_cast<std::size_t>(TextureAtlas::MAX_CAPACITY))
    {
        log("LabelAtlas: a text of %zu characters is cut to %lld", text.size(),
            static_cast<long long>(TextureAtlas::MAX_CAPACITY));
        text.resize(static_cast<std::size_t>(TextureAtlas::MAX_CAPACITY));
    }
    const auto length = static_cast<ssize_t>(text.size());
    // Capacity only ever grows; a shorter text keeps the larger atlas, and _quadsToDraw limits
    // what is drawn.
    if (length > _textureAtlas->getTotalQuads())
        _textureAtlas->resizeCapacity(length);
    _string.swap(text);
    updateAtlasValues();
    // The size is measured in item units: 5 characters of 16 by 24 give 80 by 24.
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues()
{
    // With no cells per row, the division and modulo below would divide by zero.
    if (_itemsPerRow == 0 || _textureAtlas == nullptr || _textureAtlas->getTexture() == nullptr)
        return;
    const auto length = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    Texture2D* texture = _textureAtlas->getTexture();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    float cellWide = static_cast<float>(_itemWidth);
    float cellHigh = static_cast<float>(_itemHeight);
    if (!_ignoreContentScaleFactor)
    {
        // Cells are measured in texture pixels, so item sizes in points are scaled here, while
        // vertices below stay in item units.
        const float scale = SceneDirector::getInstance()->getContentScaleFactor();
        cellWide *= scale;
        cellHigh *= scale;
    }
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const float itemWide = static_cast<float>(_itemWidth);
    const float itemHigh = static_cast<float>(_itemHeight);

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < length; ++i)
    {
        // The difference wraps modulo 256. With a first character of '0' (48), '5' gives cell 5,
        // which is row 0, column 5 at 10 cells per row. A space (32) gives 240, which is row 24.
        const auto cell = static_cast<unsigned char>(
            static_cast<unsigned char>(_string[static_cast<std::size_t>(i)]) - _mapStartChar);
        const int row = cell / _itemsPerRow;
        const int column = cell % _itemsPerRow;
        V3F_C4B_T2F_Quad& quad = quads[i];
        const float x0 = static_cast<float>(i) * itemWide;
        if (row >= _itemsPerColumn)
        {
            // The cell lies beyond the texture: nothing to show, so no area to draw.
            quad = V3F_C4B_T2F_Quad();
            quad.bl.vertices = quad.br.vertices = quad.tl.vertices = quad.tr.vertices =
                Vec3(x0, 0.0f, 0.0f);
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
            continue;
        }
        // Coordinates are normalised: column 5 of 32-pixel cells in a 256-pixel texture spans
        // 0.625 to 0.75.
        const float left = static_cast<float>(column) * cellWide / textureWide;
        const float right = left + cellWide / textureWide;
        const float top = static_cast<float>(row) * cellHigh / textureHigh;
        const float bottom = top + cellHigh / textureHigh;

        // v grows downwards through the texture, so the quad's top corners take the smaller v.
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.bl.vertices = Vec3(x0, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x0 + itemWide, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x0, itemHigh, 0.0f);
        quad.tr.vertices = Vec3(x0 + itemWide, itemHigh, 0.0f);
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
    }
    if (length > 0)
    {
        _textureAtlas->setDirty(true);
        // The atlas's count of quads in use is raised to cover every written quad.
        const ssize_t total = _textureAtlas->getTotalQuads();
        if (length > total)
            _textureAtlas->increaseTotalQuadsWith(length - total);
    }
}

void LabelAtlas::updateColor()
{
    if (_textureAtlas == nullptr)
        return;
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Only quads holding characters are recoloured; this is bounded like updateAtlasValues.
    const auto length = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    if (length == 0)
        return;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < length; ++i)
        quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
}

std::string LabelAtlas::getDescription() const
{
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

} // namespace e2d
