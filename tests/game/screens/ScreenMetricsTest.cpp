// Screen metrics and the visible rectangle, read from the headless view as the game lays it out.
#include <gtest/gtest.h>

#include "director/Director.h"
#include "platform/GLView.h"
#include "platform/linux/HeadlessView.h"
#include "screens/ScreenMetrics.h"
#include "screens/VisibleRect.h"
#include "support/LogLines.h"
#include "support/game/ScreenFixture.h"

namespace {

using namespace e2d_test;

class ScreenMetricsTest : public ScreenFixture
{
protected:
    /** The GL view as a device of that many pixels and that content scale would give it, laid
     *  out at the game's fixed-height design resolution. */
    void device(float width, float height, float contentScale)
    {
        view()->setContentScaleFactor(contentScale);
        glView()->setFrameSize(width, height);
        glView()->setDesignResolutionSize(kWidth, kHeight, e2d::ResolutionPolicy::FIXED_HEIGHT);
    }
};

TEST_F(ScreenMetricsTest, BothScalesAreReadOnceAndKept)
{
    EXPECT_EQ(ScreenMetrics::getPointScale(), e2d::Vec2(1.0f, 1.0f));
    EXPECT_EQ(ScreenMetrics::getDesignScale(), e2d::Vec2(1.0f, 568.0f / 480.0f));

    // A later change of the view (here: pixels no longer follow the height) changes neither.
    device(640, 1136, 1.0f);
    glView()->setDesignResolutionSize(480, 320, e2d::ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(ScreenMetrics::getPointScale(), e2d::Vec2(1.0f, 1.0f));
    EXPECT_EQ(ScreenMetrics::getDesignScale(), e2d::Vec2(1.0f, 568.0f / 480.0f));
    EXPECT_FLOAT_EQ(ScreenMetrics::getBannerHeight(), 50.0f);

    ScreenMetrics::forgetForTesting();
    const e2d::Vec2 measured = ScreenMetrics::getPointScale();
    EXPECT_FLOAT_EQ(measured.x, 480.0f / 640.0f) << "visible 480 × 320 over 640 × 1136 pixels";
    EXPECT_FLOAT_EQ(measured.y, 320.0f / 1136.0f);
    EXPECT_EQ(ScreenMetrics::getDesignScale(), e2d::Vec2(1.5f, 320.0f / 480.0f))
        << "measured against the upright base, whatever the window";
}

TEST_F(ScreenMetricsTest, BannerHeights)
{
    struct Row
    {
        float width, height, contentScale, banner;
    };
    const Row rows[] = {
        {480, 852, 1.5f, 50.0f},  // the desktop view: content scale = height / 568
        {640, 1136, 2.0f, 50.0f},
        {320, 568, 1.0f, 50.0f},
        {1080, 1920, 1920.0f / 568.0f, 50.0f},
        {640, 1136, 1.0f, 25.0f}, // a point of two pixels
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " @" << row.contentScale);
        ScreenMetrics::forgetForTesting();
        device(row.width, row.height, row.contentScale);
        EXPECT_NEAR(ScreenMetrics::getBannerHeight(), row.banner, 1e-4f);
    }
}

TEST_F(ScreenMetricsTest, ACanvasShownWholeIsMeasuredByItsOwnScale)
{
    // The spare width beside the canvas, or the spare height above and below it, is no part of
    // it: a point is as wide as it is high, measured by the pixels the canvas gets. The desktop
    // counts a point as a unit of that canvas; a phone's points are its own.
    struct Row
    {
        float width, height, contentScale, pointScale;
    };
    const Row rows[] = {
        {1280, 720, 720.0f / 568.0f, 1.0f},
        {360, 800, 1.125f, 1.0f},
        {300, 900, 0.9375f, 1.0f},
        {1125, 2436, 3.0f, 3.0f * 320.0f / 1125.0f}, // a phone of 9:19.5, three pixels a point
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        ScreenMetrics::forgetForTesting();
        view()->setContentScaleFactor(row.contentScale);
        glView()->setFrameSize(row.width, row.height);
        const ScreenMetrics::DesignFit fit =
            ScreenMetrics::designFitFor(e2d::Size(row.width, row.height));
        ASSERT_EQ(fit.policy, e2d::ResolutionPolicy::SHOW_ALL);
        glView()->setDesignResolutionSize(fit.size.width, fit.size.height, fit.policy);
        const e2d::Vec2 scale = ScreenMetrics::getPointScale();
        EXPECT_FLOAT_EQ(scale.x, row.pointScale);
        EXPECT_FLOAT_EQ(scale.y, row.pointScale);
        EXPECT_FLOAT_EQ(ScreenMetrics::getBannerHeight(), 50.0f * row.pointScale);
    }
}

TEST_F(ScreenMetricsTest, TabletAspectIsAskedEveryTime)
{
    struct Row
    {
        float width, height;
        bool tablet;
    };
    const Row rows[] = {
        {1536, 2048, true},  // 3:4
        {640, 960, false},   // exactly 2:3
        {640, 1136, false},
        {2048, 1536, true},  // a landscape frame shows the 3:4 canvas
        {1280, 720, true},
        {1000, 1000, true},
        {641, 960, true},
        {360, 800, false},   // narrower than the canvas: it shows the 320 × 568 canvas
        {300, 900, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        glView()->setFrameSize(row.width, row.height);
        EXPECT_EQ(ScreenMetrics::isTabletAspect(), row.tablet);
    }
}

TEST_F(ScreenMetricsTest, VisibleRectIsReadOnEveryQuery)
{
    EXPECT_EQ(VisibleRect::getRect().size.width, 320.0f);
    EXPECT_EQ(VisibleRect::center(), e2d::Vec2(160, 284));
    EXPECT_EQ(VisibleRect::topCenter(), e2d::Vec2(160, 568));

    // A design wider than the frame shows its middle: the rectangle moves right.
    glView()->setDesignResolutionSize(400, 568, e2d::ResolutionPolicy::NO_BORDER);
    const e2d::Rect rect = VisibleRect::getRect();
    EXPECT_EQ(rect.origin, e2d::Vec2(40, 0));
    EXPECT_EQ(rect.size.width, 320.0f);
    EXPECT_EQ(rect.size.height, 568.0f);
    EXPECT_EQ(VisibleRect::center(), e2d::Vec2(200, 284));
    EXPECT_EQ(VisibleRect::topCenter(), e2d::Vec2(200, 568));
}

TEST_F(ScreenMetricsTest, WithoutAViewTheDefaultsAnswerAndNothingIsKept)
{
    glView()->setDesignResolutionSize(400, 568, e2d::ResolutionPolicy::NO_BORDER);
    const e2d::Vec2 centre = VisibleRect::center();
    director()->end();
    director()->mainLoop();
    ASSERT_EQ(e2d::Director::peekInstance(), nullptr);

    LogLines lines;
    EXPECT_EQ(VisibleRect::center(), centre) << "the last rectangle stays";
    EXPECT_EQ(ScreenMetrics::getPointScale(), e2d::Vec2(1.0f, 1.0f));
    EXPECT_EQ(ScreenMetrics::getDesignScale(), e2d::Vec2(1.0f, 1.0f));
    EXPECT_FALSE(ScreenMetrics::isTabletAspect());
    EXPECT_EQ(lines.countContaining("VisibleRect:"), 1) << lines.joined();
    EXPECT_EQ(lines.countContaining("ScreenMetrics:"), 3) << lines.joined();

    // The defaults were not kept: a view measured now gives its own answers.
    attachView();
    view()->setContentScaleFactor(2.0f);
    EXPECT_EQ(ScreenMetrics::getPointScale(), e2d::Vec2(2.0f, 2.0f));
    EXPECT_EQ(ScreenMetrics::getDesignScale(), e2d::Vec2(1.0f, 568.0f / 480.0f));
    EXPECT_EQ(VisibleRect::center(), e2d::Vec2(160, 284));
}

} // namespace
