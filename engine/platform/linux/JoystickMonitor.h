#pragma once

namespace e2d {

/** Turns GLFW's joystick connections into game-controller notices for
 *  GCControllerConnectionEventHandler. The window back end installs it after glfwInit. */
class JoystickMonitor
{
public:
    /** Sets GLFW's joystick callback. */
    static void install();

    /** GLFW's joystick callback: GLFW_CONNECTED or GLFW_DISCONNECTED for joystick `jid`. A
     *  disconnection reports the record its connection made. */
    static void onJoystick(int jid, int event);
};

} // namespace e2d
