/*
 * Keeps sprites that share one texture as quads in one TextureAtlas, so the whole subtree draws
 * with one batch command. Sprites join through addChild or appendChild, which check the whole
 * subtree first; appendSubtree then gives each sprite the next atlas index and inserts its quad.
 * Removal takes quads out and moves later indices down. _descendants mirrors the atlas: position i
 * holds the sprite whose atlas index is i. A join marks the batch for re-order, and the next
 * visit's sortAllChildren renumbers the quads into painter's order by swapping them; text code
 * instead places quads by index through insertQuadFromSprite and addSpriteWithoutQuad.
 */
#include "scene/SpriteBatchNode.h"

#include <algorithm>
#include <new>

#include "core/base/Log.h"
#include "core/base/StringFormat.h"
#include "core/frame/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"

namespace e2d {

namespace {

// A batch whose init succeeded goes to the autorelease pool; any other is deleted, so the create
// functions return null rather than a half-made batch.
SpriteBatchNode* finish(SpriteBatchNode* batch, bool initialised)
{
    if (batch && initialised)
    {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

/** Sprites in the subtree of `node`, itself included; -1 when any node of it is not one. */
ssize_t countSprites(Node* node)
{
    // Example: a sprite with two sprite children and one sprite grandchild counts 4; if the
    // grandchild were a plain Node the result is -1, so one such node refuses the whole subtree.
    if (!dynamic_cast<Sprite*>(node))
        return -1;
    ssize_t count = 1;
    for (Node* child : node->getChildren())
    {
        const ssize_t below = countSprites(child);
        if (below < 0)
            return -1;
        count += below;
    }
    return count;
}

} // namespace

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    auto* batch = new (std::nothrow) SpriteBatchNode();
    return finish(batch, batch && batch->initWithTexture(texture, capacity));
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    auto* batch = new (std::nothrow) SpriteBatchNode();
    return finish(batch, batch && batch->initWithFile(fileImage, capacity));
}

SpriteBatchNode::SpriteBatchNode()
    : _textureAtlas(nullptr), _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED)
{
}

SpriteBatchNode::~SpriteBatchNode()
{
    // Sprites kept alive elsewhere must not write into the atlas going away with the batch.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    _descendants.clear();
    if (_textureAtlas)
        _textureAtlas->release();
}

bool SpriteBatchNode::init()
{
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    texture->autorelease();
    // Capacity 0 becomes DEFAULT_CAPACITY in initWithTexture.
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (!texture)
    {
        log("SpriteBatchNode: a batch needs a texture");
        return false;
    }
    if (capacity == 0)
        capacity = DEFAULT_CAPACITY;

    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                  : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    auto* atlas = new (std::nothrow) TextureAtlas();
    // The new atlas is built before the old one is released, so a failed re-init returns false and
    // leaves the previous atlas in place.
    if (!atlas || !atlas->initWithTexture(texture, capacity))
    {
        log("SpriteBatchNode: no atlas of %lld quads can be made",
            static_cast<long long>(capacity));
        if (atlas)
            atlas->release();
        return false;
    }
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;
    updateBlendFunc();

    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(fileImage);
    if (!texture)
    {
        log("SpriteBatchNode: the picture \"%s\" cannot be loaded", fileImage.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    // Passing the current atlas again returns early, so nothing is released or retained.
    if (textureAtlas == _textureAtlas)
        return;
    // Each sprite of the batch writes its quad into the current atlas at its index: another
    // atlas taken under them would leave them writing into one that may be gone, and moving
    // their quads over would overwrite what the new atlas was given.
    if (!_descendants.empty())
    {
        log("SpriteBatchNode: the atlas is kept while %lld sprites have their quads in it",
            static_cast<long long>(_descendants.size()));
        return;
    }
    retainInto(_textureAtlas, textureAtlas);
}

Texture2D* SpriteBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    // Without an atlas there is nowhere to hold the texture, so the call is ignored.
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    // This only ever switches to non-premultiplied; with a premultiplied texture the current blend
    // function stays, including one given through setBlendFunc.
    if (texture && !texture->hasPremultipliedAlpha())
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

std::string SpriteBatchNode::getDescription() const
{
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

// --- Children -----------------------------------------------------------------------------------

bool SpriteBatchNode::addChildToAtlas(Node* child)
{
    // Both addChild overloads fill the atlas before Node::addChild, so a child refused here never
    // becomes a node child of the batch.
    if (refuseChild(child))
        return false;
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
    {
        log("SpriteBatchNode: only sprites can join a batch; the child is refused");
        return false;
    }
    return appendChild(sprite);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag)
{
    if (!addChildToAtlas(child))
        return;
    Node::addChild(child, localZOrder, tag);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!addChildToAtlas(child))
        return;
    Node::addChild(child, localZOrder, name);
}

bool SpriteBatchNode::appendChild(Sprite* sprite)
{
    // The whole subtree is counted and checked before anything changes, so a refused sprite leaves
    // the atlas and _descendants untouched.
    const ssize_t count = countSprites(sprite);
    if (count < 0)
    {
        log("SpriteBatchNode: a subtree holding a node that is not a sprite is refused");
        return false;
    }
    // Example: with 100 quads in use, a sprite carrying 3 sprite children needs 4 more and is
    // refused only if 104 exceeds MAX_CAPACITY.
    if (_textureAtlas->getTotalQuads() + count > TextureAtlas::MAX_CAPACITY)
    {
        log("SpriteBatchNode: %lld more quads do not fit beside %lld (at most %lld); the sprite is "
            "refused",
            static_cast<long long>(count), static_cast<long long>(_textureAtlas->getTotalQuads()),
            static_cast<long long>(TextureAtlas::MAX_CAPACITY));
        return false;
    }
    appendSubtree(sprite);
    return true;
}

void SpriteBatchNode::appendSubtree(Sprite* sprite)
{
    // Appending ignores z-order: a parent takes its index before its children, and the dirty mark
    // lets the next sortAllChildren move the quads into painter's order.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    // The atlas grows only when it is full, just before the insert that needs the room.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity())
        increaseAtlasCapacity();

    _descendants.push_back(sprite);
    // The new index equals the sprite's position in _descendants, keeping the list in step with
    // the atlas.
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    const V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);

    // Checked whole by appendChild: every node below is a sprite.
    for (Node* child : sprite->getChildren())
        appendSubtree(static_cast<Sprite*>(child));
}

bool SpriteBatchNode::increaseAtlasCapacity()
{
    const ssize_t capacity = _textureAtlas->getCapacity();
    if (capacity >= TextureAtlas::MAX_CAPACITY)
        return false;
    // Example: capacity 29 grows to (29 + 1) * 4 / 3 = 40, then to 54; the + 1 makes even capacity
    // 0 grow to 1.
    const ssize_t grown = std::min((capacity + 1) * 4 / 3, TextureAtlas::MAX_CAPACITY);
    if (!_textureAtlas->resizeCapacity(grown))
    {
        log("SpriteBatchNode: the atlas cannot grow to %lld quads", static_cast<long long>(grown));
        return false;
    }
    return true;
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    // Only direct children are handled; null and other nodes are ignored and their quads stay.
    if (!child || !_children.contains(child))
        return;
    if (Sprite* sprite = dynamic_cast<Sprite*>(child))
        removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    const ssize_t index = sprite->getAtlasIndex();
    // An index outside the quads in use is skipped, so a sprite whose quad is already gone removes
    // no other sprite's quad.
    if (index >= 0 && index < _textureAtlas->getTotalQuads())
        _textureAtlas->removeQuadAtIndex(index);

    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end())
    {
        // Each later sprite drops one index, so after the erase every index again matches its
        // position in _descendants.
        for (auto later = it + 1; later != _descendants.end(); ++later)
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }

    // Children go after their parent, each shifting the indices after it in turn; children that
    // are not sprites are left alone.
    for (Node* child : sprite->getChildren())
    {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child))
            removeSpriteFromAtlas(childSprite);
    }
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Batch pointers are cleared before Node drops the children, so a sprite that outlives the
    // batch stops writing into its atlas; the list and quads are emptied afterwards.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder)
{
    if (!child || localZOrder == child->getLocalZOrder())
        return;
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    // Only direct children are sorted here; each child then sorts its own children before any
    // index is assigned, so the renumbering walks an already sorted tree.
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    if (!_children.empty())
    {
        for (Node* child : _children)
            child->sortAllChildren();
        // Indices restart at 0 and run through the tree in painter's order.
        ssize_t index = 0;
        for (Node* child : _children)
            updateAtlasIndex(static_cast<Sprite*>(child), &index);
    }
    _reorderChildDirty = false;
}

// Example: a sprite starting at index 5 with children at z -1 and 2: the z -1 child takes 5, the
// sprite takes 6 when the first child with z >= 0 comes, and the z 2 child takes 7. A sprite with
// no child at z >= 0 takes its slot after all of them.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex)
{
    auto takeSlot = [this, sprite, currentIndex] {
        const ssize_t oldIndex = sprite->getAtlasIndex();
        sprite->setAtlasIndex(*currentIndex);
        sprite->setOrderOfArrival(0);
        // The sprite that held *currentIndex moves into the old slot, so quads travel with their
        // sprites and no slot is left empty or shared.
        if (oldIndex != *currentIndex)
            swap(oldIndex, *currentIndex);
        ++*currentIndex;
    };

    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty())
    {
        takeSlot();
        return;
    }

    bool needsSlot = true;
    if (children.front()->getLocalZOrder() >= 0)
    {
        takeSlot();
        needsSlot = false;
    }
    for (Node* child : children)
    {
        if (needsSlot && child->getLocalZOrder() >= 0)
        {
            takeSlot();
            needsSlot = false;
        }
        updateAtlasIndex(static_cast<Sprite*>(child), currentIndex);
    }
    if (needsSlot)
        takeSlot();
}

// The caller has already given the moving sprite its new index, so only the sprite at newIndex is
// told it now sits at oldIndex before the two entries and quads change places.
void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    const auto count = static_cast<ssize_t>(_descendants.size());
    // Indices outside either _descendants or the quads in use are logged and ignored, leaving both
    // unchanged.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        oldIndex >= _textureAtlas->getTotalQuads() || newIndex >= _textureAtlas->getTotalQuads())
    {
        log("SpriteBatchNode: atlas indices %lld and %lld cannot be swapped",
            static_cast<long long>(oldIndex), static_cast<long long>(newIndex));
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)],
              _descendants[static_cast<size_t>(newIndex)]);
}

// --- Text support -------------------------------------------------------------------------------

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    if (!sprite || index < 0)
    {
        log("SpriteBatchNode: insertQuadFromSprite refused (sprite %p, index %lld)",
            static_cast<void*>(sprite), static_cast<long long>(index));
        return;
    }
    // Grows until index is below capacity and at least one slot is free. Example: capacity 29 with
    // index 35 grows to 40; if MAX_CAPACITY comes first, nothing is placed.
    while (index >= _textureAtlas->getCapacity() ||
           _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads())
    {
        if (!increaseAtlasCapacity())
        {
            log("SpriteBatchNode: no quad can be placed at %lld (at most %lld quads)",
                static_cast<long long>(index), static_cast<long long>(TextureAtlas::MAX_CAPACITY));
            return;
        }
    }

    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    const V3F_C4B_T2F_Quad quad = sprite->getQuad();
    // Beyond the quads in use there is nothing to move: updateTransform writes it in place.
    if (index <= _textureAtlas->getTotalQuads())
        _textureAtlas->insertQuad(&quad, index);
    // Marking the sprite dirty and updating it writes its current geometry into the slot at index.
    sprite->setDirty(true);
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag)
{
    if (refuseChild(child))
        return this;
    // The atlas index is z, a slot the text code has already filled; inserting before the first
    // sprite at z or above keeps _descendants sorted by atlas index.
    child->setAtlasIndex(z);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    // The quad is in place already: the node's own add, not the batch's.
    Node::addChild(child, z, tag);
    // Clearing the mark keeps the next visit from renumbering quads that text code placed by
    // index.
    reorderBatch(false);
    return this;
}

// --- Drawing ------------------------------------------------------------------------------------

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Sorting runs before drawing so the quads are in painter's order; the children are never
    // visited one by one, the atlas draws them all.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    pushModelView();
    draw(renderer, _modelViewTransform, flags);
    popModelView();
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (_textureAtlas->getTotalQuads() == 0)
        return;
    // Each direct child refreshes its quad before the command is queued; the one _batchCommand
    // member is set up again each frame with the current global z-order, program, blend function,
    // atlas and transform.
    for (Node* child : _children)
        child->updateTransform();
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform);
    renderer->addCommand(&_batchCommand);
}

} // namespace e2d
