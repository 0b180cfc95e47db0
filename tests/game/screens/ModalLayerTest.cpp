// The modal layer: while it is on the running scene, only what is drawn in front of it (its own
// buttons first) gets touches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "director/Director.h"
#include "scene/Scene.h"
#include "ScreenTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The lower screen's red button is centred at (160, 284), the modal's green one at (200, 300):
// both 100 × 40, they overlap on x 150..210, y 280..304.
constexpr float kOverlapX = 180, kOverlapY = 292;
// Inside the red button (x 110..210, y 264..304) but left of and below the green one (x 150..250,
// y 280..320), so only the modal's blocking can keep this tap from the red button.
constexpr float kRedOnlyX = 125, kRedOnlyY = 270;
constexpr float kNowhereX = 20, kNowhereY = 20;

// The lower screen sits at z 0 with a probe and the red button; the modal sits at z 1 with the
// green button, so it is drawn and hit in front.
class ModalLayerTest : public NodeFixture
{
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        // A fatal failure in the base setup leaves no usable scene, so nothing more is built.
        if (HasFatalFailure())
            return;
        below = e2d::Layer::create();
        // The expectations show the probe logging "below began" for touches that reach the lower
        // layer's empty space.
        below->addChild(TouchProbe::create("below", &log));
        below->addChild(buttonAt("red_btn.png", 160, 284, "below pressed"));
        scene->addChild(below, 0);

        modal = TestModal::create();
        ASSERT_NE(modal, nullptr);
        modal->addChild(buttonAt("green_btn.png", 200, 300, "modal pressed"));
        scene->addChild(modal, 1);
        // One frame is drawn so the pixel checks see both layers before any tap.
        step();
    }

    size_t modalListeners() const
    {
        // The tests expect 1 while the modal is on the scene and 0 once it has left.
        return DispatcherPeek::listenersOf(director()->getEventDispatcher(), modal);
    }

    e2d::Layer* below = nullptr;
    TestModal* modal = nullptr;
};

TEST_F(ModalLayerTest, OnlyTheModalButtonAnswersWhereTheTwoOverlap)
{
    EXPECT_TRUE(pixelNear(static_cast<int>(kOverlapX), static_cast<int>(kOverlapY), kGreen, 0))
        << "the modal button is drawn in front";
    EXPECT_TRUE(pixelNear(static_cast<int>(kRedOnlyX), static_cast<int>(kRedOnlyY), kRed, 0));

    // Where the two buttons overlap, the tap goes to the modal's button alone.
    tap(kOverlapX, kOverlapY);
    EXPECT_THAT(log, ElementsAre("modal pressed"));
    log.clear();
    tap(kRedOnlyX, kRedOnlyY);
    EXPECT_THAT(log, IsEmpty()) << "the lower button is blocked where the modal one is not";
}

TEST_F(ModalLayerTest, ATapOutsideEverythingIsSwallowed)
{
    tap(kNowhereX, kNowhereY);
    // A press and release near the window's top corner, away from both buttons, must also be
    // swallowed.
    down(300, 560);
    up(300, 560);
    EXPECT_THAT(log, IsEmpty());
    // Swallowed touches leave the modal with its one listener, not an extra one.
    EXPECT_EQ(modalListeners(), 1u);
}

TEST_F(ModalLayerTest, AfterCloseTheScreenBelowAnswersTheNextTouch)
{
    modal->close();
    // The pointer is cleared here so the closed modal is not used again in this test.
    EXPECT_EQ(modal = nullptr, nullptr);
    tap(kRedOnlyX, kRedOnlyY);
    tap(kNowhereX, kNowhereY);
    // The red button takes its tap before the probe, so that tap logs only "below pressed"; the
    // empty-space tap reaches the probe.
    EXPECT_THAT(log, ElementsAre("below pressed", "below began"));
    step();
    EXPECT_TRUE(pixelNear(static_cast<int>(kOverlapX), static_cast<int>(kOverlapY), kRed, 0))
        << "the modal screen is gone";
}

TEST_F(ModalLayerTest, RemovedAndAddedAgainItBlocksAgainWithOneListener)
{
    // Kept alive across its removal; the release after it is added back balances this.
    modal->retain();
    modal->removeFromParent();
    EXPECT_EQ(modalListeners(), 0u);
    tap(kNowhereX, kNowhereY);
    EXPECT_THAT(log, ElementsAre("below began")) << "nothing blocks while it is off the scene";

    log.clear();
    scene->addChild(modal, 1);
    modal->release();
    // Coming back onto the scene registers exactly one listener again, not a second one beside the
    // old.
    EXPECT_EQ(modalListeners(), 1u);
    tap(kNowhereX, kNowhereY);
    tap(kRedOnlyX, kRedOnlyY);
    tap(kOverlapX, kOverlapY);
    // Of the three taps, only the one over the green button logs anything.
    EXPECT_THAT(log, ElementsAre("modal pressed"));
}

/** A modal screen that also switches the layer's own touch handling on. */
class TouchingModal : public ModalLayer
{
public:
    static TouchingModal* create(std::vector<std::string>* log)
    {
        // The log is borrowed, not owned: it must outlive the layer.
        auto* layer = new TouchingModal(log);
        layer->init();
        // The mode is set before touch is enabled, so the layer's listener is made one touch at a
        // time.
        layer->setTouchMode(TOUCH_MODE_ONE_BY_ONE);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(e2d::Touch*, e2d::Event*) override
    {
        _log->push_back("touching began");
        // Returning true claims the touch, so this layer logs every tap that reaches it.
        return true;
    }

private:
    explicit TouchingModal(std::vector<std::string>* log) : _log(log) {}
    std::vector<std::string>* _log;
};

TEST_F(ModalLayerTest, ASubclassTouchListenerGoesWithTheExitAndCanBeSwitchedOnAgain)
{
    // The fixture's modal is closed so the subclass alone stands in front.
    modal->close();
    TouchingModal* touching = TouchingModal::create(&log);
    // Kept alive across the removal below; the release at the end balances it.
    touching->retain();
    scene->addChild(touching, 1);
    tap(kNowhereX, kNowhereY);
    EXPECT_THAT(log, ElementsAre("touching began"));

    touching->removeFromParent();
    EXPECT_FALSE(touching->isTouchEnabled()) << "its listener left with the exit";
    // The layer no longer points at the listener the dispatcher let go (the sanitizer
    // watches this call).
    touching->setTouchEnabled(false);

    log.clear();
    // Touch is switched on again while the layer is off the scene; adding it back then gives two
    // listeners, the modal's and the layer's own.
    touching->setTouchEnabled(true);
    scene->addChild(touching, 1);
    EXPECT_EQ(DispatcherPeek::listenersOf(director()->getEventDispatcher(), touching), 2u);
    tap(kNowhereX, kNowhereY);
    EXPECT_THAT(log, ElementsAre("touching began"));
    touching->release();
}

} // namespace
