/*
 * Tests the fade transition between two scenes by stepping the director one frame at a time and
 * checking traced lifecycle calls, pixel colours, touches, custom events and running actions
 * against exact frame numbers. TracedFade and HookedScene write their lifecycle calls into the
 * fixture's shared trace. The fixture builds coloured scenes with touch recorders, and twoScenes
 * leaves A running and B ready to enter. Each test makes its request with replaceScene or
 * runWithScene and then steps until the hand-over. Because twoScenes resets trace.frame to 0, the
 * step after a request is logged as frame 1, and every expected "fN" counts from there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/actions/ActionInterval.h"
#include "core/base/AutoreleasePool.h"
#include "core/actions/ActionManager.h"
#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/frame/Director.h"
#include "core/frame/Scheduler.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "scene/TransitionFade.h"
#include "support/LogLines.h"

#include "LayerTestSupport.h"

namespace {

using namespace e2d;
using e2d_test::describe;
using e2d_test::Rgba;
using e2d_test::TouchRecorder;
using e2d_test::Trace;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TracedScene = e2d_test::Traced<Scene>;

/** A fade whose lifecycle calls go into the trace under its name ("T" unless given). */
class TracedFade : public e2d_test::Traced<TransitionFade>
{
public:
    // Returns an autoreleased fade, so the caller must hand it to the director or retain it before
    // the pool drains. When initialisation fails, the object is deleted at once and nullptr is
    // returned, just as TransitionFade::create does for a null scene or the running scene.
    static TracedFade* create(Trace* trace, float duration, Scene* scene,
                              const std::string& name = "T")
    {
        auto* fade = new TracedFade(trace, name);
        if (!fade->initWithDuration(duration, scene))
        {
            delete fade;
            return nullptr;
        }
        fade->autorelease();
        return fade;
    }

private:
    // The constructor is private so that every instance goes through create and its initialisation
    // check.
    TracedFade(Trace* trace, const std::string& name) : Traced(name, trace) {}
};

/** A traced scene that runs `onEntered` once when its entry transition has finished. */
class HookedScene : public e2d_test::Traced<Scene>
{
public:
    // The result of init is not checked; the scene is autoreleased like those the library's own
    // create methods return.
    static HookedScene* create(const std::string& name, Trace* trace)
    {
        auto* scene = new HookedScene(name, trace);
        scene->init();
        scene->autorelease();
        return scene;
    }
    // The hook is moved into a local and cleared before it is called, so it runs once even if it
    // starts another transition that calls this method again.
    void onEnterTransitionDidFinish() override
    {
        Traced::onEnterTransitionDidFinish();
        if (onEntered)
        {
            auto hook = std::move(onEntered);
            onEntered = nullptr;
            hook();
        }
    }
    std::function<void()> onEntered;

private:
    HookedScene(const std::string& name, Trace* trace) : Traced(name, trace) {}
};

// At the 60 Hz step rate, 0.8 s is 48 ticks, with the midpoint at tick 24; the frame numbers the
// tests expect are built on this.
constexpr float kDuration = 0.8f;

class TransitionTest : public e2d_test::SceneFixture
{
protected:
    /** A scene filled with the colour, with a one-at-a-time touch layer on top. */
    TracedScene* colourScene(const std::string& name, const Color4B& colour)
    {
        // The colour layer sits at the default z-order and the touch recorder at 1, above it. The
        // recorder writes "<name>-layer.began"/".ended" lines into the fixture's calls.
        TracedScene* scene = TracedScene::create(name, &trace);
        scene->addChild(LayerColor::create(colour));
        TouchRecorder* touches = TouchRecorder::create(name + "-layer", &calls);
        touches->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);
        touches->setTouchEnabled(true);
        scene->addChild(touches, 1);
        return scene;
    }

    /** A (red) running, B (blue) made; the trace starts afresh at frame 0. */
    void twoScenes()
    {
        // A is run at once so that it is the scene the fade leaves; B is built afterwards and is
        // not yet running.
        a = colourScene("A", Color4B(255, 0, 0, 255));
        run(a);
        b = colourScene("B", Color4B(0, 0, 255, 255));
        // Held until the end of the test, so that tests may step before they use it.
        b->retain();
        // Clearing the trace here keeps A's own entry calls out of every test's expectations.
        trace.lines.clear();
        trace.frame = 0;
    }

    /** Steps until the director runs `scene`, at most `limit` frames; the frames it took. */
    int stepUntilRunning(Scene* scene, int limit = 70)
    {
        int frames = 0;
        // Stops at the limit even if the scene never took over, so callers either compare the
        // returned count or assert the running scene afterwards.
        while (director()->getRunningScene() != scene && frames < limit)
        {
            step();
            ++frames;
        }
        return frames;
    }

    /** The running scene shows its colour and its touch layer takes a tap. */
    void expectShownAndTapped(const std::string& name, const Rgba& colour)
    {
        // The step comes first so that the sampled frame is one drawn after the hand-over; the tap
        // hits the same point that is sampled.
        step();
        EXPECT_TRUE(pixelNear(160, 284, colour));
        tap(160, 284);
        // ElementsAre needs calls to hold exactly these two lines, so any touch recorded earlier
        // in the test also fails this check.
        EXPECT_THAT(calls, ElementsAre(name + "-layer.began", name + "-layer.ended"));
    }

    void TearDown() override
    {
        // Tests that hand B's reference to the director set b to nullptr, and this release is then
        // skipped.
        if (b != nullptr)
            b->release();
        SceneFixture::TearDown();
    }

    TracedScene* a = nullptr;
    TracedScene* b = nullptr;
};

/** Red, green and blue of the pixel within ±2; the alpha the blending wrote is not compared. */
::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected)
{
    // Only indices 0 to 2 are compared. The values are widened to int so that a difference below
    // zero does not wrap around as an unsigned value.
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(int(actual[i]) - int(expected[i])) > 2)
            return ::testing::AssertionFailure()
                   << describe(actual) << ", expected " << describe(expected);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TransitionTest, TheHandOverFollowsTheFixedOrderFrameByFrame)
{
    twoScenes();
    // The out scene is taken from the running scene when the fade is made, so A must already be
    // running.
    TracedFade* t = TracedFade::create(&trace, kDuration, b);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getInScene(), b);
    EXPECT_EQ(t->getOutScene(), a);
    EXPECT_TRUE(t->isInSceneOnTop());
    director()->replaceScene(t);

    // Frames at which the middle and the end of the fade were seen, by their effects: B shown,
    // and the fade's sequence gone from its layer.
    int shownAt = 0;
    // Zero means "not seen yet"; frame 0 can never be recorded, because the first step is frame 1.
    int finishedAt = 0;
    Node* fade = nullptr;
    // The loop stops as soon as B runs, and in any case after 60 frames, which is more than the 51
    // the hand-over needs.
    for (int i = 0; i < 60 && director()->getRunningScene() != b; ++i)
    {
        step();
        if (fade == nullptr)
            fade = t->getChildByTag(TransitionFade::kSceneFade);
        if (shownAt == 0 && b->isVisible())
            shownAt = trace.frame;
        if (finishedAt == 0 && fade != nullptr
            && director()->getActionManager()->getNumberOfRunningActionsInTarget(fade) == 0)
            finishedAt = trace.frame;
    }
    // The sequence takes its first step the frame after T entered; 24 and 48 ticks of the
    // 60 Hz grid later it reaches d/2 and d (d/2 a frame late when the float sum of the ticks
    // stays just below 0.4 s). The hand-over is the next scheduler tick after the end.
    EXPECT_GE(shownAt, 2 + 24);
    // A window of two frames, 26 or 27, allowed by the float rounding described above.
    EXPECT_LE(shownAt, 2 + 25);
    // 2 + 48 = 50 is the last frame with the sequence alive; the trace below shows the hand-over
    // at frame 51.
    EXPECT_EQ(finishedAt, 2 + 48);

    // At frame 1, T enters, A hears that its exit transition started, B enters, and T's own entry
    // finishes at once. At frame 51, T and A exit, B's entry finishes, and T and A are cleaned up
    // and destroyed. B is never destroyed here, because twoScenes holds it.
    EXPECT_THAT(trace.lines,
                ElementsAre("f1 T.onEnter", "f1 A.onExitTransitionDidStart off",
                            "f1 B.onEnter off", "f1 T.onEnterTransitionDidFinish off",
                            "f51 T.onExitTransitionDidStart off", "f51 T.onExit off",
                            "f51 A.onExit", "f51 B.onEnterTransitionDidFinish", "f51 T.cleanup",
                            "f51 A.cleanup", "f51 T.destroyed", "f51 A.destroyed"));
    EXPECT_EQ(director()->getRunningScene(), b);
    EXPECT_TRUE(b->isRunning());
    // After the hand-over, the dispatcher is enabled again, so B can take touches (see the touch
    // tests below).
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());

    // B goes on with no further calls.
    trace.lines.clear();
    step(3);
    EXPECT_THAT(trace.lines, IsEmpty());
}

TEST_F(TransitionTest, AFadeAskedForDuringAFadeRunsAfterItFrameByFrame)
{
    twoScenes();
    director()->replaceScene(TracedFade::create(&trace, kDuration, b));
    // Ten frames in, T is still running, so U is asked for in the middle of it.
    step(10);
    TracedScene* c = colourScene("C", Color4B(0, 255, 0, 255));
    TracedFade* u = TracedFade::create(&trace, kDuration, c, "U");
    ASSERT_NE(u, nullptr);
    // U's out scene is B, T's incoming scene, and not A, which is still the running scene.
    EXPECT_EQ(u->getOutScene(), b) << "it starts where the running fade ends";
    director()->replaceScene(u);

    // The running fade goes on to its end undisturbed; then the second one runs from B to C.
    std::vector<std::string> changes;
    Scene* seen = director()->getRunningScene();
    // Records each change of running scene with its frame, so the three hand-overs can be checked
    // in order.
    for (int i = 0; i < 120 && director()->getRunningScene() != c; ++i)
    {
        step();
        Scene* now = director()->getRunningScene();
        if (now != seen)
            changes.push_back(std::to_string(trace.frame) +
                              (now == b ? " B" : now == u ? " U" : now == c ? " C" : " ?"));
        seen = now;
    }
    ASSERT_EQ(director()->getRunningScene(), c);
    // T hands over to B at frame 51, U takes over at frame 52, and U hands over to C at 52 + 50 =
    // 102, the same 50 frames T took.
    EXPECT_THAT(changes, ElementsAre("51 B", "52 U", "102 C"));
    // U's calls mirror T's, shifted by 51 frames. B is cleaned up at frame 102 but not destroyed,
    // because the fixture still holds it.
    EXPECT_THAT(
        trace.lines,
        ElementsAre("f1 T.onEnter", "f1 A.onExitTransitionDidStart off", "f1 B.onEnter off",
                    "f1 T.onEnterTransitionDidFinish off", "f51 T.onExitTransitionDidStart off",
                    "f51 T.onExit off", "f51 A.onExit", "f51 B.onEnterTransitionDidFinish",
                    "f51 T.cleanup", "f51 A.cleanup", "f51 T.destroyed", "f51 A.destroyed",
                    "f52 U.onEnter", "f52 B.onExitTransitionDidStart off", "f52 C.onEnter off",
                    "f52 U.onEnterTransitionDidFinish off",
                    "f102 U.onExitTransitionDidStart off", "f102 U.onExit off", "f102 B.onExit",
                    "f102 C.onEnterTransitionDidFinish", "f102 U.cleanup", "f102 B.cleanup",
                    "f102 U.destroyed"));
    EXPECT_FALSE(b->isRunning());
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    expectShownAndTapped("C", e2d_test::kGreen);
}

TEST_F(TransitionTest, OfTwoFadesAskedForDuringAFadeTheLastRunsAndTheFirstIsLetGo)
{
    twoScenes();
    // The first fade is untraced; only the two requests made during it are followed.
    director()->replaceScene(TransitionFade::create(kDuration, b));
    step(10);
    TracedScene* c = colourScene("C", Color4B(0, 255, 0, 255));
    director()->replaceScene(TracedFade::create(&trace, kDuration, c, "U"));
    // U is asked for at frame 10 and V at frame 15, both while the first fade still runs.
    step(5);
    TracedScene* d = colourScene("D", Color4B(255, 255, 255, 255));
    director()->replaceScene(TracedFade::create(&trace, kDuration, d, "V"));
    // The first request is given up at once: nothing of it ever entered.
    EXPECT_THAT(trace.of("U"), ElementsAre("f15 U.cleanup off", "f15 U.destroyed off"));
    EXPECT_THAT(trace.of("C"), ElementsAre("f15 C.cleanup off", "f15 C.destroyed off"));

    EXPECT_LE(stepUntilRunning(d, 120), 100);
    // D enters at frame 52 and finishes at 102, the same frames at which C entered when only one
    // request was pending.
    EXPECT_THAT(trace.of("D"), ElementsAre("f52 D.onEnter off", "f102 D.onEnterTransitionDidFinish"));
    // White is both the expected pixel and D's fill colour.
    expectShownAndTapped("D", e2d_test::kWhite);
}

TEST_F(TransitionTest, AFadeAskedForAsAFadeEndsEntersItsSceneBeforeItRuns)
{
    twoScenes();
    HookedScene* story = HookedScene::create("S", &trace);
    TracedScene* c = colourScene("C", Color4B(0, 255, 0, 255));
    // The only other reference to C is the hook, so this keeps C alive until the hook hands it to
    // U.
    c->retain(); // until the hook asks for it
    // The incoming scene turns away as soon as it arrives, inside the ending fade's exit.
    story->onEntered = [this, c]() {
        // Runs inside S's onEnterTransitionDidFinish at frame 51, during the ending fade's
        // hand-over; U is entered in the next frame, 52.
        director()->replaceScene(TracedFade::create(&trace, kDuration, c, "U"));
        c->release();
    };
    director()->replaceScene(TracedFade::create(&trace, kDuration, story));
    // 105 frames leaves room for two 50-frame fades plus the frame between them.
    EXPECT_LE(stepUntilRunning(c, 160), 105);
    ASSERT_EQ(director()->getRunningScene(), c);
    // S is both the scene that arrives and the out scene of U: it hears that its exit started at
    // frame 52, one frame after its entry finished, and it is destroyed at 102.
    EXPECT_THAT(trace.of("S"),
                ElementsAre("f1 S.onEnter off", "f51 S.onEnterTransitionDidFinish",
                            "f52 S.onExitTransitionDidStart off", "f102 S.onExit",
                            "f102 S.cleanup", "f102 S.destroyed"));
    EXPECT_THAT(trace.of("U"), ElementsAre("f52 U.onEnter", "f52 U.onEnterTransitionDidFinish off",
                                           "f102 U.onExitTransitionDidStart off",
                                           "f102 U.onExit off", "f102 U.cleanup",
                                           "f102 U.destroyed"));
    EXPECT_THAT(trace.of("C"), ElementsAre("f52 C.onEnter off", "f102 C.onEnterTransitionDidFinish"));
    expectShownAndTapped("C", e2d_test::kGreen);
}

TEST_F(TransitionTest, PixelsGoFromRedThroughBlackToBlue)
{
    twoScenes();
    director()->replaceScene(TransitionFade::create(kDuration, b));
    // The colours are keyed by trace.frame, so seen[k] is the pixel drawn in frame k of the trace.
    std::map<int, Rgba> seen;
    for (int i = 0; i < 55; ++i)
    {
        step();
        seen[trace.frame] = pixel(160, 284);
    }
    // Frame 1 runs T with the layer still clear; the fade starts counting at frame 2.
    EXPECT_TRUE(rgbNear(seen[1], e2d_test::kRed));
    EXPECT_TRUE(rgbNear(seen[2], e2d_test::kRed));
    // d/4: half covered red; d/2: all black; 3d/4: half covered blue.
    EXPECT_TRUE(rgbNear(seen[2 + 12], Rgba{127, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(seen[2 + 24], e2d_test::kBlack));
    EXPECT_TRUE(rgbNear(seen[2 + 36], Rgba{0, 0, 127, 255}));
    // After the hand-over: blue alone.
    EXPECT_TRUE(rgbNear(seen[51], e2d_test::kBlue));
    EXPECT_TRUE(rgbNear(seen[55], e2d_test::kBlue));
}

TEST_F(TransitionTest, TouchesReachNoSceneDuringTheFadeAndBAfterIt)
{
    twoScenes();
    director()->replaceScene(TransitionFade::create(kDuration, b));
    // The first tap lands at frame 10 and the second at frame 40, both before the hand-over at 51.
    step(10);
    tap(160, 284);
    step(30);
    tap(160, 284);
    // Neither A's nor B's layer recorded either tap.
    EXPECT_THAT(calls, IsEmpty());

    stepUntilRunning(b);
    tap(160, 284);
    // Once B runs, the same tap reaches B's layer.
    EXPECT_THAT(calls, ElementsAre("B-layer.began", "B-layer.ended"));
}

TEST_F(TransitionTest, AFingerDownDuringTheFadeIsNotClaimedAfterIt)
{
    twoScenes();
    director()->replaceScene(TransitionFade::create(kDuration, b));
    step(10);
    // Only the touch begins during the fade; the move and the lift come after B has taken over.
    down(160, 284);
    stepUntilRunning(b);
    move(161, 284);
    up(161, 284);
    // Without a began that was taken, the later move and end reach no layer.
    EXPECT_THAT(calls, IsEmpty());
}

/** Posts the custom event "probe" from onEnter and from onEnterTransitionDidFinish. */
class PostingScene : public Scene
{
public:
    static PostingScene* create()
    {
        auto* scene = new PostingScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override
    {
        // The event carries a pointer to a local string, which is valid only while the dispatch
        // runs; the listener below copies it at once.
        Scene::onEnter();
        std::string text = "onEnter";
        _eventDispatcher->dispatchCustomEvent("probe", &text);
    }
    void onEnterTransitionDidFinish() override
    {
        Scene::onEnterTransitionDidFinish();
        std::string text = "onEnterTransitionDidFinish";
        _eventDispatcher->dispatchCustomEvent("probe", &text);
    }
};

TEST_F(TransitionTest, OnlyEventsPostedAfterTheFadeArrive)
{
    twoScenes();
    director()->getEventDispatcher()->addCustomEventListener("probe", [this](EventCustom* event) {
        // Copies the string during the dispatch, because its storage goes away when the posting
        // method returns.
        calls.push_back(*static_cast<std::string*>(event->getUserData()));
    });
    PostingScene* story = PostingScene::create();
    director()->replaceScene(TransitionFade::create(kDuration, story));
    stepUntilRunning(story);
    // The probe posted from onEnter, which runs when the fade starts, is not received; only the
    // one posted at the end of the fade is.
    EXPECT_THAT(calls, ElementsAre("onEnterTransitionDidFinish"));
}

TEST_F(TransitionTest, OutgoingActionsRunUnderTheFadeAndStopAtItsCleanup)
{
    twoScenes();
    Node* mover = Node::create();
    a->addChild(mover);
    mover->runAction(MoveBy::create(10.0f, Vec2(600, 0)));
    // The extra reference keeps mover inspectable after A, its parent, is destroyed at the
    // hand-over.
    mover->retain();
    // One step before the request lets the move start while A is still a plain running scene.
    step();

    director()->replaceScene(TransitionFade::create(kDuration, b));
    step(20);
    const float underFade = mover->getPositionX();
    step(10);
    // Ten frames apart, both samples are taken while the fade runs, so the move has gone on under
    // it.
    EXPECT_GT(mover->getPositionX(), underFade) << "A's action keeps running under the fade";

    stepUntilRunning(b);
    const float atHandOver = mover->getPositionX();
    // A's cleanup at the hand-over removed the move, so the position then stays fixed for the
    // following five frames.
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActionsInTarget(mover), 0);
    step(5);
    EXPECT_EQ(mover->getPositionX(), atHandOver);
    mover->release();
}

TEST_F(TransitionTest, TheOutgoingSceneIsVisibleAndResetAfterwards)
{
    twoScenes();
    // Held so that A can be examined after the hand-over, when the director lets go of it.
    a->retain();
    a->setPosition(Vec2(5, 6));
    a->setScale(2.0f);
    a->setRotation(30.0f);
    Mat4 extra = Mat4::IDENTITY;
    // Element 12 of the matrix is the x translation, so the extra transform moves A by 40 along x.
    extra.m[12] = 40.0f;
    a->setAdditionalTransform(&extra);

    director()->replaceScene(TransitionFade::create(kDuration, b));
    stepUntilRunning(b);
    // The checks below show that A ends up visible, untransformed, with an identity node-to-parent
    // matrix (the additional transform included), and no longer running.
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getPosition(), Vec2(0, 0));
    EXPECT_EQ(a->getScaleX(), 1.0f);
    EXPECT_EQ(a->getScaleY(), 1.0f);
    EXPECT_EQ(a->getRotation(), 0.0f);
    const Mat4& m = a->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m[i], Mat4::IDENTITY.m[i]) << i;
    EXPECT_FALSE(a->isRunning());
    a->detachTrace();
    // This releases the extra reference taken above.
    a->release();
}

TEST_F(TransitionTest, AFadeColourGivesAColouredLayerStartingTransparent)
{
    twoScenes();
    TransitionFade* red = TransitionFade::create(kDuration, b, Color3B(255, 0, 0));
    ASSERT_NE(red, nullptr);
    // The fade colour is stored with alpha 0; the default colour is black with alpha 0.
    EXPECT_EQ(red->getColor4B(), Color4B(255, 0, 0, 0));
    EXPECT_EQ(TransitionFade::create(kDuration, b)->getColor4B(), Color4B(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(red->getDuration(), kDuration);

    director()->replaceScene(red);
    step();
    // The layer is made when the fade enters, so it is looked up only after the first step.
    auto* layer = dynamic_cast<LayerColor*>(red->getChildByTag(TransitionFade::kSceneFade));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    EXPECT_EQ(layer->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(TransitionFade::kSceneFade, static_cast<int>(0xFADEFADEu));
    // Fourteen more steps reach frame 15, 13 of the 24 ticks to full cover, so the opacity is
    // about 138.
    step(14);
    EXPECT_GT(layer->getOpacity(), 100);
}

TEST_F(TransitionTest, RunWithSceneFadesFromAnEmptyScene)
{
    // No scene runs in this test, since twoScenes is not called.
    TracedScene* first = TracedScene::create("B", &trace);
    TransitionFade* fade = TransitionFade::create(kDuration, first);
    ASSERT_NE(fade, nullptr);
    // With nothing running, the fade builds an empty scene of its own to leave.
    ASSERT_NE(fade->getOutScene(), nullptr);
    EXPECT_NE(fade->getOutScene(), first);
    EXPECT_EQ(fade->getOutScene()->getChildrenCount(), 0);

    director()->runWithScene(fade);
    EXPECT_LE(stepUntilRunning(first), 55);
    EXPECT_EQ(director()->getRunningScene(), first);
    // The "off" marker and the completion line come in that order, as in the two-scene tests; only
    // their frame numbers are left free.
    EXPECT_THAT(trace.of("B"), ElementsAre(::testing::EndsWith("B.onEnter off"),
                                           ::testing::EndsWith("B.onEnterTransitionDidFinish")));
}

TEST_F(TransitionTest, APurgeInTheMiddleOfAFadeFreesEverything)
{
    twoScenes();
    Node* spinner = Node::create();
    b->addChild(spinner);
    spinner->runAction(MoveBy::create(100.0f, Vec2(1, 1)));
    director()->replaceScene(TracedFade::create(&trace, kDuration, b));
    // The director's queue now holds the only reference to B, so b is set to nullptr, which also
    // skips TearDown's release.
    b->release();
    b = nullptr;
    step(10);

    director()->end();
    // end() only asks for the purge; the next mainLoop carries it out, after which no director
    // instance is left.
    director()->mainLoop();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // All three are destroyed at frame 10, during the purge, with the fade's queued scenes and the
    // spinner's action among what gets freed.
    EXPECT_THAT(trace.lines, ::testing::IsSupersetOf({"f10 T.destroyed", "f10 A.destroyed",
                                                      "f10 B.destroyed"}));
}

TEST_F(TransitionTest, APurgeBeforeAFadeBeginsLetsGoOfTheIncomingScenesActions)
{
    twoScenes();
    // An action holds its node until a clean-up stops it; this scene never entered.
    Node* spinner = Node::create();
    // The test's own reference, used to count what is left after the purge.
    spinner->retain();
    b->addChild(spinner);
    spinner->runAction(MoveBy::create(100.0f, Vec2(1, 1)));
    director()->replaceScene(TracedFade::create(&trace, kDuration, b));
    b->release();
    b = nullptr;
    // As at the end of the frame that asked for the fade.
    PoolManager::getInstance()->getCurrentPool()->clear();

    director()->end();
    director()->mainLoop();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // The action's hold on the spinner was let go even though B never entered and its cleanup
    // never ran.
    EXPECT_EQ(spinner->getReferenceCount(), 1u) << "only the test holds it";
    spinner->release();
}

TEST_F(TransitionTest, TransitionsToNothingOrTheRunningSceneAreRefused)
{
    twoScenes();
    Node* mover = Node::create();
    a->addChild(mover);
    mover->runAction(MoveBy::create(10.0f, Vec2(600, 0)));
    step();

    e2d_test::LogLines log;
    // Four refusals: a null scene, the running scene (with and without a colour), and a fade asked
    // to go to itself; each writes one log line.
    EXPECT_EQ(TransitionFade::create(kDuration, nullptr), nullptr);
    EXPECT_EQ(TransitionFade::create(kDuration, a), nullptr);
    EXPECT_EQ(TransitionFade::create(kDuration, a, Color3B(255, 255, 255)), nullptr);
    // Built with new, so the failed init leaves the creating reference, which release drops.
    auto* self = new TransitionFade();
    EXPECT_FALSE(self->initWithDuration(kDuration, self));
    self->release();
    EXPECT_EQ(log.countContaining("TransitionScene: a transition to"), 4) << log.joined();

    // The running scene is untouched: it animates and takes touches.
    const float before = mover->getPositionX();
    step(3);
    EXPECT_GT(mover->getPositionX(), before);
    EXPECT_EQ(director()->getRunningScene(), a);
    tap(100, 100);
    EXPECT_THAT(calls, ElementsAre("A-layer.began", "A-layer.ended"));
    // Neither the refusals nor the three steps wrote any lifecycle call.
    EXPECT_THAT(trace.lines, IsEmpty());
}

class TransitionDurationTest : public TransitionTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(TransitionDurationTest, ADegenerateDurationHandsOverWithinAFewFrames)
{
    twoScenes();
    e2d_test::LogLines log;
    // Each parameter is a degenerate duration; only the non-zero ones, -1 and NaN, log that they
    // were changed.
    TransitionFade* fade = TransitionFade::create(GetParam(), b);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(log.countContaining("taken as 0"), GetParam() == 0.0f ? 0 : 1) << log.joined();
    fade->retain();
    director()->replaceScene(fade);
    // With a duration of 0 the hand-over comes within five frames instead of fifty.
    EXPECT_LE(stepUntilRunning(b, 10), 5);
    EXPECT_EQ(fade->getDuration(), 0.0f) << "both degenerate durations are taken as 0";
    EXPECT_EQ(director()->getRunningScene(), b);
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    step();
    // A tolerance of 0: the fade layer leaves nothing behind over B.
    EXPECT_TRUE(pixelNear(160, 284, e2d_test::kBlue, 0));
    fade->release();
}

INSTANTIATE_TEST_SUITE_P(Durations, TransitionDurationTest,
                         ::testing::Values(0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()),
                         [](const ::testing::TestParamInfo<float>& info) {
                             // NaN is checked first because it fails both comparisons and would
                             // otherwise be named "Zero".
                             return std::isnan(info.param) ? std::string("NaN")
                                    : info.param < 0.0f    ? std::string("Negative")
                                                           : std::string("Zero");
                         });

} // namespace
