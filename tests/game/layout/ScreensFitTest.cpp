// Every screen and overlay a player can reach, built on the generated pack at each frame size the
// tests use and opened through the buttons a player presses, must read: every label and button
// on the window, no picture over a label, no two labels or buttons on each other, no file name
// printed on a picture. Each screen is written to a PNG (see the README's tests) for a reviewer.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "base/ShellRunLoop.h"
#include "director/Director.h"
#include "overlay/OverlayHost.h"
#include "scene/Scene.h"
#include "screens/AlbumLayer.h"
#include "screens/ChapterEndLayer.h"
#include "screens/EnergyLayer.h"
#include "screens/GameMenuLayer.h"
#include "screens/GameSettingLayer.h"
#include "screens/ItemLayer.h"
#include "screens/LoadingLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/ProfileLayer.h"
#include "screens/SaveLoadLayer.h"
#include "screens/ShareText.h"
#include "screens/StoreLayer.h"
#include "screens/TitleLayer.h"
#include "screens/TitleMenuLayer.h"
#include "services/SocialManager.h"
#include "story/ConversationLayer.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/TimersManager.h"
#include "support/shell/ShellTestEnvironment.h"
#include "support/shell/TestShellRoot.h"

namespace {

using namespace e2d_test;

class ScreensFit : public LayoutFixture
{
protected:
    /** The title menu's child at the tag (the title scene holds the menu at its own tag). */
    static std::string menu(int tag) { return "9/" + std::to_string(tag); }

    /** Opens the title menu over a new title screen. */
    void openTitleMenu()
    {
        world().runScene(TitleLayer::createScene());
        advance(0.5f);
        tap("2/1");
        advance(0.5f);
        ASSERT_NE(find<TitleMenuLayer>(std::to_string(TitleLayer::kTagTitleMenu)), nullptr)
            << world().sceneGraph();
    }

    /** Presses the first (0) or second (1) button of the dialog at the path. */
    void answerDialog(const std::string& dialog, int button)
    {
        press(dialog + "/7/" + std::to_string(button == 0 ? 5 : 6));
        advance(0.3f);
    }
};

TEST_P(ScreensFit, TheTitleAndEveryScreenOfItsMenu)
{
    // A player between two acts with a save in slot 1, one heart spent an hour ago and an item.
    SaveDataManager::writeNewGame("奈奈", "郁田");
    SaveDataManager::setAct(0, 2);
    SaveDataManager::setConversationID(0, -1);
    SaveDataManager::setAct(1, 3);
    SaveDataManager::setSaveDataDate(1, 1700000000);
    SaveDataManager::setEnergyItem(1);
    TimersManager::getInstance()->useSlot(TimersManager::kHearts);
    advance(1.0f);

    world().runScene(TitleLayer::createScene());
    advance(1.0f);
    look("title");

    tap("2/1");
    advance(0.5f);
    ASSERT_NE(find<TitleMenuLayer>("9"), nullptr) << world().sceneGraph();
    look("title-menu");

    // The hearts panel with its countdown, then its items and the store.
    tap(menu(TitleMenuLayer::kTagEnergy) + "/3/4");
    look("hearts-countdown");
    tap(menu(TitleMenuLayer::kTagEnergy) + "/3/4");
    tap(menu(TitleMenuLayer::kTagEnergy) + "/3/5");
    advance(0.3f);
    const std::string items = menu(TitleMenuLayer::kTagEnergy) + "/9";
    ASSERT_NE(find<ItemLayer>(items), nullptr) << world().sceneGraph();
    look("items");
    tap(items + "/4/5");
    advance(0.3f);
    look("dialog-use-item");
    answerDialog(items + "/17", 0);
    advance(0.3f);
    look("dialog-hearts-given");
    answerDialog(items + "/17", 0);
    tap(items + "/12/13");
    advance(0.3f);
    ASSERT_NE(find<StoreLayer>(items + "/16"), nullptr) << world().sceneGraph();
    look("store");
    press(find<e2d::Node>(items + "/16/4/5"), "the store's offer");
    advance(0.3f);
    look("dialog-video-question");
    answerDialog(items + "/16/19", 1);
    press(find<e2d::Node>(items + "/16/16")->getChildren().at(0), "the store's close button");
    advance(0.3f);
    tap(items + "/14/15");
    advance(0.3f);

    // Name entry, help, settings, profile, album, load.
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagNewGame));
    advance(0.3f);
    look("name-entry");
    tap(menu(TitleMenuLayer::kTagNewGameScreen) + "/7/8");
    advance(0.3f);

    tap(menu(TitleMenuLayer::kTagSmallMenu) + "/" + std::to_string(TitleMenuLayer::kTagHelp));
    advance(0.5f);
    look("help");
    world().tapAt(world().designSize().width * 0.5f, world().designSize().height * 0.5f);
    advance(0.5f);

    tap(menu(TitleMenuLayer::kTagSmallMenu) + "/" + std::to_string(TitleMenuLayer::kTagSetting));
    advance(1.5f);
    look("settings-4-rows");
    tap(menu(TitleMenuLayer::kTagSettingScreen) + "/36/48");
    advance(0.3f);

    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagProfile));
    advance(0.3f);
    for (int page = 1; page <= 3; ++page)
    {
        look("profile-" + std::to_string(page));
        if (page < 3)
            tap(menu(TitleMenuLayer::kTagProfileScreen) + "/9/11");
        advance(0.2f);
    }
    tap(menu(TitleMenuLayer::kTagProfileScreen) + "/9/12");
    advance(0.3f);

    for (int page = 1; page <= 4; ++page)
    {
        for (int index = 1; index <= 7; ++index)
            SaveDataManager::setStillRemoval(page, index, true);
    }
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagAlbum));
    advance(0.3f);
    const std::string album = menu(TitleMenuLayer::kTagAlbumScreen);
    for (int page = 1; page <= 4; ++page)
    {
        look("album-" + std::to_string(page));
        if (page < 4)
            tap(album + "/7/" + std::to_string(AlbumLayer::kTagRight));
        advance(0.2f);
    }
    tap(album + "/7/" + std::to_string(AlbumLayer::kTagThumbnail));
    advance(1.2f);
    look("album-still");
    world().tapAt(world().designSize().width * 0.5f, world().designSize().height * 0.5f);
    advance(0.7f);
    tap(album + "/7/" + std::to_string(AlbumLayer::kTagBack));
    advance(0.3f);

    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagLoad));
    advance(0.3f);
    const std::string load = menu(TitleMenuLayer::kTagLoadScreen);
    look("load");
    tap(load + "/8/9");
    advance(0.3f);
    look("dialog-load");
    answerDialog(load + "/22", 1);
    tap(load + "/8/13");
    advance(0.3f);

    // The settings with the fifth row, once a good ending has been reached.
    SaveDataManager::setClearCount(1);
    tap(menu(TitleMenuLayer::kTagSmallMenu) + "/" + std::to_string(TitleMenuLayer::kTagSetting));
    advance(1.5f);
    look("settings-5-rows");
    tap(menu(TitleMenuLayer::kTagSettingScreen) + "/36/48");
    advance(0.3f);

    // Continue between two acts asks for a heart.
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagContinue));
    advance(0.3f);
    look("dialog-next-story");
    answerDialog(menu(TitleMenuLayer::kTagDialog), 1);

    // The title's one-time notice after the first good ending.
    world().runScene(TitleLayer::createScene());
    advance(1.0f);
    ASSERT_NE(find<e2d::Node>(std::to_string(TitleLayer::kTagNotice)), nullptr) << world().sceneGraph();
    look("dialog-title-notice");
    answerDialog(std::to_string(TitleLayer::kTagNotice), 0);

    // A new game: the name entry's decide spends a heart and shows the loading screen.
    tap("2/1");
    advance(0.5f);
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagNewGame));
    advance(0.3f);
    tap(menu(TitleMenuLayer::kTagNewGameScreen) + "/7/9");
    advance(2.0f);
    ASSERT_NE(find<LoadingLayer>("LoadingLayer"), nullptr) << world().sceneGraph();
    look("loading");
}

TEST_P(ScreensFit, ThePlayAndItsScreens)
{
    SaveDataManager::writeNewGame("奈奈", "郁田");
    world().runScene(GameScene::create(0));
    ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
    // A line typed out whole.
    world().tapAt(world().designSize().width * 0.5f, 150.0f);
    step(2);
    look("message-line");

    // Lines enough for a backlog that scrolls, then the backlog.
    for (int line = 0; line < 9; ++line)
    {
        ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
        playLine();
    }
    ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
    tap("1/3/13/9");
    advance(0.3f);
    ASSERT_NE(find<e2d::Node>("1/3/14"), nullptr) << world().sceneGraph();
    look("backlog");
    press(find<e2d::Node>("1/3/14/6")->getChildren().at(0), "the backlog's back button");
    advance(0.3f);

    // The question of the act's fourth conversation.
    ASSERT_TRUE(world().advanceUntil(
        [this]() {
            if (find<e2d::Node>("1/4"))
                return true;
            if (find<ConversationLayer>("1/3"))
            {
                std::string failure;
                world().playLine(&failure);
            }
            return false;
        },
        60.0f))
        << world().sceneGraph();
    advance(0.5f);
    look("question");
    answer(1);

    // The in-game menu, its save screen and question.
    ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
    tap("1/3/13/12");
    advance(0.5f);
    ASSERT_NE(find<GameMenuLayer>("202"), nullptr) << world().sceneGraph();
    look("game-menu");
    tap("202/4/" + std::to_string(GameMenuLayer::kTagSave));
    advance(0.3f);
    look("save");
    tap("202/20/8/9");
    advance(0.3f);
    look("dialog-save");
    answerDialog("202/20/22", 0);
    tap("202/20/8/13");
    advance(0.3f);
    tap("202/4/" + std::to_string(GameMenuLayer::kTagClose));
    advance(0.3f);
}

TEST_P(ScreensFit, TheChapterEnds)
{
    // An act's end with hearts left: the next story's question.
    SaveDataManager::writeNewGame("奈奈", "郁田");
    SaveDataManager::setAct(0, 2);
    SaveDataManager::setConversationID(0, -1);
    SaveDataManager::setIsReviewed(true);
    world().runScene(ChapterEndLayer::createScene(false));
    advance(1.0f);
    look("chapter-end");
    press(find<e2d::Node>("1/3")->getChildren().at(0), "the next story button");
    advance(0.3f);
    look("dialog-chapter-next-story");
    answerDialog("1/10", 1);

    // Without hearts: the share offer comes by itself.
    while (TimersManager::getInstance()->useSlot(TimersManager::kHearts))
    {
    }
    world().runScene(ChapterEndLayer::createScene(false));
    advance(1.0f);
    look("dialog-share-offer");

    // The run's end asks for a review.
    TimersManager::getInstance()->addSlots(TimersManager::kHearts, 5);
    SaveDataManager::setIsReviewed(false);
    SaveDataManager::setAct(0, 0);
    world().runScene(ChapterEndLayer::createScene(true));
    advance(1.0f);
    look("dialog-review-request");
    answerDialog("1/10", 1);
    look("chapter-end-run-over");
}

TEST_P(ScreensFit, TheShellsShareAndReviewSheets)
{
    ShellStateReset reset;
    TestShellRoot root;
    root.getOverlayHost()->fitToWindow();
    // Frames, each with a turn of the shell's run loop, as the launcher runs them.
    auto turn = [this]() {
        for (int i = 0; i < 12; ++i)
        {
            step();
            ShellRunLoop::getInstance()->runDue();
        }
    };
    world().runScene(GameScene::create(0));
    turn();
    SocialManager::launchTwitterWithImage(ShareText::message(), ShareText::imagePath(), true);
    turn();
    ASSERT_EQ(root.sheets().size(), 1u);
    look("share-sheet");
    ShellRoot::dismissFromCurrent(root.sheets().back());
    turn();
    SocialManager::showReview();
    turn();
    ASSERT_EQ(root.sheets().size(), 1u);
    look("review-sheet");
    ShellRoot::dismissFromCurrent(root.sheets().back());
    turn();
}

INSTANTIATE_TEST_SUITE_P(Frames, ScreensFit, ::testing::ValuesIn(testedFrameSizes()), frameSizeName);

} // namespace
