#pragma once

#include <cstdint>
#include <string>

#include "foundation/events/EventTouch.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"

namespace e2d {

class Touch;

/**
 * Sees each finger before the event dispatcher does. A finger the filter claims when it goes down
 * belongs to the filter until it is lifted or cancelled: its moves and its end go to the filter
 * and never reach the dispatcher; every other finger reaches the dispatcher unchanged. The touch
 * carries its location as the dispatcher's listeners would see it. Main thread only.
 */
class TouchFilter
{
public:
    virtual ~TouchFilter();
    /** True claims the finger. */
    virtual bool touchBegan(Touch* touch) = 0;
    virtual void touchMoved(Touch* touch) = 0;
    virtual void touchEnded(Touch* touch) = 0;
    virtual void touchCancelled(Touch* touch) = 0;
};

/** How the design canvas is fitted to the frame. */
enum class ResolutionPolicy
{
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

/**
 * The platform-neutral side of the GL view. It maps three spaces onto each other: the frame (the
 * drawable in pixels), the design resolution (the canvas the game lays itself out in) and the GL
 * viewport. It answers the visible part of the canvas, sets viewport and scissor from design
 * rectangles, and turns platform touches (ids and pixel positions, origin top left) into touch
 * events for the director's dispatcher.
 *
 * The touch slots are one set for the whole process, shared by every view: at most five fingers
 * are down at a time. A slot holds the engine's only reference to its touch; the touch is released
 * after the end or cancel event that removes it has been dispatched, so a listener that keeps one
 * beyond the dispatch retains it. Main thread only.
 */
class GLViewProtocol
{
public:
    virtual ~GLViewProtocol();

    /** Closes the platform side of the view; the director calls it when it purges itself and
     *  then drops its own reference, so the view must not release itself here. */
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    /** Presents the frame just drawn. */
    virtual void swapBuffers() = 0;
    /** Opens or closes the keyboard for the engine's own text input. */
    virtual void setIMEKeyboardState(bool open) = 0;
    /** Once per drawn frame, before the scheduler runs; nothing to do here. */
    virtual void pollInputEvents();

    virtual const Size& getFrameSize() const;
    /** Frame size and design size both become (width, height); nothing is recomputed. */
    virtual void setFrameSize(float width, float height);

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    /** Ignored when a side is 0; otherwise stores size and policy and recomputes. */
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    /** The logical canvas in design points (after the policy's adjustment): the director's
     *  window size. */
    virtual const Size& getDesignResolutionSize() const;

    /** GL viewport and scissor from rectangles in design points. */
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    /** The current scissor box in design points. */
    virtual Rect getScissorRect();

    virtual void setViewName(const std::string& viewname);
    const std::string& getViewName() const { return _viewName; }

    /** `num` parallel entries of platform ids and frame-pixel positions (origin top left);
     *  `num` of 0 or less does nothing. */
    virtual void handleTouchesBegin(int num, const std::intptr_t ids[], const float xs[],
                                    const float ys[]);
    virtual void handleTouchesMove(int num, const std::intptr_t ids[], const float xs[],
                                   const float ys[]);
    virtual void handleTouchesEnd(int num, const std::intptr_t ids[], const float xs[],
                                  const float ys[]);
    virtual void handleTouchesCancel(int num, const std::intptr_t ids[], const float xs[],
                                     const float ys[]);

    /** Installs the filter that sees fingers first (null removes it). Not owned; it must outlive
     *  its installation. Fingers already claimed stay away from the dispatcher after a removal. */
    void setTouchFilter(TouchFilter* filter) { _touchFilter = filter; }
    TouchFilter* getTouchFilter() const { return _touchFilter; }

    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    /** Recomputes scales, design size and viewport; nothing happens unless frame and design
     *  sizes are positive. Then tells the director. */
    void updateDesignResolutionSize();

protected:
    GLViewProtocol();

    /** Tells the director that the design resolution changed: window size, statistics labels and
     *  GL defaults follow. */
    void updateDirectorForDesignResolution();

    /** Updates the touches of ids already down and dispatches them under `eventCode`; an end
     *  or a cancel also frees their slots. Unknown ids are skipped. */
    void handleTouchesOfKnownIds(EventTouch::EventCode eventCode, int num, const std::intptr_t ids[],
                                 const float xs[], const float ys[]);
    void handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num,
                                    const std::intptr_t ids[], const float xs[],
                                    const float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
    TouchFilter* _touchFilter = nullptr;

private:
    GLViewProtocol(const GLViewProtocol&) = delete;
    GLViewProtocol& operator=(const GLViewProtocol&) = delete;
};

} // namespace e2d
