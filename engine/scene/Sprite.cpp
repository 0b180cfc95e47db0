/*
 * Implements a textured quad node that draws either on its own or as an entry in a batch node's
 * texture atlas. Initialisers and frame setters pick a texture and a region, and setTextureRect
 * turns them into _quad: corner positions from the offset and region size, texture coordinates
 * from the region in pixels. updateColor supplies the colours. Standalone, draw maps _quad through
 * the model-view matrix into _worldQuad and queues one quad command. Batched, updateTransform
 * writes batch-space corners into the atlas slot at _atlasIndex.
 */
#include "scene/Sprite.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/SceneDirector.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace e2d {

// The texture cache key under which whiteTexture stores its generated picture.
const char* const Sprite::WHITE_TEXTURE_KEY = "/e2d_2x2_white_image";

namespace {

// Takes over a newly allocated sprite: autoreleased when its initialiser succeeded, deleted
// otherwise, so each create overload returns either a live sprite or null.
Sprite* finish(Sprite* sprite, bool initialised)
{
    if (sprite && initialised)
    {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

float contentScaleFactor()
{
    return SceneDirector::getInstance()->getContentScaleFactor();
}

// Converts a rectangle from points to pixels: with scale factor 2, (10, 20, 30, 40) becomes (20,
// 40, 60, 80).
Rect rectInPixels(const Rect& rect)
{
    const float scale = contentScaleFactor();
    return Rect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                rect.size.height * scale);
}

/** The 2 × 2 opaque white picture, made once and kept by the texture cache. */
Texture2D* whiteTexture()
{
    TextureCache* cache = SceneDirector::getInstance()->getTextureCache();
    // The cache is checked first, so the picture is built only when the cache lacks it.
    Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    if (texture)
        return texture;
    static const unsigned char kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (image->initWithRawData(kWhite, sizeof kWhite, 2, 2, 8, false))
        texture = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
    // The image is released whether or not initialisation succeeded; on failure texture is still
    // null and null is returned.
    image->release();
    return texture;
}

/** The sprite under a batched sprite, or null for any other node. */
Sprite* asSprite(Node* node)
{
    return dynamic_cast<Sprite*>(node);
}

} // namespace

Texture2D* Sprite::getWhiteTexture()
{
    return whiteTexture();
}

// --- Creation -----------------------------------------------------------------------------------

Sprite* Sprite::create()
{
    auto* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->init());
}

Sprite* Sprite::create(const std::string& filename)
{
    auto* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithFile(filename));
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    auto* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithFile(filename, rect));
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    auto* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    auto* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithTexture(texture, rect, rotated));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    // Checked before allocating, so a null frame allocates nothing.
    if (!spriteFrame)
        return nullptr;
    auto* sprite = new (std::nothrow) Sprite();
    return finish(sprite, sprite && sprite->initWithSpriteFrame(spriteFrame));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    // An unknown name is logged and yields null rather than a blank sprite.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame)
    {
        log("Sprite: no sprite frame is named \"%s\"", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite::Sprite()
    : _textureAtlas(nullptr),
      _atlasIndex(INDEX_NOT_INITIALIZED),
      _batchNode(nullptr),
      _dirty(false),
      _recursiveDirty(false),
      _shouldBeHidden(false),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _texture(nullptr),
      _rectRotated(false),
      _quad(),
      _opacityModifyRGB(false),
      _flippedX(false),
      _flippedY(false),
      _insideBounds(true),
      _worldQuad(),
      _worldQuadStale(true)
{
    // A sprite's draw only queues its command.
    _drawReadsModelViewStack = false;
}

Sprite::~Sprite()
{
    if (_texture)
        _texture->release();
}

// --- Initialisers -------------------------------------------------------------------------------

bool Sprite::init()
{
    // A textureless, empty sprite; setTexture substitutes the white texture for null.
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    // The region is the whole texture at its content size; without a texture it stays zero.
    Rect rect = Rect::ZERO;
    if (texture)
        rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    const bool result = Node::init();
    if (result)
    {
        // Reset so that a re-initialised sprite starts standalone, unflipped and with
        // premultiplied blending.
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;

        // The quad is rebuilt from scratch, white at every corner.
        _quad = V3F_C4B_T2F_Quad();
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;
        _worldQuadStale = true;

        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        // The texture must be set before setTextureRect, which divides by its pixel size for
        // texture coordinates. setBatchNode(nullptr) then clears any atlas slot and recomputes the
        // local corner positions.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
    }
    // Runs whether or not Node::init succeeded, so the sprite is left marked for its next
    // transform update.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
    {
        log("Sprite: initWithSpriteFrame refused a null frame");
        return false;
    }
    // The frame's rect sets up the texture; setSpriteFrame then applies the offset, rotation and
    // original size, which initWithTexture does not take.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame)
    {
        log("Sprite: no sprite frame is named \"%s\"", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename)
{
    Texture2D* texture = SceneDirector::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
    {
        log("Sprite: the picture \"%s\" cannot be loaded", filename.c_str());
        return false;
    }
    Rect rect = Rect::ZERO;
    // The whole picture: origin zero, size equal to the texture's content size.
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    Texture2D* texture = SceneDirector::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
    {
        log("Sprite: the picture \"%s\" cannot be loaded", filename.c_str());
        return false;
    }
    return initWithTexture(texture, rect);
}

// --- Texture and region -------------------------------------------------------------------------

void Sprite::setTexture(const std::string& filename)
{
    Texture2D* texture = SceneDirector::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
    {
        log("Sprite: the picture \"%s\" cannot be loaded; the sprite is left as it was",
            filename.c_str());
        return;
    }
    setTexture(texture);
    // A newly set picture shows in full: the region becomes its whole content size.
    Rect rect = Rect::ZERO;
    rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture)
{
    // A null texture stands for the white picture, so an untextured sprite still has a texture to
    // draw with.
    if (!texture)
        texture = whiteTexture();
    // A batched sprite draws the batch's texture.
    if (_batchNode || texture == _texture)
        return;
    retainInto(_texture, texture);
    // Blending follows whether the new texture has premultiplied alpha.
    updateBlendFunc();
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    // The rotation is stored before setTextureCoords reads it.
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // The region is centred in the untrimmed size and shifted by the frame's offset, mirrored on
    // flipped axes. Worked: content 100 × 80, region 60 × 40 and offset (5, 0) flipped in x give
    // (−5 + 20, 0 + 20) = (15, 20).
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX)
        relativeOffset.x = -relativeOffset.x;
    if (_flippedY)
        relativeOffset.y = -relativeOffset.y;
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // A batched sprite's corners are computed in batch space by updateTransform, so it is only
    // marked here; a standalone sprite gets local corners now.
    if (_batchNode)
        setDirty(true);
    else
        setQuadPositions();
}

void Sprite::setQuadPositions()
{
    // Worked: offset (15, 20) and region 60 × 40 give bl (15, 20) and tr (75, 60), all at z 0.
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0.0f);
    _quad.br.vertices = Vec3(x2, y1, 0.0f);
    _quad.tl.vertices = Vec3(x1, y2, 0.0f);
    _quad.tr.vertices = Vec3(x2, y2, 0.0f);
    _worldQuadStale = true;
}

void Sprite::setVertexRect(const Rect& rect)
{
    _rect = rect;
}

void Sprite::setTextureCoords(const Rect& rectInPoints)
{
    const Rect rect = rectInPixels(rectInPoints);
    // A batched sprite samples the batch's atlas texture; with no texture at all the coordinates
    // are left as they were.
    Texture2D* texture = _batchNode ? _textureAtlas->getTexture() : _texture;
    if (!texture)
        return;

    // Coordinates are the pixel rect divided by the texture's pixel size. Worked: a texture 256
    // pixels wide and a region at x 32, 64 wide, at scale 1 give left 0.125 and right 0.375.
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    if (_rectRotated)
    {
        // The region holds the picture turned a quarter clockwise: its width runs down.
        float left = rect.origin.x / atlasWidth;
        // In a rotated region the picture's height spans the texture's x axis and its width the y
        // axis. Because the axes are exchanged, each flip swaps the bound pair of the other
        // texture axis.
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        if (_flippedX)
            std::swap(top, bottom);
        if (_flippedY)
            std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    }
    else
    {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        // top is the smaller v and goes to the quad's top corners; the bottom corners take bottom.
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
    _worldQuadStale = true;
}

void Sprite::updateBlendFunc()
{
    // A missing texture counts as not premultiplied, so colours are not scaled by opacity.
    if (!_texture || !_texture->hasPremultipliedAlpha())
    {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
    else
    {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
}

// --- Frames -------------------------------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame)
    {
        log("Sprite: no sprite frame is named \"%s\"; the sprite is left as it was",
            spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
    {
        log("Sprite: setSpriteFrame refused a null frame; the sprite is left as it was");
        return;
    }
    // The offset is stored first because setTextureRect reads it.
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();
    Texture2D* texture = spriteFrame->getTexture();
    // A batched sprite keeps the batch's texture, since setTexture ignores the change there.
    if (texture != _texture)
        setTexture(texture);
    _rectRotated = spriteFrame->isRotated();
    // The frame's original size becomes the content size, so a trimmed frame keeps its untrimmed
    // footprint.
    setTextureRect(spriteFrame->getRect(), _rectRotated, spriteFrame->getOriginalSize());
}

void Sprite::setDisplayFrame(SpriteFrame* spriteFrame)
{
    setSpriteFrame(spriteFrame);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    // Compared by rect, GL texture name and offset; rotation and original size are not compared.
    if (!frame)
        return false;
    const Texture2D* texture = frame->getTexture();
    const GLuint frameName = texture ? texture->getName() : 0;
    const GLuint ownName = _texture ? _texture->getName() : 0;
    return frame->getRect().equals(_rect) && frameName == ownName &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    // A new frame is built on each call from the sprite's point values converted to pixels: rect,
    // offset and content size are all multiplied by the scale factor.
    const float scale = contentScaleFactor();
    return SpriteFrame::createWithTexture(
        _texture, rectInPixels(_rect), _rectRotated, _unflippedOffsetPositionFromCenter * scale,
        Size(_contentSize.width * scale, _contentSize.height * scale));
}

SpriteFrame* Sprite::getDisplayFrame() const
{
    return getSpriteFrame();
}

SpriteFrame* Sprite::displayFrame() const
{
    return getSpriteFrame();
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName,
                                              ssize_t frameIndex)
{
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation)
    {
        log("Sprite: no animation is named \"%s\"; the sprite is left as it was",
            animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // The index is checked so that a bad index is logged instead of reaching frames.at.
    if (frameIndex < 0 || frameIndex >= frames.size())
    {
        log("Sprite: the animation \"%s\" has no frame %lld; the sprite is left as it was",
            animationName.c_str(), static_cast<long long>(frameIndex));
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// --- Flags and colour ---------------------------------------------------------------------------

void Sprite::setFlippedX(bool flippedX)
{
    if (_flippedX == flippedX)
        return;
    _flippedX = flippedX;
    // Reapplying the current rect, with the content size as the untrimmed size, recomputes the
    // flipped texture coordinates and the mirrored offset.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB == modify)
        return;
    _opacityModifyRGB = modify;
    updateColor();
}

void Sprite::updateColor()
{
    // Worked: colour 200 at opacity 128 gives 200 × 128 / 255 ≈ 100.4, stored as 100, when opacity
    // modifies RGB; otherwise RGB stays 200 and only alpha is 128.
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB)
    {
        color.r = static_cast<GLubyte>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<GLubyte>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<GLubyte>(color.b * _displayedOpacity / 255.0f);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    _worldQuadStale = true;

    // A batched sprite with an atlas slot writes the colours straight into the atlas; one without
    // a slot yet is marked for its next transform update.
    if (_batchNode)
    {
        if (_atlasIndex != INDEX_NOT_INITIALIZED)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        else
            setDirty(true);
    }
}

std::string Sprite::getDescription() const
{
    // Batched sprites report the atlas texture, the one they draw with.
    const Texture2D* texture = _batchNode ? _textureAtlas->getTexture() : _texture;
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag,
                               texture ? static_cast<int>(texture->getName()) : 0);
}

// --- Geometry -----------------------------------------------------------------------------------

void Sprite::markQuadDirtyNow()
{
    // Marks this sprite for the next updateTransform and, when it has children, every descendant
    // reached through sprite children.
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty())
        setDirtyRecursively(true);
}

void Sprite::setDirtyRecursively(bool value)
{
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children)
    {
        // Non-sprite children are skipped, along with everything below them.
        if (Sprite* sprite = asSprite(child))
            sprite->setDirtyRecursively(true);
    }
}

// This setter and the ones below forward to Node, then call markQuadDirty, since each one changes
// where the quad's corners land.
void Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(scaleX);
    markQuadDirty();
}

void Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY);
    markQuadDirty();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    markQuadDirty();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    markQuadDirty();
}

void Sprite::setPosition(const Vec2& position)
{
    Node::setPosition(position);
    markQuadDirty();
}

void Sprite::setPosition(float x, float y)
{
    Node::setPosition(x, y);
    markQuadDirty();
}

void Sprite::setPositionZ(float positionZ)
{
    Node::setPositionZ(positionZ);
    markQuadDirty();
}

void Sprite::setSkewX(float skewX)
{
    Node::setSkewX(skewX);
    markQuadDirty();
}

void Sprite::setSkewY(float skewY)
{
    Node::setSkewY(skewY);
    markQuadDirty();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    markQuadDirty();
}

void Sprite::setVisible(bool visible)
{
    Node::setVisible(visible);
    markQuadDirty();
}

void Sprite::setRotation(float rotation)
{
    Node::setRotation(rotation);
    markQuadDirty();
}

void Sprite::setRotationSkewX(float rotationX)
{
    Node::setRotationSkewX(rotationX);
    markQuadDirty();
}

void Sprite::setRotationSkewY(float rotationY)
{
    Node::setRotationSkewY(rotationY);
    markQuadDirty();
}

void Sprite::setIgnoreAnchorPointForPosition(bool ignore)
{
    // Unlike the other geometry setters, this one does not mark the quad.
    Node::setIgnoreAnchorPointForPosition(ignore);
}

// --- Children -----------------------------------------------------------------------------------

bool Sprite::joinBatchAsChild(Node* child)
{
    // Only batched sprites restrict their children; a standalone sprite takes any node.
    if (!_batchNode)
        return true;
    Sprite* sprite = asSprite(child);
    if (!sprite)
    {
        log("Sprite: a batched sprite takes only sprites as children; the child is refused");
        return false;
    }
    // The child must get its place in the batch before the node link is made; if the batch
    // refuses, the child is not added.
    if (!_batchNode->appendChild(sprite))
        return false;
    // Adding changes the child order, so this sprite and its sprite ancestors are marked for
    // re-sorting.
    if (!_reorderChildDirty)
        setReorderChildDirtyRecursively();
    return true;
}

void Sprite::addChild(Node* child, int localZOrder, int tag)
{
    if (refuseChild(child) || !joinBatchAsChild(child))
        return;
    Node::addChild(child, localZOrder, tag);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (refuseChild(child) || !joinBatchAsChild(child))
        return;
    Node::addChild(child, localZOrder, name);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    // The atlas entry is removed while the child is still known to be in _children; a node that is
    // not a child goes straight to Node::removeChild.
    if (_batchNode && child && _children.contains(child))
    {
        if (Sprite* sprite = asSprite(child))
            _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_batchNode)
    {
        // Each sprite child's atlas entry is removed before Node drops the children.
        for (ptrdiff_t i = 0; i < _children.size(); ++i)
        {
            if (Sprite* sprite = asSprite(_children.at(i)))
                _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder)
{
    // The first reorder while the order is clean marks the sprite chain and asks the batch to
    // reorder.
    if (_batchNode && !_reorderChildDirty)
    {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    std::sort(_children.begin(), _children.end(), nodeComparisonLess);
    // Batched children are sorted here too, so one call orders the whole sprite subtree.
    if (_batchNode)
    {
        for (Node* child : _children)
            child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

void Sprite::setReorderChildDirtyRecursively()
{
    // Stops at a sprite that is already marked; the walk upward ends at the batch node or at the
    // first parent that is not a sprite.
    if (_reorderChildDirty)
        return;
    _reorderChildDirty = true;
    for (Node* node = _parent; node && node != static_cast<Node*>(_batchNode);
         node = node->getParent())
    {
        Sprite* sprite = asSprite(node);
        if (!sprite)
            break;
        sprite->setReorderChildDirtyRecursively();
    }
}

// --- Drawing ------------------------------------------------------------------------------------

__attribute__((always_inline)) inline void Sprite::placeWorldQuad(const Renderer* renderer)
{
    // _worldQuad is copied in full only after something besides the positions changed; otherwise
    // its colours and coordinates are kept.
    if (_worldQuadStale)
    {
        // Colours and texture coordinates; the positions are written below.
        _worldQuad = _quad;
        _worldQuadStale = false;
    }
    const Mat4& mv = _modelViewTransform;
    // A non-planar model-view gets the general per-corner transform and the renderer's own
    // visibility test.
    if (!_modelViewIsPlanar)
    {
        mv.transformPoint(_quad.tl.vertices, &_worldQuad.tl.vertices);
        mv.transformPoint(_quad.bl.vertices, &_worldQuad.bl.vertices);
        mv.transformPoint(_quad.tr.vertices, &_worldQuad.tr.vertices);
        mv.transformPoint(_quad.br.vertices, &_worldQuad.br.vertices);
        _insideBounds = renderer->checkVisibility(_worldQuad);
        return;
    }

    // Mat4::transformPoint's sums without the terms of the matrix's zeros. A standalone quad is
    // the rectangle (x1, y1)-(x2, y2) at z = 0 (setQuadPositions), so the products repeat.
    const Size window = Renderer::getWinSize(); // a copy: the stores below may alias it
    const float* m = mv.m;
    const float x1 = _quad.bl.vertices.x;
    const float y1 = _quad.bl.vertices.y;
    const float x2 = _quad.tr.vertices.x;
    const float y2 = _quad.tr.vertices.y;
    // Each corner is (m0·x + m4·y + m12, m1·x + m5·y + m13), and each of x1, x2, y1, y2 is shared
    // by two corners, so eight products serve all four. Worked: with identity and m12 = 10, bl
    // (15, 20) lands at (25, 20).
    const float ax1 = m[0] * x1, ax2 = m[0] * x2, cy1 = m[4] * y1, cy2 = m[4] * y2;
    const float bx1 = m[1] * x1, bx2 = m[1] * x2, dy1 = m[5] * y1, dy2 = m[5] * y2;
    const float blX = (ax1 + cy1) + m[12], blY = (bx1 + dy1) + m[13];
    const float brX = (ax2 + cy1) + m[12], brY = (bx2 + dy1) + m[13];
    const float tlX = (ax1 + cy2) + m[12], tlY = (bx1 + dy2) + m[13];
    const float trX = (ax2 + cy2) + m[12], trY = (bx2 + dy2) + m[13];
    // This is the transformed z of a point at z = 0, the same for all four corners.
    const float z = m[10] * 0.0f + m[14];
    const auto place = [z](Vec3& corner, float x, float y) {
        corner.x = x;
        corner.y = y;
        corner.z = z;
    };
    place(_worldQuad.bl.vertices, blX, blY);
    place(_worldQuad.br.vertices, brX, brY);
    place(_worldQuad.tl.vertices, tlX, tlY);
    place(_worldQuad.tr.vertices, trX, trY);
    // The on-screen test uses the axis-aligned box around the four transformed corners.
    _insideBounds = Renderer::isBoxOnScreen(
        std::min(std::min(blX, brX), std::min(tlX, trX)),
        std::max(std::max(blX, brX), std::max(tlX, trX)),
        std::min(std::min(blY, brY), std::min(tlY, trY)),
        std::max(std::max(blY, brY), std::max(tlY, trY)), window);
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Without a texture nothing is queued.
    if (!_texture)
        return;
    // Compared by address: only the visit's own matrix lets the cached world quad be reused.
    if (&transform == &_modelViewTransform)
    {
        // The world quad, and whether it is on screen, change only with the model-view matrix
        // (which the visit recomputed when the flags say so) or the quad.
        if ((flags & FLAGS_DIRTY_MASK) || _worldQuadStale)
            placeWorldQuad(renderer);
        if (!_insideBounds)
            return;
        // initWorldSpace receives the already transformed _worldQuad.
        _quadCommand.initWorldSpace(_globalZOrder, _texture->getName(), _glProgramState,
                                    _blendFunc, &_worldQuad, 1, _modelViewTransform);
        renderer->addCommand(&_quadCommand);
        return;
    }
    // Drawn under a matrix that is not the visit's: the quad goes in node space and the renderer
    // transforms it. Visibility is asked again only when the transform changed.
    _worldQuadStale = true;
    if (flags & FLAGS_TRANSFORM_DIRTY)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;
    _quadCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, &_quad, 1,
                      transform);
    renderer->addCommand(&_quadCommand);
}

void Sprite::updateTransform()
{
    if (isDirty())
    {
        // The parent counts only when it is a sprite below the batch node; a parent that is the
        // batch itself, or is not a sprite, ends the chain.
        Sprite* parentSprite = (_parent && _parent != static_cast<Node*>(_batchNode))
                                   ? asSprite(_parent)
                                   : nullptr;
        // A hidden sprite, or a child of a hidden sprite, collapses to a zero-size quad at the
        // origin; _shouldBeHidden passes this state down to child sprites.
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden))
        {
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices =
                Vec3(0.0f, 0.0f, 0.0f);
            _shouldBeHidden = true;
        }
        else
        {
            _shouldBeHidden = false;
            // The batch-space transform is the parent sprite's transform times this sprite's local
            // one, using the cheaper affine product when both are 2D affine; a top-level sprite
            // uses its local transform alone.
            const Mat4& local = getNodeToParentTransform();
            if (!parentSprite)
                _transformToBatch = local;
            else if (parentSprite->_transformToBatch.isAffine2D() && local.isAffine2D())
                Mat4::multiplyAffine2D(parentSprite->_transformToBatch, local, &_transformToBatch);
            else
                _transformToBatch = parentSprite->_transformToBatch * local;

            // The corners are the offset rectangle mapped through the 2D part of that matrix: x' =
            // m12 + x·m0 + y·m4, y' = m13 + x·m1 + y·m5. z is the sprite's own positionZ.
            const float* m = _transformToBatch.m;
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float tx = m[12];
            const float ty = m[13];
            const float cr = m[0];
            const float sr = m[1];
            const float cr2 = m[5];
            const float sr2 = -m[4];
            const float z = _positionZ;

            _quad.bl.vertices = Vec3(tx + x1 * cr - y1 * sr2, ty + x1 * sr + y1 * cr2, z);
            _quad.br.vertices = Vec3(tx + x2 * cr - y1 * sr2, ty + x2 * sr + y1 * cr2, z);
            _quad.tl.vertices = Vec3(tx + x1 * cr - y2 * sr2, ty + x1 * sr + y2 * cr2, z);
            _quad.tr.vertices = Vec3(tx + x2 * cr - y2 * sr2, ty + x2 * sr + y2 * cr2, z);
        }

        // The atlas slot gets the new corners; the sprite then stays clean until it is marked
        // again.
        if (_textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
    }
    // Children update after their parent, so they read its _transformToBatch and _shouldBeHidden
    // as just computed.
    if (!_children.empty())
        Node::updateTransform();
}

// --- Batch membership ---------------------------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode)
{
    _batchNode = spriteBatchNode;
    // Leaving a batch: the atlas slot is dropped and the quad returns to local positions for
    // standalone drawing.
    if (!_batchNode)
    {
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        setQuadPositions();
    }
    else
    {
        // Joining a batch: the batch-space transform starts as identity until updateTransform
        // computes it, and the atlas comes from the batch.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
    }
}

} // namespace e2d
