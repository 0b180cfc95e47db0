/*
 * Builds a switch from a null-terminated list of sub-items, keeps all of them in _subItems, and
 * makes only the one at _selectedIndex a child under kCurrentItemTag. setSelectedIndex swaps that
 * child and copies its size to the toggle. activate moves the index one step, wrapping around,
 * before the base callback runs. selected and unselected forward to the shown sub-item, and
 * setEnabled forwards to every sub-item.
 */
#include "scene/MenuItemToggle.h"

#include "foundation/base/Log.h"

namespace e2d {

MenuItemToggle* MenuItemToggle::createWithCallback(const std::function<void(Ref*)>& callback,
                                                   MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    MenuItemToggle* toggle = new MenuItemToggle();
    // va_end runs before either return, so the list is closed on both paths.
    const bool ok = toggle->initWithCallback(callback, item, args);
    va_end(args);
    if (!ok)
    {
        delete toggle;
        return nullptr;
    }
    toggle->autorelease();
    return toggle;
}

MenuItemToggle::MenuItemToggle() : _selectedIndex(kNoIndex)
{
}

MenuItemToggle::~MenuItemToggle()
{
    // A sub-item that is not shown is not a child, so Node::cleanup on the toggle does not reach
    // it; this loop does, for the shown one too.
    for (MenuItem* item : _subItems)
        item->cleanup();
}

bool MenuItemToggle::initWithCallback(const std::function<void(Ref*)>& callback, MenuItem* item,
                                      va_list args)
{
    MenuItem::initWithCallback(callback);
    // Reading stops at the first null; a null first item leaves the list empty.
    for (MenuItem* next = item; next != nullptr; next = va_arg(args, MenuItem*))
        _subItems.pushBack(next);
    // Starting from kNoIndex keeps setSelectedIndex(0) from being skipped as the current index;
    // with no sub-items it returns and the index stays kNoIndex.
    _selectedIndex = kNoIndex;
    setSelectedIndex(0);
    return true;
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == _selectedIndex || _subItems.empty())
        return;
    if (index >= static_cast<unsigned int>(_subItems.size()))
    {
        log("MenuItemToggle: index %u refused, the toggle has %td sub-items", index,
            _subItems.size());
        return;
    }
    _selectedIndex = index;

    // Detached without clean-up: a sub-item keeps its actions while it is not shown.
    if (Node* current = getChildByTag(kCurrentItemTag))
        current->removeFromParentAndCleanup(false);

    MenuItem* item = _subItems.at(index);
    addChild(item, 0, kCurrentItemTag);
    // Example: a 40×20 sub-item makes the toggle 40×20 and is placed at (20, 10).
    const Size& size = item->getContentSize();
    setContentSize(size);
    item->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
}

MenuItem* MenuItemToggle::getSelectedItem() const
{
    // Also covers kNoIndex, so a toggle that never selected gives null.
    if (_selectedIndex >= static_cast<unsigned int>(_subItems.size()))
        return nullptr;
    return _subItems.at(_selectedIndex);
}

void MenuItemToggle::activate()
{
    if (!_enabled || _subItems.empty())
        return;
    // Example with three sub-items: index 2 becomes (2 + 1) % 3 = 0.
    setSelectedIndex((_selectedIndex + 1) % static_cast<unsigned int>(_subItems.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    // An empty toggle ignores selection entirely, its own base state included.
    if (_subItems.empty())
        return;
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem())
        item->selected();
}

void MenuItemToggle::unselected()
{
    if (_subItems.empty())
        return;
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem())
        item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    // Hidden sub-items get the flag too, so whichever is shown next already matches.
    for (MenuItem* item : _subItems)
        item->setEnabled(enabled);
}

} // namespace e2d
