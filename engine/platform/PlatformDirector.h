#pragma once

#include "foundation/math/Size.h"

namespace e2d {

class Event;
class GLView;
class Scheduler;

/**
 * What the platform layer (views, devices, players) needs of the frame driver, which stands on
 * the engine's top floor: the view, the window size and scale, the scheduler, a frame drawn on
 * demand and events handed to whoever dispatches them. The director implements it and registers
 * itself, so that this floor reaches it without naming it.
 */
class PlatformDirector
{
public:
    /** The registered driver, made on first use by the registered maker (as the director's own
     *  getInstance does); null only when no driver is linked in. */
    static PlatformDirector* getInstance();
    /** The registered driver if one exists, without making one. */
    static PlatformDirector* peekInstance();

    /** Called by the driver as it comes and goes (null when it goes), and once with the function
     *  that makes one. */
    static void setInstance(PlatformDirector* instance);
    static void setMaker(void (*maker)());

    virtual GLView* getOpenGLView() const = 0;
    virtual float getContentScaleFactor() const = 0;
    virtual const Size& getWinSize() const = 0;
    virtual Scheduler* getScheduler() const = 0;
    /** One pass of the frame loop (the frame pump's tick). */
    virtual void mainLoop() = 0;
    /** Draws one frame now (the view's redraw request). */
    virtual void drawScene() = 0;
    /** Hands the event to the event dispatcher; dropped when there is none yet. */
    virtual void dispatchEvent(Event* event) = 0;
    /** The view's design resolution changed: the window size follows, the statistics labels and
     *  the GL defaults are made again. */
    virtual void designResolutionChanged(const Size& designSize) = 0;

protected:
    PlatformDirector() = default;
    ~PlatformDirector() = default;
    PlatformDirector(const PlatformDirector&) = delete;
    PlatformDirector& operator=(const PlatformDirector&) = delete;
};

} // namespace e2d
