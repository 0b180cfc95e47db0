#pragma once

namespace e2d {

/**
 * The screen densities the back ends report to Device::getDPI. The headless view has no screen
 * and reports the density the game was laid out for, so that thresholds in screen dots keep their
 * numbers; a window reports its monitor's.
 */
class DPIProvider
{
public:
    /** The headless answer, and Device's default: $E2D_DPI when it holds a whole number from 1 to
     *  10000, else 326 (a double-density phone). */
    static int headless();

    /** The primary monitor's density from GLFW (initialised by the window back end), 96 when
     *  GLFW cannot tell. */
    static int primaryMonitor();

    /** Pixels per inch across a screen `pixels` wide and `millimetres` wide; 96 when either is
     *  not positive or the answer is beyond 10000. */
    static int fromMonitorSize(int pixels, int millimetres);
};

} // namespace e2d
