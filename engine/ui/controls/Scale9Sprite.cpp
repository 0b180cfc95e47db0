/*
 * Builds a stretchable image from one texture region. The factories run an init overload, and each
 * path ends in initWithBatchNode and, when there is a batch, updateWithBatchNode. That method
 * clamps the cap insets into the region, cuts the resulting 3 × 3 grid into nine retained child
 * sprites and sets the content size to the region's size. Content-size changes only set a dirty
 * flag; visit then runs updatePositions once to scale and place the slices. The colour and opacity
 * setters do nothing while there is no batch node.
 */
#include "ui/controls/Scale9Sprite.h"

#include <algorithm>

#include "foundation/base/Log.h"
#include "foundation/base/Macros.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace e2d {
namespace extension {

namespace {

// The batch only supplies the texture; nine is all it would ever hold.
constexpr ssize_t kBatchCapacity = 9;

// Exact comparison: only a rect whose four fields are all zero counts, and callers read that as
// "use the default".
bool isZero(const Rect& rect)
{
    return rect.equals(Rect::ZERO);
}

// Shared by the factories: a failed init deletes the new object and yields null, while a
// successful one is autoreleased, so the caller must retain it to keep it.
template <typename Init>
Scale9Sprite* createWith(Init init)
{
    auto* sprite = new Scale9Sprite();
    if (!init(sprite))
    {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

} // namespace

Scale9Sprite* Scale9Sprite::create()
{
    return createWith([](Scale9Sprite* sprite) { return sprite->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect,
                                   const Rect& capInsets)
{
    return createWith([&](Scale9Sprite* sprite) {
        return sprite->initWithFile(file, rect, capInsets);
    });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    return createWith([&](Scale9Sprite* sprite) {
        return sprite->initWithSpriteFrame(spriteFrame, capInsets);
    });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName,
                                                      const Rect& capInsets)
{
    Scale9Sprite* sprite = createWith([&](Scale9Sprite* s) {
        return s->initWithSpriteFrameName(spriteFrameName, capInsets);
    });
    if (sprite == nullptr)
        log("Could not allocate Scale9Sprite()");
    return sprite;
}

Scale9Sprite::Scale9Sprite()
    : _spritesGenerated(false)
    , _spriteFrameRotated(false)
    , _positionsAreDirty(false)
    , _scale9Image(nullptr)
    , _topLeft(nullptr)
    , _top(nullptr)
    , _topRight(nullptr)
    , _left(nullptr)
    , _centre(nullptr)
    , _right(nullptr)
    , _bottomLeft(nullptr)
    , _bottom(nullptr)
    , _bottomRight(nullptr)
    , _opacityModifyRGB(false)
    , _insetLeft(0.0f)
    , _insetTop(0.0f)
    , _insetRight(0.0f)
    , _insetBottom(0.0f)
{
}

Scale9Sprite::~Scale9Sprite()
{
    releaseSlices();
    E2D_SAFE_RELEASE(_scale9Image);
}

void Scale9Sprite::releaseSlices()
{
    // Addresses rather than values, so the loop can release each slice and null the member itself.
    Sprite** slices[] = {&_topLeft, &_top,        &_topRight, &_left,       &_centre,
                         &_right,   &_bottomLeft, &_bottom,   &_bottomRight};
    for (Sprite** slice : slices)
        E2D_SAFE_RELEASE_NULL(*slice);
}

bool Scale9Sprite::init()
{
    // No batch means no slices: the sprite stays empty until setSpriteFrame or updateWithBatchNode
    // supplies an image.
    return initWithBatchNode(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect,
                                     const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets)
{
    // A null batch skips the build entirely; the setup below still runs and init reports success.
    if (batchNode != nullptr)
        updateWithBatchNode(batchNode, rect, rotated, capInsets);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The first visit then lays the slices out. With no slices, updatePositions returns at once.
    _positionsAreDirty = true;
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    // The batch has logged what it could not load.
    SpriteBatchNode* batch = SpriteBatchNode::create(file, kBatchCapacity);
    if (batch == nullptr)
        return false;
    return initWithBatchNode(batch, rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    return initWithFile(file, rect, Rect::ZERO);
}

// Insets first and file second keeps this overload apart from the (file, rect) one; the zero rect
// selects the whole picture.
bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    return initWithFile(file, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (spriteFrame == nullptr || spriteFrame->getTexture() == nullptr)
    {
        log("Scale9Sprite: no sprite frame, or one without a texture");
        return false;
    }
    // Each frame gets its own batch wrapping the frame's texture, and the frame's rect and
    // rotation pass straight through to the build.
    SpriteBatchNode* batch =
        SpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kBatchCapacity);
    return initWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName,
                                           const Rect& capInsets)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr)
        return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                       const Rect& capInsets)
{
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    // Both the old slices and the old batch child leave this node before the new grid is cut.
    // releaseSlices then drops the extra retain each slice took at creation.
    removeAllChildrenWithCleanup(true);
    releaseSlices();

    retainInto(_scale9Image, batchNode);
    // Also when the batch was null before: an empty sprite has nothing to cut.
    if (_scale9Image == nullptr)
        return false;

    _scale9Image->removeAllChildrenWithCleanup(true);
    _capInsets = capInsets;
    _spriteFrameRotated = rotated;

    Texture2D* texture = _scale9Image->getTexture();
    Rect region = rect;
    // A zero rect stands for the whole texture, for example 128 × 64 gives the region (0, 0, 128,
    // 64).
    if (isZero(region))
        region = Rect(Vec2::ZERO, texture->getContentSize());

    _spriteRect = region;
    _originalSize = region.size;
    _preferredSize = _originalSize;

    const float w = region.size.width;
    const float h = region.size.height;
    // Zero insets select the middle thirds: a 90 × 60 region gives the centre cell (30, 20, 30,
    // 20).
    Rect inner = isZero(capInsets) ? Rect(w / 3, h / 3, w / 3, h / 3) : capInsets;
    // Insets reaching outside the region are brought back into it.
    Rect clamped = inner;
    // Each value is clamped to the region. For example, insets (−5, 10, 200, 20) on a 90-wide
    // region become x 0 and width min(200, 90 − 0) = 90, so this pass logs.
    clamped.origin.x = std::min(std::max(clamped.origin.x, 0.0f), w);
    clamped.origin.y = std::min(std::max(clamped.origin.y, 0.0f), h);
    clamped.size.width = std::min(std::max(clamped.size.width, 0.0f), w - clamped.origin.x);
    clamped.size.height = std::min(std::max(clamped.size.height, 0.0f), h - clamped.origin.y);
    if (!clamped.equals(inner))
        log("Scale9Sprite: cap insets outside the region are clamped into it");
    _capInsetsInternal = clamped;

    // The grid in the region's own coordinates, y downwards.
    const float left = clamped.origin.x;
    const float top = clamped.origin.y;
    const float cw = clamped.size.width;
    const float ch = clamped.size.height;
    const float right = w - (left + cw);
    const float bottom = h - (top + ch);

    // For a region stored a quarter turn round, a slice's distance from the top becomes an x
    // measured back from the region's far side, and its x becomes the y. The extra retain keeps
    // each slice alive apart from the child list until releaseSlices.
    auto cut = [&](float x, float y, float sw, float sh, int z) {
        Rect textureRect;
        if (rotated)
            textureRect = Rect(region.origin.x + h - (y + sh), region.origin.y + x, sw, sh);
        else
            textureRect = Rect(region.origin.x + x, region.origin.y + y, sw, sh);
        Sprite* slice = Sprite::createWithTexture(texture, textureRect, rotated);
        slice->retain();
        addChild(slice, z);
        return slice;
    };
    // Made centre first, as the layout and the draw order expect.
    _centre = cut(left, top, cw, ch, 0);
    // Edges draw above the centre at z 1 and corners above both at z 2, so any overlap left by
    // scaling shows the fixed parts.
    _top = cut(left, 0, cw, top, 1);
    _bottom = cut(left, top + ch, cw, bottom, 1);
    _left = cut(0, top, left, ch, 1);
    _right = cut(left + cw, top, right, ch, 1);
    _topLeft = cut(0, 0, left, top, 2);
    _topRight = cut(left + cw, 0, right, top, 2);
    _bottomLeft = cut(0, top + ch, left, bottom, 2);
    _bottomRight = cut(left + cw, top + ch, right, bottom, 2);

    // A rebuild resets the content size to the region's size. A caller that wants to keep its size
    // must save it and set it again, as setCapInsets does.
    setContentSize(region.size);
    addChild(_scale9Image);

    // The first build leaves colour and opacity as they are; only later rebuilds re-apply the
    // values read before the old children were removed.
    if (_spritesGenerated)
    {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::updatePositions()
{
    // Returns before any build, so a sprite without an image can be visited safely.
    if (_topLeft == nullptr || _topRight == nullptr || _bottomRight == nullptr
        || _bottomLeft == nullptr || _centre == nullptr)
        return;

    const Size& size = _contentSize;
    // Only the space left after the fixed corners is stretched. For content 200 × 100 with 30 × 20
    // corners, this gives 140 × 60.
    const float sizableWidth =
        size.width - _topLeft->getContentSize().width - _topRight->getContentSize().width;
    const float sizableHeight =
        size.height - _topLeft->getContentSize().height - _bottomRight->getContentSize().height;
    const Size& centre = _centre->getContentSize();
    // A centre without width (or height) has nothing to stretch on that axis.
    const float horizontalScale = centre.width != 0.0f ? sizableWidth / centre.width : 0.0f;
    const float verticalScale = centre.height != 0.0f ? sizableHeight / centre.height : 0.0f;

    _centre->setScaleX(horizontalScale);
    _centre->setScaleY(verticalScale);

    const float rescaledWidth = centre.width * horizontalScale;
    const float rescaledHeight = centre.height * verticalScale;
    // The bottom-left corner's size sets where the middle row and column start; in the example,
    // that is x 30 and y 20.
    const float leftWidth = _bottomLeft->getContentSize().width;
    const float bottomHeight = _bottomLeft->getContentSize().height;

    Sprite* slices[] = {_topLeft, _top,        _topRight, _left,       _centre,
                        _right,   _bottomLeft, _bottom,   _bottomRight};
    // With zero anchors, every position below names a slice's bottom-left corner, so the right
    // column in the example starts at x 30 + 140 = 170.
    for (Sprite* slice : slices)
        slice->setAnchorPoint(Vec2::ZERO);

    _bottomLeft->setPosition(Vec2::ZERO);
    _bottomRight->setPosition(Vec2(leftWidth + rescaledWidth, 0.0f));
    _topLeft->setPosition(Vec2(0.0f, bottomHeight + rescaledHeight));
    _topRight->setPosition(Vec2(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    _left->setPosition(Vec2(0.0f, bottomHeight));
    _left->setScaleY(verticalScale);
    _right->setPosition(Vec2(leftWidth + rescaledWidth, bottomHeight));
    _right->setScaleY(verticalScale);
    _bottom->setPosition(Vec2(leftWidth, 0.0f));
    _bottom->setScaleX(horizontalScale);
    _top->setPosition(Vec2(leftWidth, bottomHeight + rescaledHeight));
    _top->setScaleX(horizontalScale);
    _centre->setPosition(Vec2(leftWidth, bottomHeight));
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame)
{
    if (spriteFrame == nullptr || spriteFrame->getTexture() == nullptr)
    {
        log("Scale9Sprite::setSpriteFrame: no sprite frame, or one without a texture");
        return;
    }
    // A fresh batch wraps the new frame's texture. Zero cap insets select the middle thirds of the
    // frame's rect.
    SpriteBatchNode* batch =
        SpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kBatchCapacity);
    updateWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), Rect::ZERO);
    // Clears the four per-side insets so that a later setInset* call starts from zero rather than
    // from values meant for the previous frame.
    _insetLeft = _insetTop = _insetRight = _insetBottom = 0.0f;
}

void Scale9Sprite::setPreferredSize(const Size& size)
{
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    // The rebuild resets the content size to the region's size, so the current size is saved and
    // then restored. A 200 × 100 sprite stays 200 × 100 with its new insets.
    const Size size = _contentSize;
    updateWithBatchNode(_scale9Image, _spriteRect, _spriteFrameRotated, capInsets);
    setContentSize(size);
}

void Scale9Sprite::setInsetLeft(float inset)
{
    _insetLeft = inset;
    updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetTop(float inset)
{
    _insetTop = inset;
    updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetRight(float inset)
{
    _insetRight = inset;
    updateCapInsetsFromInsets();
}

void Scale9Sprite::setInsetBottom(float inset)
{
    _insetBottom = inset;
    updateCapInsetsFromInsets();
}

void Scale9Sprite::updateCapInsetsFromInsets()
{
    Rect insets = Rect::ZERO;
    // When all four are zero, the result is Rect::ZERO, which means the middle thirds. Left 10,
    // top 5, right 10 and bottom 5 on a 90 × 60 region give (10, 5, 70, 50).
    if (_insetLeft != 0.0f || _insetTop != 0.0f || _insetRight != 0.0f || _insetBottom != 0.0f)
        insets = Rect(_insetLeft, _insetTop, _spriteRect.size.width - _insetLeft - _insetRight,
                      _spriteRect.size.height - _insetTop - _insetBottom);
    setCapInsets(insets);
}

void Scale9Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    // Layout waits for the next visit, so several size changes before a draw cost one
    // updatePositions.
    _positionsAreDirty = true;
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Clearing the flag after the layout keeps later visits from repeating it until the size or
    // the slices change again.
    if (_positionsAreDirty)
    {
        updatePositions();
        _positionsAreDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

void Scale9Sprite::setOpacity(uint8_t opacity)
{
    // Without a batch node, nothing changes, not even this node's own opacity, so a value set
    // before an image exists is not kept.
    if (_scale9Image == nullptr)
        return;
    Node::setOpacity(opacity);
    for (Node* child : _scale9Image->getChildren())
        child->setOpacity(opacity);
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // The same rule applies here: with no image, the displayed opacity is left untouched.
    if (_scale9Image == nullptr)
        return;
    Node::updateDisplayedOpacity(parentOpacity);
    for (Node* child : _scale9Image->getChildren())
        child->updateDisplayedOpacity(parentOpacity);
}

void Scale9Sprite::setColor(const Color3B& color)
{
    // Without a batch node, the colour is dropped entirely rather than stored on this node.
    if (_scale9Image == nullptr)
        return;
    Node::setColor(color);
    for (Node* child : _scale9Image->getChildren())
        child->setColor(color);
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor)
{
    // As with opacity, the displayed colour only passes on when an image exists.
    if (_scale9Image == nullptr)
        return;
    Node::updateDisplayedColor(parentColor);
    for (Node* child : _scale9Image->getChildren())
        child->updateDisplayedColor(parentColor);
}

void Scale9Sprite::setOpacityModifyRGB(bool value)
{
    // The flag is stored only once an image exists, so isOpacityModifyRGB keeps its old value if
    // this is called earlier.
    if (_scale9Image == nullptr)
        return;
    _opacityModifyRGB = value;
    for (Node* child : _scale9Image->getChildren())
        child->setOpacityModifyRGB(value);
}

} // namespace extension
} // namespace e2d
