/*
 * Tests the overlay host, a layer of views drawn over the game scene in screen points from the
 * top-left. The tests cover drawing, order, hiding, frame animation and touch routing. The fixture
 * adds a scene listener that logs to `game`, and TouchedView logs its own touches to `overlay`, so
 * each case can show which side a finger reached. Animations and drawing are checked while the
 * director is paused, through the frames() and seconds() helpers of ShellGLFixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "director/Director.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlayView.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "support/shell/ShellGLFixture.h"

namespace {

using namespace e2d_test;

const e2d::Color4B kRedView(255, 0, 0, 255);
const e2d::Color4B kGreenView(0, 255, 0, 255);
const e2d::Color4B kBlueView(0, 0, 255, 255);

/** A view that writes down what its fingers do. */
class TouchedView : public OverlayView
{
public:
    // The view is initialised before `_log` is set and is made interactive, without which the host
    // would pass its fingers to the game.
    static TouchedView* create(const e2d::Rect& frame, std::vector<std::string>* log)
    {
        TouchedView* view = new TouchedView();
        view->initWithFrame(frame);
        view->_log = log;
        view->setInteractive(true);
        view->setBackgroundColor(kBlueView);
        view->autorelease();
        return view;
    }

    // The point is local to the view, with y measured up from the view's bottom edge. A tap at
    // screen (110,130) on a view at (100,100) with height 40 logs "began 10,10", because 40 − 30 =
    // 10. Returning true claims the finger, so its moves and end come here too.
    bool onTouchBegan(const e2d::Vec2& point) override
    {
        _log->push_back("began " + std::to_string(std::lround(point.x)) + ","
                        + std::to_string(std::lround(point.y)));
        return true;
    }
    void onTouchMoved(const e2d::Vec2&) override { _log->push_back("moved"); }
    void onTouchEnded(const e2d::Vec2&, bool inside) override
    {
        _log->push_back(inside ? "ended inside" : "ended outside");
    }
    void onTouchCancelled() override { _log->push_back("cancelled"); }

private:
    std::vector<std::string>* _log = nullptr;
};

class OverlayHostTest : public ShellGLFixture
{
protected:
    void SetUp() override
    {
        ShellGLFixture::SetUp();
        // Stops before the director is used if the base setup has already failed.
        if (HasFatalFailure())
            return;
        // The game's own touch listener on the scene: what the dispatcher gets.
        auto* listener = e2d::EventListenerTouchOneByOne::create();
        // This listener claims every touch, so any tap that reaches the scene logs both "game
        // began" and "game ended".
        listener->onTouchBegan = [this](e2d::Touch*, e2d::Event*) {
            game.push_back("game began");
            return true;
        };
        listener->onTouchEnded = [this](e2d::Touch*, e2d::Event*) { game.push_back("game ended"); };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene());
    }

    OverlayView* addView(const e2d::Rect& frame, const e2d::Color4B& colour,
                         OverlayView* parent = nullptr)
    {
        OverlayView* view = OverlayView::create(frame);
        view->setBackgroundColor(colour);
        (parent != nullptr ? parent : host())->addSubview(view);
        return view;
    }

    std::vector<std::string> game;
    std::vector<std::string> overlay;
};

TEST_F(OverlayHostTest, FramesAreScreenPointsFromTheTopLeft)
{
    EXPECT_TRUE(host()->getFrame().size.equals(e2d::Size(320, 568)));
    addView(e2d::Rect(10, 20, 100, 50), kRedView);
    OverlayView* parent = addView(e2d::Rect(50, 200, 200, 100), kGreenView);
    addView(e2d::Rect(10, 10, 20, 30), kBlueView, parent);
    frames();
    // The frame (10,20,100,50) covers x 10–109 and y 20–69, so its right and bottom edges are
    // exclusive: (110,70) is not red.
    EXPECT_TRUE(pixelIs(10, 20, kRed));
    EXPECT_TRUE(pixelIs(109, 69, kRed));
    EXPECT_FALSE(pixelIs(110, 70, kRed));
    EXPECT_FALSE(pixelIs(9, 19, kRed));
    EXPECT_TRUE(pixelIs(50, 200, kGreen));
    // The child's frame is relative to its parent: (50,200) + (10,10) gives screen (60,210), and
    // its 20×30 size ends at (79,239).
    EXPECT_TRUE(pixelIs(60, 210, kBlue));
    EXPECT_TRUE(pixelIs(79, 239, kBlue));
    EXPECT_TRUE(pixelIs(80, 240, kGreen));
    EXPECT_TRUE(pixelIs(249, 299, kGreen));

    // A new size of the parent keeps its children hanging from its top edge.
    parent->setFrame(e2d::Rect(50, 200, 200, 300));
    frames();
    EXPECT_TRUE(pixelIs(60, 210, kBlue));
    // The parent now spans y 200–499, so (60,490) is green, while the child still begins at its
    // old screen position.
    EXPECT_TRUE(pixelIs(60, 490, kGreen));
}

TEST_F(OverlayHostTest, OverlaysDrawAboveTheSceneAlsoWhileTheDirectorIsPaused)
{
    scene()->addChild(e2d::LayerColor::create(e2d::Color4B(255, 255, 255, 255)));
    frames();
    EXPECT_TRUE(pixelIs(100, 100, kWhite));
    director()->pause();
    addView(e2d::Rect(80, 80, 40, 40), kRedView);
    // Thirty frames with the director paused must still draw the newly added view over the white
    // layer.
    frames(30);
    EXPECT_TRUE(pixelIs(100, 100, kRed));
    EXPECT_TRUE(pixelIs(10, 10, kWhite));
    director()->resume();
}

TEST_F(OverlayHostTest, OrderHiddenAndFront)
{
    OverlayView* below = addView(e2d::Rect(0, 0, 100, 100), kRedView);
    OverlayView* above = addView(e2d::Rect(50, 50, 100, 100), kGreenView);
    frames();
    EXPECT_TRUE(pixelIs(75, 75, kGreen));
    // The front view is the last subview, which is drawn last and so on top.
    below->bringToFront();
    frames();
    EXPECT_TRUE(pixelIs(75, 75, kRed));
    EXPECT_EQ(host()->getSubviews().back(), below);
    below->setHidden(true);
    frames();
    EXPECT_TRUE(pixelIs(75, 75, kGreen));
    EXPECT_TRUE(below->isHiddenOnScreen());
    above->setBackgroundColor(e2d::Color4B(0, 0, 0, 0));
    frames();
    // A fully transparent background no longer covers the pixel, even though the view is not
    // hidden.
    EXPECT_FALSE(pixelIs(75, 75, kGreen));
}

TEST_F(OverlayHostTest, InputGoesToTheOverlayOnlyWhereItTakesIt)
{
    // The banner is not interactive, so the third case checks that taps on it fall through to the
    // game.
    OverlayView* banner = addView(e2d::Rect(0, 518, 320, 50), kRedView);
    TouchedView* button = TouchedView::create(e2d::Rect(100, 100, 80, 40), &overlay);
    host()->addSubview(button);
    frames();

    struct Case
    {
        const char* name;
        float x, y;
        std::vector<std::string> game;
        std::vector<std::string> overlay;
    };
    const Case cases[] = {
        {"on the interactive view", 110, 130, {}, {"began 10,10", "ended inside"}},
        {"over the game", 10, 10, {"game began", "game ended"}, {}},
        {"on a view that takes no fingers", 10, 540, {"game began", "game ended"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        game.clear();
        overlay.clear();
        tapAt(c.x, c.y);
        EXPECT_EQ(game, c.game);
        EXPECT_EQ(overlay, c.overlay);
    }

    // A finger that leaves the view ends outside it; its moves stay with the overlay.
    overlay.clear();
    game.clear();
    // Finger id 2 lands at local (10,30) on the button. It is then dragged off the view, but it
    // stays with the overlay that claimed it.
    touchDown(2, 110, 110);
    touchMove(2, 300, 300);
    touchUp(2, 300, 300);
    EXPECT_EQ(overlay, (std::vector<std::string>{"began 10,30", "moved", "ended outside"}));
    EXPECT_TRUE(game.empty());
    (void)banner;
}

TEST_F(OverlayHostTest, AModalViewSwallowsEveryFingerOutsideItsControls)
{
    OverlayView* backdrop = addView(e2d::Rect(0, 0, 320, 568), e2d::Color4B(0, 0, 0, 100));
    // A modal view spread over the whole screen takes every finger. Only its interactive child
    // responds, and the game gets nothing.
    backdrop->setModal(true);
    backdrop->addSubview(TouchedView::create(e2d::Rect(100, 100, 80, 40), &overlay));
    frames();
    EXPECT_TRUE(host()->hasModalView());
    tapAt(10, 10);
    EXPECT_TRUE(game.empty());
    EXPECT_TRUE(overlay.empty());
    tapAt(120, 120);
    EXPECT_EQ(overlay, (std::vector<std::string>{"began 20,20", "ended inside"}));
    EXPECT_TRUE(game.empty());

    // Hiding the modal view ends its modality, and the game's listener hears taps again.
    backdrop->setHidden(true);
    EXPECT_FALSE(host()->hasModalView());
    tapAt(10, 10);
    EXPECT_EQ(game, (std::vector<std::string>{"game began", "game ended"}));
}

TEST_F(OverlayHostTest, TheOverlayStillAnswersAfterTheGameRemovesEveryListener)
{
    host()->addSubview(TouchedView::create(e2d::Rect(100, 100, 80, 40), &overlay));
    // This removes the game's listener as well, so `game` stays empty, while overlay touches still
    // arrive.
    director()->getEventDispatcher()->removeAllEventListeners();
    frames();
    tapAt(120, 120);
    EXPECT_EQ(overlay, (std::vector<std::string>{"began 20,20", "ended inside"}));
    tapAt(10, 10);
    EXPECT_TRUE(game.empty());
}

TEST_F(OverlayHostTest, FrameAnimationsEaseInAndOutOnTheRunLoopClock)
{
    OverlayView* view = addView(e2d::Rect(0, 0, 100, 100), kRedView);
    int done = 0;
    view->animateFrame(e2d::Rect(200, 0, 100, 100), 1.0f, [&] { ++done; });
    EXPECT_TRUE(view->isAnimating());
    // The tolerance of 2 points allows for where the last frame falls. Half the time gives 100 of
    // the 200 points, and three quarters gives 175, the mirror of the first quarter.
    seconds(0.25);
    // Eased: a quarter of the time is an eighth of the way.
    EXPECT_NEAR(view->getFrame().origin.x, 25.0f, 2.0f);
    seconds(0.25);
    EXPECT_NEAR(view->getFrame().origin.x, 100.0f, 2.0f);
    seconds(0.25);
    EXPECT_NEAR(view->getFrame().origin.x, 175.0f, 2.0f);
    EXPECT_EQ(done, 0);
    // 1.05 s in total passes the 1 s duration, so the view sits exactly at its target and `done`
    // has run once.
    seconds(0.3);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->getFrame().origin.x, 200.0f);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(pixelIs(250, 50, kRed));
    EXPECT_FALSE(pixelIs(50, 50, kRed));
}

TEST_F(OverlayHostTest, AnimationsRunWhileTheDirectorIsPaused)
{
    director()->pause();
    OverlayView* view = addView(e2d::Rect(0, 0, 100, 100), kRedView);
    int done = 0;
    view->animateFrame(e2d::Rect(0, 300, 100, 100), 0.5f, [&] { ++done; });
    // 1.5 s is three times the 0.5 s duration, so the animation ends even though the director is
    // paused.
    seconds(1.5);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(pixelIs(50, 350, kRed));
    EXPECT_FALSE(pixelIs(50, 50, kRed));
    director()->resume();
}

TEST_F(OverlayHostTest, ANewAnimationReplacesTheOldWhoseDoneStillComes)
{
    OverlayView* view = addView(e2d::Rect(0, 0, 10, 10), kRedView);
    std::vector<std::string> done;
    view->animateFrame(e2d::Rect(100, 0, 10, 10), 1.0f, [&] { done.push_back("first"); });
    seconds(0.1);
    // Starting a second animation cancels the first, whose completion still runs by the next
    // frame. The final frame comes from the second target alone, so x returns to 0.
    view->animateFrame(e2d::Rect(0, 300, 10, 10), 0.5f, [&] { done.push_back("second"); });
    frames();
    EXPECT_EQ(done, (std::vector<std::string>{"first"}));
    seconds(1.0);
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(view->getFrame().origin.y, 300.0f);
    EXPECT_EQ(view->getFrame().origin.x, 0.0f);
}

} // namespace
