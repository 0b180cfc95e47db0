#pragma once

#include <functional>

class OverlayHost;
class OverlayView;

/**
 * The root view controller as the shell's services need it: the overlay host their views go
 * into, the icon-ad flag, and the presentation of covering sheets (the application controller
 * turns a presentation into a pause of the director and a dismissal into its resumption).
 * `current` is null until the application controller registers its root.
 */
class ShellRoot
{
public:
    virtual ~ShellRoot();

    /** The registered root, or null. */
    static ShellRoot* current();
    /** Registers the root (null unregisters); the caller keeps it alive while registered. */
    static void setCurrent(ShellRoot* root);

    /** Dismisses the sheet through the current root, or takes it off its superview when no
     *  root is registered any more. */
    static void dismissFromCurrent(OverlayView* sheet);

    virtual OverlayHost* getOverlayHost() = 0;
    /** The icon-ad flag: set when the new-app answer carried its flag. */
    virtual bool getIsNeedToDisplay() const = 0;
    /** Shows the sheet over everything; `presented` runs once it stands. */
    virtual void presentSheet(OverlayView* sheet, std::function<void()> presented) = 0;
    /** Takes the sheet away. */
    virtual void dismissSheet(OverlayView* sheet) = 0;
};
