/*
 * Keeps one visible rectangle, read again from the director's GL view before each query, and works
 * out points from its origin and size.
 */
#include "screens/VisibleRect.h"

#include "foundation/base/Log.h"
#include "director/Director.h"
#include "platform/GLView.h"

namespace {

e2d::Rect s_visibleRect;

} // namespace

void VisibleRect::refresh()
{
    e2d::Director* director = e2d::Director::peekInstance();
    e2d::GLView* view = director ? director->getOpenGLView() : nullptr;
    if (!view)
    {
        e2d::log("VisibleRect: no GL view; the last visible rectangle stays");
        return;
    }
    s_visibleRect = view->getVisibleRect();
}

e2d::Rect VisibleRect::getRect()
{
    refresh();
    return s_visibleRect;
}

e2d::Vec2 VisibleRect::topCenter()
{
    refresh();
    return e2d::Vec2(s_visibleRect.origin.x + s_visibleRect.size.width * 0.5f,
                     s_visibleRect.origin.y + s_visibleRect.size.height);
}

// Origin plus half the size: origin (0, 44) and size 320 × 480 give (160, 284).
e2d::Vec2 VisibleRect::center()
{
    refresh();
    return e2d::Vec2(s_visibleRect.origin.x + s_visibleRect.size.width * 0.5f,
                     s_visibleRect.origin.y + s_visibleRect.size.height * 0.5f);
}
