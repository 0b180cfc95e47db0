/*
 * Drives the console's touch command and checks what a one-by-one touch listener on the running
 * scene receives. Each test runs twice: once with a recording GL view installed and once without
 * one. The console answers a touch line with just a prompt and queues the events. They reach the
 * listener only when the test runs the scheduler or, for the director's own console, when a frame
 * runs. The later tests fill the per-client and whole-console bounds on queued work, checking that
 * refused lines queue nothing and that accepted ones arrive whole and in order.
 */
#include "ConsoleFixture.h"

#include <algorithm>

#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerTouchOneByOne.h"
#include "core/events/Touch.h"
#include "scene/Scene.h"

namespace {

using e2d_test::prompt;
using e2d_test::RecordingView;

// Records one listener call. phase is B, M or E for began, moved and ended; touch is kept only to
// check that every phase of a gesture comes with the same Touch object.
struct Seen
{
    char phase;
    float x;
    float y;
    e2d::Touch* touch;
};

/** Simulated touches reach a touch listener through the GL view when one is set, and straight
 *  through the dispatcher when none is. */
class ConsoleTouchTest : public e2d_test::ConsoleFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        // The true instance installs the recording view, so the simulated touches pass through it;
        // the false one leaves the director without a view.
        if (GetParam())
        {
            RecordingView* view = new RecordingView(320, 568, &log);
            director->setOpenGLView(view);
            view->release();
        }
        e2d::Scene* scene = e2d::Scene::create();
        director->runWithScene(scene);
        // The scene becomes the running one only after a frame has run, which the assertion below
        // checks.
        startAndSkip();
        frame();
        ASSERT_EQ(director->getRunningScene(), scene);

        auto* listener = e2d::EventListenerTouchOneByOne::create();
        // Returning true claims the touch, so the moved and ended phases of that touch are
        // delivered to this listener.
        listener->onTouchBegan = [this](e2d::Touch* touch, e2d::Event*) {
            record('B', touch);
            return true;
        };
        listener->onTouchMoved = [this](e2d::Touch* touch, e2d::Event*) { record('M', touch); };
        listener->onTouchEnded = [this](e2d::Touch* touch, e2d::Event*) { record('E', touch); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    }

    void record(char phase, e2d::Touch* touch)
    {
        // The location in view is compared with the numbers typed on the command line, so the
        // expectations use the console's own coordinates.
        const e2d::Vec2 point = touch->getLocationInView();
        seen.push_back({phase, point.x, point.y, touch});
    }

    std::vector<Seen> seen;
};

TEST_P(ConsoleTouchTest, TapBeginsAndEndsOneTouchAtThePoint)
{
    // The answer comes back at once with nothing delivered; the events wait in the console until
    // the scheduler tick below.
    EXPECT_EQ(ask("touch tap 10 20"), prompt());
    EXPECT_TRUE(seen.empty());
    runScheduler();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, 'B');
    EXPECT_EQ(seen[1].phase, 'E');
    for (const Seen& s : seen)
    {
        EXPECT_FLOAT_EQ(s.x, 10.0f);
        EXPECT_FLOAT_EQ(s.y, 20.0f);
        EXPECT_EQ(s.touch, seen[0].touch);
    }
}

TEST_P(ConsoleTouchTest, ATapReachesItsListenerWhileTheDirectorIsPaused)
{
    // This client is on the director's console, whose queued work runs in the director's frame
    // rather than through runScheduler.
    const int client = connect(director->getConsole());
    ASSERT_EQ(e2d_test::readPrompted(client), prompt());
    director->pause();
    EXPECT_EQ(ask("touch tap 10 20", client), prompt());
    // One frame delivers the tap even though the director is paused.
    frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, 'B');
    EXPECT_EQ(seen[1].phase, 'E');
    // The tick runs the fixture's console, which holds nothing, so the tap is not delivered a
    // second time.
    runScheduler();
    EXPECT_EQ(seen.size(), 2u) << "a tap is delivered once";
    director->resume();
}

TEST_P(ConsoleTouchTest, SwipeBeginsMovesNineTimesAndEnds)
{
    // A swipe from (0,0) to (10,5) steps one unit along the longer x side. That makes a begin,
    // nine moves at x = 1..9 and an end: 11 events.
    EXPECT_EQ(ask("touch swipe 0 0 10 5"), prompt());
    runScheduler();
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen.front().phase, 'B');
    EXPECT_FLOAT_EQ(seen.front().x, 0.0f);
    EXPECT_FLOAT_EQ(seen.front().y, 0.0f);
    // The minor step is 5/10, 5/9, ... 5/2: the counter shrinks along the path.
    double y = 0.0;
    for (int i = 1; i <= 9; ++i)
    {
        SCOPED_TRACE(i);
        // Traced: move 1 adds 5/10, giving 0.5, and move 2 adds 5/9, giving about 1.0556.
        y += 5.0 / (11 - i);
        EXPECT_EQ(seen[i].phase, 'M');
        EXPECT_FLOAT_EQ(seen[i].x, static_cast<float>(i));
        EXPECT_NEAR(seen[i].y, y, 1e-4);
    }
    EXPECT_EQ(seen.back().phase, 'E');
    EXPECT_FLOAT_EQ(seen.back().x, 10.0f);
    EXPECT_FLOAT_EQ(seen.back().y, 5.0f);
    for (const Seen& s : seen)
        EXPECT_EQ(s.touch, seen[0].touch);
}

TEST_P(ConsoleTouchTest, SwipeAlongTheMinorAxisAndShortSwipes)
{
    struct Case
    {
        const char* line;
        std::vector<Seen> expected;
    };
    // In the first case the x steps are -2/4, -2/3 and -2/2, so x goes 4, 3.5, 2.8333, 1.8333
    // while y takes three whole steps from 8 down to 5. The end lands on (2, 4). The last case
    // shows that decimals and exponents are accepted.
    const Case cases[] = {
        // dy > dx: y steps by 1 towards the end, x by dx/dy.
        {"touch swipe 4 8 2 4",
         {{'B', 4, 8, nullptr}, {'M', 3.5f, 7, nullptr}, {'M', 2.8333333f, 6, nullptr},
          {'M', 1.8333333f, 5, nullptr}, {'E', 2, 4, nullptr}}},
        // A longer extent of at most 1 has no moves.
        {"touch swipe 0 0 1 1", {{'B', 0, 0, nullptr}, {'E', 1, 1, nullptr}}},
        {"touch swipe -2.5 1e2 -2.5 1e2", {{'B', -2.5f, 100, nullptr}, {'E', -2.5f, 100, nullptr}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // seen collects across scheduler runs, so each case starts from an empty record.
        seen.clear();
        EXPECT_EQ(ask(c.line), prompt());
        runScheduler();
        ASSERT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].phase, c.expected[i].phase) << i;
            EXPECT_NEAR(seen[i].x, c.expected[i].x, 1e-4) << i;
            EXPECT_NEAR(seen[i].y, c.expected[i].y, 1e-4) << i;
        }
    }
}

TEST_P(ConsoleTouchTest, WordsThatDoNotFitAnswerOneLineAndQueueNothing)
{
    // Each line must be refused whole: a missing or extra word, a doubled blank, a unit suffix, a
    // number outside float range, nan or inf, or a swipe longer than the bound.
    const char* const lines[] = {
        "touch tap 10",
        "touch tap 10 abc",
        "touch tap  10 20",
        "touch tap 10 20 30",
        "touch tap 10px 20",
        "touch tap 1e40 0",
        "touch tap nan 0",
        "touch tap inf 0",
        "touch swipe 0 0 10",
        "touch swipe 0 0 10 5 6",
        // The swipe queues one move per unit of its longer side: it has a bound.
        "touch swipe 0 0 1e30 0",
        "touch swipe 0 -1e30 0 1e30",
        "touch swipe 0 0 0 16385",
        "touch swipe -3e38 0 3e38 0",
    };
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(ask(line), "touch: invalid arguments.\n" + prompt());
    }
    // Refused lines queue nothing, so a tick afterwards delivers no events.
    runScheduler();
    EXPECT_TRUE(seen.empty());
}

// The answer to a line that would push queued work past a bound; the prompt follows it.
const char kRefused[] =
    "Refused: too much work is waiting for the next frame; try again once it has run.\n";
// "touch swipe 0 0 0 N" is N + 1 events: a begin, N - 1 moves and an end.
const std::size_t kLongestSwipeEvents = 16385;

/** Sends the lines at once, as a flood would come, and reads one answer per line. */
std::vector<std::string> askAll(int fd, const std::string& line, int times)
{
    // All lines go out in one write, so the console has every one of them before the first answer
    // is read.
    std::string flood;
    for (int i = 0; i < times; ++i)
        flood += line + "\n";
    e2d_test::writeAll(fd, flood);
    std::vector<std::string> answers;
    for (int i = 0; i < times; ++i)
        answers.push_back(e2d_test::readPrompted(fd));
    return answers;
}

std::size_t countOf(const std::vector<std::string>& answers, const std::string& answer)
{
    return static_cast<std::size_t>(std::count(answers.begin(), answers.end(), answer));
}

TEST_P(ConsoleTouchTest, AFloodOfSwipesIsRefusedPastTheClientsBoundAndNothingQueuedIsLost)
{
    // No frame runs meanwhile, as under a stopped director.
    const std::vector<std::string> answers = askAll(peer, "touch swipe 0 0 0 16384", 200);
    // Three longest swipes fit one client's bound, so MAX_CLIENT_QUEUED_WORK lies between 3 ×
    // 16385 = 49155 and 4 × 16385 - 1 = 65539.
    const std::size_t accepted = e2d::Console::MAX_CLIENT_QUEUED_WORK / kLongestSwipeEvents;
    ASSERT_EQ(accepted, 3u);
    EXPECT_EQ(countOf(answers, prompt()), accepted);
    EXPECT_EQ(countOf(answers, kRefused + prompt()), 200 - accepted);
    for (std::size_t i = 0; i < accepted; ++i)
        EXPECT_EQ(answers[i], prompt()) << "the first lines are the ones taken";
    EXPECT_EQ(console->getQueuedWork(), accepted * kLongestSwipeEvents);

    // Filled to the last unit, every kind of queued work is refused, director directives too.
    const std::size_t room = e2d::Console::MAX_CLIENT_QUEUED_WORK - accepted * kLongestSwipeEvents;
    // A swipe of extent room - 1 is room events, which fills the client's bound to the last unit.
    EXPECT_EQ(ask("touch swipe 0 0 0 " + std::to_string(room - 1)), prompt());
    EXPECT_EQ(console->getQueuedWork(), e2d::Console::MAX_CLIENT_QUEUED_WORK);
    // A tap needs two units and each directive needs one, so none of them fits; directives count
    // against the same bound as touches.
    for (const char* line : {"touch tap 1 1", "fps on", "projection 2d", "director pause"})
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(ask(line), kRefused + prompt());
    }
    EXPECT_EQ(ask("fps"), kRefused + prompt()) << "a refused query holds no prompt back";
    // The refused pause was never queued, so running the director tasks leaves the director
    // running.
    console->runDirectorTasks();
    EXPECT_FALSE(director->isPaused());

    // The next frame runs what was taken, whole and in order, and no more.
    runScheduler();
    EXPECT_EQ(console->getQueuedWork(), 0u);
    ASSERT_EQ(seen.size(), accepted * kLongestSwipeEvents + room);
    // Four swipes were taken, so there are four begins.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.phase == 'B'; }),
              static_cast<long>(accepted + 1));
    // Index 16384 is the end of the first swipe, at its far point y = 16384.
    EXPECT_EQ(seen[kLongestSwipeEvents - 1].phase, 'E');
    EXPECT_FLOAT_EQ(seen[kLongestSwipeEvents - 1].y, 16384.0f);
    EXPECT_EQ(seen.back().phase, 'E');
    EXPECT_FLOAT_EQ(seen.back().y, static_cast<float>(room - 1));
    seen.clear();
    runScheduler();
    EXPECT_TRUE(seen.empty());
    // Every refusal was answered at the time, so no output is left unread on the client.
    EXPECT_EQ(e2d_test::readQuietly(peer), "");

    // Drained, the console takes work again.
    EXPECT_EQ(ask("touch swipe 0 0 10 5"), prompt());
    EXPECT_EQ(ask("director pause"), prompt());
    // 12 is the 11 events of the swipe plus one unit for the pause.
    EXPECT_EQ(console->getQueuedWork(), 12u);
    runScheduler();
    // The pause is director work, so it runs through runDirectorTasks and not through the
    // scheduler.
    console->runDirectorTasks();
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(console->getQueuedWork(), 0u);
}

TEST_P(ConsoleTouchTest, ClientsTogetherStayWithinTheConsolesBound)
{
    const int second = connect();
    const int third = connect();
    ASSERT_EQ(e2d_test::readPrompted(second), prompt());
    ASSERT_EQ(e2d_test::readPrompted(third), prompt());

    std::size_t accepted = 0;
    for (int fd : {peer, second, third})
        accepted += countOf(askAll(fd, "touch swipe 0 0 0 16384", 5), prompt());
    // Three swipes each for the first two; the third client finds room for one only.
    EXPECT_EQ(accepted, 7u);
    EXPECT_EQ(console->getQueuedWork(), 7 * kLongestSwipeEvents);
    EXPECT_LE(console->getQueuedWork(), e2d::Console::MAX_QUEUED_WORK);
    // The third client holds only one swipe, so this refusal comes from the whole console's bound;
    // MAX_QUEUED_WORK therefore lies below 8 × 16385 = 131080.
    EXPECT_EQ(ask("touch swipe 0 0 0 16384", third), kRefused + prompt());

    runScheduler();
    EXPECT_EQ(seen.size(), 7 * kLongestSwipeEvents);
    EXPECT_EQ(console->getQueuedWork(), 0u);
    // Once the tick has drained the queue, the same line is taken.
    EXPECT_EQ(ask("touch swipe 0 0 0 16384", third), prompt());
}

// The names tell the two runs apart in the test output.
INSTANTIATE_TEST_SUITE_P(ViewOrDispatcher, ConsoleTouchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ThroughTheGLView")
                                               : std::string("StraightToTheDispatcher");
                         });

} // namespace
