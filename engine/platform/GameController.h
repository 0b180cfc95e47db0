#pragma once

#include <string>

namespace e2d {

/** A game controller as connection notices describe it. */
struct GameController
{
    /** The back end's slot number (GLFW's joystick id in a window). */
    int id = -1;
    std::string name;
    /** It has the standard gamepad layout. */
    bool gamepad = false;
};

} // namespace e2d
