/*
 * Drives the share, review, hint and leaderboard sheets through the overlay host of a GL test
 * fixture. It checks what each one produces: custom events, files in the records' shares folder,
 * log lines and the root's present and dismiss calls. SetUp subscribes to the share, review and
 * hint custom events and records each fired name in events, and TearDown unsubscribes. Tests open
 * a sheet through a SocialManager or HintSelector call and run frames() so the presentation
 * finishes. They then tap the middle of a button's screen frame, and use sharedFiles to count and
 * name the written shares.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "core/base/Value.h"
#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerCustom.h"
#include "core/frame/Director.h"
#include "overlay/OverlayAlert.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "overlay/OverlaySpinner.h"
#include "overlay/OverlayText.h"
#include "renderer/Image.h"
#include "services/GameCenter.h"
#include "services/ShellEvents.h"
#include "services/SocialManager.h"
#include "support/FileHelpers.h"
#include "support/ImageWriters.h"
#include "support/LogLines.h"
#include "support/SmallDisk.h"
#include "support/game/FixturePack.h"
#include "support/shell/OverlayProbe.h"
#include "support/shell/ShellGLFixture.h"

namespace {

using namespace e2d_test;

// Lists the shares folder without the "." and ".." entries. A missing folder gives an empty list,
// which the tests read as nothing shared.
std::vector<std::string> sharedFiles()
{
    std::vector<std::string> names;
    DIR* folder = opendir(ShellRecords::pathOf("shares").c_str());
    if (folder == nullptr)
        return names;
    while (dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    // readdir gives no fixed order. Sorting puts a share's .png before its .txt, which the picture
    // test relies on when it indexes them.
    std::sort(names.begin(), names.end());
    return names;
}

class SocialTest : public ShellGLFixture
{
protected:
    void SetUp() override
    {
        ShellGLFixture::SetUp();
        // Stops after a fatal failure in the base setup, so listeners are only added to a fixture
        // that set up fully; TearDown then finds the list empty.
        if (HasFatalFailure())
            return;
        // One listener per event name. Each lambda captures its own name, so events records which
        // event fired and in what order.
        for (const char* name : {ShellEvents::kSharePoint, ShellEvents::kReviewPoint,
                                 ShellEvents::kShareDeHint})
            listeners.push_back(director()->getEventDispatcher()->addCustomEventListener(
                name, [this, name](e2d::EventCustom*) { events.push_back(name); }));
    }

    void TearDown() override
    {
        // Listeners are removed before the base teardown so none outlives the fixture whose this
        // pointer they capture.
        for (e2d::EventListenerCustom* listener : listeners)
            director()->getEventDispatcher()->removeEventListener(listener);
        ShellGLFixture::TearDown();
    }

    OverlaySheet* sheet()
    {
        // Returns the last sheet viewsOfType lists, or null when the host shows none.
        const std::vector<OverlaySheet*> sheets = viewsOfType<OverlaySheet>(host());
        return sheets.empty() ? nullptr : sheets.back();
    }

    OverlayAlert* alert()
    {
        const std::vector<OverlayAlert*> alerts = OverlayAlert::alertsIn(host());
        return alerts.empty() ? nullptr : alerts.back();
    }

    void press(OverlayButton* button)
    {
        // An ASSERT in a void helper only returns from press, not from the test, but the failure
        // still marks the test.
        ASSERT_NE(button, nullptr);
        const e2d::Rect frame = button->getScreenFrame();
        tapAt(frame.getMidX(), frame.getMidY());
    }

    /** Opens the sheet (its presentation ends on the next turn) and presses a button. */
    void shareAndPress(const char* button)
    {
        frames();
        // Failing here returns before getButton would be called on a null sheet.
        ASSERT_NE(sheet(), nullptr);
        press(sheet()->getButton(button));
    }

    // Handles kept only so TearDown can remove them.
    std::vector<e2d::EventListenerCustom*> listeners;
    // Names of fired custom events in firing order; tests clear it between cases.
    std::vector<std::string> events;
};

TEST_F(SocialTest, SharePointOnlyForADoneShareWithTheCallbackFlag)
{
    // All four combinations of the callback flag and the pressed button. Only Post with the flag
    // may raise SharePoint, and every case must leave no sheet behind.
    const struct
    {
        bool needCallback;
        const char* button;
        std::vector<std::string> events;
    } cases[] = {
        {true, "Post", {"SharePoint"}},
        {false, "Post", {}},
        {true, "Cancel", {}},
        {false, "Cancel", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.button) + (c.needCallback ? " with" : " without"));
        events.clear();
        SocialManager::launchTwitterWithMessage("text", c.needCallback);
        shareAndPress(c.button);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(sheet(), nullptr);
    }
    // Each launch presents and dismisses exactly once, so four cases give four present/dismiss
    // pairs in order on the root.
    EXPECT_EQ(root().calls(), (std::vector<std::string>{"present", "dismiss", "present", "dismiss",
                                                         "present", "dismiss", "present",
                                                         "dismiss"}));
}

TEST_F(SocialTest, WithoutInternetTheErrorAlertAndNothingElse)
{
    // The probe replaces the connectivity check, so the launch is expected to show an error alert
    // instead of the sheet.
    SocialManager::setInternetProbe([] { return false; });
    EXPECT_FALSE(SocialManager::isHaveInternet());
    SocialManager::launchTwitterWithMessage("text", true);
    frames();
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->getTitle(), "ERROR");
    EXPECT_EQ(alert()->getMessage(), "Internet error");
    // Dismissing the alert must raise no event and write no share.
    press(alert()->getButton(0));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(sharedFiles().empty());
}

TEST_F(SocialTest, ASpinnerStandsUntilTheSheetIsPresented)
{
    SocialManager::launchTwitterWithMessage("text", false);
    // Right after the launch a single spinner stands; one round of frames presents the sheet and
    // removes it.
    EXPECT_EQ(viewsOfType<OverlaySpinner>(host()).size(), 1u);
    frames();
    EXPECT_TRUE(viewsOfType<OverlaySpinner>(host()).empty());
    press(sheet()->getButton("Cancel"));
}

TEST_F(SocialTest, APostWritesTheTextAndTheHalfSizePicture)
{
    // 640 × 480, left half red, right half blue.
    Bytes rgb(640 * 480 * 3, 0);
    // Each pixel sets only its red byte (x < 320) or its blue byte (x >= 320) to 255. For example,
    // pixel (400, 0) sets byte 400*3+2 = 1202.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            rgb[(y * 640 + x) * 3 + (x < 320 ? 0 : 2)] = 255;
    const std::string jpeg = ShellRecords::pathOf("share_image.jpg");
    const Bytes encoded = writeJpeg(640, 480, 3, rgb);
    ASSERT_FALSE(encoded.empty());
    writeFile(jpeg, std::string(encoded.begin(), encoded.end()));
    // Non-ASCII text, newlines and a link, so the saved .txt is compared byte for byte.
    const std::string text = "我正在玩的就是这个神作！Sunmir！\n#Velmor #Sunmir！\nhttps://example.com/v";

    SocialManager::launchTwitterWithImage(text, jpeg, true);
    frames();
    ASSERT_NE(sheet(), nullptr);
    ASSERT_NE(sheet()->getBodyView(), nullptr);
    EXPECT_EQ(sheet()->getBodyView()->getFrame().size.width, 288.0f);
    // Index 1 of the sheet's text strings is the message body; the other sheet tests use the same
    // index.
    EXPECT_EQ(textStringsIn(sheet())[1], text);
    // The log capture starts just before Post so only the posting's lines are counted.
    LogLines log;
    press(sheet()->getButton("Post"));
    EXPECT_EQ(events, (std::vector<std::string>{"SharePoint"}));

    // A post with a picture writes two files with one stem: the picture as PNG and the text as
    // .txt, suffixed -1 for the first share.
    const std::vector<std::string> files = sharedFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "20231114T221320Z-1.png");
    EXPECT_EQ(files[1], "20231114T221320Z-1.txt");
    EXPECT_EQ(log.countContaining("share: posted shares/20231114T221320Z-1"), 1) << log.joined();
    EXPECT_EQ(readFile(ShellRecords::pathOf("shares/" + files[1])), text);

    e2d::Image* png = new e2d::Image();
    ASSERT_TRUE(png->initWithImageFile(ShellRecords::pathOf("shares/" + files[0])));
    // The picture is stored at half size, 640×480 becoming 320×240, so the red/blue split moves to
    // x = 160.
    EXPECT_EQ(png->getWidth(), 320);
    EXPECT_EQ(png->getHeight(), 240);
    ASSERT_EQ(png->getRenderFormat(), e2d::Texture2D::PixelFormat::RGBA8888);
    const unsigned char* pixels = png->getData();
    // Points at the four RGBA bytes of pixel (x, y) in the 320-wide image. For example, (300, 200)
    // starts at (200*320+300)*4 = 257200.
    const auto at = [&](int x, int y) { return pixels + (y * 320 + x) * 4; };
    // A tolerance of 6 allows for JPEG loss and resampling. (10,10) lies in the red half,
    // (300,200) in the blue half, and alpha must be fully opaque.
    EXPECT_NEAR(at(10, 10)[0], 255, 6);
    EXPECT_NEAR(at(10, 10)[2], 0, 6);
    EXPECT_NEAR(at(300, 200)[2], 255, 6);
    EXPECT_NEAR(at(300, 200)[0], 0, 6);
    EXPECT_EQ(at(300, 200)[3], 255);
    png->release();

    // A second post in the same second gets the next number.
    SocialManager::launchTwitterWithMessage("again", false);
    shareAndPress("Post");
    // The text-only share adds one file, so the count goes from 2 to 3.
    EXPECT_EQ(sharedFiles().size(), 3u);
    EXPECT_EQ(readFile(ShellRecords::pathOf("shares/20231114T221320Z-2.txt")), "again");
}

TEST_F(SocialTest, OnAFullDiskAShareIsKeptWholeOrNotAtAll)
{
    const std::string jpeg = ShellRecords::pathOf("share_image.jpg");
    const Bytes encoded = writeJpeg(64, 64, 3, Bytes(64 * 64 * 3, 200));
    writeFile(jpeg, std::string(encoded.begin(), encoded.end()));
    // Two free-space levels: no pages, then one page, which the case names as room for the text
    // only. In both cases no file may remain.
    const std::string folder = data().dataFolder();
    const struct
    {
        const char* name;
        int pagesFree;
    } cases[] = {
        {"no room for the text", 0},
        {"room for the text, not for the picture", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.clear();
        SocialManager::launchTwitterWithImage("text", jpeg, true);
        frames();
        ASSERT_NE(sheet(), nullptr);
        // The child presses Post on a full disk; it draws nothing.
        const SmallDiskRun run = runOnSmallDisk(folder, 64 * 1024, [&] {
            // The shares folder is made before the disk is filled, so the failure comes from
            // writing the share's files, not from creating the folder.
            std::filesystem::create_directories(folder + "shares");
            fillDisk(folder);
            freeDiskPages(folder, c.pagesFree);
            LogLines log;
            press(sheet()->getButton("Post"));
            // Whole or nothing: no partial file remains, one "cannot write" line is logged and no
            // "posted" line. SharePoint still fires because the share itself went out.
            EXPECT_TRUE(sharedFiles().empty());
            EXPECT_EQ(log.countContaining("share: cannot write"), 1) << log.joined();
            EXPECT_EQ(log.countContaining("share: posted"), 0) << log.joined();
            EXPECT_EQ(events, (std::vector<std::string>{"SharePoint"})) << "the share went out";
        });
        if (run == SmallDiskRun::Unavailable)
            GTEST_SKIP() << "no small file system can be mounted here";
        EXPECT_EQ(run, SmallDiskRun::Passed);
        // The sheet is still open in this process, so it is cancelled before the next case.
        press(sheet()->getButton("Cancel"));
    }
}

TEST_F(SocialTest, ASheetAnswersOnceWhateverFingersPressItsButtons)
{
    // Each case lands several fingers on a sheet's buttons at once, and the sheet must act on only
    // one press.
    const struct
    {
        const char* name;
        std::function<void()> open;
        std::vector<std::string> buttons;
        std::vector<std::string> events;
        size_t files;
    } cases[] = {
        {"two fingers on Post, a third on Cancel",
         [] { SocialManager::launchTwitterWithMessage("text", true); },
         {"Post", "Post", "Cancel"},
         {"SharePoint"},
         1},
        {"two fingers on the store's Close", [] { SocialManager::showReview(); },
         {"Close", "Close"},
         {"ReviewPoint"},
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.clear();
        root().clearCalls();
        // Counted first, since an earlier case may already have written a share.
        const size_t filesBefore = sharedFiles().size();
        // Pressed in the frame that made it, the sheet outlives its dismissal (the frame's pool
        // still holds it), so its buttons still answer the fingers that are down.
        c.open();
        ASSERT_NE(sheet(), nullptr);
        std::vector<e2d::Vec2> points;
        for (const std::string& title : c.buttons)
        {
            const e2d::Rect frame = sheet()->getButton(title)->getScreenFrame();
            // Each finger is shifted right by its index in pixels (0, 1, 2), so fingers on the
            // same button land on distinct points.
            points.emplace_back(frame.getMidX() + static_cast<float>(points.size()), frame.getMidY());
        }
        // All fingers go down, with touch ids 1, 2, 3…, before any goes up, so every release
        // happens while the others are still down.
        for (size_t i = 0; i < points.size(); ++i)
            touchDown(static_cast<std::intptr_t>(i + 1), points[i].x, points[i].y);
        for (size_t i = 0; i < points.size(); ++i)
            touchUp(static_cast<std::intptr_t>(i + 1), points[i].x, points[i].y);
        frames();
        EXPECT_EQ(sharedFiles().size(), filesBefore + c.files);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(sheet(), nullptr);
        // Exactly one present and one dismiss, however many presses landed.
        EXPECT_EQ(root().calls(), (std::vector<std::string>{"present", "dismiss"}));
    }
}

TEST_F(SocialTest, AnUnreadablePictureLeavesAnEmptyPreviewAndTheTextAlone)
{
    writeFile(ShellRecords::pathOf("broken.jpg"), "not a picture");
    LogLines log;
    SocialManager::launchTwitterWithImage("text", ShellRecords::pathOf("broken.jpg"), false);
    // The unreadable picture is logged at launch, before any frame runs.
    EXPECT_EQ(log.countContaining("share: the picture cannot be read"), 1) << log.joined();
    frames();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->getBodyView(), nullptr);
    press(sheet()->getButton("Post"));
    // Only the text file is written, with no picture file beside it.
    EXPECT_EQ(sharedFiles(), (std::vector<std::string>{"20231114T221320Z-1.txt"}));
}

TEST_F(SocialTest, ReviewPointOnEveryCloseOfTheStoreSheet)
{
    for (int i = 0; i < 2; ++i)
    {
        SocialManager::showReview();
        frames();
        ASSERT_NE(sheet(), nullptr);
        // The store sheet's body is the store page address from the shell settings.
        EXPECT_EQ(textStringsIn(sheet())[1], ShellSettings::get().storePageAddress());
        press(sheet()->getButton("Close"));
        EXPECT_EQ(sheet(), nullptr);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"ReviewPoint", "ReviewPoint"}));
}

TEST_F(SocialTest, TheReviewCounter)
{
    // The pack's app info holds version 1.0. The end of the test shows that the review counter is
    // kept per version.
    FixturePack pack;
    e2d::ValueMap info;
    info["CFBundleShortVersionString"] = e2d::Value("1.0");
    pack.writePlist("AppInfo.plist", e2d::Value(info));

    const struct
    {
        int before;
        bool asks;
        int after;
    } counts[] = {
        {0, false, 1}, {1, false, 2}, {2, true, 3}, {998, true, 999}, {999, false, 1000},
        {1111, false, 1112},
    };
    for (const auto& c : counts)
    {
        SCOPED_TRACE(c.before);
        SocialManager::setCountReviewPopupUserDefault(c.before);
        SocialManager::showReviewPopup();
        EXPECT_EQ(alert() != nullptr, c.asks);
        EXPECT_EQ(SocialManager::getCountReviewPopupUserDefault(), c.after);
        EXPECT_EQ(SocialManager::isEnableShowReviewRequest(), c.after < 1000);
        if (alert() != nullptr)
        {
            EXPECT_EQ(alert()->getTag(), 123);
            EXPECT_EQ(alert()->getTitle(), "新記録おめでとうございます！");
            // The alert is removed by hand so the next row's alert() finds only its own.
            alert()->removeFromSuperview();
        }
    }

    const struct
    {
        int button;
        int counter;
        bool storeSheet;
    } answers[] = {{0, 0, false}, {1, 1111, true}, {2, 1111, false}};
    for (const auto& a : answers)
    {
        SCOPED_TRACE(a.button);
        SocialManager::setCountReviewPopupUserDefault(5);
        SocialManager::showReviewPopup();
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->getButton(a.button)->getTitle(),
                  (std::vector<std::string>{"キャンセル", "レビューを書く", "二度と表示しない"}[a.button]));
        press(alert()->getButton(a.button));
        EXPECT_EQ(SocialManager::getCountReviewPopupUserDefault(), a.counter);
        EXPECT_EQ(sheet() != nullptr, a.storeSheet);
        if (sheet() != nullptr)
            press(sheet()->getButton("Close"));
    }

    // A new version counts afresh.
    info["CFBundleShortVersionString"] = e2d::Value("1.1");
    // After the rewrite the counter reads 0, and showReviewPopupWithNoCount shows the alert
    // without raising it.
    pack.writePlist("AppInfo.plist", e2d::Value(info));
    EXPECT_EQ(SocialManager::getCountReviewPopupUserDefault(), 0);
    SocialManager::showReviewPopupWithNoCount();
    EXPECT_NE(alert(), nullptr);
    EXPECT_EQ(SocialManager::getCountReviewPopupUserDefault(), 0);
}

TEST_F(SocialTest, TheTemplateAndTheScoreShare)
{
    const std::string page = ShellSettings::get().storePageAddress();
    // The given text comes first, then the game line, the store page address and the tags, each on
    // its own line.
    EXPECT_EQ(SocialManager::getVelmorTweetText("x"),
              "x\niPhone/iPadゲーム「Sunmir！」\n" + page + "\n#Sunmir！ #Velmor #Velmor");
    const struct
    {
        int type;
        const char* first;
    } cases[] = {{1, "ベストスコア[1200点]"}, {2, "今回の結果[1200点]"}, {3, "[1200点]"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        std::vector<int> results;
        SocialManager::launchTwitter(c.type, 1200, "点", [&](int result) { results.push_back(result); });
        frames();
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(textStringsIn(sheet())[1], SocialManager::getVelmorTweetText(c.first));
        press(sheet()->getButton("Cancel"));
        // Cancel reports 0 to the callback exactly once.
        EXPECT_EQ(results, (std::vector<int>{0}));
    }
}

TEST_F(SocialTest, HintsAskShareAndThank)
{
    const std::string page = ShellSettings::get().storePageAddress();
    EXPECT_EQ(HintSelector::hintText(7), "だれかこの問題教えて！！！\niPhone/iPadゲーム「Sunmir！ ステージ7」\n"
                                             + page + " \n #Sunmir！ #Velmor");
    // "いらない": nothing.
    HintSelector::showHintAlert("", 7);
    ASSERT_NE(alert(), nullptr);
    // The hint alert is tagged 5963. Its button 0 must open no sheet and raise no event.
    EXPECT_EQ(alert()->getTag(), 5963);
    EXPECT_EQ(alert()->getTitle(), "ヒントをもらう？");
    EXPECT_EQ(alert()->getMessage(), "\n＊ステージの初期状態から\nスタートします");
    press(alert()->getButton(0));
    frames();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(events.empty());

    // "シェアしてもらう": the share; done: the thanks; its close: "ShareDeHint".
    HintSelector::showHintAlert("", 7);
    EXPECT_EQ(alert()->getButton(1)->getTitle(), "シェアしてもらう");
    press(alert()->getButton(1));
    frames();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(textStringsIn(sheet())[1], HintSelector::hintText(7));
    press(sheet()->getButton("Post"));
    // After Post a thanks alert tagged 8929 appears with no cancel button (index -1); only its
    // close raises ShareDeHint.
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->getTag(), 8929);
    EXPECT_EQ(alert()->getTitle(), "ありがとうございます！");
    EXPECT_EQ(alert()->getCancelButtonIndex(), -1);
    press(alert()->getButton(0));
    EXPECT_EQ(events, (std::vector<std::string>{"ShareDeHint"}));
}

TEST_F(SocialTest, TheLeaderboardListsTheBestScores)
{
    // Two scores for one board leave only the higher, 30, listed.
    GameCenter::sharedGameCenter()->reportScore(10, "best");
    GameCenter::sharedGameCenter()->reportScore(30, "best");
    GameCenter::sharedGameCenter()->showLeaderboard();
    frames();
    ASSERT_NE(sheet(), nullptr);
    // The sheet's texts in order: the title, one line per board, and the Done button.
    EXPECT_EQ(textStringsIn(sheet()), (std::vector<std::string>{"Leaderboard", "best: 30", "Done"}));
    press(sheet()->getButton("Done"));
    EXPECT_EQ(sheet(), nullptr);
}

} // namespace
