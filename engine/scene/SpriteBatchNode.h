#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "core/math/BlendFunc.h"
#include "renderer/BatchCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace e2d {

class Sprite;
class Texture2D;
class TextureAtlas;

/**
 * Draws every sprite of its subtree, all of one texture, with one draw call. Each descendant
 * keeps one quad in the batch's atlas at its atlas index; the quads stay in the painter's order
 * of the tree (children below z-order 0 before their parent, the others after it). The batch
 * does not visit its children: before drawing it lets each rewrite its quad when it changed.
 *
 * Only sprites may join (a subtree holding anything else is refused whole), and at most
 * TextureAtlas::MAX_CAPACITY quads: a subtree that would not fit is refused whole, with a log
 * line. When the batch goes first, its descendants become standalone sprites again.
 */
class SpriteBatchNode : public Node, public TextureProtocol
{
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    /** Capacity 0 means DEFAULT_CAPACITY. Null, with a log line, for a null texture. */
    static SpriteBatchNode* createWithTexture(Texture2D* texture,
                                              ssize_t capacity = DEFAULT_CAPACITY);
    /** Null, with a log line, when the picture cannot be loaded. */
    static SpriteBatchNode* create(const std::string& fileImage,
                                   ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    /** Over an empty texture, default capacity. */
    bool init() override;
    bool initWithTexture(Texture2D* texture, ssize_t capacity);
    bool initWithFile(const std::string& fileImage, ssize_t capacity);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    /** Takes the atlas (retained) in place of the current one while no sprite of the batch has
     *  its quad in it; with sprites in the batch the current atlas stays (one log line). */
    void setTextureAtlas(TextureAtlas* textureAtlas);
    /** Every sprite of the subtree in atlas-index order (not retained). */
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    /** "<SpriteBatchNode | tag = %d>" */
    std::string getDescription() const override;

    using Node::addChild;
    /** Only sprites; the child and its subtree join the atlas. */
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    /** After a re-order: sorts the tree and renumbers the quads into painter's order by swapping
     *  them in place. */
    void sortAllChildren() override;

    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    /** Adds the sprite and its subtree to the atlas at the end; false, with a log line, when the
     *  subtree holds a node that is not a sprite or does not fit. */
    bool appendChild(Sprite* sprite);
    /** Removes the sprite's quad and those of its subtree; they become standalone. A quad that
     *  is already gone (its index not below the quads in use) is skipped silently. */
    void removeSpriteFromAtlas(Sprite* sprite);

    /** For text: places the sprite's quad at `index` without adding a node (the atlas grows as
     *  needed; beyond the largest atlas nothing happens but a log line). */
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    /** For text: adds the sprite as a child whose quad already sits at atlas index `z`. */
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);
    /** Sets or clears the mark that makes the next visit sort and renumber. */
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

protected:
    SpriteBatchNode();

    void updateBlendFunc();
    /** Grows the atlas to (capacity + 1) × 4 / 3 quads, at most MAX_CAPACITY; false when it is
     *  at its largest or the atlas cannot grow. */
    bool increaseAtlasCapacity();
    /** Gives the sprite and its subtree their painter's-order slots from `*currentIndex` on. */
    void updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);

    TextureAtlas* _textureAtlas;
    BlendFunc _blendFunc;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;

private:
    bool addChildToAtlas(Node* child);
    void appendSubtree(Sprite* sprite);

    SpriteBatchNode(const SpriteBatchNode&) = delete;
    SpriteBatchNode& operator=(const SpriteBatchNode&) = delete;
};

} // namespace e2d
