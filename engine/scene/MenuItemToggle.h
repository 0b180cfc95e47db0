#pragma once

#include <cstdarg>
#include <functional>

#include "foundation/base/Vector.h"
#include "scene/MenuItem.h"

namespace e2d {

/**
 * A switch that shows one of its sub-items at a time and moves to the next on each activation,
 * before its callback runs (so the callback reads the new index). The current sub-item is its
 * child with tag kCurrentItemTag, centred on the toggle, which takes its size; sub-items that are
 * not shown keep their actions and listeners.
 */
class MenuItemToggle : public MenuItem
{
public:
    /** The tag of the sub-item shown (the 32-bit pattern 0xC0C05001). */
    static constexpr int kCurrentItemTag = static_cast<int>(0xC0C05001u);
    /** The index before the first selection. */
    static constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

    /** The sub-items up to the terminating null; the first is shown. */
    static MenuItemToggle* createWithCallback(const std::function<void(Ref*)>& callback,
                                              MenuItem* item, ...) __attribute__((sentinel));

    MenuItemToggle();
    /** Every sub-item gets cleanup before the list lets it go. */
    ~MenuItemToggle() override;

    bool initWithCallback(const std::function<void(Ref*)>& callback, MenuItem* item,
                          va_list args);

    /** Shows sub-item `index`. Nothing for the current index or a toggle without sub-items; an
     *  index at or beyond the count is refused with a log line. */
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    /** The sub-item shown, or null. */
    MenuItem* getSelectedItem() const;
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }

    /** The next sub-item, then the callback. Nothing when disabled or without sub-items. */
    void activate() override;
    void selected() override;
    void unselected() override;
    /** Reaches every sub-item when the flag changes. */
    void setEnabled(bool enabled) override;

protected:
    unsigned int _selectedIndex;
    Vector<MenuItem*> _subItems;

private:
    MenuItemToggle(const MenuItemToggle&) = delete;
    MenuItemToggle& operator=(const MenuItemToggle&) = delete;
};

} // namespace e2d
