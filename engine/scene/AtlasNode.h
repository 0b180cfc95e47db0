#pragma once

#include <sys/types.h>

#include "foundation/math/BlendFunc.h"
#include "renderer/QuadCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace e2d {

class Texture2D;
class TextureAtlas;

/**
 * A run of equally sized items (characters, tiles) cut from one texture, drawn as one quad
 * command. The base keeps the atlas, the grid of items the texture holds, the blend function and
 * the colour; a subclass writes the quads (updateAtlasValues) and says how many to draw.
 *
 * Over a texture with premultiplied alpha the colour is premultiplied by the opacity: getColor
 * answers the colour as set, the node's real colour holds the premultiplied one.
 */
class AtlasNode : public Node, public TextureProtocol
{
public:
    ~AtlasNode() override;

    /** False, with a log line, for a null texture, an item side of 0 or less, or a count of
     *  items outside 0 to TextureAtlas::MAX_CAPACITY. */
    bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    /** Writes the quads; nothing in the base. */
    virtual void updateAtlasValues();

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    /** Takes the atlas (retained) in place of the current one. */
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }

    /** Lay the grid out in texture pixels instead of points; takes effect at the next
     *  calculateMaxItems. */
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }

    using Node::draw;
    /** One quad command of the quads to draw; nothing when there are none. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    AtlasNode();

    void calculateMaxItems();
    void updateBlendFunc();

    int _itemsPerRow;
    int _itemsPerColumn;
    int _itemWidth;
    int _itemHeight;
    Color3B _colorUnmodified;
    TextureAtlas* _textureAtlas;
    bool _isOpacityModifyRGB;
    BlendFunc _blendFunc;
    ssize_t _quadsToDraw;
    int _uniformColor;
    bool _ignoreContentScaleFactor;
    QuadCommand _quadCommand;

private:
    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;
};

} // namespace e2d
