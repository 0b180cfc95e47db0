#pragma once

#include <cstdint>

namespace e2d {

class E2DEAGLView;

/**
 * The mouse as one finger: the left button goes down (began), moves while held (moved) and comes
 * up (ended); losing focus or being minimised while held cancels the finger. Positions come in
 * window coordinates and are scaled to the drawable's pixels. Platform-neutral: the window back end
 * feeds it from its callbacks, tests feed it directly.
 */
class MouseFinger
{
public:
    /** The touch id the finger carries. */
    static const std::intptr_t kFingerId = 1;

    /** `view` receives the touches; it is not retained and must outlive the finger (or be
     *  replaced with setView). */
    explicit MouseFinger(E2DEAGLView* view = nullptr);

    void setView(E2DEAGLView* view) { _view = view; }
    E2DEAGLView* getView() const { return _view; }

    /** Pixels per window unit (framebuffer size ÷ window size), 1 by default. */
    void setScale(float scaleX, float scaleY);

    /** The button went down; ignored while the finger is already down. */
    void press(double x, double y);
    /** The cursor moved; a touch move only while the finger is down. */
    void move(double x, double y);
    /** The button came up; ignored unless the finger is down. */
    void release(double x, double y);
    /** Focus lost or the window minimised: a finger that is down is cancelled at its last
     *  position. */
    void cancel();

    bool isDown() const { return _down; }

private:
    enum class Phase
    {
        Began,
        Moved,
        Ended,
        Cancelled,
    };

    void send(Phase phase, float x, float y);

    E2DEAGLView* _view;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    bool _down = false;
    float _lastX = 0.0f;
    float _lastY = 0.0f;
};

} // namespace e2d
