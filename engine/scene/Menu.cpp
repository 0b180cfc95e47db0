/*
 * Builds a menu from a null-terminated list or an array of items and turns touches on those items
 * into selection and activation. The touch listener registered in initWithArray calls the four
 * touch handlers. _state and _selectedItem carry one press from onTouchBegan, through any moves,
 * to its end or cancel, and getItemForTouch does the hit test for each step. The removal overrides
 * and onExit clear the selection, so a press never reaches an item that has left.
 */
#include "scene/Menu.h"

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/Touch.h"
#include "scene/SceneDirector.h"
#include "foundation/math/Vec3.h"
#include "scene/MenuItem.h"

namespace e2d {

Menu* Menu::create(MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItem(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::create(std::nullptr_t)
{
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::createWithItem(MenuItem* firstItem, va_list args)
{
    Vector<MenuItem*> items;
    // Reading stops at the first null argument, and that null is not added.
    for (MenuItem* item = firstItem; item != nullptr; item = va_arg(args, MenuItem*))
        items.pushBack(item);
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    Menu* menu = new Menu();
    if (menu->initWithArray(items))
    {
        menu->autorelease();
        return menu;
    }
    delete menu;
    return nullptr;
}

Menu::Menu()
    : _activateOnTouchBegan(false)
    , _enabled(false)
    , _state(State::WAITING)
    , _selectedItem(nullptr)
{
}

Menu::~Menu()
{
}

bool Menu::init()
{
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    if (!Layer::init())
        return false;

    _activateOnTouchBegan = false;
    _enabled = true;

    // With the anchor ignored, the position puts the menu's own origin at the window centre. An
    // item at (0, 0), anchored at its centre, therefore shows centred on screen.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size& winSize = SceneDirector::getInstance()->getWinSize();
    setContentSize(winSize);
    setPosition(Vec2(winSize.width * 0.5f, winSize.height * 0.5f));

    // Each item gets the next z-order, so later items draw on top and are hit-tested first.
    int z = 0;
    for (MenuItem* item : items)
        addChild(item, z++);

    _selectedItem = nullptr;
    _state = State::WAITING;

    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    // The menu's own listener: the layer's touch-enabled flag stays off.
    auto* listener = createOneByOneTouchListener();
    // Swallowing applies only to touches that onTouchBegan claims; a touch that starts on no item
    // goes on to the listeners behind.
    listener->setSwallowTouches(true);
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const
{
    return StringUtils::format("<Menu | Tag = %d>", _tag);
}

bool Menu::isActivateOnTouchBegan() const
{
    return _activateOnTouchBegan;
}

void Menu::setActivateOnTouchBegan(bool value)
{
    _activateOnTouchBegan = value;
}

bool Menu::isEnabled() const
{
    return _enabled;
}

void Menu::setEnabled(bool value)
{
    _enabled = value;
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // _selectedItem is not retained, so it is cleared before the removal can release the item.
    if (child != nullptr && child == _selectedItem)
        _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup)
{
    // The items may go away with their parent link: a press in progress must not reach them.
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit()
{
    // Only a press in progress is undone, and no callback runs, so leaving the scene never
    // activates an item.
    if (_state == State::TRACKING_TOUCH)
    {
        if (_selectedItem != nullptr)
        {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

void Menu::setOpacityModifyRGB(bool /*value*/)
{
}

bool Menu::isOpacityModifyRGB() const
{
    return false;
}

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    if (_children.empty())
    {
        log("Menu: an empty menu has nothing to align");
        return;
    }
    // Starting at -padding cancels the gap counted after the last child. Heights 40 and 20 with
    // padding 10 give a total of 70. The first child sits at 15 and the second at -25, so children
    // anchored at their centre span -35 to 35.
    float height = -padding;
    for (Node* child : _children)
        height += child->getContentSize().height * child->getScaleY() + padding;

    float y = height / 2.0f;
    for (Node* child : _children)
    {
        const float childHeight = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0.0f, y - childHeight / 2.0f));
        y -= childHeight + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    if (_children.empty())
    {
        log("Menu: an empty menu has nothing to align");
        return;
    }
    float width = -padding;
    for (Node* child : _children)
        width += child->getContentSize().width * child->getScaleX() + padding;

    // Widths 40 and 20 with padding 10 give a total of 70. x starts at -35, the first child sits
    // at -15 and the second at 25.
    float x = -width / 2.0f;
    for (Node* child : _children)
    {
        const float childWidth = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + childWidth / 2.0f, 0.0f));
        x += childWidth + padding;
    }
}

MenuItem* Menu::getItemForTouch(Touch* touch)
{
    const Vec2 location = touch->getLocation();
    // Last child first: the item drawn on top is asked first.
    for (ptrdiff_t i = _children.size() - 1; i >= 0; --i)
    {
        auto* item = dynamic_cast<MenuItem*>(_children.at(i));
        if (item == nullptr || !item->isVisible() || !item->isEnabled())
            continue;

        // A singular transform (an item scaled to 0) has no inverse: such an item covers
        // nothing on screen and is not hit.
        Mat4 worldToNode = item->getNodeToWorldTransform();
        // Inverting the node-to-world transform maps the world touch location into the item's
        // local space, where its content box runs from (0, 0) to its size.
        if (!worldToNode.inverse())
            continue;
        Vec3 local;
        worldToNode.transformPoint(Vec3(location.x, location.y, 0.0f), &local);

        const Size& size = item->getContentSize();
        if (local.x >= 0.0f && local.x <= size.width && local.y >= 0.0f
            && local.y <= size.height)
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event* /*event*/)
{
    // A second finger is refused while a press is being tracked, and a hidden or disabled menu
    // claims nothing.
    if (_state != State::WAITING || !_visible || !_enabled)
        return false;
    // A menu under a hidden ancestor is not drawn, so its items do not take the touch either.
    for (Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->getParent())
    {
        if (!ancestor->isVisible())
            return false;
    }

    _selectedItem = getItemForTouch(touch);
    if (_selectedItem == nullptr)
        return false;

    _state = State::TRACKING_TOUCH;
    MenuItem* item = _selectedItem;
    // Held while its code runs: a callback may remove the item or the whole screen.
    item->retain();
    item->selected();
    if (_activateOnTouchBegan)
        item->activate();
    item->release();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* /*event*/)
{
    // Moving onto another item, or off all items, moves the selection. When activation happens on
    // touch-begin, the new item is not marked selected.
    MenuItem* current = getItemForTouch(touch);
    if (current == _selectedItem)
        return;
    if (_selectedItem != nullptr)
        _selectedItem->unselected();
    _selectedItem = current;
    if (_selectedItem != nullptr && !_activateOnTouchBegan)
        _selectedItem->selected();
}

void Menu::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
    // The callback may remove the menu or its screen; the menu and the item outlive it.
    retain();
    if (MenuItem* item = _selectedItem)
    {
        item->retain();
        item->unselected();
        // The item under the finger when it lifts is the one activated; a finger lifted over no
        // item activates nothing.
        if (!_activateOnTouchBegan)
            item->activate();
        item->release();
    }
    _state = State::WAITING;
    release();
}

void Menu::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    retain();
    // A cancel unselects the item without activating it.
    if (_selectedItem != nullptr)
        _selectedItem->unselected();
    _state = State::WAITING;
    release();
}

} // namespace e2d
