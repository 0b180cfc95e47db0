/*
 * Holds a menu button's state and action: selected and enabled flags that the menu toggles, and a
 * callback that runs on activation with the item as its argument.
 */
#include "scene/MenuItem.h"

#include "foundation/base/StringFormat.h"

namespace e2d {

MenuItem* MenuItem::create(const std::function<void(Ref*)>& callback)
{
    MenuItem* item = new MenuItem();
    if (item->initWithCallback(callback))
    {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItem::MenuItem() : _selected(false), _enabled(false)
{
}

MenuItem::~MenuItem()
{
}

bool MenuItem::initWithCallback(const std::function<void(Ref*)>& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _selected = false;
    _enabled = true;
    return true;
}

void MenuItem::activate()
{
    // A disabled item, or one with an empty callback, does nothing when activated.
    if (_enabled && _callback)
        _callback(this);
}

void MenuItem::selected()
{
    _selected = true;
}

void MenuItem::unselected()
{
    _selected = false;
}

bool MenuItem::isEnabled() const
{
    return _enabled;
}

void MenuItem::setEnabled(bool enabled)
{
    _enabled = enabled;
}

bool MenuItem::isSelected() const
{
    return _selected;
}

Rect MenuItem::rect() const
{
    // For example, position (100, 50), size 40 × 20 and anchor (0.5, 0.5) give the rectangle (80,
    // 40, 40, 20).
    return Rect(_position.x - _contentSize.width * _anchorPoint.x,
                _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width,
                _contentSize.height);
}

std::string MenuItem::getDescription() const
{
    return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

} // namespace e2d
