// Every screen and overlay a player can reach, built on the generated pack at each frame size the
// tests use and opened through the buttons a player presses, must read: the screen a look means
// is the one on top, everything it is for is seen on the window, large enough to read and press
// and (its texts) standing out from what lies behind them, the share sheet's picture fills its
// frame, every label and button is on the window, no picture over a label, no two labels or
// buttons on each other, no file name printed on a picture. The looks press only what a finger
// could. Each screen is written to a PNG (see the README's tests) for a reviewer.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "PackManifests.h"
#include "Palette.h"
#include "app/AppInfoViewController.h"
#include "base/ShellRunLoop.h"
#include "director/Director.h"
#include "foundation/io/AtomicFile.h"
#include "overlay/OverlayAlert.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "overlay/ShellMessageBox.h"
#include "scene/MenuItemSprite.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "screens/AlbumLayer.h"
#include "screens/AlternativeLayer.h"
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
#include "services/DesktopRewardVideo.h"
#include "services/IncentiveVideoAdManager.h"
#include "services/RemoteKeys.h"
#include "services/SocialManager.h"
#include "story/ConversationLayer.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/RecordingBridge.h"
#include "story/SaveDataManager.h"
#include "story/SaveSlots.h"
#include "story/TimersManager.h"
#include "story/UserDefaultAccess.h"
#include "support/shell/OverlayProbe.h"
#include "support/shell/ShellTestEnvironment.h"
#include "support/shell/TestShellRoot.h"
#include "text/Label.h"

namespace {

using namespace e2d_test;

// The frames every screen shows, as the screens name them.
const char* const kYes = "main_btn_yes.png";
const char* const kNo = "main_btn_no.png";
const char* const kClose = "main_btn_close.png";
const char* const kBack = "main_btn_back.png";

/** The game's video calls answered by the shell's video networks, as the application's own
 *  backend answers them; the other calls are recorded. Installed while it lives. */
class ShellVideoBridge : public RecordingBridge
{
public:
    ShellVideoBridge() : _previous(BridgeBackend::current()) { BridgeBackend::install(this); }
    ~ShellVideoBridge() override
    {
        BridgeBackend::install(_previous == RecordingBridge::getDefault() ? nullptr : _previous);
    }

    int getIncentiveRateA() override { return DesktopRewardVideo::getIncentiveRateA(); }
    int getIncentiveRateU() override { return DesktopRewardVideo::getIncentiveRateU(); }
    int getIncentiveRateM() override { return DesktopRewardVideo::getIncentiveRateM(); }
    bool canShowVideoNetworkU() override { return DesktopRewardVideo::canShowVideoNetworkU(); }
    bool canShowVideoNetworkM() override { return DesktopRewardVideo::canShowVideoNetworkM(); }
    void showVideoNetworkA() override { DesktopRewardVideo::showVideoNetworkA(); }
    bool showVideoNetworkU() override { return DesktopRewardVideo::showVideoNetworkU(); }
    bool showVideoNetworkM() override { return DesktopRewardVideo::showVideoNetworkM(); }

private:
    BridgeBackend* _previous;
};

class ScreensFit : public LayoutFixture
{
protected:
    /** Frames, each with a turn of the shell's run loop, as the launcher runs them. */
    void turn(int frames = 12)
    {
        for (int i = 0; i < frames; ++i)
        {
            step();
            ShellRunLoop::getInstance()->runDue();
        }
    }

    /** The title menu's child at the tag (the title scene holds the menu at its own tag). */
    static std::string menu(int tag) { return "9/" + std::to_string(tag); }

    /** The end of act 2 of a game in progress, with hearts left. */
    void openChapterEnd()
    {
        SaveDataManager::writeNewGame("奈奈", "郁田");
        SaveDataManager::setAct(0, 2);
        SaveDataManager::setConversationID(0, -1);
        SaveDataManager::setIsReviewed(true);
        world().runScene(ChapterEndLayer::createScene(false));
        advance(1.0f);
    }

    /** Presses the first (0) or second (1) button of the dialog at the path. */
    void answerDialog(const std::string& dialog, int button)
    {
        press(dialog + "/7/" + std::to_string(button == 0 ? 5 : 6));
        advance(0.3f);
    }

    /** A dialog of the game: its message and its buttons. */
    static Expect dialog(const std::string& path, const char* message, std::vector<std::string> buttons)
    {
        return Expect(path).texts({message}).buttons(buttons);
    }

    /** What the hearts panel at the path shows as its count ("4/5"). */
    std::string heartsCount(const std::string& panel)
    {
        auto* energy = find<EnergyLayer>(panel);
        EXPECT_NE(energy, nullptr) << "no hearts panel at " << panel << "\n" << world().sceneGraph();
        world().layOutLabels();
        return energy && energy->getCountLabel() ? energy->getCountLabel()->getString() : "(no hearts panel)";
    }

    /** The title screen as it opens. */
    static Expect title() { return Expect("TitleLayer").texts({"Velmor", "点击屏幕开始"}); }

    /** The title menu: its five buttons, its two round ones and the hearts panel. */
    Expect titleMenu()
    {
        return Expect(std::to_string(TitleLayer::kTagTitleMenu))
            .buttons({"title_menu_btn_newgame.png", "title_menu_btn_continue.png", "title_menu_btn_lord.png",
                      "title_menu_btn_profile.png", "title_menu_btn_album.png", "title_btn_setting.png",
                      "title_btn_help.png", "main_frame_energy.png", "main_btn_energy.png"})
            .texts({heartsCount(menu(TitleMenuLayer::kTagEnergy))});
    }

    /** The settings at the path with four or five rows. */
    static Expect settings(const std::string& path, int rows)
    {
        Expect e = Expect(path)
                       .texts({"设定", "音乐", "音效", "文字速度", "通知", "关", "小", "中", "大", "慢", "普通", "快", "开"})
                       .buttons({"main_btn_decide.png", "main_setting_btn_share.png", "main_setting_btn_left.png",
                                 "main_setting_btn_right.png"})
                       .hidesOpener();
        if (rows == 5)
            e.texts({"心型效果"});
        return e;
    }

    /** The save screen or the load screen at the path. */
    static Expect saveOrLoad(const std::string& path, bool save)
    {
        return Expect(path)
            .texts({save ? "存档" : "读档"})
            .pictures({"main_savedata_number_1.png", "main_savedata_number_2.png", "main_savedata_number_3.png"})
            .buttons({kBack, "main_savedata_frame.png"})
            .hidesOpener();
    }

    /** Whether a sprite of the running scene shows the sheet frame. */
    bool showsFrame(const std::string& name)
    {
        e2d::SpriteFrame* frame = e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        std::vector<e2d::Node*> pending{world().runningScene()};
        while (frame && !pending.empty() && pending.back())
        {
            e2d::Node* node = pending.back();
            pending.pop_back();
            auto* sprite = dynamic_cast<e2d::Sprite*>(node);
            if (sprite && sprite->getTexture() == frame->getTexture() && sprite->getTextureRect().equals(frame->getRect()))
                return true;
            for (e2d::Node* child : node->getChildren())
                pending.push_back(child);
        }
        return false;
    }

    /** The title of a player between two acts, with a save in slot 1 and one item. */
    void runTitleOfAPlayerBetweenActs()
    {
        SaveDataManager::writeNewGame("奈奈", "郁田");
        SaveDataManager::setAct(0, 2);
        SaveDataManager::setConversationID(0, -1);
        SaveDataManager::setAct(1, 3);
        SaveDataManager::setSaveDataDate(1, 1700000000);
        SaveDataManager::setEnergyItem(1);
        advance(1.0f);
        world().runScene(TitleLayer::createScene());
        advance(1.0f);
    }

    /** A game scene that resumes the act at the conversation's first line; frames pass until
     *  its message window stands. */
    void playFrom(int act, int conversation)
    {
        SaveDataManager::writeNewGame("奈奈", "郁田");
        {
            SaveDataManager::Batch batch;
            SaveDataManager::setAct(0, act);
            SaveDataManager::setActBranch(0, -1);
            SaveDataManager::setActBranchRoute(0, "");
            SaveDataManager::setConversationID(0, conversation);
            SaveDataManager::setConversationBranchID(0, 0);
        }
        world().runScene(GameScene::create(0));
        ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
    }

    /** Lines are played until the node at the path stands (at most `seconds` of play). */
    bool playUntil(const std::string& path, float seconds)
    {
        return playUntilDone([this, path]() { return find<e2d::Node>(path) != nullptr; }, seconds);
    }
    /** Lines are played until a sprite shows the frame. */
    bool playUntilShown(const std::string& frame, float seconds)
    {
        return playUntilDone([this, frame]() { return showsFrame(frame); }, seconds);
    }
    bool playUntilDone(const std::function<bool()>& done, float seconds)
    {
        return world().advanceUntil(
            [this, done]() {
                if (done())
                    return true;
                if (find<ConversationLayer>("1/3"))
                {
                    std::string failure;
                    world().playLine(&failure);
                }
                return false;
            },
            seconds);
    }

    /** The text of the message window's line; empty without a window or before its line. */
    std::string messageText()
    {
        auto* window = find<ConversationLayer>("1/3");
        return window && window->getMessageLabel() ? window->getMessageLabel()->getString() : std::string();
    }

    /** A question's screen: the answers' words, each on a button of its own. */
    static Expect question(const std::vector<std::string>& answers)
    {
        return Expect("1/4").texts(answers).buttons(answers).buttons({"main_btn_choices.png"});
    }

    /** Presses the answer of that number as a player would (it must be large enough to). */
    void pressAnswer(int k) { press("1/4/2/" + std::to_string(k)); }

    /** The game's share posted over a story scene, as the chapter end posts it: its sheet, or null
     *  (the test has failed then). */
    OverlaySheet* postShare(TestShellRoot& root)
    {
        root.getOverlayHost()->fitToWindow();
        world().runScene(GameScene::create(0));
        turn();
        SocialManager::launchTwitterWithImage(ShareText::message(), ShareText::imagePath(), true);
        turn();
        EXPECT_EQ(root.sheets().size(), 1u);
        return root.sheets().size() == 1 ? dynamic_cast<OverlaySheet*>(root.sheets().back()) : nullptr;
    }

    /** The share sheet: its words, its buttons, and the shared picture filling its frame. */
    static Expect shareSheet(OverlaySheet* sheet)
    {
        return Expect(sheet, "the share sheet")
            .texts({"Twitter", ShareText::kLine})
            .buttons({"Post", "Cancel"})
            .fills(sheet->getBodyView(), "the shared picture");
    }

    /** The answers of a question as the pack's choice list writes them. */
    static std::vector<std::string> answersOf(const std::string& act, int question)
    {
        std::vector<std::string> answers;
        std::string error;
        content::PackManifests manifests;
#ifdef VELMOR_MANIFEST_DIR
        EXPECT_TRUE(manifests.load(VELMOR_MANIFEST_DIR, &error)) << error;
#endif
        for (const content::Choice& choice : manifests.choices)
        {
            if (choice.key == act && choice.question == question)
                answers.push_back(choice.text);
        }
        return answers;
    }
};

TEST_P(ScreensFit, TheTitleAndEveryScreenOfItsMenu)
{
    runTitleOfAPlayerBetweenActs();
    look("title", title());
    tap("2/1");
    advance(0.5f);
    ASSERT_NE(find<TitleMenuLayer>("9"), nullptr) << world().sceneGraph();
    look("title-menu", titleMenu());

    // Name entry, help, settings, load.
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagNewGame));
    advance(0.3f);
    look("name-entry", Expect(menu(TitleMenuLayer::kTagNewGameScreen))
                           .texts({"新游戏", "请输入主人公的名字", "姓", "名", "郁田", "奈奈"})
                           .buttons({kBack, "main_btn_decide.png"})
                           .hidesOpener());
    tap(menu(TitleMenuLayer::kTagNewGameScreen) + "/7/8");
    advance(0.3f);

    tap(menu(TitleMenuLayer::kTagSmallMenu) + "/" + std::to_string(TitleMenuLayer::kTagHelp));
    advance(0.5f);
    look("help", Expect(menu(TitleMenuLayer::kTagHelpScreen)).pictures({"help_help.png"}).hidesOpener());
    world().tapAt(world().designSize().width * 0.5f, world().designSize().height * 0.5f);
    advance(0.5f);

    tap(menu(TitleMenuLayer::kTagSmallMenu) + "/" + std::to_string(TitleMenuLayer::kTagSetting));
    advance(1.5f);
    look("settings-4-rows", settings(menu(TitleMenuLayer::kTagSettingScreen), 4));
    tap(menu(TitleMenuLayer::kTagSettingScreen) + "/36/48");
    advance(0.3f);

    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagLoad));
    advance(0.3f);
    const std::string load = menu(TitleMenuLayer::kTagLoadScreen);
    look("load", saveOrLoad(load, false).texts({"第3章", SaveLoadLayer::kNoDataText}));
    tap(load + "/8/9");
    advance(0.3f);
    look("dialog-load", dialog(load + "/22", SaveLoadLayer::kLoadQuestion, {kYes, kNo}));
    answerDialog(load + "/22", 1);
    tap(load + "/8/13");
    advance(0.3f);

    // The settings with the fifth row, once a good ending has been reached.
    SaveDataManager::setClearCount(1);
    tap(menu(TitleMenuLayer::kTagSmallMenu) + "/" + std::to_string(TitleMenuLayer::kTagSetting));
    advance(1.5f);
    look("settings-5-rows", settings(menu(TitleMenuLayer::kTagSettingScreen), 5));
    tap(menu(TitleMenuLayer::kTagSettingScreen) + "/36/48");
    advance(0.3f);

    // Continue between two acts asks for a heart.
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagContinue));
    advance(0.3f);
    look("dialog-next-story", dialog(menu(TitleMenuLayer::kTagDialog), TitleMenuLayer::kNextStoryQuestion, {kYes, kNo}));
    answerDialog(menu(TitleMenuLayer::kTagDialog), 1);

    // The title's one-time notice after the first good ending.
    world().runScene(TitleLayer::createScene());
    advance(1.0f);
    look("dialog-title-notice", dialog(std::to_string(TitleLayer::kTagNotice), TitleLayer::kNoticeText, {kClose}));
    answerDialog(std::to_string(TitleLayer::kTagNotice), 0);

    // A new game: the name entry's decide spends a heart and shows the loading screen.
    tap("2/1");
    advance(0.5f);
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagNewGame));
    advance(0.3f);
    tap(menu(TitleMenuLayer::kTagNewGameScreen) + "/7/9");
    advance(2.0f);
    look("loading", Expect("LoadingLayer").texts({"读取中"}).pictures({"loading_gage_full.png", "main_medjed.png"}));
}

TEST_P(ScreensFit, TheProfileAndAlbumPages)
{
    runTitleOfAPlayerBetweenActs();
    tap("2/1");
    advance(0.5f);
    ASSERT_NE(find<TitleMenuLayer>("9"), nullptr) << world().sceneGraph();
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagProfile));
    advance(0.3f);
    const std::string profile = menu(TitleMenuLayer::kTagProfileScreen);
    const char* const names[] = {"荷鲁斯", "梅杰德", "阿努比斯"};
    for (int page = 1; page <= 3; ++page)
    {
        // Each page its own character, and arrows only where there is a page to go to.
        Expect e = Expect(profile).texts({"人物介绍", names[page - 1]}).buttons({kBack}).hidesOpener();
        if (page > 1)
            e.buttons({"main_profile_btn_left.png"});
        if (page < 3)
            e.buttons({"main_profile_btn_right.png"});
        look("profile-" + std::to_string(page), e);
        if (page < 3)
            tap(profile + "/9/11");
        advance(0.2f);
    }
    tap(profile + "/9/12");
    advance(0.3f);

    for (int page = 1; page <= 4; ++page)
    {
        for (int index = 1; index <= 7; ++index)
            SaveDataManager::setStillRemoval(page, index, true);
    }
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagAlbum));
    advance(0.3f);
    const std::string album = menu(TitleMenuLayer::kTagAlbumScreen);
    const char* const albumPages[] = {"荷鲁斯", "梅杰德", "阿努比斯", "其他"};
    for (int page = 1; page <= 4; ++page)
    {
        Expect e = Expect(album)
                       .texts({"相册", albumPages[page - 1], "/23"})
                       .buttons({kBack, "main_thumbnail_" + std::to_string(page) + "_1.png"})
                       .hidesOpener();
        if (page > 1)
            e.buttons({"main_album_btn_left.png"});
        if (page < 4)
            e.buttons({"main_album_btn_right.png"});
        look("album-" + std::to_string(page), e);
        if (page < 4)
            tap(album + "/7/" + std::to_string(AlbumLayer::kTagRight));
        advance(0.2f);
    }
    tap(album + "/7/" + std::to_string(AlbumLayer::kTagThumbnail));
    advance(1.2f);
    look("album-still", Expect(album + "/" + std::to_string(AlbumLayer::kTagStill)).buttons({"main_still_4_1.png"}));
    world().tapAt(world().designSize().width * 0.5f, world().designSize().height * 0.5f);
    advance(0.7f);
    tap(album + "/7/" + std::to_string(AlbumLayer::kTagBack));
    advance(0.3f);

}

TEST_P(ScreensFit, TheHeartsPanelItsItemsAndTheStore)
{
    // One heart spent an hour ago, and one item.
    TimersManager::getInstance()->useSlot(TimersManager::kHearts);
    runTitleOfAPlayerBetweenActs();
    tap("2/1");
    advance(0.5f);
    ASSERT_NE(find<TitleMenuLayer>("9"), nullptr) << world().sceneGraph();

    // The hearts panel with its countdown, then its items and the store.
    const std::string energy = menu(TitleMenuLayer::kTagEnergy);
    tap(energy + "/3/4");
    auto* panel = find<EnergyLayer>(energy);
    ASSERT_NE(panel, nullptr) << world().sceneGraph();
    world().layOutLabels();
    look("hearts-countdown", titleMenu().pictures({EnergyLayer::kTimeFrame}).texts({panel->getTimeLabel()->getString()}));
    tap(energy + "/3/4");
    tap(energy + "/3/5");
    advance(0.3f);
    const std::string items = energy + "/9";
    const auto itemScreen = [&items]() {
        return Expect(items)
            .texts({"道具", "五颗心", "回复5颗心", "持有数"})
            .buttons({"main_item_frame.png", "main_item_btn_shop.png", kClose});
    };
    look("items", itemScreen().texts({"1个"}));
    tap(items + "/4/5");
    advance(0.3f);
    look("dialog-use-item", dialog(items + "/17", ItemLayer::kUseQuestion, {kYes, kNo}));
    answerDialog(items + "/17", 0);
    advance(0.3f);
    look("dialog-hearts-given", dialog(items + "/17", ItemLayer::kHeartsGiven, {kClose}));
    answerDialog(items + "/17", 0);
    // No item left.
    tap(items + "/4/5");
    advance(0.3f);
    look("dialog-no-item", dialog(items + "/17", ItemLayer::kNoItem, {kClose}));
    answerDialog(items + "/17", 0);

    tap(items + "/12/13");
    advance(0.3f);
    ASSERT_NE(find<StoreLayer>(items + "/16"), nullptr) << world().sceneGraph();
    look("store", Expect(items + "/16")
                      .texts({"商店", "一颗心", "观看动画回复一颗心。", "免费"})
                      .buttons({"main_item_frame.png", kClose}));
    press(find<e2d::Node>(items + "/16/4/5"), "the store's offer");
    advance(0.3f);
    look("dialog-video-question", dialog(items + "/16/19", StoreLayer::kQuestion, {kYes, kNo}));
    answerDialog(items + "/16/19", 1);
    press(find<e2d::Node>(items + "/16/16")->getChildren().at(0), "the store's close button");
    advance(0.3f);
    tap(items + "/14/15");
    advance(0.3f);

    // Without hearts the name entry's decide offers the way back to the title.
    while (TimersManager::getInstance()->useSlot(TimersManager::kHearts))
    {
    }
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagNewGame));
    advance(0.3f);
    tap(menu(TitleMenuLayer::kTagNewGameScreen) + "/7/9");
    advance(0.3f);
    look("dialog-no-hearts",
         dialog(menu(TitleMenuLayer::kTagNewGameScreen) + "/16", NewGameLayer::kNoHeartsQuestion, {kYes, kNo}));
}

TEST_P(ScreensFit, ThePlayAndItsScreens)
{
    SaveDataManager::writeNewGame("奈奈", "郁田");
    TimersManager::getInstance()->useSlot(TimersManager::kHearts);
    world().runScene(GameScene::create(0));
    ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
    // A line typed out whole.
    world().tapAt(world().designSize().width * 0.5f, 150.0f);
    step(2);
    ASSERT_FALSE(messageText().empty()) << world().sceneGraph();
    const std::string count = heartsCount("1/EnergyLayer");
    auto* speaker = find<e2d::Label>("1/3/" + std::to_string(ConversationLayer::kTagNamePlate) + "/" +
                                     std::to_string(ConversationLayer::kTagName));
    ASSERT_NE(speaker, nullptr) << world().sceneGraph();
    look("message-line", Expect("1")
                             .texts({messageText(), speaker->getString(), count})
                             .buttons({"main_btn_log.png", "main_btn_menu.png", "main_btn_auto_off.png",
                                       "main_btn_skip_off.png", "main_btn_energy.png"}));

    // Lines enough for a backlog that scrolls, then the backlog: the last line read stands in it.
    std::string lastRead;
    for (int line = 0; line < 9; ++line)
    {
        // A line begins a moment after its window.
        ASSERT_TRUE(world().advanceUntil([this]() { return !messageText().empty(); }, 3.0f)) << world().sceneGraph();
        lastRead = messageText();
        playLine();
    }
    ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
    tap("1/3/13/9");
    advance(0.3f);
    ASSERT_NE(find<e2d::Node>("1/3/14"), nullptr) << world().sceneGraph();
    look("backlog", Expect("1/3/14").texts({lastRead}).buttons({kBack}).pictures({"main_log_scrollbar_slider.png"}));
    press(find<e2d::Node>("1/3/14/6")->getChildren().at(0), "the backlog's back button");
    advance(0.3f);

    // The question of the act's fourth conversation.
    ASSERT_TRUE(playUntil("1/4", 60.0f)) << world().sceneGraph();
    advance(0.5f);
    look("question", question(answersOf("act1", 1)));
    pressAnswer(1);

    // The in-game menu, its save screen and question; the hearts stay readable through its dim.
    ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
    tap("1/3/13/12");
    advance(0.5f);
    ASSERT_NE(find<GameMenuLayer>("202"), nullptr) << world().sceneGraph();
    look("game-menu", Expect("202")
                          .buttons({"main_menu_btn_save.png", "main_menu_btn_load.png", "main_menu_btn_help.png",
                                    "main_menu_btn_setting.png", "main_menu_btn_title.png", "main_menu_btn_close.png"})
                          .throughDim({count}));
    tap("202/4/" + std::to_string(GameMenuLayer::kTagSave));
    advance(0.3f);
    look("save", saveOrLoad("202/20", true).texts({SaveLoadLayer::kNoDataText}));
    tap("202/20/8/9");
    advance(0.3f);
    look("dialog-save", dialog("202/20/22", SaveLoadLayer::kCreateQuestion, {kYes, kNo}));
    answerDialog("202/20/22", 0);
    tap("202/20/8/13");
    advance(0.3f);
    tap("202/4/" + std::to_string(GameMenuLayer::kTagClose));
    advance(0.3f);
}

TEST_P(ScreensFit, TheInGameMenusScreens)
{
    // A game saved in slot 1, played on.
    playFrom(1, 10);
    ASSERT_TRUE(SaveSlots::copy(0, 1));
    SaveDataManager::setSaveDataDate(1, 1700000000);
    playLine();
    ASSERT_TRUE(waitFor("1/3", 3.0f)) << world().sceneGraph();
    tap("1/3/13/12");
    advance(0.5f);
    ASSERT_NE(find<GameMenuLayer>("202"), nullptr) << world().sceneGraph();

    // Settings and help over the menu: the menu does not show through.
    tap("202/4/" + std::to_string(GameMenuLayer::kTagSetting));
    advance(1.5f);
    const std::string settingsPath = "202/" + std::to_string(GameMenuLayer::kTagSettingScreen);
    look("game-settings", settings(settingsPath, 4));
    tap(settingsPath + "/36/48");
    advance(0.5f);
    tap("202/4/" + std::to_string(GameMenuLayer::kTagHelp));
    advance(0.5f);
    look("game-help",
         Expect("202/" + std::to_string(GameMenuLayer::kTagHelpScreen)).pictures({"help_help.png"}).hidesOpener());
    world().tapAt(world().designSize().width * 0.5f, world().designSize().height * 0.5f);
    advance(0.5f);

    // Saving over slot 1 asks first.
    tap("202/4/" + std::to_string(GameMenuLayer::kTagSave));
    advance(0.3f);
    tap("202/20/8/9");
    advance(0.3f);
    look("dialog-overwrite", dialog("202/20/22", SaveLoadLayer::kOverwriteQuestion, {kYes, kNo}));
    answerDialog("202/20/22", 1);
    tap("202/20/8/13");
    advance(0.3f);

    // A load that cannot be written says so.
    tap("202/4/" + std::to_string(GameMenuLayer::kTagLoad));
    advance(0.3f);
    tap("202/21/8/9");
    advance(0.3f);
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Write);
    press("202/21/22/7/5");
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    advance(0.3f);
    look("dialog-load-failed", dialog("202/21/22", SaveLoadLayer::kLoadFailed, {kClose}));
    answerDialog("202/21/22", 0);
}

TEST_P(ScreensFit, AQuestionWithThreeAnswersAndEachAnswerPicksItsWay)
{
    // The question of act 6 has three answers; answer n leads to conversation n × 1000.
    const std::vector<std::string> answers = answersOf("act6", 1);
    ASSERT_EQ(answers.size(), 3u);
    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE("answer " + std::to_string(k));
        playFrom(6, 30);
        ASSERT_TRUE(playUntil("1/4", 30.0f)) << world().sceneGraph();
        advance(0.5f);
        if (k == 1)
            look("question-3-answers", question(answers));
        // The tap goes through the window's entry at the answer's place on the window, and only
        // to an answer a player could press.
        pressAnswer(k);
        ASSERT_TRUE(world().advanceUntil([]() { return SaveDataManager::getConversationID(0) != 30; }, 5.0f));
        EXPECT_EQ(SaveDataManager::getConversationID(0), k * 1000);
    }
}

TEST_P(ScreensFit, TheGoodAndTheBadEnd)
{
    // The bad end of act 6's first answer, then the chapter end of a run that is over.
    SaveDataManager::setIsReviewed(true);
    playFrom(6, 1000);
    ASSERT_TRUE(playUntilShown("main_logo_gameover.png", 60.0f)) << world().sceneGraph();
    advance(1.5f);
    look("bad-end", Expect("1").texts({"游戏结束"}));
    world().tapAt(world().designSize().width * 0.5f, world().designSize().height * 0.5f);
    ASSERT_TRUE(world().advanceUntil([this]() { return find<ChapterEndLayer>("1") != nullptr; }, 10.0f))
        << world().sceneGraph();
    advance(1.0f);
    look("bad-end-chapter-end", Expect("1").buttons({"main_btn_titleback.png"}).texts({heartsCount("1/8")}));

    // The good end of act 17 without a route, the chapter end, then the title's notice.
    playFrom(17, 20000);
    ASSERT_TRUE(playUntilShown("main_logo_fin.png", 60.0f)) << world().sceneGraph();
    advance(1.5f);
    look("good-end", Expect("1").texts({"完"}));
    world().tapAt(world().designSize().width * 0.5f, world().designSize().height * 0.5f);
    ASSERT_TRUE(world().advanceUntil([this]() { return find<ChapterEndLayer>("1") != nullptr; }, 10.0f))
        << world().sceneGraph();
    advance(1.0f);
    look("good-end-chapter-end", Expect("1").buttons({"main_btn_titleback.png"}).texts({heartsCount("1/8")}));
    press(find<e2d::Node>("1/3")->getChildren().at(0), "the title-back button");
    ASSERT_TRUE(world().advanceUntil([this]() { return find<TitleLayer>("TitleLayer") != nullptr; }, 5.0f));
    advance(1.0f);
    look("good-end-title-notice", dialog(std::to_string(TitleLayer::kTagNotice), TitleLayer::kNoticeText, {kClose}));
}

TEST_P(ScreensFit, TheChapterEnds)
{
    // An act's end with hearts left: the next story's question.
    openChapterEnd();
    const auto chapterEnd = [this]() {
        return Expect("1").buttons({"main_btn_titleback.png", "main_frame_energy.png", "main_btn_energy.png"})
            .texts({heartsCount("1/8")});
    };
    look("chapter-end", chapterEnd().buttons({"main_btn_nextstory.png"}));
    press(find<e2d::Node>("1/3")->getChildren().at(0), "the next story button");
    advance(0.3f);
    look("dialog-chapter-next-story", dialog("1/10", ChapterEndLayer::kNextStoryQuestion, {kYes, kNo}));
    answerDialog("1/10", 1);

    // Without hearts: the share offer comes by itself.
    while (TimersManager::getInstance()->useSlot(TimersManager::kHearts))
    {
    }
    world().runScene(ChapterEndLayer::createScene(false));
    advance(1.0f);
    look("dialog-share-offer", dialog("1/10", ChapterEndLayer::kShareOffer, {kYes, kNo}));

    // The run's end asks for a review.
    TimersManager::getInstance()->addSlots(TimersManager::kHearts, 5);
    SaveDataManager::setIsReviewed(false);
    SaveDataManager::setAct(0, 0);
    world().runScene(ChapterEndLayer::createScene(true));
    advance(1.0f);
    look("dialog-review-request", dialog("1/10", ChapterEndLayer::kReviewRequest, {kYes, kNo}));
    answerDialog("1/10", 1);
    look("chapter-end-run-over", chapterEnd());
}

TEST_P(ScreensFit, TheShellsShareAndReviewSheets)
{
    ShellStateReset reset;
    TestShellRoot root;
    OverlaySheet* share = postShare(root);
    ASSERT_NE(share, nullptr);
    look("share-sheet", shareSheet(share));
    ShellRoot::dismissFromCurrent(root.sheets().back());
    turn();
    SocialManager::showReview();
    turn();
    ASSERT_EQ(root.sheets().size(), 1u);
    look("review-sheet", Expect(root.sheets().back(), "the review sheet").texts({"App Store"}).buttons({"Close"}));
    ShellRoot::dismissFromCurrent(root.sheets().back());
    turn();
}

TEST_P(ScreensFit, TheVideoSheetAndItsFailure)
{
    ShellStateReset reset;
    TestShellRoot root;
    root.getOverlayHost()->fitToWindow();
    ShellVideoBridge videos;
    installShellMessageBox();
    IncentiveVideoAdManager::initIncentiveVideoAd();
    UserDefaultAccess::setInt(RemoteKeys::kStoreIncentiveRateU, 1);

    runTitleOfAPlayerBetweenActs();
    tap("2/1");
    advance(0.5f);
    const std::string items = menu(TitleMenuLayer::kTagEnergy) + "/9";
    tap(menu(TitleMenuLayer::kTagEnergy) + "/3/5");
    advance(0.3f);
    tap(items + "/12/13");
    advance(0.3f);
    const std::string store = items + "/16";
    ASSERT_NE(find<StoreLayer>(store), nullptr) << world().sceneGraph();

    // The video runs its countdown over the game, then can be closed: a heart is given.
    press(store + "/4/5");
    advance(0.3f);
    answerDialog(store + "/19", 0);
    turn();
    ASSERT_EQ(root.sheets().size(), 1u);
    auto* sheet = dynamic_cast<OverlaySheet*>(root.sheets().back());
    ASSERT_NE(sheet, nullptr);
    look("video-sheet",
         Expect(sheet, "the video sheet").texts({"video · network U", "The video ends in"}).buttons({"Skip"}));
    turn(6 * 60);
    look("video-sheet-ended",
         Expect(sheet, "the video sheet").texts({"video · network U", "The video has ended"}).buttons({"Close"}));
    press(sheet->getButton("Close"), "the video's close button");
    turn();
    ASSERT_TRUE(root.sheets().empty());
    look("dialog-video-heart", dialog(store + "/19", StoreLayer::kHeartGiven, {kClose}));
    answerDialog(store + "/19", 0);

    // No network has a video: the message box says so.
    UserDefaultAccess::setInt(RemoteKeys::kStoreIncentiveRateU, 0);
    press(store + "/4/5");
    advance(0.3f);
    answerDialog(store + "/19", 0);
    turn();
    const std::vector<OverlayAlert*> alerts = viewsOfType<OverlayAlert>(root.getOverlayHost());
    ASSERT_EQ(alerts.size(), 1u);
    look("video-failed", Expect(alerts.back(), "the message box")
                             .texts({StoreLayer::kRetryTitle, StoreLayer::kRetryMessage})
                             .buttons({"OK"}));
    press(alerts.back()->getButton(0), "the message box's button");
    turn();
    EXPECT_TRUE(viewsOfType<OverlayAlert>(root.getOverlayHost()).empty());
    uninstallShellMessageBox();
}

TEST_P(ScreensFit, TheAppInformationPage)
{
    ShellStateReset reset;
    TestShellRoot root;
    root.getOverlayHost()->fitToWindow();
    world().runScene(TitleLayer::createScene());
    turn();
    AppInfoViewController page;
    page.setUrl("https://velmor.example/app");
    root.presentSheet(page.getView(), nullptr);
    turn();
    look("app-info", Expect(page.getView(), "the app information page")
                         .texts({AppInfoViewController::kTitle, "https://velmor.example/app"})
                         .buttons({AppInfoViewController::kOpenButton, AppInfoViewController::kCloseButton}));
    press(page.getView()->getButton(AppInfoViewController::kCloseButton), "the page's close button");
    turn();
    EXPECT_TRUE(root.sheets().empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, ScreensFit, ::testing::ValuesIn(testedFrameSizes()), frameSizeName);

/** The check on the game's own screens, broken as a player would meet them: each break is found
 *  and named, and the screen made whole again passes. One frame size shows it. */
class BrokenScreens : public ScreensFit
{
protected:
    static std::vector<std::string> rulesOf(const std::vector<LayoutFault>& faults)
    {
        std::vector<std::string> rules;
        for (const LayoutFault& f : faults)
            rules.push_back(f.rule);
        return rules;
    }

    /** Each fault names one of the words. */
    static void expectEachNamesOneOf(const std::vector<LayoutFault>& faults, const std::vector<std::string>& words)
    {
        for (const LayoutFault& f : faults)
        {
            bool named = false;
            for (const std::string& word : words)
                named = named || f.message.find(word) != std::string::npos;
            EXPECT_TRUE(named) << f.message;
        }
    }
};

TEST_P(BrokenScreens, TheTitleMenuBrokenIsSeenAsAPlayerSeesIt)
{
    runTitleOfAPlayerBetweenActs();
    tap("2/1");
    advance(0.5f);
    e2d::Node* buttons = find<e2d::Node>(menu(TitleMenuLayer::kTagMenu));
    e2d::Node* dim = find<e2d::Node>(menu(TitleMenuLayer::kTagDim));
    e2d::Node* newGame = find<e2d::Node>(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagNewGame));
    ASSERT_TRUE(buttons && dim && newGame) << world().sceneGraph();
    const std::vector<std::string> five = {"title_menu_btn_newgame.png", "title_menu_btn_continue.png",
                                           "title_menu_btn_lord.png", "title_menu_btn_profile.png",
                                           "title_menu_btn_album.png"};
    std::vector<LayoutFault> faults = faultsOf("title-menu", titleMenu());
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);

    // Its five buttons hidden: each is missed.
    buttons->setVisible(false);
    faults = faultsOf("title-menu", titleMenu());
    EXPECT_EQ(rulesOf(faults), std::vector<std::string>(5, "not shown")) << ScreenLayoutCheck::describe(faults);
    expectEachNamesOneOf(faults, five);
    buttons->setVisible(true);

    // Its own dim raised over everything it shows: a black screen.
    dim->setLocalZOrder(100);
    faults = faultsOf("title-menu", titleMenu());
    EXPECT_EQ(rulesOf(faults), std::vector<std::string>(10, "covered")) << ScreenLayoutCheck::describe(faults);
    expectEachNamesOneOf(faults, {"is covered by colour layer (9/1)"});
    dim->setLocalZOrder(TitleMenuLayer::kTagDim);

    // One button moved off the window.
    const e2d::Vec2 place = newGame->getPosition();
    newGame->setPosition(place.x - 1000.0f, place.y);
    faults = faultsOf("title-menu", titleMenu());
    ASSERT_FALSE(faults.empty());
    for (const LayoutFault& f : faults)
        EXPECT_EQ(f.rule, "off the window") << f.message;
    EXPECT_NE(ScreenLayoutCheck::describe(faults).find("expected button title_menu_btn_newgame.png"), std::string::npos)
        << ScreenLayoutCheck::describe(faults);
    newGame->setPosition(place);
    faults = faultsOf("title-menu", titleMenu());
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);

    // The title under its menu is not the screen on top.
    faults = faultsOf("title", title());
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0].rule, "not on top");
    EXPECT_NE(faults[0].message.find("TitleMenuLayer (9) is drawn over it"), std::string::npos) << faults[0].message;

    // A tap that opens nothing: the settings the look means are not there.
    faults = faultsOf("settings-4-rows", settings(menu(TitleMenuLayer::kTagSettingScreen), 4));
    EXPECT_EQ(rulesOf(faults), std::vector<std::string>{"not on top"}) << ScreenLayoutCheck::describe(faults);
    expectEachNamesOneOf(faults, {"9/24 did not open"});

    // A page turn that does nothing: the profile's second page is not the first.
    tap(menu(TitleMenuLayer::kTagMenu) + "/" + std::to_string(TitleMenuLayer::kTagProfile));
    advance(0.3f);
    faults = faultsOf("profile-2", Expect(menu(TitleMenuLayer::kTagProfileScreen)).texts({"梅杰德"}));
    EXPECT_EQ(rulesOf(faults), std::vector<std::string>{"not shown"}) << ScreenLayoutCheck::describe(faults);
    expectEachNamesOneOf(faults, {"expected text \"梅杰德\" is not drawn on ProfileLayer"});
}

TEST_P(BrokenScreens, TheSoundEffectsStepsFadedAreSeenBesideTheMusicsSteps)
{
    // The look names 关, 小, 中 and 大 once; the music's row shows them too, and reads.
    runTitleOfAPlayerBetweenActs();
    tap("2/1");
    advance(0.5f);
    tap(menu(TitleMenuLayer::kTagSmallMenu) + "/" + std::to_string(TitleMenuLayer::kTagSetting));
    advance(1.5f);
    const std::string screen = menu(TitleMenuLayer::kTagSettingScreen);
    std::vector<LayoutFault> faults = faultsOf("settings-4-rows", settings(screen, 4));
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);

    // The sound effects' steps at 25% opacity over the row's frame.
    std::vector<std::string> steps;
    for (int step = 0; step < GameSettingLayer::kSteps; ++step)
    {
        const int tag = GameSettingLayer::kTagStep + 4 * GameSettingLayer::kRowSE + step;
        steps.push_back(screen + "/" + std::to_string(tag));
        auto* image = find<e2d::Node>(steps.back());
        ASSERT_NE(image, nullptr) << world().sceneGraph();
        image->setOpacity(64);
    }
    faults = faultsOf("settings-4-rows", settings(screen, 4));
    EXPECT_EQ(rulesOf(faults), std::vector<std::string>(4, "low contrast"))
        << ScreenLayoutCheck::describe(faults);
    for (const std::string& step : steps)
        EXPECT_NE(ScreenLayoutCheck::describe(faults).find("(" + step + ")"), std::string::npos)
            << step << " in:\n" << ScreenLayoutCheck::describe(faults);
    for (const std::string& step : steps)
        find<e2d::Node>(step)->setOpacity(255);
    faults = faultsOf("settings-4-rows", settings(screen, 4));
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);
}

TEST_P(BrokenScreens, AnAnswerShrunkToASpeckOrWordsLikeItsButtonAreSeen)
{
    const std::vector<std::string> answers = answersOf("act6", 1);
    ASSERT_EQ(answers.size(), 3u);
    playFrom(6, 30);
    ASSERT_TRUE(playUntil("1/4", 30.0f)) << world().sceneGraph();
    advance(0.5f);
    auto* third = find<e2d::MenuItemSprite>("1/4/2/3");
    ASSERT_NE(third, nullptr) << world().sceneGraph();
    auto* words = dynamic_cast<e2d::Label*>(third->getNormalImage()->getChildByName(AlternativeLayer::kTextName));
    ASSERT_NE(words, nullptr) << world().sceneGraph();
    std::vector<LayoutFault> faults = faultsOf("question-3-answers", question(answers));
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);

    // A speck: its words are not read, its button is not pressed, and the look does not press it.
    third->setScale(0.08f);
    faults = faultsOf("question-3-answers", question(answers));
    EXPECT_EQ(rulesOf(faults), std::vector<std::string>(2, "too small")) << ScreenLayoutCheck::describe(faults);
    expectEachNamesOneOf(faults, {"1/4/2/3"});
    // Its words and its button.
    EXPECT_NE(ScreenLayoutCheck::describe(faults).find("expected text"), std::string::npos);
    EXPECT_NE(ScreenLayoutCheck::describe(faults).find("expected button"), std::string::npos);
    {
        ::testing::TestPartResultArray refused;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &refused);
            pressAnswer(3);
        }
        ASSERT_EQ(refused.size(), 1);
        EXPECT_NE(std::string(refused.GetTestPartResult(0).message()).find("too small to press"), std::string::npos)
            << refused.GetTestPartResult(0).message();
    }
    advance(0.3f);
    ASSERT_EQ(find<e2d::Node>("1/4/2/3"), third) << "the speck was pressed";
    EXPECT_EQ(SaveDataManager::getConversationID(0), 30);
    third->setScale(1.0f);

    // Its words in dark navy on the blue button, then in the button's own blue.
    const content::Colour lapis = content::palette::kLapis;
    for (const e2d::Color3B& colour : {e2d::Color3B(20, 28, 72), e2d::Color3B(lapis.r, lapis.g, lapis.b)})
    {
        SCOPED_TRACE("words in " + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
                     std::to_string(colour.b));
        words->setColor(colour);
        faults = faultsOf("question-3-answers", question(answers));
        EXPECT_EQ(rulesOf(faults), std::vector<std::string>{"low contrast"}) << ScreenLayoutCheck::describe(faults);
        expectEachNamesOneOf(faults, {"1/4/2/3"});
    }
    words->setColor(e2d::Color3B::WHITE);
    faults = faultsOf("question-3-answers", question(answers));
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);
}

TEST_P(BrokenScreens, ADialogsButtonsTintedDarkAreSeen)
{
    // The chapter end's question, whose yes and no are pictures of words the look names by frame.
    openChapterEnd();
    press(find<e2d::Node>("1/3")->getChildren().at(0), "the next story button");
    advance(0.3f);
    const Expect question = dialog("1/10", ChapterEndLayer::kNextStoryQuestion, {kYes, kNo});
    std::vector<LayoutFault> faults = faultsOf("dialog-chapter-next-story", question);
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);

    // Both tinted dark: 是 and 否 stand out from their faces by about 1.4:1.
    std::vector<e2d::Node*> faces;
    for (const char* button : {"1/10/7/5", "1/10/7/6"})
    {
        auto* item = find<e2d::MenuItemSprite>(button);
        ASSERT_NE(item, nullptr) << world().sceneGraph();
        faces.push_back(item->getNormalImage());
        faces.back()->setColor(e2d::Color3B(40, 40, 90));
    }
    faults = faultsOf("dialog-chapter-next-story", question);
    EXPECT_EQ(rulesOf(faults), std::vector<std::string>(2, "low contrast")) << ScreenLayoutCheck::describe(faults);
    expectEachNamesOneOf(faults, {"button \"是\"]", "button \"否\"]"});
    EXPECT_NE(ScreenLayoutCheck::describe(faults).find("否"), std::string::npos) << ScreenLayoutCheck::describe(faults);
    for (e2d::Node* face : faces)
        face->setColor(e2d::Color3B::WHITE);
    faults = faultsOf("dialog-chapter-next-story", question);
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);
}

TEST_P(BrokenScreens, ASharePictureShortOfItsFrameIsSeen)
{
    ShellStateReset reset;
    TestShellRoot root;
    OverlaySheet* sheet = postShare(root);
    ASSERT_NE(sheet, nullptr);
    OverlayView* frame = sheet->getBodyView();
    ASSERT_NE(frame, nullptr) << "the share sheet shows no picture";
    e2d::Sprite* picture = nullptr;
    std::vector<e2d::Node*> pending{frame};
    while (!picture && !pending.empty())
    {
        e2d::Node* node = pending.back();
        pending.pop_back();
        picture = dynamic_cast<e2d::Sprite*>(node);
        for (e2d::Node* child : node->getChildren())
            pending.push_back(child);
    }
    ASSERT_NE(picture, nullptr) << world().sceneGraph();

    // Drawn at its frame, whatever the sheet does today, it passes; at half its frame it does not.
    picture->setAnchorPoint(e2d::Vec2::ZERO);
    picture->setPosition(e2d::Vec2::ZERO);
    const e2d::Size frameSize = frame->getContentSize();
    const e2d::Size pictureSize = picture->getContentSize();
    picture->setScale(frameSize.width / pictureSize.width, frameSize.height / pictureSize.height);
    std::vector<LayoutFault> faults = faultsOf("share-sheet", shareSheet(sheet));
    EXPECT_TRUE(faults.empty()) << ScreenLayoutCheck::describe(faults);
    picture->setScale(0.5f * frameSize.width / pictureSize.width, 0.5f * frameSize.height / pictureSize.height);
    faults = faultsOf("share-sheet", shareSheet(sheet));
    EXPECT_EQ(rulesOf(faults), std::vector<std::string>{"short of its frame"}) << ScreenLayoutCheck::describe(faults);
    expectEachNamesOneOf(faults, {"the shared picture"});
    ShellRoot::dismissFromCurrent(sheet);
    turn();
}

INSTANTIATE_TEST_SUITE_P(OneFrame, BrokenScreens, ::testing::Values(FrameSize{480, 852}), frameSizeName);

} // namespace
