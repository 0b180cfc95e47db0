/*
 * Turns mouse button and cursor events into a single touch with id kFingerId, sent to the view as
 * one-entry arrays. The down flag pairs each began with one ended or cancelled. The last sent
 * position is kept for a cancel, which has no coordinates of its own.
 */
#include "platform/MouseFinger.h"

#include "platform/E2DEAGLView.h"

namespace e2d {

MouseFinger::MouseFinger(E2DEAGLView* view) : _view(view) {}

void MouseFinger::setScale(float scaleX, float scaleY)
{
    // A zero or negative scale is ignored and the previous one kept. For example, a 2560-pixel
    // framebuffer over a 1280-unit window gives 2, so a press at (100, 50) is sent as (200, 100).
    if (scaleX > 0.0f && scaleY > 0.0f)
    {
        _scaleX = scaleX;
        _scaleY = scaleY;
    }
}

void MouseFinger::press(double x, double y)
{
    if (_down)
        return;
    _down = true;
    send(Phase::Began, static_cast<float>(x) * _scaleX, static_cast<float>(y) * _scaleY);
}

void MouseFinger::move(double x, double y)
{
    if (!_down)
        return;
    send(Phase::Moved, static_cast<float>(x) * _scaleX, static_cast<float>(y) * _scaleY);
}

void MouseFinger::release(double x, double y)
{
    if (!_down)
        return;
    _down = false;
    send(Phase::Ended, static_cast<float>(x) * _scaleX, static_cast<float>(y) * _scaleY);
}

void MouseFinger::cancel()
{
    if (!_down)
        return;
    _down = false;
    send(Phase::Cancelled, _lastX, _lastY);
}

void MouseFinger::send(Phase phase, float x, float y)
{
    _lastX = x;
    _lastY = y;
    if (_view == nullptr)
        return;
    const std::intptr_t ids[1] = {kFingerId};
    const float xs[1] = {x};
    const float ys[1] = {y};
    switch (phase)
    {
    case Phase::Began:
        _view->touchesBegan(1, ids, xs, ys);
        break;
    case Phase::Moved:
        _view->touchesMoved(1, ids, xs, ys);
        break;
    case Phase::Ended:
        _view->touchesEnded(1, ids, xs, ys);
        break;
    case Phase::Cancelled:
        _view->touchesCancelled(1, ids, xs, ys);
        break;
    }
}

} // namespace e2d
