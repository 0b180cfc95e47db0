/*
 * Base for nodes that draw equally sized items cut from one texture as a single quad command.
 * initWithTexture validates its arguments, builds the TextureAtlas, and works out the item grid,
 * the blend function and whether colour is premultiplied. A subclass fills the quads and sets the
 * count, and draw submits no more than the atlas capacity. The colour and opacity setters keep the
 * colour as set while the node shows it scaled by opacity.
 */
#include "scene/AtlasNode.h"

#include <algorithm>
#include <new>

#include "foundation/base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace e2d {

AtlasNode::AtlasNode()
    : _itemsPerRow(0),
      _itemsPerColumn(0),
      _itemWidth(0),
      _itemHeight(0),
      _colorUnmodified(Color3B::BLACK),
      _textureAtlas(nullptr),
      _isOpacityModifyRGB(false),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _quadsToDraw(0),
      _uniformColor(0),
      _ignoreContentScaleFactor(false)
{
}

AtlasNode::~AtlasNode()
{
    if (_textureAtlas)
        _textureAtlas->release();
}

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight,
                                int itemsToRender)
{
    if (!texture || itemWidth <= 0 || itemHeight <= 0 || itemsToRender < 0 ||
        itemsToRender > TextureAtlas::MAX_CAPACITY)
    {
        log("AtlasNode: refused: texture %p, items of %d x %d, %d items",
            static_cast<void*>(texture), itemWidth, itemHeight, itemsToRender);
        return false;
    }
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    // The new atlas is built before the old one is released, so a failed init leaves any previous
    // atlas in place.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, itemsToRender))
    {
        log("AtlasNode: no atlas of %d quads can be made", itemsToRender);
        if (atlas)
            atlas->release();
        return false;
    }
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;

    // These steps read the texture through the atlas, so they must come after _textureAtlas is
    // assigned.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::updateAtlasValues()
{
}

void AtlasNode::calculateMaxItems()
{
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0)
        return;
    const Size size =
        _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Partial items are dropped by truncation: a 256 × 100 texture with 16 × 32 items gives 16 per
    // row and 3 per column.
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha())
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    // A null texture turns premultiplying off.
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    if (textureAtlas == _textureAtlas)
        return;
    retainInto(_textureAtlas, textureAtlas);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (!_textureAtlas || !_textureAtlas->getTexture())
        return;
    // The renderer refuses commands of no quads; more than the atlas holds would read past it.
    const ssize_t count = std::min(_quadsToDraw, _textureAtlas->getCapacity());
    if (count <= 0)
        return;
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture()->getName(), getGLProgramState(),
                      _blendFunc, _textureAtlas->getQuads(), count, transform);
    renderer->addCommand(&_quadCommand);
}

const Color3B& AtlasNode::getColor() const
{
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color)
{
    Color3B shown = color;
    _colorUnmodified = color;
    if (_isOpacityModifyRGB)
    {
        // Example at opacity 128: colour (255, 128, 0) is shown as (128, 64, 0), because 255 × 128
        // / 255 = 128 and 128 × 128 / 255 truncates to 64.
        shown.r = static_cast<uint8_t>(shown.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(shown.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(shown.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity)
{
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB)
        setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool modify)
{
    // The colour is read before the flag changes, so while the mode was on, getColor still returns
    // the colour as set.
    const Color3B color = getColor();
    _isOpacityModifyRGB = modify;
    setColor(color);
}

} // namespace e2d
