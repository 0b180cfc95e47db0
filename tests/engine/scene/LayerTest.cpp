/*
 * Tests Layer: its default size, anchor and bounding box, and how its touch, keyboard and
 * accelerometer switches register and drop event listeners. Most tests call twoLayers, which runs
 * a scene holding two TouchRecorder layers, back at z 0 and front at z 1. Both recorders append
 * strings such as "front.began" to the shared calls vector, which each test compares after tap,
 * down, move, up, cancel or a dispatched event. A table test drives one tap through combinations
 * of mode, swallowing and claiming. LayerAccelerometerTest swaps the shared accelerometer
 * dispatcher's source for an injected one and resets the dispatcher in TearDown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventKeyboard.h"
#include "core/events/EventListenerCustom.h"
#include "core/frame/Director.h"
#include "platform/AccelerometerSource.h"
#include "platform/E2DAccelerometerDispatcher.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "support/InjectedAccelerometer.h"

#include "LayerTestSupport.h"

namespace {

using namespace e2d;
using e2d_test::TouchRecorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Calls = std::vector<std::string>;

class LayerTest : public e2d_test::SceneFixture
{
protected:
    /** A running scene with a layer behind (z 0) and one in front (z 1), both recording. */
    void twoLayers()
    {
        scene = runEmptyScene();
        // Both recorders write to the same calls vector, so its order shows which layer heard each
        // event first.
        back = TouchRecorder::create("back", &calls);
        front = TouchRecorder::create("front", &calls);
        scene->addChild(back, 0);
        scene->addChild(front, 1);
    }

    Scene* scene = nullptr;
    TouchRecorder* back = nullptr;
    TouchRecorder* front = nullptr;
};

TEST_F(LayerTest, CreateFillsTheWindowWithItsLowerLeftCornerAtItsPosition)
{
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    // The window size, 320 × 568, as in the LayerColor tests.
    EXPECT_TRUE(layer->getContentSize().equals(Size(320, 568)));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The anchor stays at the centre but is ignored for position, so the bounding box origin
    // follows the position directly.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->getBoundingBox().equals(Rect(0, 0, 320, 568)));
    layer->setPosition(Vec2(10, 20));
    EXPECT_TRUE(layer->getBoundingBox().equals(Rect(10, 20, 320, 568)));

    // Touch defaults to all-at-once mode with swallowing set, but touch, keyboard and
    // accelerometer stay off until switched on.
    EXPECT_EQ(layer->getTouchMode(), Layer::TOUCH_MODE_ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());

    layer->setTag(12);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 12>");
}

TEST_F(LayerTest, ScaleAndRotationGoAboutTheCentre)
{
    Layer* layer = Layer::create();
    // Worked number: 320 × 0.5 = 160 and 568 × 0.5 = 284. Centred on (160, 284), this puts the
    // origin at (80, 142).
    layer->setScale(0.5f);
    // Half the size, centred where the full window was.
    EXPECT_TRUE(layer->getBoundingBox().equals(Rect(80, 142, 160, 284)));
}

struct TouchCase
{
    const char* name;
    // Raw mode values passed to setTouchMode. 0 is all at once, and row AnyNonZeroModeIsOneAtATime
    // shows that 7 acts as one at a time.
    int frontMode;
    bool frontSwallows;
    // Whether the front recorder's began handler claims the touch.
    bool frontClaims;
    int backMode;
    // Recorder calls in the order they are expected to arrive.
    Calls expected;
};

/** Its row in test names and messages. */
void PrintTo(const TouchCase& c, std::ostream* os)
{
    *os << c.name;
}

class LayerTouchTableTest : public LayerTest, public ::testing::WithParamInterface<TouchCase>
{
};

TEST_P(LayerTouchTableTest, ATapReachesTheLayersAsTheModesSay)
{
    const TouchCase& c = GetParam();
    twoLayers();
    front->setTouchMode(c.frontMode);
    front->setSwallowsTouches(c.frontSwallows);
    front->claims = c.frontClaims;
    back->setTouchMode(c.backMode);
    // Back is switched on first, yet the expected order puts front first, so delivery follows z
    // order rather than the order of enabling.
    back->setTouchEnabled(true);
    front->setTouchEnabled(true);

    tap(100, 100);
    EXPECT_EQ(calls, c.expected);
}

// A swallowing front that claims hides the tap from back. A non-swallowing front shares each phase
// with back, front first. A front that does not claim records only began, and back gets the whole
// tap.
INSTANTIATE_TEST_SUITE_P(
    Modes, LayerTouchTableTest,
    ::testing::Values(
        TouchCase{"SwallowingFrontBlocksTheBack", 1, true, true, 1,
                  {"front.began", "front.ended"}},
        TouchCase{"NonSwallowingFrontLetsItThrough", 1, false, true, 1,
                  {"front.began", "back.began", "front.ended", "back.ended"}},
        TouchCase{"AFrontThatDoesNotClaimPassesItOn", 1, true, false, 1,
                  {"front.began", "back.began", "back.ended"}},
        TouchCase{"AnyNonZeroModeIsOneAtATime", 7, true, true, 1,
                  {"front.began", "front.ended"}},
        // One-at-a-time listeners are asked first; what none swallowed reaches the lists.
        TouchCase{"AllAtOnceGetsTheListsOfWhatNobodySwallowed", 0, true, true, 1,
                  {"back.began", "back.ended"}},
        TouchCase{"AllAtOnceLayersBothGetTheLists", 0, true, true, 0,
                  {"front.touchesBegan x1", "back.touchesBegan x1", "front.touchesEnded x1",
                   "back.touchesEnded x1"}}),
    [](const ::testing::TestParamInfo<TouchCase>& info) { return info.param.name; });

TEST_F(LayerTest, TheDefaultModeReceivesTouchListsAndMoves)
{
    twoLayers();
    front->setTouchEnabled(true);
    down(50, 60);
    move(55, 60);
    cancel(55, 60);
    // One touch per list, with moves and cancels delivered as lists too.
    EXPECT_THAT(calls, ElementsAre("front.touchesBegan x1", "front.touchesMoved x1",
                                   "front.touchesCancelled x1"));
}

// setTouchMode while touch is off only stores the mode; setTouchEnabled(true) later registers a
// listener in that stored mode.
TEST_F(LayerTest, TouchModeWhileOffOnlyStores)
{
    twoLayers();
    front->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    EXPECT_EQ(front->getTouchMode(), Layer::TOUCH_MODE_ONE_BY_ONE);
    EXPECT_FALSE(front->isTouchEnabled());
    tap(10, 10);
    EXPECT_THAT(calls, IsEmpty());

    front->setTouchEnabled(true);
    tap(10, 10);
    EXPECT_THAT(calls, ElementsAre("front.began", "front.ended"));
}

TEST_F(LayerTest, SwitchingSwallowingWhileOnReplacesTheListenerAndLosesTheClaimedTouch)
{
    twoLayers();
    back->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    back->setTouchEnabled(true);
    front->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    front->setTouchEnabled(true);

    // The swallowing front claims this touch, so back hears nothing of it.
    down(10, 10);
    // A new value while on replaces the listener. The up then reaches a listener that never
    // claimed the touch, so it is not recorded.
    front->setSwallowsTouches(false);
    EXPECT_TRUE(front->isTouchEnabled());
    EXPECT_FALSE(front->isSwallowsTouches());
    up(10, 10);
    EXPECT_THAT(calls, ElementsAre("front.began")) << "the new listener never claimed the touch";

    calls.clear();
    tap(10, 10);
    // The replacement listener lets a fresh tap through to back.
    EXPECT_THAT(calls, ElementsAre("front.began", "back.began", "front.ended", "back.ended"));

    // The same value again changes nothing: the claim survives.
    calls.clear();
    down(10, 10);
    front->setSwallowsTouches(false);
    front->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    up(10, 10);
    EXPECT_THAT(calls, ElementsAre("front.began", "back.began", "front.ended", "back.ended"));
}

// Switching to one at a time while on rebuilds the listener, so the tap arrives as single touches.
// Switching touch off then removes it.
TEST_F(LayerTest, SwitchingTheModeWhileOnRebuildsTheListener)
{
    twoLayers();
    front->setTouchEnabled(true);
    front->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    tap(10, 10);
    EXPECT_THAT(calls, ElementsAre("front.began", "front.ended"));

    calls.clear();
    front->setTouchEnabled(false);
    tap(10, 10);
    EXPECT_THAT(calls, IsEmpty());
}

// Switched on while outside the running scene, the layer hears neither touch nor key.
TEST_F(LayerTest, ALayerThatIsNotRunningReceivesNothing)
{
    runEmptyScene();
    TouchRecorder* loose = TouchRecorder::create("loose", &calls);
    loose->setTouchEnabled(true);
    loose->setKeyboardEnabled(true);
    tap(10, 10);
    EventKeyboard press(EventKeyboard::KeyCode::KEY_ENTER, true);
    director()->getEventDispatcher()->dispatchEvent(&press);
    EXPECT_THAT(calls, IsEmpty());

    // Once in the running scene it answers; taken out again it is silent.
    director()->getRunningScene()->addChild(loose);
    tap(10, 10);
    EXPECT_THAT(calls, ElementsAre("loose.touchesBegan x1", "loose.touchesEnded x1"));
    calls.clear();
    // retain keeps loose alive once its parent lets go, so the later tap runs with it still
    // existing; release balances it.
    loose->retain();
    loose->removeFromParentAndCleanup(false);
    tap(10, 10);
    EXPECT_THAT(calls, IsEmpty());
    loose->release();
}

// A plain Layer in front, at z 2 and one at a time, claims and swallows the tap, so the recording
// back layer gets nothing.
TEST_F(LayerTest, APlainLayerClaimsEveryTouchItIsOffered)
{
    twoLayers();
    back->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    back->setTouchEnabled(true);
    Layer* plain = Layer::create();
    scene->addChild(plain, 2);
    plain->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
    plain->setTouchEnabled(true);
    tap(10, 10);
    EXPECT_THAT(calls, IsEmpty()) << "the plain layer in front claimed and swallowed the tap";
}

TEST_F(LayerTest, KeyboardOnTwiceRegistersOneListener)
{
    twoLayers();
    front->setKeyboardEnabled(true);
    front->setKeyboardEnabled(true);
    EXPECT_TRUE(front->isKeyboardEnabled());
    // The alias reads the same switch, and setKeyboardEnabledAlias below turns the keyboard off.
    EXPECT_TRUE(front->isKeyboardEnabledAlias());

    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_BACK, false);
    director()->getEventDispatcher()->dispatchEvent(&press);
    director()->getEventDispatcher()->dispatchEvent(&release);
    // The recorder logs key codes as their integer value.
    const std::string back = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK));
    EXPECT_THAT(calls, ElementsAre("front.keyPressed " + back, "front.keyReleased " + back));

    calls.clear();
    front->setKeyboardEnabledAlias(false);
    EXPECT_FALSE(front->isKeyboardEnabled());
    director()->getEventDispatcher()->dispatchEvent(&press);
    EXPECT_THAT(calls, IsEmpty());
}

class LayerAccelerometerTest : public LayerTest
{
protected:
    // The dispatcher is shared across tests, so its source is replaced here.
    void SetUp() override
    {
        LayerTest::SetUp();
        accelerometer = E2DAccelerometerDispatcher::sharedAccelerometerDispather();
        accelerometer->setSource(std::make_unique<e2d_test::InjectedSource>(&source));
    }
    void TearDown() override
    {
        // Restored to off, no source and a 1/60 interval so the next test starts from a known
        // state.
        accelerometer->setAccelerometerEnabled(false);
        accelerometer->setSource(nullptr);
        accelerometer->setAccelerometerInterval(1.0f / 60.0f);
        LayerTest::TearDown();
    }

    /** A reading from the source, delivered at the next frame. */
    void reading(double x, double y)
    {
        // The sink is set only once the injected source has been started; without it no reading
        // can be delivered.
        ASSERT_TRUE(source.sink);
        AccelerometerSample sample;
        sample.x = x;
        sample.y = y;
        source.sink(sample);
        // A reading reaches layers only on the next frame.
        step();
    }

    E2DAccelerometerDispatcher* accelerometer = nullptr;
    e2d_test::SourceLog source;
};

TEST_F(LayerAccelerometerTest, ReadingsReachTheLayerOnlyWhileItIsOn)
{
    twoLayers();
    front->setAccelerometerEnabled(true);
    EXPECT_TRUE(front->isAccelerometerEnabled());
    // Switching the layer on starts the source once, and readings are logged with six decimals.
    EXPECT_EQ(source.starts, 1) << "the device's accelerometer follows the layer";
    reading(0.5, 0.25);
    EXPECT_THAT(calls, ElementsAre("front.acceleration 0.500000 0.250000"));

    // On again registers nothing more.
    calls.clear();
    front->setAccelerometerEnabled(true);
    reading(0.5, 0.25);
    EXPECT_EQ(calls.size(), 1u);

    calls.clear();
    front->setAccelerometerEnabled(false);
    // Switching the layer off stops the source and the dispatcher.
    EXPECT_EQ(source.stops, 1);
    EXPECT_FALSE(accelerometer->isAccelerometerEnabled());
    accelerometer->setAccelerometerEnabled(true);
    reading(1.0, 1.0);
    // Switching the dispatcher back on by hand does not restore the layer's removed listener.
    EXPECT_THAT(calls, IsEmpty()) << "the layer's listener went with the switch";
}

// Checks each kind of input the same way. Once front's listeners are removed externally, the
// switch still reads on, yet enable(true) must register again. A second enable(true) must add no
// second listener, and this must hold when called from inside a delivery too.
TEST_F(LayerAccelerometerTest, InputSwitchedOnAfterTheScreenDroppedItsListenersIsHeardOnce)
{
    twoLayers();
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    const std::string enter = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_ENTER));
    struct Kind
    {
        const char* name;
        std::function<void(bool)> enable;
        std::function<bool()> enabled;
        std::function<void()> deliver;
        /** What one delivery gives a layer that hears it once. */
        Calls heard;
    };
    const std::vector<Kind> kinds = {
        {"touch", [&](bool on) { front->setTouchEnabled(on); },
         [&] { return front->isTouchEnabled(); }, [&] { tap(10, 10); },
         {"front.touchesBegan x1", "front.touchesEnded x1"}},
        {"keyboard", [&](bool on) { front->setKeyboardEnabled(on); },
         [&] { return front->isKeyboardEnabled(); },
         [&] {
             EventKeyboard press(EventKeyboard::KeyCode::KEY_ENTER, true);
             dispatcher->dispatchEvent(&press);
         },
         {"front.keyPressed " + enter}},
        {"accelerometer", [&](bool on) { front->setAccelerometerEnabled(on); },
         [&] { return front->isAccelerometerEnabled(); }, [&] { reading(0.5, 0.25); },
         {"front.acceleration 0.500000 0.250000"}},
    };
    // Clears calls first, so the result holds only this delivery.
    auto heardAfterDelivery = [&](const Kind& kind) {
        calls.clear();
        kind.deliver();
        return calls;
    };

    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        kind.enable(true);
        EXPECT_EQ(heardAfterDelivery(kind), kind.heard);

        // What a screen does as it closes or pauses: every listener of the layer goes.
        dispatcher->removeEventListenersForTarget(front);
        EXPECT_THAT(heardAfterDelivery(kind), IsEmpty());
        EXPECT_TRUE(kind.enabled()) << "the switch still reads on";

        // The flag is already on here, so this call must re-register, and the next one must not
        // register a second listener.
        kind.enable(true);
        EXPECT_EQ(heardAfterDelivery(kind), kind.heard) << "heard again";
        kind.enable(true);
        EXPECT_EQ(heardAfterDelivery(kind), kind.heard) << "and only once";

        kind.enable(false);
        EXPECT_THAT(heardAfterDelivery(kind), IsEmpty());

        // Switched on twice from inside a delivery, where the listener waits in the queue.
        EventListenerCustom* inside = dispatcher->addCustomEventListener("switch", [&](EventCustom*) {
            dispatcher->removeEventListenersForTarget(front);
            kind.enable(true);
            kind.enable(true);
        });
        dispatcher->dispatchCustomEvent("switch");
        // Removed so that the next kind's dispatch of "switch" runs only its own handler.
        dispatcher->removeEventListener(inside);
        EXPECT_EQ(heardAfterDelivery(kind), kind.heard) << "switched on inside a delivery";
        // Turned off so that each kind's input starts off for the following rounds.
        kind.enable(false);
    }
}

// The layer's interval reaches the shared dispatcher only when the layer's accelerometer is on and
// the layer is in the running scene; otherwise the dispatcher keeps 0.25.
TEST_F(LayerAccelerometerTest, TheIntervalReachesTheDeviceOnlyWhileOnAndRunning)
{
    twoLayers();
    accelerometer->setAccelerometerInterval(0.25f);

    front->setAccelerometerInterval(0.5);
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.25f) << "accelerometer off";

    TouchRecorder* loose = TouchRecorder::create("loose", &calls);
    loose->setAccelerometerEnabled(true);
    loose->setAccelerometerInterval(0.5);
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.25f) << "layer not running";

    front->setAccelerometerEnabled(true);
    front->setAccelerometerInterval(0.5);
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.5f);
    // Turned off before the test ends, because TearDown resets only the dispatcher.
    loose->setAccelerometerEnabled(false);
}

} // namespace
