#include "screens/ScreenMetrics.h"

#include <algorithm>

#include "foundation/base/Log.h"
#include "director/Director.h"
#include "platform/GLView.h"

namespace {

e2d::Vec2 s_pointScale;
e2d::Vec2 s_designScale;

bool isEmpty(const e2d::Vec2& cached)
{
    return cached.x == 0.0f && cached.y == 0.0f;
}

/** The director's GL view when it has a frame to measure; otherwise null and one log line
 *  naming the question, so that a screen built too early is visible in the log. */
e2d::GLView* measurableView(const char* question)
{
    e2d::Director* director = e2d::Director::peekInstance();
    e2d::GLView* view = director ? director->getOpenGLView() : nullptr;
    if (view && view->getFrameSize().width > 0.0f && view->getFrameSize().height > 0.0f)
        return view;
    e2d::log("ScreenMetrics: no GL view with a frame yet; %s answers the default", question);
    return nullptr;
}

} // namespace

ScreenMetrics::DesignFit ScreenMetrics::designFitFor(const e2d::Size& frame)
{
    const e2d::Size canvas(kDesignWidth, kDesignHeight);
    if (frame.width > 0.0f && frame.height > 0.0f)
    {
        // Cross-multiplied, so that a frame of exactly the canvas's shape (480 × 852) keeps the
        // fixed height and fills its window.
        if (frame.width * kDesignHeight < kDesignWidth * frame.height)
            return DesignFit{canvas, e2d::ResolutionPolicy::SHOW_ALL};
        if (frame.width <= frame.height * kWidestAspect)
            return DesignFit{canvas, e2d::ResolutionPolicy::FIXED_HEIGHT};
    }
    return DesignFit{e2d::Size(kDesignHeight * kWidestAspect, kDesignHeight),
                     e2d::ResolutionPolicy::SHOW_ALL};
}

e2d::Vec2 ScreenMetrics::getPointScale()
{
    if (!isEmpty(s_pointScale))
        return s_pointScale;
    e2d::GLView* view = measurableView("the point scale");
    if (!view)
        return e2d::Vec2(1.0f, 1.0f);
    // The view's scale (frame pixels per design unit) also holds where the canvas does not fill
    // the frame.
    const float contentScale = view->getContentScaleFactor();
    s_pointScale = e2d::Vec2(contentScale / view->getScaleX(), contentScale / view->getScaleY());
    return s_pointScale;
}

e2d::Vec2 ScreenMetrics::getDesignScale()
{
    if (!isEmpty(s_designScale))
        return s_designScale;
    if (!measurableView("the design scale"))
        return e2d::Vec2(1.0f, 1.0f);
    const e2d::Size& window = e2d::Director::getInstance()->getWinSize();
    s_designScale = e2d::Vec2(window.width / 320.0f, window.height / 480.0f);
    return s_designScale;
}

float ScreenMetrics::getBannerHeight()
{
    return 50.0f * getPointScale().y;
}

bool ScreenMetrics::isTabletAspect()
{
    e2d::GLView* view = measurableView("the tablet aspect");
    if (!view)
        return false;
    const e2d::Size& frame = view->getFrameSize();
    return std::min(frame.width / frame.height, kWidestAspect) > 0.6666667f;
}

void ScreenMetrics::forgetForTesting()
{
    s_pointScale = e2d::Vec2();
    s_designScale = e2d::Vec2();
}
