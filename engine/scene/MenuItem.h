#pragma once

#include <functional>
#include <string>

#include "foundation/math/Rect.h"
#include "scene/Node.h"

namespace e2d {

/**
 * A button of a Menu: a node with a selected flag, an enabled flag and a callback that gets the
 * item itself on activation. The menu calls `selected` when a finger comes onto the item,
 * `unselected` when it leaves or lifts, and `activate` where it lifts; subclasses that override
 * these call the versions here.
 */
class MenuItem : public Node
{
public:
    /** An item without image and with the callback (may be empty), autoreleased. */
    static MenuItem* create(const std::function<void(Ref*)>& callback = nullptr);

    MenuItem();
    ~MenuItem() override;

    /** Anchor (0.5, 0.5); the callback; not selected; enabled. */
    bool initWithCallback(const std::function<void(Ref*)>& callback);

    /** Calls the callback with the item when enabled and a callback is set. */
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const;

    /** The content rectangle in the parent's space, ignoring scale and rotation. */
    Rect rect() const;

    std::string getDescription() const override;

protected:
    bool _selected;
    bool _enabled;
    std::function<void(Ref*)> _callback;

private:
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
};

} // namespace e2d
