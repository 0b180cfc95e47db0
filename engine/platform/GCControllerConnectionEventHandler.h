#pragma once

#include <functional>

#include "platform/GameController.h"

namespace e2d {

/**
 * Hears game controllers come and go and calls the two stored callbacks. The notices come from
 * the back end (GLFW's joystick callback in a window, through JoystickMonitor) or, headless, from
 * whoever injects them; they reach the handler only once observerConnection has been called.
 * Frame thread only.
 */
class GCControllerConnectionEventHandler
{
public:
    using ControllerCallback = std::function<void(const GameController& controller)>;

    /** The shared handler, made on first use. */
    static GCControllerConnectionEventHandler* getInstance();
    /** Deletes the shared handler, which stops hearing notices. */
    static void destroyInstance();

    /** Stores both callbacks and starts hearing connection notices. */
    void observerConnection(ControllerCallback connection, ControllerCallback disconnection);

    /** The notice handlers; an empty callback is skipped. */
    void onControllerConnected(const GameController& controller);
    void onControllerDisconnected(const GameController& controller);

    const ControllerCallback& connectionBlock() const { return _connectionBlock; }
    void setConnectionBlock(ControllerCallback block) { _connectionBlock = std::move(block); }
    const ControllerCallback& disconnectionBlock() const { return _disconnectionBlock; }
    void setDisconnectionBlock(ControllerCallback block) { _disconnectionBlock = std::move(block); }

    /** The back end's notices, to whichever handler is listening. */
    static void postControllerDidConnect(const GameController& controller);
    static void postControllerDidDisconnect(const GameController& controller);

private:
    GCControllerConnectionEventHandler() = default;

    ControllerCallback _connectionBlock;
    ControllerCallback _disconnectionBlock;
    bool _observing = false;
};

} // namespace e2d
