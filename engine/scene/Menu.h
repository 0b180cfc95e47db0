#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "foundation/base/Vector.h"
#include "scene/Layer.h"

namespace e2d {

class MenuItem;

/**
 * The layer that turns menu items into buttons. It follows one finger at a time with its own
 * swallowing one-at-a-time listener: the item under the finger shows selected, and the item
 * where the finger lifts is activated. A touch that begins on no item is not claimed and goes on
 * to what lies behind. The menu stands at the window centre, its items placed relative to it.
 */
class Menu : public Layer
{
public:
    enum class State
    {
        WAITING,
        TRACKING_TOUCH,
    };

    /** The items up to the first null; `create(nullptr)` is an empty menu. */
    static Menu* create(MenuItem* item, ...) __attribute__((sentinel));
    /** An empty menu. */
    static Menu* create(std::nullptr_t);
    static Menu* createWithItem(MenuItem* firstItem, va_list args);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    Menu();
    ~Menu() override;

    bool init() override;
    /** Window-sized at the window centre, the items at z-order 0, 1, 2 ..., cascading colour and
     *  opacity, its own listener registered (the layer's touch flag stays off). */
    bool initWithArray(const Vector<MenuItem*>& items);

    /** A column, first child on top, centred on the menu's origin, with `padding` between the
     *  scaled heights. An empty menu is left alone. */
    void alignItemsVerticallyWithPadding(float padding);
    /** A row, first child on the left, centred on the menu's origin. */
    void alignItemsHorizontallyWithPadding(float padding);

    virtual bool isActivateOnTouchBegan() const;
    /** With true an item is activated where the finger comes down, not where it lifts. */
    virtual void setActivateOnTouchBegan(bool value);
    virtual bool isEnabled() const;
    /** A disabled menu claims no new touch: they pass on to what lies behind. */
    virtual void setEnabled(bool value);

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

    std::string getDescription() const override;

    /** Forgets the selected item when it is the child removed. */
    void removeChild(Node* child, bool cleanup = true) override;
    /** Forgets the selected item. */
    void removeAllChildrenWithCleanup(bool cleanup) override;
    /** A press in progress is unselected and forgotten. */
    void onExit() override;

    /** Does nothing: the menu passes its opacity on to its items instead. */
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    /** The visible, enabled item under the touch, the one drawn on top first; edges count.
     *  An item scaled to nothing (a singular transform) is never hit. */
    MenuItem* getItemForTouch(Touch* touch);

    bool _activateOnTouchBegan;
    bool _enabled;
    State _state;
    /** Not retained: removing it clears the pointer. */
    MenuItem* _selectedItem;

private:
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
};

} // namespace e2d
