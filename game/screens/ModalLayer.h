#pragma once

#include "scene/Layer.h"

/**
 * The base of every screen that opens over another: while it is on the running scene it claims
 * and swallows every touch that reaches it, anywhere on the window. Its own children and whatever
 * is drawn in front of it still get their touches first; nothing drawn behind it does. Every
 * entry registers a fresh swallowing listener and every exit removes the layer's own listeners,
 * so a layer removed and added again blocks again. Subclasses that override onEnter or onExit
 * call these first.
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
};
