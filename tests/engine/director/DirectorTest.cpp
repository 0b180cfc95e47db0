/*
 * Tests the director by driving its frame pump by hand: the fixture's virtual clock moves on and
 * one mainLoop pass runs for each frame() call. Recording scenes, views, per-frame updates and
 * custom-event listeners all append to one shared CallLog, so a test checks the exact order of
 * lifecycle calls, events and buffer swaps against an expected list. A start of the animation
 * (also done by runWithScene) always skips its first pass, so a scene enters and is visited on the
 * second frame. Two small subclasses read protected engine state that no public call exposes: the
 * file layer's singleton and the matrix stack depths.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Configuration.h"
#include "foundation/base/Log.h"
#include "foundation/events/Touch.h"
#include "foundation/time/Scheduler.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/UserDefault.h"
#include "engine/director/DirectorFixture.h"
#include "platform/Application.h"
#include "foundation/io/XdgPaths.h"
#include "renderer/Renderer.h"
#include "support/TrackedRef.h"

using e2d::Director;
using e2d::MATRIX_STACK_TYPE;
using e2d::Mat4;
using e2d::Vec2;
using e2d::Vec4;
using e2d_test::CallLog;
using e2d_test::DirectorFixture;
using e2d_test::RecordingScene;
using e2d_test::RecordingTransition;
using e2d_test::RecordingView;
using ::testing::DoubleEq;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The three stack kinds the director keeps; the stack test also uses a value outside them to show
// that it touches no stack.
constexpr MATRIX_STACK_TYPE kModelView = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;
constexpr MATRIX_STACK_TYPE kProjection = MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION;
constexpr MATRIX_STACK_TYPE kTexture = MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE;

/** Reads the file layer's singleton without making one. */
struct FileUtilsPeek : e2d::FileUtils
{
    // Deriving from FileUtils gives access to the protected singleton pointer, so a test can check
    // it is gone without getInstance creating a new one.
    static e2d::FileUtils* current() { return s_sharedFileUtils; }
};

/** Reads the depth of the director's matrix stacks, which nothing public tells. */
struct MatrixStackPeek : Director
{
    // A pointer to a member named through the derived class may be applied to any Director; any
    // kind other than projection or texture reads the model-view stack.
    static size_t depth(Director* director, MATRIX_STACK_TYPE type)
    {
        // The model-view stack is the default choice; the two branches below only replace it for
        // the projection and texture kinds.
        std::vector<Mat4> Director::*stack = &MatrixStackPeek::_modelViewMatrixStack;
        if (type == kProjection)
            stack = &MatrixStackPeek::_projectionMatrixStack;
        else if (type == kTexture)
            stack = &MatrixStackPeek::_textureMatrixStack;
        return (director->*stack).size();
    }
};

// Compares all 16 elements within a few ulps and names the failing index, so rounding in the
// projection maths does not fail exact checks.
void expectMatricesEqual(const Mat4& actual, const Mat4& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(actual.m[i], expected.m[i]) << "element " << i;
}

// Builds a pure translation; tests use distinct offsets so that each loaded matrix can be told
// apart from the others and from identity.
Mat4 translation(float x, float y, float z)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// Frame tests share helpers that put per-frame updates and the director's three frame events into
// the fixture's log.
class DirectorFrameTest : public DirectorFixture
{
protected:
    /** A per-frame update that writes "update" (and its delta time) on every scheduler tick. */
    void recordUpdates(CallLog* log, std::vector<float>* deltas = nullptr)
    {
        // A per-frame callback runs on each scheduler tick, so an "update" entry shows that a pass
        // ran the scheduler; paused and skipped passes leave none.
        director->getScheduler()->schedulePerFrame(
            [log, deltas](float dt) {
                log->push_back("update");
                if (deltas != nullptr)
                    deltas->push_back(dt);
            },
            this, 0, false);
    }

    /** A recording view, the updates and the three frame events written into the log. */
    void recordFrameEvents()
    {
        // The director retains the view; releasing the creator's reference leaves the director as
        // its only owner, so the purge destroys it.
        RecordingView* view = new RecordingView(320, 568, &log);
        director->setOpenGLView(view);
        view->release();
        recordUpdates(&log);
        // These events bracket the update, the scene visit and the draw of one pass, so their
        // position in the log shows the pass order.
        recordEvent("director_after_update", &log);
        recordEvent("director_after_visit", &log);
        recordEvent("director_after_draw", &log);
    }
};

// The skipped first pass runs no update and posts no event, yet drains the autorelease pool.
TEST_F(DirectorFrameTest, FirstPassAfterStartSkipsTheFrameButClearsThePool)
{
    CallLog deaths;
    recordUpdates(&log);
    recordEvent("director_after_draw", &log);

    // The start comes first so that the object autoreleased next lands in the pool the skipped
    // pass clears.
    director->startAnimation();
    (new e2d_test::TrackedRef("pooled", &deaths))->autorelease();
    frame();

    EXPECT_TRUE(log.empty());
    // The skipped pass counts no frame and leaves the delta time at zero.
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(deaths, CallLog{"pooled"});

    // The delta is measured from the skipped pass's clock read: 20000 µs gives 0.02 s.
    frame(20000);
    EXPECT_EQ(log, (CallLog{"update", "director_after_draw"}));
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.02f);
}

// Once stopped, passes do nothing at all: no update, no event, no pool drain and no frame count.
TEST_F(DirectorFrameTest, StoppedPassesNeitherDrawNorClearThePool)
{
    CallLog deaths;
    recordUpdates(&log);
    recordEvent("director_after_draw", &log);
    startAndSkip();
    frame();
    ASSERT_EQ(director->getTotalFrames(), 1u);

    director->stopAnimation();
    (new e2d_test::TrackedRef("pooled", &deaths))->autorelease();
    log.clear();
    // Three seconds pass while stopped; none of it may reach the next delta time.
    for (int i = 0; i < 3; ++i)
        frame(1000000);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(director->getTotalFrames(), 1u);

    // The restart's own pass releases what waited, and skips: the time spent stopped is no frame.
    director->startAnimation();
    // Only the 10000 µs since the restart's pass count, so the next delta is 0.01 s and not three
    // seconds.
    frame(10000);
    EXPECT_EQ(deaths, CallLog{"pooled"});
    EXPECT_TRUE(log.empty());

    frame(10000);
    EXPECT_EQ(log, (CallLog{"update", "director_after_draw"}));
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.01f);
}

// Pausing slows the pump to four frames a second and keeps drawing while the scheduler stops.
TEST_F(DirectorFrameTest, PausedFramesDrawWithoutUpdatesAndResumeSkipsOneFrame)
{
    recordUpdates(&log);
    recordEvent("director_after_update", &log);
    recordEvent("director_after_draw", &log);
    startAndSkip();
    frame();
    EXPECT_EQ(log, (CallLog{"update", "director_after_update", "director_after_draw"}));

    log.clear();
    director->pause();
    EXPECT_TRUE(director->isPaused());
    // Paused interval: 0.25 s per frame.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    frame(250000);
    EXPECT_TRUE(log.empty()) << "the interval change restarts the animation and skips a frame";
    frame(250000);
    frame(250000);
    // Drawn paused frames post after_draw without update or after_update.
    EXPECT_EQ(log, (CallLog{"director_after_draw", "director_after_draw"}));
    // One frame drawn before the pause plus two drawn while paused; the skipped pass adds none.
    EXPECT_EQ(director->getTotalFrames(), 3u);

    // A second pause must not remember the paused interval as the one to restore.
    director->pause();
    log.clear();
    // Resume restores the interval saved by the first pause, zeroes the delta time and skips its
    // next pass like a start.
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    frame();
    EXPECT_TRUE(log.empty());
    frame();
    EXPECT_EQ(log, (CallLog{"update", "director_after_update", "director_after_draw"}));

    // Resume without pause changes nothing: the next frame is drawn.
    director->resume();
    log.clear();
    frame();
    EXPECT_EQ(log, (CallLog{"update", "director_after_update", "director_after_draw"}));
}

// A failed clock read skips the pass without moving the director's last known time.
TEST_F(DirectorFrameTest, FailedClockReadSkipsAndTheNextReadMeasuresFromTheLastGoodTime)
{
    std::vector<float> deltas;
    recordUpdates(&log, &deltas);
    startAndSkip();
    frame(10000);

    // Only the next read fails; later reads succeed again.
    clock.failNextRead();
    frame(10000);
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);

    // 10000 µs from the failed pass plus 5000 µs now, measured from the last good read, gives a
    // delta of 0.015 s.
    frame(5000);
    EXPECT_THAT(deltas, ElementsAre(FloatEq(0.01f), FloatEq(0.015f)));
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

// Each row advances the clock, then checks the delta and whether the pass counted as a frame.
TEST_F(DirectorFrameTest, DeltaTimeFollowsTheClockWithoutUpperBound)
{
    struct Step
    {
        const char* what;
        std::int64_t advance;
        float delta;
        bool drawn;
    };
    // A negative step skips the pass with a zero delta, and the next step is measured from the
    // stepped-back time, so 4000 µs gives 0.004 s; a 30 s stall gives 30 s with no clamp.
    const Step steps[] = {
        {"one frame", 16667, 0.016667f, true},
        {"across a second", 1500000, 1.5f, true},
        {"clock stepped back", -3000, 0.0f, false},
        {"measured from the stepped-back time", 4000, 0.004f, true},
        {"one microsecond", 1, 0.000001f, true},
        {"a long stall", 30000000, 30.0f, true},
    };

    startAndSkip();
    for (const Step& step : steps)
    {
        // Names the row in any failure message from this iteration.
        SCOPED_TRACE(step.what);
        // Frames before the pass, to tell a drawn pass from a skipped one.
        const unsigned int before = director->getTotalFrames();
        frame(step.advance);
        EXPECT_FLOAT_EQ(director->getDeltaTime(), step.delta);
        EXPECT_EQ(director->getTotalFrames(), before + (step.drawn ? 1u : 0u));
    }
}

// Fixes the order within one drawn pass: poll input, update, after_update, visit, after_visit,
// after_draw, swap.
TEST_F(DirectorFrameTest, FrameEventsSurroundUpdateVisitAndDraw)
{
    recordFrameEvents();

    startAndSkip();
    log.clear();
    frame();
    // Without a running scene there is no visit to report.
    EXPECT_EQ(log, (CallLog{"view.poll", "update", "director_after_update", "director_after_draw",
                            "view.swap"}));

    // Two frames bring A in and onto the screen; the log is then cleared so only a steady frame is
    // compared.
    director->runWithScene(RecordingScene::create("A", &log));
    frame();
    frame();
    log.clear();
    frame();
    EXPECT_EQ(log, (CallLog{"view.poll", "update", "director_after_update", "A.visit",
                            "director_after_visit", "director_after_draw", "view.swap"}));
}

// With drawing off, the scheduler still ticks and a pending scene still enters, but nothing is
// visited, drawn or swapped.
TEST_F(DirectorFrameTest, FramesWithoutDrawingUpdateAndSwitchScenesButShowNothing)
{
    recordFrameEvents();
    startAndSkip();
    director->runWithScene(RecordingScene::create("A", &log));

    director->setDrawingEnabled(false);
    log.clear();
    frame();
    frame();
    ASSERT_NE(director->getRunningScene(), nullptr) << "the scene switch still happens";
    EXPECT_THAT(log, ::testing::Contains("A.onEnter"));
    EXPECT_THAT(log, ::testing::Contains("update"));
    for (const char* drawn : {"A.visit", "director_after_visit", "director_after_draw", "view.swap"})
        EXPECT_THAT(log, ::testing::Not(::testing::Contains(drawn)));
    // The count taken here lets the next check show that the re-enabled pass counts exactly one
    // frame.
    const unsigned int frames = director->getTotalFrames();

    // Re-enabling takes effect at once, without a skipped pass.
    director->setDrawingEnabled(true);
    log.clear();
    frame();
    EXPECT_EQ(log, (CallLog{"view.poll", "update", "director_after_update", "A.visit",
                            "director_after_visit", "director_after_draw", "view.swap"}));
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
}

// Scenes

using DirectorSceneTest = DirectorFixture;

// runWithScene only queues the scene and starts the animation; the scene enters in the first drawn
// pass, after the update and its event and before the visit.
TEST_F(DirectorSceneTest, RunWithSceneEntersInTheFirstDrawnFrameAfterTheUpdate)
{
    director->getScheduler()->schedulePerFrame([this](float) { log.push_back("update"); }, this, 0,
                                               false);
    recordEvent("director_after_update", &log);
    recordEvent("director_after_visit", &log);

    RecordingScene* a = RecordingScene::create("A", &log);
    director->runWithScene(a);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // No scene runs yet, so the first switch asks for no cleanup of an old scene.
    EXPECT_FALSE(director->isSendCleanupToScene());

    frame();
    EXPECT_TRUE(log.empty()) << "the start skips the first pass";

    frame();
    EXPECT_EQ(log, (CallLog{"update", "director_after_update", "A.onEnter",
                            "A.onEnterTransitionDidFinish", "A.visit", "director_after_visit"}));
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
}

// replaceScene only queues the switch and asks for cleanup of the outgoing scene.
TEST_F(DirectorSceneTest, ReplaceSceneExitsCleansUpAndReleasesTheOldScene)
{
    director->runWithScene(RecordingScene::create("A", &log));
    frame();
    frame();

    log.clear();
    RecordingScene* b = RecordingScene::create("B", &log);
    director->replaceScene(b);
    EXPECT_TRUE(log.empty()) << "the switch waits for the next frame";
    EXPECT_TRUE(director->isSendCleanupToScene());

    frame();
    // The old scene exits, is cleaned up and destroyed before the new one enters, all within one
    // pass; the director held the old scene's last reference.
    EXPECT_EQ(log, (CallLog{"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.destroyed",
                            "B.onEnter", "B.onEnterTransitionDidFinish", "B.visit"}));
    EXPECT_EQ(director->getRunningScene(), b);
}

// One row of the transition table: which side is a transition and the log the switching pass must
// produce.
struct TransitionCase
{
    const char* name;
    bool firstIsTransition;
    bool secondIsTransition;
    CallLog expected;
};

/** Its row in test names and messages. */
void PrintTo(const TransitionCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parameterised over the four mixes of plain scene and transition on the outgoing and incoming
// sides.
class DirectorTransitionTest : public DirectorFixture,
                               public ::testing::WithParamInterface<TransitionCase>
{
protected:
    // RecordingTransition is handed back as a plain Scene, so the director sees each side only
    // through the Scene type.
    e2d::Scene* make(bool transition, const char* name, CallLog* log)
    {
        if (transition)
            return RecordingTransition::create(name, log);
        return RecordingScene::create(name, log);
    }
};

// When the incoming scene is a transition the outgoing one gets no exit calls; when the outgoing
// one is a transition the incoming one gets no enter calls, only its visit.
TEST_P(DirectorTransitionTest, ATransitionOnEitherSideTakesOverTheCalls)
{
    const TransitionCase& c = GetParam();
    director->runWithScene(make(c.firstIsTransition, "first", &log));
    frame();
    frame();
    log.clear();

    director->replaceScene(make(c.secondIsTransition, "second", &log));
    frame();
    EXPECT_EQ(log, c.expected);
}

// Each row's name field becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Sides, DirectorTransitionTest,
    ::testing::Values(
        TransitionCase{"IncomingTransition", false, true,
                       {"first.destroyed", "second.onEnter", "second.onEnterTransitionDidFinish",
                        "second.visit"}},
        TransitionCase{"OutgoingTransition", true, false,
                       {"first.onExitTransitionDidStart", "first.onExit", "first.cleanup",
                        "first.destroyed", "second.visit"}},
        TransitionCase{"TransitionToTransition", true, true,
                       {"first.destroyed", "second.visit"}},
        TransitionCase{"NoTransition", false, false,
                       {"first.onExitTransitionDidStart", "first.onExit", "first.cleanup",
                        "first.destroyed", "second.onEnter", "second.onEnterTransitionDidFinish",
                        "second.visit"}}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

// Replacing with the scene that is already pending neither cleans it up nor queues a second
// switch.
TEST_F(DirectorSceneTest, ReplacingWithThePendingSceneDoesNothing)
{
    director->runWithScene(RecordingScene::create("A", &log));
    frame();
    frame();
    RecordingScene* b = RecordingScene::create("B", &log);
    director->replaceScene(b);
    log.clear();

    director->replaceScene(b);
    EXPECT_TRUE(log.empty());

    frame();
    EXPECT_EQ(log, (CallLog{"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.destroyed",
                            "B.onEnter", "B.onEnterTransitionDidFinish", "B.visit"}));
}

// A pending scene that never ran is cleaned up at once when another replaces it, with no exit
// calls.
TEST_F(DirectorSceneTest, ReplacingAPendingSceneThatIsNotRunningCleansItUpWithoutExit)
{
    // Pending from runWithScene, never drawn.
    director->runWithScene(RecordingScene::create("A", &log));
    director->replaceScene(RecordingScene::create("B", &log));
    // The director gave up its reference at the replace, so only the pool keeps A alive until the
    // next drain.
    EXPECT_EQ(log, CallLog{"A.cleanup"});

    frame();
    // The pool held the last reference to A; the skipped pass still drains it.
    EXPECT_EQ(log, (CallLog{"A.cleanup", "A.destroyed"}));
    log.clear();
    frame();
    EXPECT_EQ(log, (CallLog{"B.onEnter", "B.onEnterTransitionDidFinish", "B.visit"}));

    // Pending from replaceScene while another scene runs.
    log.clear();
    director->replaceScene(RecordingScene::create("C", &log));
    director->replaceScene(RecordingScene::create("D", &log));
    // C is cleaned up at once, but its pool reference lasts until the drain after D's visit, so
    // "C.destroyed" comes last.
    EXPECT_EQ(log, CallLog{"C.cleanup"});
    frame();
    EXPECT_EQ(log, (CallLog{"C.cleanup", "B.onExitTransitionDidStart", "B.onExit", "B.cleanup",
                            "B.destroyed", "D.onEnter", "D.onEnterTransitionDidFinish", "D.visit",
                            "C.destroyed"}));
}

// The running scene queued as pending gets onExit and cleanup when it is replaced, but no
// onExitTransitionDidStart.
TEST_F(DirectorSceneTest, ReplacingAPendingSceneThatIsRunningExitsItFirst)
{
    RecordingScene* a = RecordingScene::create("A", &log);
    director->runWithScene(a);
    frame();
    frame();
    // The running scene itself becomes the pending one.
    director->replaceScene(a);
    log.clear();

    director->replaceScene(RecordingScene::create("B", &log));
    // Exit happens at the second replace itself, not in a later frame.
    EXPECT_EQ(log, (CallLog{"A.onExit", "A.cleanup"}));
    EXPECT_FALSE(a->isRunning());
}

// Each refused request writes a log line with the "e2d: " prefix and leaves the scene state as it
// was.
TEST_F(DirectorSceneTest, NullScenesAndAnEmptyStackAreRefusedWithALogLine)
{
    RecordingScene* b = RecordingScene::create("B", &log);

    ::testing::internal::CaptureStdout();
    // With no running scene, replaceScene is refused.
    director->replaceScene(b);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, StartsWith("e2d: "));
    frame();
    frame();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // Nothing retained B, so the pool drain destroys it.
    EXPECT_EQ(log, CallLog{"B.destroyed"}) << "an empty stack keeps nothing";

    ::testing::internal::CaptureStdout();
    director->runWithScene(nullptr);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, StartsWith("e2d: "));
    frame();
    EXPECT_EQ(director->getRunningScene(), nullptr);

    RecordingScene* a = RecordingScene::create("A", &log);
    director->runWithScene(a);
    frame();
    frame();
    ::testing::internal::CaptureStdout();
    // Replacing the running scene with null keeps it running.
    director->replaceScene(nullptr);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, StartsWith("e2d: "));
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
}

// The purge ends the scene and the view, tears down every singleton the director made and leaves a
// fresh getInstance able to run again.
TEST_F(DirectorSceneTest, ThePurgeEndsTheSceneAndLeavesNoSingletonBehind)
{
    RecordingView* view = new RecordingView(320, 568, &log);
    director->setOpenGLView(view);
    view->release();
    director->runWithScene(RecordingScene::create("A", &log));
    frame();
    frame();

    // A value stored before the purge, to show that destroying the store writes it out.
    e2d::UserDefault::getInstance()->setIntegerForKey("purged", 7);
    ASSERT_NE(e2d::FileUtils::getInstance(), nullptr);
    ASSERT_NE(e2d::Touch::getLocationConverter(), nullptr);
    // The view made the configuration gather the GPU keys; a fresh registry has none.
    ASSERT_NE(e2d::Configuration::getInstance()->getValue("gl.vendor").getType(),
              e2d::Value::Type::NONE);

    log.clear();
    director->end();
    // end only marks the director; the purge happens in the next mainLoop pass.
    EXPECT_EQ(Director::peekInstance(), director) << "end only marks the next pass";
    director->mainLoop();
    director = nullptr;

    // The scene exits and is destroyed before the view is ended and destroyed.
    EXPECT_EQ(log, (CallLog{"A.onExit", "A.cleanup", "A.destroyed", "view.end", "view.destroyed"}));
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // Nothing points into the destroyed director: without one the window is empty.
    EXPECT_EQ(e2d::Renderer::getWinSize().width, 0.0f);
    EXPECT_EQ(e2d::Renderer::getWinSize().height, 0.0f);
    EXPECT_EQ(FileUtilsPeek::current(), nullptr);
    EXPECT_EQ(e2d::Touch::getLocationConverter(), nullptr);
    EXPECT_EQ(e2d::Configuration::getInstance()->getValue("gl.vendor").getType(),
              e2d::Value::Type::NONE);
    // The checks above created or used the configuration registry; the test destroys it itself.
    e2d::Configuration::destroyInstance();
    // The store wrote its pending change as it was destroyed.
    std::ifstream store(e2d::xdg::dataDirectory() + "UserDefaults.plist");
    // Reads the whole file into one string; the extra parentheses keep this from parsing as a
    // function declaration.
    const std::string stored((std::istreambuf_iterator<char>(store)),
                             std::istreambuf_iterator<char>());
    EXPECT_THAT(stored, HasSubstr("purged"));

    // A fresh director starts from scratch and runs.
    director = Director::getInstance();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    // The fresh director's dispatcher starts disabled; the fixture enabled only the first one.
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    EXPECT_NE(e2d::Touch::getLocationConverter(), nullptr);
    log.clear();
    director->runWithScene(RecordingScene::create("B", &log));
    frame();
    frame();
    EXPECT_EQ(log, (CallLog{"B.onEnter", "B.onEnterTransitionDidFinish", "B.visit"}));
    // The new store reads back the value the purged one wrote.
    EXPECT_EQ(e2d::UserDefault::getInstance()->getIntegerForKey("purged", 0), 7);
}

// Projection

class DirectorProjectionTest : public DirectorFixture
{
protected:
    // Attaches a 320 × 568 view; the director holds its only reference.
    RecordingView* attachView()
    {
        RecordingView* view = new RecordingView(320, 568, &log);
        director->setOpenGLView(view);
        view->release();
        return view;
    }

    /** Window point → normalised device coordinates through the current tops. */
    Vec4 toNdc(float x, float y, float z)
    {
        // Applies the current projection and model-view tops, then divides by w to get normalised
        // device coordinates.
        const Mat4 t =
            director->getMatrix(kProjection) * director->getMatrix(kModelView);
        Vec4 clip;
        t.transformVector(Vec4(x, y, z, 1.0f), &clip);
        return Vec4(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.0f);
    }

};

// After a purge and a fresh getInstance, no view is attached yet, so sizes are zero and the
// projection matrix is identity.
TEST_F(DirectorProjectionTest, StartsWithTheDefaultsAndADisabledDispatcher)
{
    director->getEventDispatcher()->setEnabled(false);
    purge();
    director = Director::getInstance();
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(director->getWinSize().width, 0.0f);
    EXPECT_EQ(director->getWinSize().height, 0.0f);
    EXPECT_EQ(director->getVisibleSize().width, 0.0f);
    EXPECT_EQ(director->getVisibleOrigin().y, 0.0f);
    EXPECT_NE(director->getRenderer(), nullptr);
    expectMatricesEqual(director->getMatrix(kProjection), Mat4::IDENTITY);
}

// Attaching a view copies its design size into the window size, sets one viewport covering it and
// enables the dispatcher.
TEST_F(DirectorProjectionTest, SetOpenGLViewTakesTheWindowSizeAndTheViewport)
{
    director->getEventDispatcher()->setEnabled(false);
    RecordingView* view = attachView();
    EXPECT_EQ(director->getOpenGLView(), view);
    EXPECT_EQ(view->getReferenceCount(), 1u) << "the director holds the view";
    EXPECT_EQ(director->getWinSize().width, 320.0f);
    EXPECT_EQ(director->getWinSize().height, 568.0f);
    // The renderer's visibility tests read the director's own size, not a copy of it.
    EXPECT_EQ(&e2d::Renderer::getWinSize(), &director->getWinSize());
    ASSERT_EQ(view->viewports.size(), 1u);
    EXPECT_TRUE(view->viewports[0].equals(e2d::Rect(0, 0, 320, 568)));
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());

    director->setOpenGLView(view);
    EXPECT_EQ(view->viewports.size(), 1u) << "the same view again does nothing";

    ::testing::internal::CaptureStdout();
    // A null view is refused with a log line and the current view stays.
    director->setOpenGLView(nullptr);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), StartsWith("e2d: "));
    EXPECT_EQ(director->getOpenGLView(), view);

    // The visible area is read from the view on each call, so a change appears at once.
    view->setVisibleArea(Vec2(0, 44), e2d::Size(320, 480));
    EXPECT_EQ(director->getVisibleOrigin().y, 44.0f);
    EXPECT_EQ(director->getVisibleSize().height, 480.0f);

    // A scale of 2 doubles the pixel size: 320 × 568 becomes 640 × 1136.
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getWinSizeInPixels().width, 640.0f);
    EXPECT_EQ(director->getWinSizeInPixels().height, 1136.0f);
    // The eye distance is the window height over 1.1566: 568 / 1.1566 ≈ 491.1.
    EXPECT_FLOAT_EQ(director->getZEye(), 568.0f / 1.1566f);
}

// A design resolution change resizes the window, sets a new viewport and reapplies the current 2D
// projection, posting the change event once.
TEST_F(DirectorProjectionTest, ANewDesignResolutionResizesTheWindowAndReappliesTheProjection)
{
    RecordingView* view = attachView();
    director->setProjection(Director::Projection::_2D);
    recordEvent("director_projection_changed", &log);
    view->viewports.clear();

    view->changeDesignResolution(379, 568);

    EXPECT_EQ(director->getWinSize().width, 379.0f);
    ASSERT_EQ(view->viewports.size(), 1u);
    EXPECT_TRUE(view->viewports[0].equals(e2d::Rect(0, 0, 379, 568)));
    EXPECT_EQ(log, CallLog{"director_projection_changed"});
    // The new right edge, 379, now maps to x = 1.
    EXPECT_NEAR(toNdc(379, 568, 0).x, 1.0f, 1e-6f);
}

// Setting the 2D projection resets the model-view to identity and maps window corners onto −1 and
// 1, with z = 0 at depth 0.
TEST_F(DirectorProjectionTest, TwoDimensionalMapsTheWindowOntoTheUnitSquare)
{
    attachView();
    director->loadMatrix(kModelView, translation(5, 6, 7));
    director->setProjection(Director::Projection::_2D);
    expectMatricesEqual(director->getMatrix(kModelView), Mat4::IDENTITY);

    const Vec4 low = toNdc(0, 0, 0);
    const Vec4 high = toNdc(320, 568, 0);
    EXPECT_NEAR(low.x, -1.0f, 1e-6f);
    EXPECT_NEAR(low.y, -1.0f, 1e-6f);
    EXPECT_NEAR(high.x, 1.0f, 1e-6f);
    EXPECT_NEAR(high.y, 1.0f, 1e-6f);
    EXPECT_NEAR(high.z, 0.0f, 1e-6f);
}

// With a 60° field of view at distance height / 1.1566, the window half-height 0.5 h covers 0.5 /
// (tan 30° / 1.1566) ≈ 1.0016 of the frustum's half-height.
TEST_F(DirectorProjectionTest, ThreeDimensionalOvershootsByTheEyeDistanceDivisor)
{
    attachView();
    director->loadMatrix(kModelView, translation(5, 6, 7));
    director->setProjection(Director::Projection::_3D);
    expectMatricesEqual(director->getMatrix(kModelView), Mat4::IDENTITY);

    // k = 1.1566 / 1.1547 ≈ 1.0016, so window corners land just outside ±1.
    const double k = 1.1566 / (2.0 * std::tan(30.0 * M_PI / 180.0));
    ASSERT_GT(k - 1.0, 1e-3) << "the window edge is not exactly the frustum edge";
    const Vec4 low = toNdc(0, 0, 0);
    const Vec4 high = toNdc(320, 568, 0);
    EXPECT_NEAR(low.x, -k, 1e-4);
    EXPECT_NEAR(low.y, -k, 1e-4);
    EXPECT_NEAR(high.x, k, 1e-4);
    EXPECT_NEAR(high.y, k, 1e-4);

    // The far plane lies half a window height behind the window plane.
    const float zeye = 568.0f / 1.1566f;
    // A point half a window height behind the window plane lies on the far plane.
    EXPECT_NEAR(toNdc(160, 284, -284.0f).z, 1.0f, 1e-4f);
    EXPECT_LT(toNdc(160, 284, 0.0f).z, 1.0f);
    // A point 10 units in front of the eye lies on the near plane.
    EXPECT_NEAR(toNdc(160, 284, zeye - 10.0f).z, -1.0f, 1e-4f);
}

// CUSTOM keeps whatever matrices were loaded but still sets the viewport and posts the change
// event.
TEST_F(DirectorProjectionTest, CustomLeavesTheMatricesButStillPosts)
{
    RecordingView* view = attachView();
    recordEvent("director_projection_changed", &log);
    const Mat4 projection = translation(1, 2, 3);
    const Mat4 modelView = translation(-4, 5, -6);
    director->loadMatrix(kProjection, projection);
    director->loadMatrix(kModelView, modelView);
    view->viewports.clear();

    director->setProjection(Director::Projection::CUSTOM);

    expectMatricesEqual(director->getMatrix(kProjection), projection);
    expectMatricesEqual(director->getMatrix(kModelView), modelView);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    EXPECT_EQ(log, CallLog{"director_projection_changed"});
    EXPECT_EQ(view->viewports.size(), 1u);
}

// convertToGL flips y about the window height: in 2D (80, 100) becomes (80, 468); in 3D the result
// is pulled towards the centre (160, 284) by 1 / k, giving y ≈ 284 + 184 / 1.0016 ≈ 467.7.
TEST_F(DirectorProjectionTest, ConvertToGLFlipsTheViewPointInBothProjections)
{
    struct Case
    {
        Vec2 view;
        Vec2 gl;
    };
    // In 2D; in 3D the window plane is seen k times larger than the view, so the points come out
    // drawn towards the centre by 1 / k.
    const Case cases[] = {
        {Vec2(0, 0), Vec2(0, 568)},
        {Vec2(320, 568), Vec2(320, 0)},
        {Vec2(160, 284), Vec2(160, 284)},
        {Vec2(80, 100), Vec2(80, 468)},
    };
    // The same k as in the 3D projection test.
    const float k = static_cast<float>(1.1566 / (2.0 * std::tan(30.0 * M_PI / 180.0)));
    attachView();
    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::_3D})
    {
        director->setProjection(projection);
        const float scale = projection == Director::Projection::_2D ? 1.0f : 1.0f / k;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "projection " << static_cast<int>(projection)
                                            << " view (" << c.view.x << ", " << c.view.y << ")");
            const Vec2 gl = director->convertToGL(c.view);
            EXPECT_NEAR(gl.x, 160.0f + (c.gl.x - 160.0f) * scale, 2e-3f);
            EXPECT_NEAR(gl.y, 284.0f + (c.gl.y - 284.0f) * scale, 2e-3f);
        }
    }

    // Touches convert through the director while it lives.
    director->setProjection(Director::Projection::_2D);
    e2d::Touch* touch = new e2d::Touch();
    // A touch at view point (10, 20) reads back through the director as (10, 568 − 20) = (10,
    // 548).
    touch->setTouchInfo(0, 10, 20);
    EXPECT_NEAR(touch->getLocation().x, 10.0f, 1e-4f);
    EXPECT_NEAR(touch->getLocation().y, 548.0f, 1e-4f);
    touch->release();
}

// With no view to convert against, the call logs a line and returns the point unchanged.
TEST_F(DirectorProjectionTest, ConvertToGLWithoutAViewLogsAndKeepsThePoint)
{
    ::testing::internal::CaptureStdout();
    const Vec2 gl = director->convertToGL(Vec2(10, 20));
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), StartsWith("e2d: "));
    EXPECT_EQ(gl.x, 10.0f);
    EXPECT_EQ(gl.y, 20.0f);
}

// Push duplicates the top, load and loadIdentity replace it, and pop restores the pushed one, on
// each of the three stacks.
TEST_F(DirectorProjectionTest, MatrixStacksOfTheThreeKindsAndNoOther)
{
    for (MATRIX_STACK_TYPE type : {kModelView, kProjection, kTexture})
    {
        SCOPED_TRACE(static_cast<int>(type));
        // The kind's enum value in z gives each stack a distinct base matrix.
        const Mat4 base = translation(1, 1, static_cast<float>(type));
        director->loadMatrix(type, base);
        const size_t depth = MatrixStackPeek::depth(director, type);

        director->pushMatrix(type);
        EXPECT_EQ(MatrixStackPeek::depth(director, type), depth + 1);
        expectMatricesEqual(director->getMatrix(type), base);
        director->loadMatrix(type, translation(9, 9, 9));
        expectMatricesEqual(director->getMatrix(type), translation(9, 9, 9));
        director->loadIdentityMatrix(type);
        expectMatricesEqual(director->getMatrix(type), Mat4::IDENTITY);
        director->popMatrix(type);
        EXPECT_EQ(MatrixStackPeek::depth(director, type), depth);
        expectMatricesEqual(director->getMatrix(type), base);
    }

    // A kind outside the three reads as the model-view top, and push, load, identity and pop on it
    // change no stack.
    const auto kind7 = static_cast<MATRIX_STACK_TYPE>(7);
    expectMatricesEqual(director->getMatrix(kind7), director->getMatrix(kModelView));
    director->pushMatrix(kind7);
    director->loadMatrix(kind7, translation(3, 3, 3));
    director->loadIdentityMatrix(kind7);
    director->popMatrix(kind7);
    for (MATRIX_STACK_TYPE type : {kModelView, kProjection, kTexture})
    {
        SCOPED_TRACE(static_cast<int>(type));
        // The first loop left every stack at depth 1 with its own base matrix on top, and the
        // unknown kind changed neither.
        EXPECT_EQ(MatrixStackPeek::depth(director, type), 1u);
        expectMatricesEqual(director->getMatrix(type),
                            translation(1, 1, static_cast<float>(type)));
    }
}

// The log must never bring the engine into being.
TEST(DirectorLogTest, ALogBeforeAnyDirectorPrintsAndMakesNone)
{
    // A plain test without the fixture, so no director exists when it starts.
    ASSERT_EQ(Director::peekInstance(), nullptr);
    ::testing::internal::CaptureStdout();
    // The log formats printf-style, adds the "e2d: " prefix and a newline, and creates no
    // director.
    e2d::log("before the director %d", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "e2d: before the director 1\n");
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

// The application object

class TestApplication : public e2d::Application
{
public:
    // Records each interval the director hands to the application before passing it on to the base
    // class.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void setAnimationInterval(double interval) override
    {
        intervals.push_back(interval);
        Application::setAnimationInterval(interval);
    }

    std::vector<double> intervals;
};

using DirectorApplicationTest = DirectorFixture;

TEST_F(DirectorApplicationTest, TheApplicationReceivesTheIntervalOnStartPauseAndResume)
{
    // Constructing the application registers it as the instance the director talks to.
    TestApplication application;
    ASSERT_EQ(e2d::Application::getInstance(), &application);

    director->startAnimation();
    director->pause();
    director->resume();
    // Start hands over 1/60 s, pause 0.25 s and resume the restored 1/60 s.
    EXPECT_THAT(application.intervals,
                ElementsAre(DoubleEq(1.0 / 60.0), DoubleEq(0.25), DoubleEq(1.0 / 60.0)));

    // While stopped the interval is only stored; the next start hands it over.
    director->stopAnimation();
    // Stopped, so the new interval is stored without reaching the application.
    director->setAnimationInterval(1.0 / 30.0);
    EXPECT_EQ(application.intervals.size(), 3u);
    director->startAnimation();
    EXPECT_THAT(application.intervals.back(), DoubleEq(1.0 / 30.0));
    EXPECT_DOUBLE_EQ(application.getAnimationInterval(), 1.0 / 30.0);
}

// Without an application, pause and resume still change the frame pump as before.
TEST_F(DirectorApplicationTest, WithoutAnApplicationFramesStillRun)
{
    ASSERT_EQ(e2d::Application::getInstance(), nullptr);
    director->runWithScene(RecordingScene::create("A", &log));
    frame();
    frame();
    director->pause();
    frame(250000);
    frame(250000);
    director->resume();
    frame();
    frame();
    // A enters and is visited on the second frame, then once in the second paused frame and once
    // after the skip that follows resume.
    EXPECT_EQ(log, (CallLog{"A.onEnter", "A.onEnterTransitionDidFinish", "A.visit", "A.visit",
                            "A.visit"}));
}

} // namespace
