/*
 * Lays out, draws and moves focus through a container widget. Child changes, size changes, layout
 * type changes and entering the scene set _doLayoutDirty, and visit then has a new manager for the
 * layout type arrange the children once. Background picture and colour layers are protected
 * children kept at the content size. Children are clipped either through a stencil shape or
 * through a world-space scissor box that is cached in _clippingRect until _clippingRectDirty is
 * set. Focus moves among the children along a linear layout's axis; nested layouts pass a move up
 * and down through the _isFocusPassing flag, and _handingFocusOn ends a pass that comes back to
 * the same layout.
 */
#include "ui/Layout.h"

#include <cfloat>
#include <new>

#include "core/base/Log.h"
#include "core/base/Macros.h"
#include "core/base/ObjectFactory.h"
#include "core/frame/Director.h"
#include "core/math/AffineTransform.h"
#include "core/math/MathUtil.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "extension/Scale9Sprite.h"
#include "scene/DrawNode.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"
#include "scene/Sprite.h"
#include "ui/LayoutParameter.h"

// Named by the linker's --undefined option (the engine's CMakeLists.txt): the static library
// then links this object file, and with it the factory entry below, into every program.
extern "C" void e2d_ui_layout_link_anchor() {}

namespace e2d {
namespace ui {

namespace {

// Filed at program start, so the factory knows the name even where no code mentions the class.
const ObjectFactory::TypeEntry s_layoutTypeEntry("Layout", &Layout::createInstance);

// Both background kinds share this tag.
constexpr int kBackgroundTag = -1;
// The colour layer has the lower z order, so it is drawn beneath the picture.
constexpr int kBackgroundImageZOrder = -1;
constexpr int kBackgroundColorZOrder = -2;

/** Loads the picture into the texture cache (where the picture nodes find it); false, with the
 *  loader's log line, when it cannot be had. */
bool isLoadable(const std::string& fileName)
{
    return Director::getInstance()->getTextureCache()->addImage(fileName) != nullptr;
}

bool isLayout(const Node* node)
{
    // A null node gives false, since dynamic_cast of a null pointer is null.
    return dynamic_cast<const Layout*>(node) != nullptr;
}

} // namespace

Layout* Layout::create()
{
    // Two-phase creation: a failed init deletes the object and returns null, and a success comes
    // back autoreleased, so a caller that keeps it must retain it.
    auto* layout = new (std::nothrow) Layout();
    if (layout && layout->init())
    {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

Ref* Layout::createInstance()
{
    // The creator filed with s_layoutTypeEntry; it returns null when create fails.
    return Layout::create();
}

// Starts as an absolute layout with no clipping and no background. Both dirty flags start true, so
// the first visit arranges the children and the first getClippingRect computes the box.
Layout::Layout()
    : _clippingEnabled(false),
      _backGroundScale9Enabled(false),
      _backGroundImage(nullptr),
      _backGroundImageCapInsets(Rect::ZERO),
      _colorType(BackgroundColorType::NONE),
      _bgImageTexType(TextureResType::LOCAL),
      _colorRender(nullptr),
      _gradientRender(nullptr),
      _color(Color3B::WHITE),
      _startColor(Color3B::WHITE),
      _endColor(Color3B::WHITE),
      _alongVector(0.0f, -1.0f),
      _cOpacity(255),
      _backGroundImageTextureSize(Size::ZERO),
      _layoutType(Type::ABSOLUTE),
      _clippingType(ClippingType::STENCIL),
      _clippingStencil(nullptr),
      _clippingRect(Rect::ZERO),
      _doLayoutDirty(true),
      _clippingRectDirty(true),
      _backGroundImageColor(Color3B::WHITE),
      _backGroundImageOpacity(255),
      _stencilClipper("Layout", [this]() { _stencilClipper.level().beforeShape(false); }),
      _loopFocus(false),
      _passFocusToChild(true),
      _isFocusPassing(false)
{
    // Bound once, capturing only the layout: nothing is allocated per frame.
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
}

Layout::~Layout()
{
    // Gives back the reference taken in setClippingEnabled.
    E2D_SAFE_RELEASE_NULL(_clippingStencil);
}

bool Layout::init()
{
    // Widget::init must succeed first; the settings below override its defaults.
    if (!Widget::init())
        return false;
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    // The lower left is the anchor, so the content spans (0,0) to the content size from the
    // position.
    setAnchorPoint(Vec2::ZERO);
    // The default chooser, used until findProperSearchingFunctor replaces it on the first pass
    // into this layout.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

// Children

void Layout::addChild(Node* child)
{
    // A null child reaches the three-argument form with z order 0 and INVALID_TAG, and refuseChild
    // decides there.
    addChild(child, child ? child->getLocalZOrder() : 0, child ? child->getTag() : INVALID_TAG);
}

void Layout::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child ? child->getTag() : INVALID_TAG);
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    if (refuseChild(child))
        return;
    // The parameter is supplied before the child is added, so the next arrangement finds one of
    // the kind this layout type needs.
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyMissingLayoutParameter(widget);
    Widget::addChild(child, localZOrder, tag);
    // Any accepted child makes the next visit arrange the children again.
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (refuseChild(child))
        return;
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyMissingLayoutParameter(widget);
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    // Removing a child can change the positions of the others, so the arrangement is redone.
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// Arrangement

void Layout::setLayoutType(Type type)
{
    const auto value = static_cast<int32_t>(type);
    // A value outside the range is logged but still stored. For example, 7 is kept:
    // createLayoutManager gives null for it, so doLayout arranges nothing and no parameters are
    // supplied.
    if (value < 0 || value > static_cast<int32_t>(Type::RELATIVE))
        log("Layout: layout type %d is not one of 0-3; the children are not arranged",
            static_cast<int>(value));
    _layoutType = type;
    // Every widget child gets a parameter of the kind the new type needs; one already of that kind
    // is kept, margins included.
    for (ptrdiff_t i = 0; i < _children.size(); ++i)
    {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            supplyMissingLayoutParameter(widget);
    }
    _doLayoutDirty = true;
}

// Dynamic casts decide, so a subclass of the needed parameter counts as present. A parameter of
// the other kind is replaced by a fresh one, and absolute and unknown types leave the widget's
// parameter alone.
void Layout::supplyMissingLayoutParameter(Widget* widget)
{
    switch (_layoutType)
    {
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()))
            widget->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (!dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter()))
            widget->setLayoutParameter(LinearLayoutParameter::create());
        break;
    default:
        break;
    }
}

LayoutManager* Layout::createLayoutManager()
{
    // A new manager on each call; absolute and unknown types get null, meaning nothing to arrange.
    switch (_layoutType)
    {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::doLayout()
{
    // Arranges at most once per dirty period.
    if (!_doLayoutDirty)
        return;
    if (LayoutManager* manager = createLayoutManager())
        manager->doLayout(this);
    // Cleared even without a manager, so an absolute layout has no arranging work on later frames.
    _doLayoutDirty = false;
}

// Node

void Layout::onEnter()
{
    Widget::onEnter();
    // The stencil shape is not a child, so it is entered and left by hand together with the
    // layout.
    if (_clippingStencil)
        _clippingStencil->onEnter();
    // The layout may have entered under a different parent, which can change both the arrangement
    // and the world-space box.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (_clippingStencil)
        _clippingStencil->onExit();
}

void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    // Redraws the stencil rectangle for the new content size; it does nothing unless stencil
    // clipping is on.
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    const Size& size = getContentSize();
    if (_backGroundImage)
    {
        // The picture sits at the content's centre; for 200 by 100 that is (100, 50).
        _backGroundImage->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
        if (_backGroundScale9Enabled)
            static_cast<extension::Scale9Sprite*>(_backGroundImage)->setPreferredSize(size);
    }
    if (_colorRender)
        _colorRender->setContentSize(size);
    if (_gradientRender)
        _gradientRender->setContentSize(size);
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An invisible layout neither arranges nor draws, and its dirty flag waits until it is shown.
    if (!_visible)
        return;
    // Backgrounds and arrangement are brought up to date before anything is drawn, so the children
    // appear in this frame's positions.
    adaptRenderers();
    doLayout();
    if (_clippingEnabled)
    {
        // A move or a resize of this layout or of anything above it moves the box, whichever
        // way this layout clips: a scissor layout below intersects its own box with it.
        if ((parentFlags & FLAGS_DIRTY_MASK) || _transformUpdated || _contentSizeDirty)
            _clippingRectDirty = true;
        // Only the two known clipping types return here; any other value falls through to the
        // unclipped visit below.
        switch (_clippingType)
        {
        case ClippingType::STENCIL:
            stencilClippingVisit(renderer, parentTransform, parentFlags);
            return;
        case ClippingType::SCISSOR:
            scissorClippingVisit(renderer, parentTransform, parentFlags);
            return;
        }
    }
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// Clipping

void Layout::setClippingEnabled(bool enabled)
{
    // Nothing changes on a repeated call, so the stencil shape is never made or released twice.
    if (enabled == _clippingEnabled)
        return;
    _clippingEnabled = enabled;
    // Only stencil clipping owns a shape. Scissor clipping needs no more than the flag.
    if (_clippingType != ClippingType::STENCIL)
        return;
    if (enabled)
    {
        _clippingStencil = DrawNode::create();
        if (!_clippingStencil)
        {
            log("Layout: no stencil shape could be made; the children are not clipped");
            return;
        }
        // Retained until clipping is turned off or the layout is destroyed.
        _clippingStencil->retain();
        // A shape made while the layout runs has missed the layout's onEnter, so it gets its own.
        if (_running)
            _clippingStencil->onEnter();
        setStencilClippingSize();
    }
    else if (_clippingStencil)
    {
        if (_running)
            _clippingStencil->onExit();
        E2D_SAFE_RELEASE_NULL(_clippingStencil);
    }
}

void Layout::setClippingType(ClippingType type)
{
    const auto value = static_cast<int32_t>(type);
    // An out-of-range value is refused here, unlike in setLayoutType, where it is kept.
    if (value < 0 || value > static_cast<int32_t>(ClippingType::SCISSOR))
    {
        log("Layout: clipping type %d is not one of 0-1; the clipping is left as it was",
            static_cast<int>(value));
        return;
    }
    if (type == _clippingType)
        return;
    // Switching by turning clipping off and on again drops or makes the stencil shape for the new
    // type. For example, moving from enabled stencil to scissor releases the shape, stores the
    // type and then only sets the flag.
    const bool enabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize()
{
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil)
        return;
    const Size& size = getContentSize();
    // The content rectangle in the layout's own space, which the model-view transform in
    // stencilClippingVisit puts in place.
    const Vec2 rect[4] = {Vec2(0.0f, 0.0f), Vec2(size.width, 0.0f), Vec2(size.width, size.height),
                          Vec2(0.0f, size.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0.0f, green);
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform,
                                  uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Computes this node's transform and the flags its children inherit, as a normal visit would.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    pushModelView();
    // The first callback visits the shape with this layout's model-view transform, the second
    // visits the protected and normal children in drawing order.
    _stencilClipper.queue(
        renderer, _globalZOrder,
        [&]() {
            if (_clippingStencil)
                _clippingStencil->visit(renderer, _modelViewTransform, flags);
        },
        [&]() { visitInDrawingOrder(renderer, flags); });
    popModelView();
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform,
                                  uint32_t parentFlags)
{
    // Both commands take the layout's global z order, so they bracket the commands its children
    // add during the visit between them.
    _beforeVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor()
{
    // Inside an active box (an outer layout's, a scroll view's) the clip is the intersection,
    // and the outer box comes back afterwards for what the outer node still draws.
    _scissorClip.push(getClippingRect());
}

void Layout::onAfterVisitScissor()
{
    // Paired with the push in onBeforeVisitScissor; each frame queues one before and one after
    // command.
    _scissorClip.pop();
}

const Rect& Layout::getClippingRect()
{
    // The cached box stays valid until a move, resize or re-entry sets the dirty flag.
    if (!_clippingRectDirty)
        return _clippingRect;

    // The content rectangle's lower left in world space, whatever the anchor.
    const Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    float x = origin.x;
    float y = origin.y;
    // Only the diagonal scale entries of the node-to-world transform are used. For example, width
    // 100 under a world x scale of -2 gives -200; with origin.x 300 the fix below makes x 100 and
    // width 200.
    float width = _contentSize.width * t.a;
    float height = _contentSize.height * t.d;
    // A negative scale above draws the content to the other side of the origin.
    if (width < 0.0f)
    {
        x += width;
        width = -width;
    }
    if (height < 0.0f)
    {
        y += height;
        height = -height;
    }

    // Found afresh each time and never kept: the layout may have moved under another parent.
    Layout* clippingParent = nullptr;
    // The walk ends at the first ancestor that is not a Layout, so a clipping layout above some
    // other node does not take part.
    for (auto* parent = dynamic_cast<Layout*>(_parent); parent;
         parent = dynamic_cast<Layout*>(parent->getParent()))
    {
        if (parent->isClippingEnabled())
        {
            clippingParent = parent;
            break;
        }
    }

    if (clippingParent)
    {
        // Recursive: the parent's box has already been cut to its own clipping ancestors.
        const Rect parentRect = clippingParent->getClippingRect();
        float finalX = x;
        float finalY = y;
        float finalWidth = width;
        float finalHeight = height;
        // Trims each side that passes the parent's box. For example, own box (10, 10, 100, 100) in
        // parent (0, 0, 50, 200): rightOffset is 110 - 50 = 60, which gives (10, 10, 40, 100).
        const float leftOffset = x - parentRect.origin.x;
        if (leftOffset < 0.0f)
        {
            finalX = parentRect.origin.x;
            finalWidth += leftOffset;
        }
        const float rightOffset = (x + width) - (parentRect.origin.x + parentRect.size.width);
        if (rightOffset > 0.0f)
            finalWidth -= rightOffset;
        const float topOffset = (y + height) - (parentRect.origin.y + parentRect.size.height);
        if (topOffset > 0.0f)
            finalHeight -= topOffset;
        const float bottomOffset = y - parentRect.origin.y;
        if (bottomOffset < 0.0f)
        {
            finalY = parentRect.origin.y;
            finalHeight += bottomOffset;
        }
        x = finalX;
        y = finalY;
        // Disjoint boxes give a negative extent, which is clamped to an empty box.
        width = finalWidth < 0.0f ? 0.0f : finalWidth;
        height = finalHeight < 0.0f ? 0.0f : finalHeight;
    }

    _clippingRect = Rect(x, y, width, height);
    _clippingRectDirty = false;
    return _clippingRect;
}

// Background

void Layout::addBackgroundImage()
{
    // Expects no picture node to exist: setBackgroundImage calls it only when there is none, and
    // setBackgroundImageScale9Enabled removes the old one first.
    const Size& size = getContentSize();
    if (_backGroundScale9Enabled)
    {
        extension::Scale9Sprite* image = extension::Scale9Sprite::create();
        if (image)
            image->setPreferredSize(size);
        _backGroundImage = image;
    }
    else
    {
        _backGroundImage = Sprite::create();
    }
    if (!_backGroundImage)
    {
        log("Layout: no background picture node could be made");
        return;
    }
    addProtectedChild(_backGroundImage, kBackgroundImageZOrder, kBackgroundTag);
    _backGroundImage->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
}

void Layout::setBackgroundImage(const std::string& fileName, TextureResType texType)
{
    // An empty name changes nothing, not even the stored name, and makes no picture node.
    if (fileName.empty())
        return;
    if (!_backGroundImage)
    {
        addBackgroundImage();
        if (!_backGroundImage)
            return;
    }
    // Name and source are stored before the source is checked, so a later nine-slice toggle or a
    // clone applies them again.
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    // An unknown source is logged and nothing is loaded, but the node still gets the size,
    // position, colour and opacity below.
    if (texType != TextureResType::LOCAL && texType != TextureResType::PLIST)
    {
        log("Layout: picture source %d is neither a file (0) nor a sprite frame (1); \"%s\" "
            "is not loaded",
            static_cast<int>(texType), fileName.c_str());
    }
    else if (_backGroundScale9Enabled)
    {
        auto* image = static_cast<extension::Scale9Sprite*>(_backGroundImage);
        // The loader's line tells of a missing file, ours of a missing frame; the picture
        // nodes would add lines of their own.
        if (texType == TextureResType::LOCAL)
        {
            if (isLoadable(fileName))
                image->initWithFile(fileName);
        }
        else if (!image->initWithSpriteFrameName(fileName))
        {
            log("Layout: no sprite frame is named \"%s\"; the background has no picture",
                fileName.c_str());
        }
        // The nine-slice is stretched to fill the content after loading, whether or not loading
        // succeeded.
        image->setPreferredSize(getContentSize());
    }
    else
    {
        auto* sprite = static_cast<Sprite*>(_backGroundImage);
        if (texType == TextureResType::LOCAL)
        {
            if (isLoadable(fileName))
                sprite->setTexture(fileName);
        }
        else
        {
            sprite->setSpriteFrame(fileName);
        }
    }
    // Read from the node after loading, so a failed load keeps whatever size the node already had.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    const Size& size = getContentSize();
    _backGroundImage->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackgroundImageScale9Enabled(bool enabled)
{
    if (enabled == _backGroundScale9Enabled)
        return;
    // The node kind changes with the flag, so the old node is removed and replaced rather than
    // converted.
    if (_backGroundImage)
    {
        removeProtectedChild(_backGroundImage, true);
        _backGroundImage = nullptr;
    }
    _backGroundScale9Enabled = enabled;
    addBackgroundImage();
    // Loads the stored picture into the new node; with no stored name this call returns at once.
    setBackgroundImage(_backGroundImageFileName, _bgImageTexType);
    setBackgroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackgroundImageCapInsets(const Rect& capInsets)
{
    // Stored even without nine-slice, so turning nine-slice on later applies these insets.
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage)
        static_cast<extension::Scale9Sprite*>(_backGroundImage)->setCapInsets(capInsets);
}

void Layout::setBackgroundImageColor(const Color3B& color)
{
    // Kept, so a picture loaded later gets the same colour.
    _backGroundImageColor = color;
    if (_backGroundImage)
        _backGroundImage->setColor(color);
}

void Layout::setBackgroundImageOpacity(uint8_t opacity)
{
    // Kept, so a picture loaded later gets the same opacity.
    _backGroundImageOpacity = opacity;
    if (_backGroundImage)
        _backGroundImage->setOpacity(opacity);
}

void Layout::setBackgroundColorType(BackgroundColorType type)
{
    const auto value = static_cast<int32_t>(type);
    if (value < 0 || value > static_cast<int32_t>(BackgroundColorType::GRADIENT))
    {
        log("Layout: background colour type %d is not one of 0-2; the background is left as it "
            "was",
            static_cast<int>(value));
        return;
    }
    // A repeated type keeps its existing layer untouched.
    if (type == _colorType)
        return;
    // Drops the layer of the old type; at most one of the two layers exists at a time.
    if (_colorType != BackgroundColorType::GRADIENT && _colorRender)
    {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if (_colorType != BackgroundColorType::SOLID && _gradientRender)
    {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    const Size& size = getContentSize();
    // The new layer starts with the stored colours, opacity and vector and the current content
    // size. If its creation fails the pointer stays null and no layer is drawn.
    switch (_colorType)
    {
    case BackgroundColorType::SOLID:
        _colorRender = LayerColor::create();
        if (!_colorRender)
            break;
        _colorRender->setContentSize(size);
        _colorRender->setOpacity(_cOpacity);
        _colorRender->setColor(_color);
        addProtectedChild(_colorRender, kBackgroundColorZOrder, kBackgroundTag);
        break;
    case BackgroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (!_gradientRender)
            break;
        _gradientRender->setContentSize(size);
        _gradientRender->setOpacity(_cOpacity);
        _gradientRender->setStartColor(_startColor);
        _gradientRender->setEndColor(_endColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, kBackgroundColorZOrder, kBackgroundTag);
        break;
    default:
        break;
    }
}

void Layout::setBackgroundColor(const Color3B& color)
{
    // Stored so that a solid layer made later by setBackgroundColorType starts with it.
    _color = color;
    if (_colorRender)
        _colorRender->setColor(color);
}

void Layout::setBackgroundColor(const Color3B& startColor, const Color3B& endColor)
{
    // Stored so that a gradient layer made later starts with both colours.
    _startColor = startColor;
    _endColor = endColor;
    if (_gradientRender)
    {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackgroundColorOpacity(uint8_t opacity)
{
    // Shared by both layer kinds.
    _cOpacity = opacity;
    if (_colorRender)
        _colorRender->setOpacity(opacity);
    if (_gradientRender)
        _gradientRender->setOpacity(opacity);
}

void Layout::setBackgroundColorVector(const Vec2& vector)
{
    // The default (0, -1) is kept until changed; it only reaches a gradient layer.
    _alongVector = vector;
    if (_gradientRender)
        _gradientRender->setVector(vector);
}

// Cloning

Widget* Layout::createCloneInstance()
{
    // The blank instance that cloning then fills through copySpecialProperties and
    // copyClonedWidgetChildren.
    return Layout::create();
}

void Layout::copyClonedWidgetChildren(Widget* model)
{
    Widget::copyClonedWidgetChildren(model);
}

void Layout::copySpecialProperties(Widget* widget)
{
    // A model that is not a Layout copies nothing.
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model)
        return;
    // The nine-slice flag is set before the picture, so the file loads into the right kind of
    // node.
    setBackgroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackgroundImageColor(model->_backGroundImageColor);
    setBackgroundImageOpacity(model->_backGroundImageOpacity);
    setBackgroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackgroundImageCapInsets(model->_backGroundImageCapInsets);
    // The colour type is set first, so the colour setters below reach a layer that already exists.
    setBackgroundColorType(model->_colorType);
    setBackgroundColor(model->_color);
    setBackgroundColor(model->_startColor, model->_endColor);
    setBackgroundColorOpacity(model->_cOpacity);
    setBackgroundColorVector(model->_alongVector);
    setLayoutType(model->_layoutType);
    // Enabled first with the current type; setClippingType then switches type while keeping the
    // enabled state.
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
}

// Focus

Widget* Layout::edgeAnswer(Widget* previous)
{
    // A layout the walk passed over because nothing in it takes focus is no answer either.
    return isLayout(previous) && takesFocus(previous) ? previous : getCurrentFocusedWidget();
}

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // This layout is either being handed the move or holds focus itself: the move goes into a
    // child or on to the parent. Otherwise the move runs among the children along this layout's
    // axis.
    if (_isFocusPassing || isFocused())
    {
        auto* parent = dynamic_cast<Layout*>(_parent);
        // Cleared at once, so the flag only applies to this call.
        _isFocusPassing = false;
        // Handed the move back while handing it on: the same search would pick the same child
        // again, without end. The focus stays where it is.
        if (_handingFocusOn)
            return getCurrentFocusedWidget();
        _handingFocusOn = true;
        // Clears _handingFocusOn on every return from this branch, including returns through the
        // recursive calls.
        struct Done
        {
            bool& flag;
            ~Done() { flag = false; }
        } done{_handingFocusOn};
        if (_passFocusToChild)
        {
            Widget* widget = passFocusToChild(direction, current);
            if (!widget)
                return nullptr;
            // passFocusToChild gives a layout back when no leaf inside could take focus, so the
            // parent continues the search from this layout.
            if (isLayout(widget) && parent)
            {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        // With passing turned off, a layout at the top of the focus chain takes the focus itself.
        if (!parent)
            return this;
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }

    // Nothing to move from.
    if (!current)
        return nullptr;
    // A current that neither holds focus nor is a layout comes back unchanged.
    if (!current->isFocused() && !isLayout(current))
        return current;

    const bool horizontal = _layoutType == Type::HORIZONTAL;
    const bool vertical = _layoutType == Type::VERTICAL;
    // Relative and absolute layouts have no order in which to move focus, so it stays.
    if (!horizontal && !vertical)
        return current;
    // Along the axis focus steps to the next or previous child. Across it, the switch breaks out
    // to the edge check below, and directions other than these four keep the current widget.
    switch (direction)
    {
    case FocusDirection::LEFT:
    case FocusDirection::RIGHT:
        if (horizontal)
            return direction == FocusDirection::RIGHT ? getNextFocusedWidget(direction, current)
                                                      : getPreviousFocusedWidget(direction, current);
        break;
    case FocusDirection::UP:
    case FocusDirection::DOWN:
        if (vertical)
            return direction == FocusDirection::DOWN ? getNextFocusedWidget(direction, current)
                                                     : getPreviousFocusedWidget(direction, current);
        break;
    default:
        return current;
    }
    // Across the line: out of the layout, unless it is at its edge with nothing to wrap.
    if (isLastWidgetInContainer(this, direction) &&
        !isWidgetAncestorSupportLoopFocus(current, direction))
        return current;
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    return stepFocusedWidget(direction, current, 1);
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    return stepFocusedWidget(direction, current, -1);
}

Widget* Layout::stepFocusedWidget(FocusDirection direction, Widget* current, ptrdiff_t step)
{
    // step is +1 or -1. For example, with 3 children and current at index 2, step +1 gives 3,
    // which is past the end and goes to the edge handling.
    const ptrdiff_t count = _children.size();
    // Every step moves on by a child: more steps than children means the walk has come round
    // without finding a child that takes focus.
    ptrdiff_t steps = 0;
    for (;;)
    {
        Widget* previous = current;
        const ptrdiff_t index = _children.getIndex(current) + step;
        // Past an end: without looping, the walk stops at the outer edge or hands the move to
        // Widget's search; with looping, it restarts at the first or last child.
        if (index < 0 || index >= count)
        {
            if (!_loopFocus)
            {
                if (isLastWidgetInContainer(previous, direction) &&
                    !isWidgetAncestorSupportLoopFocus(this, direction))
                    return edgeAnswer(previous);
                return Widget::findNextFocusedWidget(direction, this);
            }
            // Looping with no focusable child would circle without end, so the walk ends here.
            if (!checkFocusEnabledChild())
                return edgeAnswer(previous);
            // Negative indexes count as 0 there, and it takes the first widget child at or after
            // the index.
            current = getChildWidgetByIndex(step > 0 ? 0 : count - 1);
        }
        else
        {
            current = getChildWidgetByIndex(index);
            // No widget child at all: the walk stays on the previous widget.
            if (!current)
                return previous;
        }
        if (takesFocus(current))
        {
            // A focusable layout gets the move and chooses its own child.
            if (auto* layout = dynamic_cast<Layout*>(current))
            {
                layout->_isFocusPassing = true;
                return layout->findNextFocusedWidget(direction, layout);
            }
            dispatchFocusEvent(previous, current);
            return current;
        }
        // Bounds the walk: with 3 children, the fourth landing on a widget that does not take
        // focus ends it.
        if (++steps > count)
            return edgeAnswer(previous);
    }
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    // Returning the layout itself tells findNextFocusedWidget that nothing inside can take focus.
    if (!checkFocusEnabledChild())
        return this;
    Widget* focused = getCurrentFocusedWidget();
    // Replaces onPassFocusToChild on every pass, so any chooser set from outside is only used
    // until the next pass.
    findProperSearchingFunctor(direction, focused);
    // A chooser that has been emptied falls back to the first focusable child.
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, focused)
                                         : findFirstFocusEnabledWidgetIndex();
    Widget* widget = getChildWidgetByIndex(index);
    if (auto* layout = dynamic_cast<Layout*>(widget))
    {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    // The event goes from the widget the move started at to the chosen child.
    dispatchFocusEvent(current, widget);
    return widget;
}

void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* base)
{
    bool nearest = true;
    // Without a base, or without any leaf widget inside, the nearest chooser is used.
    Widget* first = base ? findFirstNonLayoutWidget() : nullptr;
    if (first)
    {
        const Vec2 b = getWorldCenterPoint(base);
        const Vec2 f = getWorldCenterPoint(first);
        switch (direction)
        {
        // Compares world centres. For example, for RIGHT with base x 100 and first leaf x 300, 100
        // > 300 is false, so nearest is true; for LEFT the same numbers make it false, and the
        // farthest child is chosen.
        case FocusDirection::LEFT: nearest = b.x > f.x; break;
        case FocusDirection::RIGHT: nearest = !(b.x > f.x); break;
        case FocusDirection::UP: nearest = b.y < f.y; break;
        case FocusDirection::DOWN: nearest = b.y > f.y; break;
        default: break;
        }
    }
    if (nearest)
        onPassFocusToChild = [this](FocusDirection d, Widget* w) {
            return findNearestChildWidgetIndex(d, w);
        };
    else
        onPassFocusToChild = [this](FocusDirection d, Widget* w) {
            return findFarthestChildWidgetIndex(d, w);
        };
}

int Layout::findFirstFocusEnabledWidgetIndex()
{
    for (ptrdiff_t i = 0; i < _children.size(); ++i)
    {
        if (takesFocus(dynamic_cast<Widget*>(_children.at(i))))
            return static_cast<int>(i);
    }
    // Also 0 when no child takes focus.
    return 0;
}

int Layout::findNearestChildWidgetIndex(FocusDirection, Widget* base)
{
    return findExtremeChildWidgetIndex(base, false);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection, Widget* base)
{
    return findExtremeChildWidgetIndex(base, true);
}

int Layout::findExtremeChildWidgetIndex(Widget* base, bool farthest)
{
    // Without a meaningful base, order decides instead of distance.
    if (!base || base == this)
        return findFirstFocusEnabledWidgetIndex();
    const Vec2 basePoint = getWorldCenterPoint(base);
    float distance = farthest ? -FLT_MAX : FLT_MAX;
    int found = 0;
    for (ptrdiff_t i = 0; i < _children.size(); ++i)
    {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (!takesFocus(widget))
            continue;
        auto* layout = dynamic_cast<Layout*>(widget);
        // A nested layout counts by its own nearest or farthest leaf, not by its centre.
        const float length = layout ? layout->calculateExtremeDistance(base, farthest)
                                    : (getWorldCenterPoint(widget) - basePoint).length();
        // Strictly better only: the earlier of equals stays.
        if (farthest ? length > distance : length < distance)
        {
            found = static_cast<int>(i);
            distance = length;
        }
    }
    // Stays 0 when no child takes focus.
    return found;
}

float Layout::calculateNearestDistance(Widget* base)
{
    return calculateExtremeDistance(base, false);
}

float Layout::calculateFarthestDistance(Widget* base)
{
    return calculateExtremeDistance(base, true);
}

float Layout::calculateExtremeDistance(Widget* base, bool farthest)
{
    // Starts at the extreme opposite the goal, so any leaf found replaces it; with none, this
    // start value comes back.
    float distance = farthest ? -FLT_MAX : FLT_MAX;
    const Vec2 basePoint = getWorldCenterPoint(base);
    // Nested layouts are searched without checking their own focus flag; leaf widgets count only
    // when focus-enabled.
    for (Node* node : _children)
    {
        float length;
        if (auto* layout = dynamic_cast<Layout*>(node))
            length = layout->calculateExtremeDistance(base, farthest);
        else if (auto* widget = dynamic_cast<Widget*>(node))
        {
            if (!widget->isFocusEnabled())
                continue;
            // Whole units; saturated, as a float beyond int has no int value.
            length = static_cast<float>(
                saturatedInt((getWorldCenterPoint(widget) - basePoint).length()));
        }
        else
            continue;
        if (farthest ? length > distance : length < distance)
            distance = length;
    }
    return distance;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    const auto* layout = dynamic_cast<const Layout*>(widget);
    // A layout's size comes from its children, not from its content size.
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    // Half the size in the widget's own space, measured from its origin rather than its anchor.
    return widget->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

Size Layout::getLayoutAccumulatedSize() const
{
    Size size = Size::ZERO;
    int counted = 0;
    for (Node* node : _children)
    {
        if (const auto* layout = dynamic_cast<const Layout*>(node))
        {
            // Nested layouts add their own accumulated size but do not count toward the average.
            size = size + layout->getLayoutAccumulatedSize();
        }
        else if (auto* widget = dynamic_cast<Widget*>(node))
        {
            ++counted;
            const LayoutParameter* parameter = widget->getLayoutParameter();
            const Margin margin = parameter ? parameter->getMargin() : Margin::ZERO;
            // Adds half the horizontal and vertical margin sums.
            size = size + widget->getContentSize() +
                   Size(margin.right + margin.left, margin.top + margin.bottom) * 0.5f;
        }
    }
    // Across the line the children stand side by side: their average, not their sum. Without
    // a counted widget there is nothing to average.
    if (counted > 0)
    {
        const float n = static_cast<float>(counted);
        // For example, a horizontal layout with widgets 40x20 and 60x30 and no margins sums to
        // 100x50; with n = 2 the height becomes 50 - 25 = 25, giving 100x25.
        if (_layoutType == Type::HORIZONTAL)
            size = size - Size(0.0f, size.height / n * (n - 1.0f));
        else if (_layoutType == Type::VERTICAL)
            size = size - Size(size.width / n * (n - 1.0f), 0.0f);
    }
    return size;
}

// Depth first in child order: a nested layout's leaves come before later siblings.
Widget* Layout::findFirstNonLayoutWidget()
{
    for (Node* node : _children)
    {
        if (auto* layout = dynamic_cast<Layout*>(node))
        {
            if (Widget* widget = layout->findFirstNonLayoutWidget())
                return widget;
        }
        else if (auto* widget = dynamic_cast<Widget*>(node))
        {
            return widget;
        }
    }
    return nullptr;
}

Widget* Layout::getChildWidgetByIndex(ptrdiff_t index) const
{
    const ptrdiff_t count = _children.size();
    // Negative indexes start at 0.
    const ptrdiff_t start = index < 0 ? 0 : index;
    for (ptrdiff_t i = start; i < count; ++i)
    {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    }
    // Wraps round. For example, children [node, widget A, node] with index 2 find nothing from 2
    // on and then return A.
    for (ptrdiff_t i = 0; i < start && i < count; ++i)
    {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    }
    return nullptr;
}

bool Layout::checkFocusEnabledChild() const
{
    for (Node* node : _children)
    {
        // Recursive through takesFocus, so a nested layout counts only when something inside it
        // takes focus.
        if (takesFocus(dynamic_cast<Widget*>(node)))
            return true;
    }
    return false;
}

bool Layout::takesFocus(const Widget* widget)
{
    // A null or focus-disabled widget never takes focus.
    if (!widget || !widget->isFocusEnabled())
        return false;
    // An empty panel would only hand the move back to the layout that chose it.
    const auto* layout = dynamic_cast<const Layout*>(widget);
    return !layout || layout->checkFocusEnabledChild();
}

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    // A widget whose parent is not a Layout counts as at the edge.
    auto* parent = widget ? dynamic_cast<Layout*>(widget->getParent()) : nullptr;
    if (!parent)
        return true;
    const Vector<Node*>& siblings = parent->getChildren();
    const ptrdiff_t index = siblings.getIndex(widget);
    // The widget must be at the end facing the move in this parent and, through the recursion, in
    // every linear layout above it.
    const bool first = index == 0;
    const bool last = index == siblings.size() - 1;
    FocusDirection backward;
    FocusDirection forward;
    switch (parent->getLayoutType())
    {
    case Type::HORIZONTAL:
        backward = FocusDirection::LEFT;
        forward = FocusDirection::RIGHT;
        break;
    case Type::VERTICAL:
        backward = FocusDirection::UP;
        forward = FocusDirection::DOWN;
        break;
    default:
        // A parent that is not linear has no edge in any direction.
        return false;
    }
    // For example, b in a horizontal layout [a, b] moving RIGHT is last there, and the answer then
    // depends on the horizontal layout's place in its own parent.
    if (direction == backward)
        return first && isLastWidgetInContainer(parent, direction);
    if (direction == forward)
        return last && isLastWidgetInContainer(parent, direction);
    const auto value = static_cast<int32_t>(direction);
    // A move across the parent's axis passes over it and is decided one level up; values outside
    // the four directions give false.
    if (value >= 0 && value <= static_cast<int32_t>(FocusDirection::DOWN))
        return isLastWidgetInContainer(parent, direction);
    return false;
}

bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const
{
    for (auto* parent = widget ? dynamic_cast<Layout*>(widget->getParent()) : nullptr; parent;
         parent = dynamic_cast<Layout*>(parent->getParent()))
    {
        // Ancestors without looping are passed over, whatever their type.
        if (!parent->isLoopFocus())
            continue;
        const bool alongColumn =
            direction == FocusDirection::UP || direction == FocusDirection::DOWN;
        const bool alongRow =
            direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
        // The first looping ancestor decides unless its axis misses the direction: a looping
        // layout that is not linear ends the search with false.
        switch (parent->getLayoutType())
        {
        case Type::VERTICAL:
            if (alongColumn)
                return true;
            break;
        case Type::HORIZONTAL:
            if (alongRow)
                return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

} // namespace ui
} // namespace e2d
