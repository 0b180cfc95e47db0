/*
 * Exercises the console's command set through the fixture's socket peer, comparing the exact bytes
 * that come back, prompt included. Some commands are answered at once by the listener. Others
 * leave work that only runs when the test pumps the scheduler (runScheduler), draws a frame, or
 * calls console->runDirectorTasks, and their reports and effects appear only after that. Director
 * directives are applied by runDirectorTasks, not by the scheduler. The tests also cover the
 * line-length limit, argument checking, escaping in the scene graph, and answers queued for a
 * client that has gone.
 */
#include "ConsoleFixture.h"


#include "platform/Configuration.h"
#include "foundation/io/FileUtils.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/FileHelpers.h"

namespace {

using e2d::Director;
using e2d_test::ConsoleFixture;
using e2d_test::prompt;
using e2d_test::readPrompted;
using e2d_test::readQuietly;
using e2d_test::readToEnd;
using e2d_test::RecordingView;
using e2d_test::writeAll;

using ConsoleCommandsTest = ConsoleFixture;

TEST_F(ConsoleCommandsTest, HelpListsEveryCommandInNameOrderByteForByte)
{
    // The count 22 also copies the literal's terminating NUL, since the literal's text is 21 bytes
    // long. The expected header therefore carries one zero byte after its second newline.
    const std::string expected =
        std::string("\nAvailable commands:\n", 22) +
        "\tconfig\t\t\tPrint the Configuration object\n"
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | "
        "off]\n"
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported "
        "directives\n"
        "\texit\t\t\tClose connection to the console\n"
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
        "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
        "\thelp\t\t\tPrint this message\n"
        "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
        "\tresolution\t\tChange or print the window resolution. Args: [width height "
        "resolution_policy | ]\n"
        "\tscenegraph\t\tPrint the scene graph\n"
        "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list "
        "supported directives\n"
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
        "\tversion\t\t\tprint version string \n";

    // The whole listing must match exactly, with commands in name order and then the prompt.
    EXPECT_EQ(ask("help"), expected + prompt());
}

// Each of these lines is answered before its prompt, with nothing left for the frame thread.
TEST_F(ConsoleCommandsTest, ListenerThreadCommandsAnswerAtOnce)
{
    struct Case
    {
        const char* line;
        std::string answer;
    };
    // An empty answer means the line brings only the prompt. Leading spaces and a trailing
    // carriage return are tolerated. The fileutils and texture refusals end without a newline, so
    // the prompt follows on the same line.
    const Case cases[] = {
        {"version", "e2d 1.0\n"},
        // The comparison is exact: capitals neither switch nor read as "on".
        {"debugmsg ON", "Debug message is: off\n"},
        {"debugmsg", "Debug message is: off\n"},
        {"debugmsg on", ""},
        {"debugmsg", "Debug message is: on\n"},
        {"debugmsg off", ""},
        {"debugmsg", "Debug message is: off\n"},
        {"", ""},
        {"bogus", "Unknown command 'bogus'. Type 'help' for the list of commands.\n"},
        {"  version", "e2d 1.0\n"},
        {"version\r", "e2d 1.0\n"},
        {"fileutils bogus",
         "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing"},
        {"texture all", "Unsupported argument: 'all'. Supported arguments: 'flush' or nothing"},
        {"projection 4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"resolution 320 480",
         "Unsupported argument: '320 480'. Supported arguments: 'width height "
         "resolution_policy' or nothing\n"},
        {"resolution wide tall 2",
         "Unsupported argument: 'wide tall 2'. Supported arguments: 'width height "
         "resolution_policy' or nothing\n"},
        {"director", ""},
        {"director jump", ""},
        {"touch", ""},
        {"touch pinch 1 2", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The answer and then the prompt must arrive in that order, with nothing in between.
        EXPECT_EQ(ask(c.line), c.answer + prompt());
    }
    // None of them left work for the frame thread.
    runScheduler();
    // Both pumps run. If any line above had queued a report, it would show up in the read below.
    console->runDirectorTasks();
    EXPECT_EQ(readQuietly(peer), "");
}

TEST_F(ConsoleCommandsTest, DirectiveAndTouchHelpTexts)
{
    const std::string director =
        "available director directives:\n"
        "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU "
        "consumption\n"
        "\tend, exit this app.\n"
        "\tresume, resume all scheduled timers\n"
        "\tstop, Stops the animation. Nothing will be drawn.\n"
        "\tstart, Restart the animation again, Call this function only if [director stop] was "
        "called earlier\n";
    const std::string touch = "available touch directives:\n"
                              "\ttap x y: simulate touch tap at (x,y)\n"
                              "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to "
                              "(x2,y2).\n"
                              "\tx and y are window pixels from the window's top left corner, "
                              "not the points or pixels that resolution prints.\n";
    ASSERT_EQ(director.size(), 329u);
    // Both spellings of the help directive must give identical text.
    for (const char* line : {"director help", "director -h"})
        EXPECT_EQ(ask(line), director + prompt()) << line;
    for (const char* line : {"touch help", "touch -h"})
        EXPECT_EQ(ask(line), touch + prompt()) << line;
}

TEST_F(ConsoleCommandsTest, AnOverlongLineIsDiscardedWithOneLine)
{
    // The 20000 bytes exceed the 16384-byte limit, so the whole line is dropped and answered with
    // one notice.
    writeAll(peer, std::string(20000, 'x') + "\n");
    EXPECT_EQ(readPrompted(peer), "Line discarded: longer than 16384 bytes.\n" + prompt());
    // Exactly the limit still reads as a command word; the answer is cut at 16385 characters.
    const std::string unknown = "Unknown command '" + std::string(16384, 'y') +
                                "'. Type 'help' for the list of commands.\n";
    // The prefix "Unknown command '" is 17 characters long. The 16385-character cut therefore
    // keeps it and the first 16368 'y's, and drops the closing quote and the rest.
    EXPECT_EQ(ask(std::string(16384, 'y')), unknown.substr(0, 16385) + prompt());
    // The console still parses normally after both long lines.
    EXPECT_EQ(ask("version"), "e2d 1.0\n" + prompt());
}

TEST_F(ConsoleCommandsTest, ProjectionQueryAnswersOnTheFrameThreadThenPrompts)
{
    // CUSTOM is reported as "custom" by the query below.
    director->setProjection(Director::Projection::CUSTOM);
    writeAll(peer, "projection\n");
    settle();
    // The query waits for the frame thread, and its prompt with it.
    EXPECT_EQ(readQuietly(peer), "");
    runScheduler();
    EXPECT_EQ(readPrompted(peer), "Current projection: custom\n" + prompt());

    // A second round shows that the report follows the projection current when the frame thread
    // runs.
    director->setProjection(Director::Projection::_2D);
    writeAll(peer, "projection\n");
    settle();
    runScheduler();
    EXPECT_EQ(readPrompted(peer), "Current projection: 2d\n" + prompt());
}

TEST_F(ConsoleCommandsTest, SwitchesChangeNothingUntilTheSchedulerRuns)
{
    // The test gives up its own reference once the director holds the view. It keeps using `view`
    // afterwards, relying on the director's hold.
    RecordingView* view = new RecordingView(320, 568, &log);
    director->setOpenGLView(view);
    view->release();
    director->setProjection(Director::Projection::_3D);

    EXPECT_EQ(ask("projection 2d"), prompt());
    EXPECT_EQ(ask("fps on"), prompt());
    // Policy number 2 here turns into SHOW_ALL, as the check after the scheduler run shows.
    EXPECT_EQ(ask("resolution 100 200 2"), prompt());
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(view->getResolutionPolicy(), e2d::ResolutionPolicy::UNKNOWN);

    runScheduler();
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(view->getResolutionPolicy(), e2d::ResolutionPolicy::SHOW_ALL);

    writeAll(peer, "fps\n");
    settle();
    runScheduler();
    EXPECT_EQ(readPrompted(peer), "FPS is: on\n" + prompt());

    // Fewer than three integers change nothing.
    EXPECT_NE(ask("resolution 10 20"), prompt());
    EXPECT_EQ(ask("projection 3d"), prompt());
    runScheduler();
    EXPECT_EQ(view->getResolutionPolicy(), e2d::ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
}

TEST_F(ConsoleCommandsTest, ResolutionTakesSidesUpTo16384AndTheKnownPoliciesOnly)
{
    RecordingView* view = new RecordingView(320, 568, &log);
    director->setOpenGLView(view);
    view->release();

    struct Case
    {
        const char* args;
        // The policy the view has after the line; refused lines would each have set another.
        e2d::ResolutionPolicy policy;
        bool applied;
    };
    using P = e2d::ResolutionPolicy;
    // Worked mapping from the accepted rows: policy 2 becomes SHOW_ALL, 4 becomes FIXED_WIDTH, and
    // 0 becomes EXACT_FIT. The value 2147483647 fits an int but exceeds 16384, and 16385 is just
    // past the limit. Policy 5, which the query test shows as the number of a view with no policy
    // set, is refused like 9 and -1.
    const Case cases[] = {
        {"100 200 2", P::SHOW_ALL, true},
        {"1 2147483647 1", P::SHOW_ALL, false},
        {"0 5 1", P::SHOW_ALL, false},
        {"5 0 1", P::SHOW_ALL, false},
        {"-5 5 1", P::SHOW_ALL, false},
        {"16385 5 3", P::SHOW_ALL, false},
        {"5 5 9", P::SHOW_ALL, false},
        {"5 5 5", P::SHOW_ALL, false},
        {"5 5 -1", P::SHOW_ALL, false},
        {"16384 1 4", P::FIXED_WIDTH, true},
        {"1 16384 0", P::EXACT_FIT, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        const std::string answer = ask(std::string("resolution ") + c.args);
        if (c.applied)
            EXPECT_EQ(answer, prompt());
        else
            EXPECT_EQ(answer, std::string("Unsupported resolution: '") + c.args +
                                  "'. Width and height go from 1 to 16384, the resolution "
                                  "policy from 0 to 4\n" + prompt());
        // The scheduler runs after every line, so a refused line is checked against the policy
        // left by the last accepted one.
        runScheduler();
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
    }
}

TEST_F(ConsoleCommandsTest, ResolutionQueryReportsTheWindowAndTheView)
{
    RecordingView* view = new RecordingView(320, 568, &log);
    director->setOpenGLView(view);
    view->release();
    // The visible rect is reported with its fractions cut off, not rounded: 1.5 becomes 1, 2.9
    // becomes 2, 300.7 becomes 300, and 500.2 becomes 500.
    view->setVisibleArea(e2d::Vec2(1.5f, 2.9f), e2d::Size(300.7f, 500.2f));
    // With a scale of 2, the 320 x 568 points are reported as 640 x 1136 pixels. The policy was
    // never set and prints as 5.
    director->setContentScaleFactor(2.0f);

    writeAll(peer, "resolution\n");
    settle();
    runScheduler();
    EXPECT_EQ(readPrompted(peer), "Window Size:\n\t320 x 568 (points)\n\t640 x 1136 (pixels)\n"
                                  "\t320 x 568 (design resolution)\nResolution Policy: 5\n"
                                  "Visible Rect:\n\torigin: 1 x 2\n\tsize: 300 x 500\n" +
                                      prompt());
}

TEST_F(ConsoleCommandsTest, DirectorDirectivesWaitForTheMainLoopPass)
{
    using DisplayLink = e2d::DisplayLinkDirector;
    // isInvalid on the display-link director is read here as "animation stopped".
    DisplayLink* link = static_cast<DisplayLink*>(director);
    startAndSkip();

    struct Case
    {
        const char* line;
        bool paused;
        bool stopped;
    };
    // Resume and start must work on a paused and on a stopped director: neither runs the
    // scheduler's queue.
    const Case cases[] = {
        {"director pause", true, false},
        {"director resume", false, false},
        {"director pause", true, false},
        {"director stop", true, true},
        {"director start", true, false},
        {"director resume", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const bool pausedBefore = director->isPaused();
        const bool stoppedBefore = link->isInvalid();
        EXPECT_EQ(ask(c.line), prompt());
        // Running the scheduler alone must leave both flags as they were before the line.
        runScheduler();
        EXPECT_EQ(director->isPaused(), pausedBefore);
        EXPECT_EQ(link->isInvalid(), stoppedBefore);
        // Only this pass applies the directive. Traced through the cases: stop leaves paused set,
        // start clears stopped but keeps paused, and resume clears paused.
        console->runDirectorTasks();
        EXPECT_EQ(director->isPaused(), c.paused);
        EXPECT_EQ(link->isInvalid(), c.stopped);
    }
}

// Ending is deferred twice: runDirectorTasks accepts the request, and the instance disappears only
// at the next frame after that.
TEST_F(ConsoleCommandsTest, DirectorEndChangesNothingUntilTheMainLoopPass)
{
    startAndSkip();
    director->pause();
    EXPECT_EQ(ask("director end"), prompt());
    // Frames and scheduler ticks before the pass leave the director as it is.
    frame();
    runScheduler();
    frame();
    ASSERT_EQ(Director::peekInstance(), director);

    console->runDirectorTasks();
    ASSERT_EQ(Director::peekInstance(), director);
    frame();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // The instance no longer exists, so the test's pointer to it is cleared.
    director = nullptr;
}

TEST_F(ConsoleCommandsTest, ConfigReportGoesOutAfterTheImmediatePrompt)
{
    // The prompt comes straight away; the configuration text is sent only when the scheduler runs.
    EXPECT_EQ(ask("config"), prompt());
    EXPECT_EQ(readQuietly(peer), "");
    runScheduler();
    const std::string info = e2d::Configuration::getInstance()->getInfo();
    // A non-empty report keeps the comparison below from passing on two empty strings.
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(readPrompted(peer), info + prompt());
}

TEST_F(ConsoleCommandsTest, SceneGraphReportWalksTheRunningScene)
{
    EXPECT_EQ(ask("scenegraph"), prompt());
    runScheduler();
    // With no running scene, the report holds only the count.
    EXPECT_EQ(readPrompted(peer), "\nTotal Nodes: 0\n" + prompt());

    e2d::Scene* scene = e2d::Scene::create();
    e2d::Node* parent = e2d::Node::create();
    e2d::Node* child = e2d::Node::create();
    e2d::Node* sibling = e2d::Node::create();
    parent->setTag(7);
    child->setTag(8);
    sibling->setTag(9);
    parent->addChild(child);
    scene->addChild(parent);
    scene->addChild(sibling);
    director->runWithScene(scene);
    startAndSkip();
    frame();
    ASSERT_EQ(director->getRunningScene(), scene);

    EXPECT_EQ(ask("scenegraph"), prompt());
    runScheduler();
    // Each node gets one line, depth-first in the order the children were added. The root is
    // marked by one leading space, and each level below adds one '-'.
    EXPECT_EQ(readPrompted(peer), "\n " + scene->getDescription() + "\n- " +
                                      parent->getDescription() + "\n-- " +
                                      child->getDescription() + "\n- " +
                                      sibling->getDescription() + "\nTotal Nodes: 4\n" +
                                      prompt());

    // What the director draws over the scene follows it.
    e2d::Node* overlay = e2d::Node::create();
    e2d::Node* button = e2d::Node::create();
    overlay->setTag(30);
    button->setTag(31);
    overlay->addChild(button);
    // The notification node is printed as a second root after the scene, and its nodes are counted
    // too: 4 + 2 = 6.
    director->setNotificationNode(overlay);
    EXPECT_EQ(ask("scenegraph"), prompt());
    runScheduler();
    EXPECT_EQ(readPrompted(peer), "\n " + scene->getDescription() + "\n- " +
                                      parent->getDescription() + "\n-- " +
                                      child->getDescription() + "\n- " +
                                      sibling->getDescription() + "\n " +
                                      overlay->getDescription() + "\n- " +
                                      button->getDescription() + "\nTotal Nodes: 6\n" +
                                      prompt());
    // The notification node is cleared so later tests start without it.
    director->setNotificationNode(nullptr);
}

/** A node that describes itself with a given text, as a sheet shows a text from outside. */
class DescribedNode : public e2d::Node
{
public:
    // Initialised and autoreleased, so the object lives only while another owner, such as the
    // scene or the director's notification slot, holds it.
    static DescribedNode* create(const std::string& description)
    {
        DescribedNode* node = new DescribedNode();
        node->init();
        node->autorelease();
        node->_description = description;
        return node;
    }
    // The console builds its report through this override, which is why it can be fed arbitrary
    // text.
    std::string getDescription() const override { return _description; }

private:
    std::string _description;
};

// Control characters in a description must be escaped, so that no text can start a line of the
// tree or fake another node.
TEST_F(ConsoleCommandsTest, SceneGraphPrintsEveryNodeOnOneLineWhateverItsTextHolds)
{
    e2d::Scene* scene = e2d::Scene::create();
    // A share text of three lines, a carriage return, a tab, a bell and a C1 control; and a
    // caption that would pass for a node of its own.
    DescribedNode* sheet = DescribedNode::create(
        "<Sheet | Text = 'Share this\nover\r\nlines\tand\x07 \xC2\x85" "end'>");
    e2d::Node* button = e2d::Node::create();
    sheet->addChild(button);
    scene->addChild(sheet);
    director->runWithScene(scene);
    startAndSkip();
    frame();
    ASSERT_EQ(director->getRunningScene(), scene);
    director->setNotificationNode(
        DescribedNode::create("<Caption | Text = 'a\n-- <Forged | Tag = 5>'>"));

    EXPECT_EQ(ask("scenegraph"), prompt());
    runScheduler();
    const std::string graph = readPrompted(peer);
    // Newline, carriage return and tab become \n, \r and \t. The bell and both bytes of the C1
    // control become \xHH in upper-case hex. In the source, the literal is split after \x85 so
    // that "end" is not read as more hex digits. The forged line is not counted: the 4 nodes are
    // the scene, sheet, button and caption.
    EXPECT_EQ(graph, "\n " + scene->getDescription() +
                         "\n- <Sheet | Text = 'Share this\\nover\\r\\nlines\\tand\\x07 "
                         "\\xC2\\x85end'>\n-- " +
                         button->getDescription() +
                         "\n <Caption | Text = 'a\\n-- <Forged | Tag = 5>'>\nTotal Nodes: 4\n" +
                         prompt());
    director->setNotificationNode(nullptr);
}

TEST_F(ConsoleCommandsTest, APausedOrStoppedDirectorStillAnswersAtItsNextPass)
{
    using DisplayLink = e2d::DisplayLinkDirector;
    e2d::Scene* scene = e2d::Scene::create();
    director->runWithScene(scene);
    startAndSkip();
    frame();
    ASSERT_EQ(director->getRunningScene(), scene);
    // This is the director's own console, separate from the fixture's, and the client below
    // connects to it.
    e2d::Console* own = director->getConsole();
    ASSERT_NE(own, nullptr);
    const int client = connect(own);
    ASSERT_EQ(readPrompted(client), prompt());
    const struct
    {
        const char* name;
        void (*halt)(DisplayLink*);
        void (*go)(DisplayLink*);
    } cases[] = {
        {"running", [](DisplayLink*) {}, [](DisplayLink*) {}},
        {"paused", [](DisplayLink* d) { d->pause(); }, [](DisplayLink* d) { d->resume(); }},
        {"stopped", [](DisplayLink* d) { d->stopAnimation(); },
         [](DisplayLink* d) { d->startAnimation(); }},
    };
    DisplayLink* link = static_cast<DisplayLink*>(director);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case halts the director in its own way, checks that the next frame still answers,
        // then restores the director and draws one frame.
        c.halt(link);
        EXPECT_EQ(ask("scenegraph", client), prompt());
        EXPECT_EQ(readQuietly(client), "") << "nothing before the pass";
        frame();
        // Only the scene itself exists here, hence a count of 1.
        EXPECT_EQ(readPrompted(client),
                  "\n " + scene->getDescription() + "\nTotal Nodes: 1\n" + prompt());
        // After the frame nothing remains queued, which is why the scheduler's turn below sends no
        // second copy.
        EXPECT_EQ(own->getQueuedWork(), 0u);
        // Once run, the piece is gone: the scheduler's own turn answers nothing more.
        runScheduler();
        EXPECT_EQ(readQuietly(client), "");
        c.go(link);
        frame();
    }
}

TEST_F(ConsoleCommandsTest, FileUtilsReportAndFlush)
{
    e2d::FileUtils* fileUtils = e2d::FileUtils::getInstance();
    ASSERT_NE(fileUtils, nullptr);
    const std::string file = fileUtils->getWritablePath() + "found.txt";
    e2d_test::writeFile(file, "x");
    // The absolute path resolves to itself before the search path is set.
    ASSERT_EQ(fileUtils->fullPathForFilename(file), file);
    const std::string name = "found.txt";
    fileUtils->setSearchPaths({fileUtils->getWritablePath()});
    // This lookup by bare name is what the report below lists as the one cache entry, "found.txt
    // -> file".
    ASSERT_EQ(fileUtils->fullPathForFilename(name), file);

    std::string head = "\nSearch Paths:\n";
    for (const std::string& path : fileUtils->getSearchPaths())
        head += path + "\n";
    head += "\nResolution Order:\n";
    for (const std::string& order : fileUtils->getSearchResolutionsOrder())
        head += order + "\n";
    head += "\nWriteble Path:\n" + fileUtils->getWritablePath() + "\n\nFull Path Cache:\n";

    EXPECT_EQ(ask("fileutils"), prompt());
    runScheduler();
    // The report runs in a fixed order: search paths, resolution order, writable path, then the
    // cache entries as "name -> path".
    EXPECT_EQ(readPrompted(peer), head + name + " -> " + file + "\n" + prompt());

    // The flush and the query are queued in that order, so the report already sees the emptied
    // cache.
    EXPECT_EQ(ask("fileutils flush"), prompt());
    EXPECT_EQ(ask("fileutils"), prompt());
    runScheduler();
    EXPECT_EQ(readPrompted(peer), head + prompt());
}

TEST_F(ConsoleCommandsTest, TextureCommandsGoThroughTheCacheAccess)
{
    int flushes = 0;
    e2d::Console::TextureCacheAccess access;
    access.removeAllTextures = [&flushes]() { ++flushes; };
    access.cachedTextureInfo = []() { return std::string("TextureCache dumpDebugInfo: 0 textures\n"); };
    console->setTextureCacheAccess(access);

    EXPECT_EQ(ask("texture flush"), prompt());
    EXPECT_EQ(ask("texture"), prompt());
    // Both lines only queued work. Neither the callback nor the report runs before the scheduler
    // does.
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(readQuietly(peer), "");
    runScheduler();
    EXPECT_EQ(flushes, 1);
    // The report text comes straight from cachedTextureInfo, and the flush called
    // removeAllTextures exactly once.
    EXPECT_EQ(readPrompted(peer), "TextureCache dumpDebugInfo: 0 textures\n" + prompt());
}

TEST_F(ConsoleCommandsTest, AnAnswerForAClientThatLeftIsNeverSentToItsDescriptor)
{
    console->setTextureCacheAccess({nullptr, []() { return std::string("the texture report\n"); }});
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int leaving = pair[0];
    // A socket pair stands in for a client. The console side is `leaving`, and the test reads and
    // writes through pair[1].
    console->addClient(leaving);
    ASSERT_EQ(readPrompted(pair[1]), prompt());

    writeAll(pair[1], "texture\nexit\n");
    // The exit answers before the queued texture report runs, so the leaving client sees only the
    // prompt for "texture".
    EXPECT_EQ(readToEnd(pair[1]), prompt());
    ::close(pair[1]);
    // One client is left: the fixture's own peer.
    ASSERT_TRUE(e2d_test::eventually([this]() { return console->getClientCount() == 1; }));

    // Another connection now holds the number the client had (a file would not do: a send to it
    // fails whatever the console does).
    int other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other), 0);
    // If the new pair already received the old number, nothing needs moving. Otherwise dup2 places
    // the new socket on that number.
    if (other[0] != leaving)
    {
        ASSERT_EQ(::dup2(other[0], leaving), leaving);
        ::close(other[0]);
    }

    runScheduler();
    // The listener has handled the outbox once the next client's answer arrives.
    writeAll(peer, "texture\n");
    // The immediate prompt proves the listener has read the next line, and so has passed the point
    // where the outbox was handled.
    EXPECT_EQ(readPrompted(peer), prompt());
    runScheduler();
    EXPECT_EQ(readPrompted(peer), "the texture report\n" + prompt());
    settle();

    // The stale report must not reach whatever socket now holds the departed client's number.
    EXPECT_EQ(readQuietly(other[1]), "");
    ::close(leaving);
    ::close(other[1]);
}

TEST_F(ConsoleCommandsTest, ExitClosesOnlyThatConnection)
{
    const int other = connect();
    ASSERT_EQ(readPrompted(other), prompt());
    writeAll(other, "help\nexit\nversion\n");
    // The help answered before the exit still arrives; nothing after it does.
    const std::string rest = readToEnd(other);
    EXPECT_EQ(rest.substr(0, 22), std::string("\nAvailable commands:\n", 22));
    // The prompt is three bytes long, so the output read before the close must end with the prompt
    // that followed the help.
    EXPECT_EQ(rest.size() >= 3 ? rest.substr(rest.size() - 3) : rest, prompt());
    EXPECT_EQ(rest.find("e2d 1.0"), std::string::npos);
    // The fixture's peer is unaffected by the other connection's exit.
    EXPECT_EQ(ask("version"), "e2d 1.0\n" + prompt());
}

} // namespace
