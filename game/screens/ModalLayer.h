#pragma once

#include <vector>

#include "foundation/base/Vector.h"
#include "scene/Layer.h"

/**
 * The base of every screen that opens over another: while it is on the running scene it claims
 * and swallows every touch that reaches it, anywhere on the window. Its own children and whatever
 * is drawn in front of it still get their touches first; nothing drawn behind it does. Every
 * entry registers a fresh swallowing listener and every exit removes the layer's own listeners,
 * so a layer removed and added again blocks again. Subclasses that override onEnter or onExit
 * call these first.
 *
 * A menu opens its own screens over itself with `openScreen`: while one is open the menu shows
 * only its dim layer beneath it, so that none of the menu's buttons shows around a screen that
 * does not cover the whole window; the menu comes back as it was when the screen goes.
 */
class ModalLayer : public e2d::Layer
{
public:
    ModalLayer() = default;
    ~ModalLayer() override = default;

    /** The layer's own init: the window's size. */
    bool init() override;
    void onEnter() override;
    /** Removes every listener of the layer itself (a touch listener switched on by a subclass
     *  included: touch counts as off afterwards). */
    void onExit() override;
    /** The screen removes itself, with clean-up. */
    virtual void close();

    /** A screen opened with `openScreen` that leaves gives back what it hid. */
    void removeChild(e2d::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    /** Adds the screen at its tag and z-order (nothing when it is null) and hides, while it is
     *  open, every child drawn below it but the one at `backdropTag` (the dim layer). Children
     *  that were hidden already stay hidden afterwards. */
    void openScreen(e2d::Node* screen, int tag, int backdropTag);

private:
    /** Compared only, never followed: each is a child until `removeChild` forgets it. */
    std::vector<e2d::Node*> _openScreens;
    e2d::Vector<e2d::Node*> _hiddenUnderScreens;
};
