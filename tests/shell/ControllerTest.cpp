/*
 * Tests the shell's root and app controllers: app-name parsing, the random-integer formula and its
 * replaceable source, ids missing from the information list, delayed blocks, and the stored launch
 * count. It also covers memory warnings releasing ads, sheets that pause the director, the debug
 * console's scene-graph listing and taps, orientation rules, and the app-information page. Most
 * tests make the controller through ControllerFixture, which also gives frames, seconds, pixel
 * reads, taps and a URL opener to check against. The console tests give the director's console one
 * end of a socket pair as a client.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/AppInfoViewController.h"
#include "app/RootViewController.h"
#include "app/ShellNotifications.h"
#include "audio/NotificationCenter.h"
#include "foundation/base/StringFormat.h"
#include "director/console/Console.h"
#include "director/Director.h"
#include "foundation/time/Scheduler.h"
#include "foundation/time/Timer.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "overlay/OverlayStyle.h"
#include "overlay/PlaceholderWebView.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "services/InterstitialAdManager.h"
#include "services/InterstitialNetworkGHelper.h"
#include "services/PlaceholderBanner.h"
#include "services/RectangleAdManager.h"
#include "services/RemoteKeys.h"
#include "services/SocialManager.h"
#include "story/UserDefaultAccess.h"
#include "support/ConsoleClient.h"
#include "support/LogLines.h"
#include "support/shell/ControllerFixture.h"
#include "support/shell/OverlayProbe.h"

namespace {

using namespace e2d_test;

using ControllerTest = ControllerFixture;

// The name is the text between the first 「 and the first 」, and only when that 」 comes after the
// 「; an unopened, unclosed or reversed pair gives "".
TEST(ControllerNameTest, TheAppNameStandsBetweenTheFirstBrackets)
{
    const struct
    {
        const char* title;
        const char* name;
    } cases[] = {
        {"新作「ヴェルモア」配信開始！", "ヴェルモア"},
        {"「A」と「B」", "A"},
        {"「」", ""},
        {"「開いたまま", ""},
        {"閉じただけ」", ""},
        {"」逆「さま", ""},
        {"」逆「さま」", ""},
        {"no brackets", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(VelmorViewController::getAppName(c.title), c.name);
    }
}

TEST_F(ControllerTest, RandomIntegersFollowTheFormulaOverTheShellsGenerator)
{
    RootViewController& root = makeController();
    std::vector<std::uint32_t> raws;
    // getRandInt then takes each raw value from the front of the queue, so every case sets exactly
    // one.
    VelmorViewController::setRandomSource([&] {
        const std::uint32_t value = raws.front();
        raws.erase(raws.begin());
        return value;
    });
    const struct
    {
        std::uint32_t raw;
        int min;
        int max;
        int expected;
    } cases[] = {
        {0, 0, 100, 0},
        {0x7FFFFFFF, 0, 100, 100},
        {0x40000000, 0, 100, 50},
        {0x7FFFFFFF, 5, 5, 5},
        {0x7FFFFFFF, -10, -1, -1},
        {0, -2147483647 - 1, 2147483647, -2147483647 - 1},
        {0x7FFFFFFF, -2147483647 - 1, 2147483647, 2147483646},
        {0xFFFFFFFF, 0, 100, 100}, // only 31 bits are the generator's
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.raw) + " in " + std::to_string(c.min) + ".." +
                     std::to_string(c.max));
        raws = {c.raw};
        EXPECT_EQ(root.getRandInt(c.min, c.max), c.expected);
    }
    for (int wanted : {0, 1, 50, 51, 100})
    {
        // rawValueFor gives a raw value that maps back to the wanted result, checked here at both
        // ends and around the middle.
        raws = {VelmorViewController::rawValueFor(0, 100, wanted)};
        EXPECT_EQ(root.getRandInt(0, 100), wanted);
    }

    // The shell's own generator stays within the bounds.
    VelmorViewController::setRandomSource(nullptr);
    for (int i = 0; i < 200; ++i)
    {
        const int value = root.getRandInt(-3, 7);
        EXPECT_GE(value, -3);
        EXPECT_LE(value, 7);
    }
}

TEST_F(ControllerTest, WithoutTheInformationListTheIdsAreEmptyWithOneLineEach)
{
    // This fixture's resources hold no AppInfo.plist.
    LogLines log;
    RootViewController& root = makeController();
    EXPECT_EQ(root.getBundleName(), "");
    // Each missing id logs one line of its own.
    EXPECT_EQ(log.countContaining("AppInfo.plist names no bundle identifier"), 1) << log.joined();
    AppController app;
    EXPECT_EQ(app.appID(), "");
    EXPECT_EQ(log.countContaining("AppInfo.plist has no Velmor_App_ID"), 1) << log.joined();
}

// With no delay the block runs at once; a delay of 0 waits for the next frame; 0.5 s has not run
// at 0.4 s and has by 0.55 s. A block still pending when its controller goes is dropped.
TEST_F(ControllerTest, PerformBlockRunsNowOrAfterItsDelayAndNotAfterTheController)
{
    RootViewController& root = makeController();
    std::vector<std::string> ran;
    root.performBlock([&] { ran.push_back("now"); });
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    root.performBlock([&] { ran.push_back("0.5"); }, 0.5);
    root.performBlock([&] { ran.push_back("0"); }, 0.0);
    EXPECT_EQ(ran.size(), 1u);
    frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "0"}));
    seconds(0.4);
    EXPECT_EQ(ran.size(), 2u);
    seconds(0.15);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "0", "0.5"}));

    root.performBlock([&] { ran.push_back("late"); }, 0.2);
    // Making a new controller replaces the fixture's first one, destroying it before the 0.2 s
    // block is due.
    makeController(); // the first controller goes
    seconds(0.3);
    EXPECT_EQ(ran.size(), 3u) << "dropped with its controller";
}

TEST_F(ControllerTest, EachLaunchIsCountedWhateverTheStoreHeld)
{
    // A missing count becomes 1 and a whole number n becomes n + 1. "abc" counts as 0 and logs one
    // line, and "2.5" logs a line but gives 3, so its whole part 2 is used. INT_MAX stays INT_MAX
    // rather than wrapping.
    const struct
    {
        const char* stored; // null: missing
        int after;
        int lines;
    } cases[] = {
        {nullptr, 1, 0},
        {"4", 5, 0},
        {"abc", 1, 1},
        {"2.5", 3, 1},
        // The count stays at the largest it can hold.
        {"2147483647", INT_MAX, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "missing");
        if (c.stored != nullptr)
            UserDefaultAccess::setString(RemoteKeys::kStoreLaunchCount, c.stored);
        LogLines log;
        // Building a RootViewController is what counts the launch.
        RootViewController root;
        EXPECT_EQ(UserDefaultAccess::getInt(RemoteKeys::kStoreLaunchCount, -1), c.after);
        EXPECT_EQ(log.countContaining("holds no whole number"), c.lines) << log.joined();
        // The store file is removed between two restarts so the next case starts with no stored
        // count.
        data().restart();
        std::remove(data().storePath().c_str());
        data().restart();
    }
}

TEST_F(ControllerTest, AMemoryWarningReleasesRectanglesInterstitialsAndNetworkN)
{
    UserDefaultAccess::setString(RemoteKeys::kStoreAdRectangleType, "N");
    UserDefaultAccess::setString(RemoteKeys::kStoreAdRectangleTypeEnd, "G");
    UserDefaultAccess::setString(RemoteKeys::kStoreBannerType, "N");
    RootViewController& root = makeController();
    root.setIconAdFlagForTesting(true);
    root.attachAd();
    RectangleAdManager::loadRectangleAd();
    InterstitialAdManager::loadInterstitialAd();
    frames(2);
    ASSERT_NE(root.getNetworkNBanner(), nullptr);
    ASSERT_EQ(RectangleAdManager::getClientCount(), 2);
    ASSERT_TRUE(InterstitialNetworkGHelper::hasInterstitial());

    // The checks right after the post draw no frame, so the release happens during the post
    // itself.
    e2d::audio::NotificationCenter::getInstance().post(
        ShellNotifications::kDidReceiveMemoryWarning);
    EXPECT_EQ(root.getNetworkNBanner(), nullptr);
    EXPECT_EQ(RectangleAdManager::getClientCount(), 0);
    EXPECT_FALSE(InterstitialNetworkGHelper::hasInterstitial());
    frames(2);
    // After two frames the banner view holds no text at all, network N's caption included.
    EXPECT_TRUE(textStringsIn(root.getBannerAdView()).empty()) << "network N's view is gone";
}

/** Counts the game's scheduled seconds. */
struct GameTime
{
    float seconds = 0.0f;
};

TEST_F(ControllerTest, ACoveringSheetStopsTheGamesTimeAndStillDraws)
{
    RootViewController& root = makeController();
    GameTime time;
    // Adds each frame's dt with no interval, delay or repeat limit; keyed "game time" on this test
    // and unscheduled at the end.
    director()->getScheduler()->schedule([&](float dt) { time.seconds += dt; }, this, 0.0f,
                                         e2d::REPEAT_FOREVER, 0.0f, false, "game time");
    seconds(0.5);
    ASSERT_GT(time.seconds, 0.3f);

    // A tweet presents a sheet, and a presented sheet pauses the director.
    SocialManager::tweet("hello", nullptr);
    frames(2);
    ASSERT_EQ(root.getPresentedSheets().size(), 1u);
    EXPECT_TRUE(director()->isPaused());
    const float before = time.seconds;
    seconds(1.0);
    EXPECT_FLOAT_EQ(time.seconds, before) << "the game's time stands still";
    // The sheet, drawn above the scene, is on screen while the director is paused.
    const Rgba sheet{OverlayStyle::kSheet.r, OverlayStyle::kSheet.g, OverlayStyle::kSheet.b, 255};
    EXPECT_TRUE(pixelIs(160, 300, sheet, 2)) << describe(pixelAt(160, 300));

    // Cancel dismisses the sheet, which resumes the director it paused.
    viewsOfType<OverlaySheet>(host())[0]->getButton("Cancel")->press();
    frames(2);
    EXPECT_TRUE(root.getPresentedSheets().empty());
    EXPECT_FALSE(director()->isPaused());
    seconds(0.5);
    EXPECT_GT(time.seconds, before + 0.3f) << "the game goes on";
    EXPECT_FALSE(pixelIs(160, 300, sheet, 2));
    director()->getScheduler()->unschedule("game time", this);
}

TEST_F(ControllerTest, ASheetOverAPausedGameLeavesItPaused)
{
    RootViewController& root = makeController();
    // The game pauses the director before the sheet appears, so dismissing the sheet must not
    // resume it.
    director()->pause();
    SocialManager::showReview();
    frames(2);
    ASSERT_EQ(root.getPresentedSheets().size(), 1u);
    viewsOfType<OverlaySheet>(host())[0]->getButton("Close")->press();
    frames(1);
    EXPECT_TRUE(director()->isPaused()) << "the game paused itself: only it resumes";
    director()->resume();
}

/** An application that writes the screen-size changes down. */
class SizeSpy : public e2d::Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    // Records each reported size as "widthxheight".
    void applicationScreenSizeChanged(int width, int height) override
    {
        sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
    }
    std::vector<std::string> sizes;
};

/** The controller's world with a client on the director's debug console. */
class ControllerConsoleTest : public ControllerFixture
{
protected:
    void TearDown() override
    {
        // The client end is closed only if connect opened one.
        if (_client >= 0)
            ::close(_client);
        ControllerFixture::TearDown();
    }

    /** A client on the console, its first prompt read. */
    void connect()
    {
        int pair[2];
        // One end goes to the console as a client and the test keeps the other; reading the first
        // prompt confirms the console took it.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        director()->getConsole()->addClient(pair[0]);
        _client = pair[1];
        ASSERT_EQ(readPrompted(_client), prompt());
    }

    /** Sends the command (its prompt comes at once) and draws the frame that runs it. */
    void send(const std::string& command)
    {
        writeAll(_client, command + "\n");
        // The prompt answers at once, before the frame that runs the command, so the command's
        // output comes with the next read.
        EXPECT_EQ(readPrompted(_client), prompt());
        frames(1);
    }

    /** The report of the command, made by the frame that runs it, without its closing prompt. */
    std::string report(const std::string& command)
    {
        send(command);
        std::string text = readPrompted(_client);
        EXPECT_GE(text.size(), prompt().size());
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), prompt().size())), prompt());
        // The min guards keep a report shorter than the prompt from underflowing; the checks above
        // still fail then.
        text.resize(text.size() - std::min(text.size(), prompt().size()));
        return text;
    }

private:
    int _client = -1;
};

TEST_F(ControllerConsoleTest, TheConsoleListsAndPressesASheetOverThePausedGame)
{
    // The desktop window: 480 × 852 pixels over 320 × 568 points, 1.5 pixels a point, so that a
    // press taken in the wrong unit misses.
    constexpr float kPixelsAPoint = 1.5f;
    ASSERT_TRUE(resize(480, 852));
    glView()->setFrameSize(480.0f, 852.0f);
    glView()->setDesignResolutionSize(320.0f, 568.0f, e2d::ResolutionPolicy::FIXED_HEIGHT);
    ASSERT_FLOAT_EQ(glView()->getScaleX(), kPixelsAPoint);
    ASSERT_FLOAT_EQ(glView()->getScaleY(), kPixelsAPoint);

    RootViewController& root = makeController();
    int presses = 0;
    OverlaySheet* sheet = OverlaySheet::create("Console");
    sheet->addButton("Press", [&presses] { ++presses; });
    root.presentSheet(sheet, nullptr);
    frames(2);
    ASSERT_TRUE(director()->isPaused()) << "the sheet stops the game's time";
    ASSERT_FLOAT_EQ(host()->getFrame().size.height, 568.0f)
        << "the overlays are laid out in points";

    connect();
    const std::string graph = report("scenegraph");
    OverlayButton* press = sheet->getButton("Press");
    const e2d::Rect button = press->getScreenFrame();
    // The listing describes a button by its tag and its screen frame in points.
    EXPECT_EQ(press->getDescription(),
              e2d::StringUtils::format("<OverlayButton | Tag = %d | Frame = %g %g %g %g>",
                                       press->getTag(), button.origin.x, button.origin.y,
                                       button.size.width, button.size.height));
    for (const std::string& listed :
         {sheet->getDescription(), press->getDescription(), std::string("Text = 'Press'>")})
        EXPECT_NE(graph.find(listed), std::string::npos) << listed << "\n" << graph;

    // The console presses in window pixels. The button's middle taken in the other unit, either
    // way, lies off the button, so the press tells the units apart.
    const e2d::Vec2 middle(button.getMidX(), button.getMidY());
    ASSERT_FALSE(button.containsPoint(middle * kPixelsAPoint));
    ASSERT_FALSE(button.containsPoint(middle * (1.0f / kPixelsAPoint)));
    const e2d::Vec2 pixels = middle * kPixelsAPoint;
    // The tap is sent in window pixels, the button's middle times 1.5.
    send(e2d::StringUtils::format("touch tap %g %g", pixels.x, pixels.y));
    EXPECT_EQ(presses, 1);
    root.dismissSheet(sheet);
}

TEST_F(ControllerConsoleTest, TheConsoleListsAShareTextOnTheLineOfItsNode)
{
    RootViewController& root = makeController();
    // Line feeds, a carriage return, a tab and a control byte.
    SocialManager::tweet("first line\nsecond\r\n\tthird \x01 end", nullptr);
    frames(2);
    ASSERT_EQ(root.getPresentedSheets().size(), 1u);

    connect();
    const std::string graph = report("scenegraph");
    // Every line names one node: the count of node lines is the count of nodes.
    std::vector<std::string> lines;
    // Splits on '\n'; text after the last newline becomes the last element, and a trailing newline
    // gives an empty one.
    for (size_t start = 0, end; start < graph.size(); start = end + 1)
    {
        end = graph.find('\n', start);
        if (end == std::string::npos)
            end = graph.size();
        lines.push_back(graph.substr(start, end - start));
    }
    ASSERT_GE(lines.size(), 3u) << graph;
    // The listing starts with a newline, so its first line is empty.
    EXPECT_EQ(lines.front(), "");
    int nodeLines = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
    {
        const size_t dashes = lines[i].find_first_not_of('-');
        // A node line is a run of dashes, then " <", ending in '>'.
        const bool node = dashes != std::string::npos && lines[i].compare(dashes, 2, " <") == 0 &&
                          lines[i].back() == '>';
        EXPECT_TRUE(node) << "not a node line: " << lines[i] << "\n" << graph;
        nodeLines += node ? 1 : 0;
    }
    EXPECT_EQ(lines.back(), "Total Nodes: " + std::to_string(nodeLines)) << graph;
    // Control characters appear as backslash escapes, the 0x01 byte as \x01, so the text stays on
    // its node's line.
    const std::string escaped = "Text = 'first line\\nsecond\\r\\n\\tthird \\x01 end'>\n";
    EXPECT_NE(graph.find(escaped), std::string::npos) << graph;
    viewsOfType<OverlaySheet>(host())[0]->getButton("Cancel")->press();
}

TEST_F(ControllerTest, TheRootIsPortraitAndARotationReportsTheViewsSize)
{
    SizeSpy application;
    RootViewController& root = makeController();
    EXPECT_EQ(root.supportedInterfaceOrientations(), 2u);
    EXPECT_TRUE(root.shouldAutorotate());
    EXPECT_TRUE(root.prefersStatusBarHidden());
    // Of the orientation values 0 to 5, only 1 and 2 may autorotate.
    const bool allowed[] = {false, true, true, false, false, false};
    for (int orientation = 0; orientation <= 5; ++orientation)
        EXPECT_EQ(root.shouldAutorotateToInterfaceOrientation(orientation), allowed[orientation])
            << orientation;
    // A rotation reports the view's size, 320 × 568 points, to the application once.
    root.didRotateFromInterfaceOrientation(RootViewController::kPortraitUpsideDown);
    EXPECT_EQ(application.sizes, std::vector<std::string>{"320x568"});
}

TEST(ControllerRotationTest, WithoutAGLViewARotationOnlyRunsTheBase)
{
    ShellTestEnvironment environment;
    SizeSpy application;
    {
        // The first node makes a director, which has no GL view.
        RootViewController root;
        root.didRotateFromInterfaceOrientation(RootViewController::kPortrait);
    }
    EXPECT_TRUE(application.sizes.empty());
    // Ends the director the node made, if any, and runs its loop once so it does not outlive the
    // test.
    if (e2d::Director* director = e2d::Director::peekInstance())
    {
        director->end();
        director->mainLoop();
    }
}

TEST_F(ControllerTest, TheAppPageShowsItsAddressOpensItAndCloses)
{
    RootViewController& root = makeController();
    AppInfoViewController page;
    page.setUrl("https://velmor.example/app");
    // The app page allows orientation 3 and refuses 1, unlike the root.
    EXPECT_TRUE(page.shouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(page.shouldAutorotateToInterfaceOrientation(1));
    root.presentSheet(page.getView(), nullptr);
    frames(2);
    ASSERT_EQ(root.getPresentedSheets().size(), 1u);
    EXPECT_TRUE(director()->isPaused());
    EXPECT_EQ(page.getWebView()->getUrl(), "https://velmor.example/app");
    const std::vector<std::string> texts = textStringsIn(page.getView());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "https://velmor.example/app"), texts.end());

    // Open hands the page's address to the opener and leaves the page presented.
    page.getView()->getButton(AppInfoViewController::kOpenButton)->press();
    EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://velmor.example/app"});
    ASSERT_EQ(root.getPresentedSheets().size(), 1u) << "opening keeps the page";

    // Close dismisses the page and resumes the director its sheet paused.
    page.getView()->getButton(AppInfoViewController::kCloseButton)->press();
    EXPECT_TRUE(root.getPresentedSheets().empty());
    EXPECT_FALSE(director()->isPaused());
}

TEST_F(ControllerTest, TheAppPageStillClosesAfterItsControllerIsGone)
{
    RootViewController& root = makeController();
    auto page = std::make_unique<AppInfoViewController>();
    page->setUrl("https://velmor.example/app");
    OverlaySheet* sheet = page->getView();
    root.presentSheet(sheet, nullptr);
    frames(2);
    OverlayButton* close = sheet->getButton(AppInfoViewController::kCloseButton);
    ASSERT_NE(close, nullptr);
    // The page controller is destroyed while its sheet is up; the root keeps the sheet, and a tap
    // on Close by its screen frame still dismisses it.
    page.reset();
    ASSERT_EQ(root.getPresentedSheets().size(), 1u) << "the root still holds the page";
    const e2d::Rect frame = close->getScreenFrame();
    tapAt(frame.getMidX(), frame.getMidY());
    EXPECT_TRUE(root.getPresentedSheets().empty());
    EXPECT_FALSE(director()->isPaused());
}

TEST_F(ControllerTest, APageTapIsALinkForTheBrowserNotALoad)
{
    RootViewController& root = makeController();
    // The house-ad view covers y 100 to 200, so the tap at (160, 150) is its middle.
    root.makeHouseAdView(e2d::Rect(0, 100, 320, 100));
    root.showHouseAd(true);
    frames(2);
    PlaceholderWebView* page = root.getHouseAdView();
    ASSERT_TRUE(root.isHouseAdLoadSuccess());
    ASSERT_FALSE(page->isHidden());
    const std::string loaded = page->getUrl();
    tapAt(160, 150);
    frames(1);
    // The tap sends the loaded address to the opener; the page neither navigates nor starts
    // loading.
    EXPECT_EQ(opener.urls(), std::vector<std::string>{loaded});
    EXPECT_EQ(page->getUrl(), loaded);
    EXPECT_FALSE(page->isLoading());
}

} // namespace
