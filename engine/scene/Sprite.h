#pragma once

#include <string>
#include <sys/types.h>

#include "foundation/math/BlendFunc.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/Rect.h"
#include "renderer/QuadCommand.h"
#include "renderer/V3F_C4B_T2F_Quad.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace e2d {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

/**
 * One textured rectangle: a picture file, a region of a texture or a named frame of a sprite
 * sheet, which may be trimmed (its content size is the untrimmed size), stored turned a quarter
 * clockwise, flipped, tinted and faded.
 *
 * Standalone, it keeps one quad in node space and queues it as one quad command each frame
 * (neighbours of the same texture, program and blend are drawn together), skipping itself while
 * it lies outside the window. Inside a SpriteBatchNode it writes its quad, in the batch's space,
 * into the batch's atlas instead, and only when it changed; its own draw is then never called.
 *
 * A missing picture is never a crash: setters keep the sprite as it was and log one line;
 * initialisers fail and the create functions answer null.
 */
class Sprite : public Node, public TextureProtocol
{
public:
    /** The atlas index of a sprite that no batch placed. */
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;
    /** The texture cache key of the white 2 × 2 picture that stands in for a null texture. */
    static const char* const WHITE_TEXTURE_KEY;
    /** The white 2 × 2 texture kept under WHITE_TEXTURE_KEY, made on first use; null when it
     *  cannot be made. Other nodes draw plain colours with it too. */
    static Texture2D* getWhiteTexture();

    /** Without a texture: the white default over an empty rect. */
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    /** Null for a null frame. */
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    /** Null, with a log line, when no loaded sheet has a frame of that name. */
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    // Initialisers (two-phase creation; subclasses call them too)

    bool init() override;
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rect);
    /** The designated initialiser: answers Node::init's result. */
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // Batch membership

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    /** With a batch: its atlas, identity transform to it. Without: standalone again. */
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    const Mat4& getTransformToBatch() const { return _transformToBatch; }

    // Texture and region

    /** The picture of the file over its whole size; an unloadable file changes nothing and is
     *  logged. */
    virtual void setTexture(const std::string& filename);
    /** Null means the white default. Ignored while batched (the batch's texture is drawn). */
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    /** The region in points, not rotated, untrimmed. */
    virtual void setTextureRect(const Rect& rect);
    /** The region in points; the content size becomes the untrimmed size. */
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    /** Lower-left corner of the visible quad inside the content box. */
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    // Frames

    /** The cached frame of that name; an unknown name changes nothing and is logged. */
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    /** Shows the frame: its texture, rotation, region, trim offset and untrimmed size. A null
     *  frame changes nothing and is logged. */
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void setDisplayFrame(SpriteFrame* spriteFrame);
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    /** A new autoreleased frame of what the sprite shows, in pixels. */
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const;
    virtual SpriteFrame* displayFrame() const;
    /** The frame at `frameIndex` of the cached animation; an unknown name or index changes
     *  nothing and is logged. */
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName,
                                                  ssize_t frameIndex);

    // Flags and colour

    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    /** "<Sprite | Tag = %d, TextureID = %d>" */
    std::string getDescription() const override;

    // Geometry: the node's, then the batched quads marked for rewriting.

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setIgnoreAnchorPointForPosition(bool ignore) override;

    // Children: while batched only sprites, which join the batch's atlas.

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** Batched: rewrites the quad into the atlas when dirty, then the children's. */
    void updateTransform() override;

    /** Sets the reorder mark here and on every ancestor up to the batch. */
    virtual void setReorderChildDirtyRecursively();
    /** Dirty and recursive-dirty marks here and on every sprite below. */
    virtual void setDirtyRecursively(bool value);

protected:
    Sprite();

    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    void updateColor() override;

    /** The quad in world space from the model-view matrix, and whether it is on screen. */
    void placeWorldQuad(const Renderer* renderer);
    /** After a geometric change: the quad and those below it are rewritten at the next draw. */
    void markQuadDirty()
    {
        // Already marked: the first change since the last rewrite marked the subtree.
        if (!_recursiveDirty)
            markQuadDirtyNow();
    }
    void markQuadDirtyNow();
    /** Fills the quad's corners from the offset position and the rect, in node space. */
    void setQuadPositions();
    /** Adds this sprite (and its subtree) to the batch; false when the batch refuses it. */
    bool joinBatchAsChild(Node* child);

    TextureAtlas* _textureAtlas;
    ssize_t _atlasIndex;
    SpriteBatchNode* _batchNode;

    bool _dirty;
    bool _recursiveDirty;
    bool _shouldBeHidden;
    Mat4 _transformToBatch;

    BlendFunc _blendFunc;
    Texture2D* _texture;
    QuadCommand _quadCommand;

    Rect _rect;
    bool _rectRotated;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;

    V3F_C4B_T2F_Quad _quad;

    bool _opacityModifyRGB;
    bool _flippedX;
    bool _flippedY;
    bool _insideBounds;

    // Standalone, the quad as drawn: in world space, placed again when the model-view matrix
    // changed and taken whole again when the quad did (stale), and handed to the renderer to copy
    // as it is.
    V3F_C4B_T2F_Quad _worldQuad;
    bool _worldQuadStale;

private:
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

} // namespace e2d
