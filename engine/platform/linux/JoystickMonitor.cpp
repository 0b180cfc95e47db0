/*
 * Forwards GLFW's joystick connections and disconnections to GCControllerConnectionEventHandler as
 * GameController records. Each connected joystick's record is kept in a map keyed by its id, so
 * that its disconnection reports the same name and gamepad flag. GLFW calls onJoystick only after
 * install has set it as the callback.
 */
#include "platform/linux/JoystickMonitor.h"

#include <map>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/GCControllerConnectionEventHandler.h"

namespace e2d {

namespace {

// GLFW cannot name a joystick that is gone: its record is kept from the connection.
std::map<int, GameController>& connectedControllers()
{
    // Made on first use and shared by every callback; an entry lives from its connection to its
    // disconnection.
    static std::map<int, GameController> controllers;
    return controllers;
}

} // namespace

void JoystickMonitor::install()
{
    glfwSetJoystickCallback(&JoystickMonitor::onJoystick);
}

void JoystickMonitor::onJoystick(int jid, int event)
{
    if (event == GLFW_CONNECTED)
    {
        GameController controller;
        controller.id = jid;
        controller.gamepad = glfwJoystickIsGamepad(jid) == GLFW_TRUE;
        const char* name = controller.gamepad ? glfwGetGamepadName(jid) : glfwGetJoystickName(jid);
        if (name != nullptr)
            controller.name = name;
        connectedControllers()[jid] = controller;
        GCControllerConnectionEventHandler::postControllerDidConnect(controller);
    }
    else if (event == GLFW_DISCONNECTED)
    {
        // A joystick disconnected without a known connection still gets a notice, carrying only
        // its id.
        GameController controller;
        controller.id = jid;
        auto known = connectedControllers().find(jid);
        if (known != connectedControllers().end())
        {
            controller = known->second;
            connectedControllers().erase(known);
        }
        GCControllerConnectionEventHandler::postControllerDidDisconnect(controller);
    }
}

} // namespace e2d
