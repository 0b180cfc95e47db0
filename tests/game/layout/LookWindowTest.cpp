// The looks are drawn in the window the player gets: at each frame size the check uses, the
// world a look draws in has the view scale, canvas and viewport that the desktop's own launch
// gives a window of that size, where a point of the shell is one unit of the canvas and the game
// leaves the shell's banner (50 of its points) its room. This is the one test of that room.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "app/VelmorViewController.h"
#include "director/Director.h"
#include "platform/GLView.h"
#include "scene/Node.h"
#include "screens/ScreenMetrics.h"
#include "support/shell/LaunchFixture.h"

namespace {

using namespace e2d_test;

/** How the director's window shows the game: the view's scale (pixels a point), the canvas and
 *  where it is drawn, and the shell's point and banner in units of the canvas. */
struct WindowLayout
{
    float contentScale = 0.0f;
    e2d::Size canvas;
    e2d::Rect viewPort;
    e2d::Vec2 pointScale;
    float banner = 0.0f;

    static WindowLayout now()
    {
        WindowLayout layout;
        e2d::GLView* view = e2d::Director::getInstance()->getOpenGLView();
        if (!view)
            return layout;
        layout.contentScale = view->getContentScaleFactor();
        layout.canvas = view->getDesignResolutionSize();
        layout.viewPort = view->getViewPortRect();
        layout.pointScale = ScreenMetrics::getPointScale();
        layout.banner = ScreenMetrics::getBannerHeight();
        return layout;
    }
};

class LookWindow : public LaunchFixture, public ::testing::WithParamInterface<FrameSize>
{
};

TEST_P(LookWindow, IsTheWindowTheDesktopsLaunchMakesAtItsSize)
{
    const FrameSize size = GetParam();
    ScreenMetrics::forgetForTesting();
    ASSERT_TRUE(launch(1, size.width, size.height));
    const WindowLayout launched = WindowLayout::now();
    EXPECT_EQ(run(), 0);
    ScreenMetrics::forgetForTesting();
    ASSERT_GT(launched.contentScale, 0.0f) << "the launch made no view";

    WindowLayout looked;
    {
        GameWorld look(LayoutFixture::lookOptions(size));
        ASSERT_TRUE(look.ready()) << look.error();
        looked = WindowLayout::now();
    }
    ScreenMetrics::forgetForTesting();

    EXPECT_FLOAT_EQ(looked.contentScale, launched.contentScale);
    EXPECT_TRUE(looked.canvas.equals(launched.canvas))
        << looked.canvas.width << " × " << looked.canvas.height << " against the launch's "
        << launched.canvas.width << " × " << launched.canvas.height;
    EXPECT_TRUE(looked.viewPort.equals(launched.viewPort))
        << "viewport (" << looked.viewPort.origin.x << ", " << looked.viewPort.origin.y << ", "
        << looked.viewPort.size.width << " × " << looked.viewPort.size.height << ") against the launch's ("
        << launched.viewPort.origin.x << ", " << launched.viewPort.origin.y << ", "
        << launched.viewPort.size.width << " × " << launched.viewPort.size.height << ")";
    // What the desktop promises at every size, which the scale above must keep.
    const WindowLayout* const both[] = {&launched, &looked};
    for (const WindowLayout* layout : both)
    {
        SCOPED_TRACE(layout == &launched ? "the launch" : "the look");
        EXPECT_NEAR(layout->pointScale.x, 1.0f, 1e-4f);
        EXPECT_NEAR(layout->pointScale.y, 1.0f, 1e-4f);
        EXPECT_NEAR(layout->banner, VelmorViewController::kBannerHeight, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, LookWindow, ::testing::ValuesIn(testedFrameSizes()), frameSizeName);

} // namespace
