// The game scene: start or resumption by the saved conversation, the act's end once, the
// in-game menu over the play, the way back to the title, slot 0 that names nothing playable, a
// chapter end that cannot be made, and lines that come while the menu is open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/frame/Scheduler.h"
#include "text/Label.h"
#include "screens/SaveLoadLayer.h"
#include "core/io/AtomicFile.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/TransitionScene.h"
#include "screens/GameMenuLayer.h"
#include "screens/TitleLayer.h"
#include "story/InputLayer.h"
#include "story/SaveSlots.h"
#include "support/LogLines.h"
#include "PlayTestSupport.h"
#include "StageTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;

class GameSceneTest : public PlayFixture
{
protected:
    // False when no window is shown. Otherwise the director's scheduler says whether the window is
    // a paused target.
    bool windowPaused() const
    {
        ConversationLayer* w = window();
        return w && world().director()->getScheduler()->isTargetPaused(w);
    }

    /** Steps until the running scene is of the kind (a fade in between is waited out). */
    template <typename T>
    T* waitForScene(float limit)
    {
        // The dynamic_cast fails while a transition scene is running, so the wait covers the fade.
        // The result is null when `limit` seconds pass first.
        world().advanceUntil([this]() { return dynamic_cast<T*>(world().runningScene()) != nullptr; },
                             limit);
        return dynamic_cast<T*>(world().runningScene());
    }
};

struct StartCase
{
    int saved;
    bool resumed;
};

/** Its row in test names and messages. */
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << "saved " << c.saved << (c.resumed ? ", resumed" : ", from the start");
}

class GameSceneStartTest : public GameSceneTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(GameSceneStartTest, TheSavedConversationStartsOrResumesTheAct)
{
    const StartCase c = GetParam();
    atActStart(1, c.saved, 1);
    play();
    EXPECT_TRUE(scene()->isPlaying());
    EXPECT_TRUE(stage()->isStarted());
    if (!c.resumed)
    {
        EXPECT_EQ(gameLayer()->getConversationId(), 10) << "the act's first conversation at once";
        EXPECT_EQ(gameLayer()->getMessageIndex(), 0);
        return;
    }
    // A resumed act shows no window until its delay has passed.
    EXPECT_EQ(window(), nullptr);
    advance(0.85f);
    EXPECT_EQ(gameLayer()->getConversationId(), c.saved);
    EXPECT_EQ(gameLayer()->getMessageIndex(), 1);
}

// 0 and -1 both start the act from the top. Only 10, a real conversation, resumes.
INSTANTIATE_TEST_SUITE_P(Saved, GameSceneStartTest,
                         ::testing::Values(StartCase{0, false}, StartCase{-1, false},
                                           StartCase{10, true}));

TEST_F(GameSceneTest, BuildingTheSceneClearsSkipAndAuto)
{
    // Both settings are set before the scene is built, so that building it must be what clears
    // them to 0.
    SaveDataManager::setSettingTextSkip(1);
    SaveDataManager::setSettingTextAuto(1);
    GameScene* scene = GameScene::create(0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(SaveDataManager::getSettingTextSkip(), 0);
    EXPECT_EQ(SaveDataManager::getSettingTextAuto(), 0);
    EXPECT_NE(scene->getChildByTag(GameScene::kTagMargins), nullptr);
}

TEST_F(GameSceneTest, TwoActEndsFadeToTheChapterEndOnceWithTheFirstVerdict)
{
    std::vector<bool> verdicts;
    // The factory records each verdict it is asked to build an end for. It returns an empty scene.
    GameScene::setChapterEndFactoryForTesting([&verdicts](bool gameOver) -> e2d::Scene* {
        verdicts.push_back(gameOver);
        return e2d::Scene::create();
    });
    atActStart(1);
    GameScene* game = play();
    InputLayer* input = gameLayer()->getInputLayer();
    // Only the first of the two ends counts, so the verdict must be false.
    game->gameEnd(false);
    game->gameEnd(true);
    EXPECT_TRUE(game->isEnded());
    // Before 1.9 s the factory has not been called; by 2.1 s it has been called once. Input is off
    // by then and a transition scene runs.
    advance(1.9f);
    EXPECT_TRUE(verdicts.empty());
    advance(0.2f);
    EXPECT_THAT(verdicts, ElementsAre(false));
    EXPECT_FALSE(input->isInputEnabled());
    EXPECT_NE(dynamic_cast<e2d::TransitionScene*>(world().runningScene()), nullptr);
    // A second second must not build another end.
    advance(1.0f);
    EXPECT_THAT(verdicts, ElementsAre(false));
    // Cleared so that later tests build the real chapter end.
    GameScene::setChapterEndFactoryForTesting(nullptr);
}

TEST_F(GameSceneTest, TheMenuOpensOnceAndItsCloseResumesInputAndTheWindow)
{
    atActStart(1);
    GameScene* game = play();
    EventRecorder events({"StagePlay"});
    // The window is paused before the menu opens, so that closing the menu must be what resumes
    // it.
    window()->pauseConversation();
    game->openGameMenu();
    game->openGameMenu();
    int menus = 0;
    for (e2d::Node* child : game->getChildren())
        menus += child->getTag() == GameScene::kTagGameMenu;
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(gameLayer()->getInputLayer()->isInputEnabled());
    // StagePlay false is posted on each call, even though the menu opens once.
    EXPECT_THAT(events.events, ElementsAre("StagePlay false", "StagePlay false"));
    step();

    audio.clear();
    // Closing the menu removes node 202, enables input again, unpauses the window, and posts
    // StagePlay true. It also plays one click and resumes the music.
    tap("202/4/12");
    EXPECT_EQ(find<GameMenuLayer>("202"), nullptr);
    EXPECT_TRUE(gameLayer()->getInputLayer()->isInputEnabled());
    EXPECT_FALSE(windowPaused());
    EXPECT_EQ(events.events.back(), "StagePlay true");
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1) << "the scene plays the click";
    EXPECT_EQ(audio.count("resumeBackgroundMusic"), 1);
}

TEST_F(GameSceneTest, BackToTheTitleKeepsSlotZerosPosition)
{
    atActStart(1);
    play();
    playLine();
    // Slot 0's position as it stands after one line.
    const int act = SaveDataManager::getAct(0);
    const int id = SaveDataManager::getConversationID(0);
    const int line = SaveDataManager::getConversationBranchID(0);
    scene()->openGameMenu();
    step();
    audio.clear();
    // This tap leaves for the title with a click. The saved position must come through unchanged.
    tap("202/4/11");
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    EXPECT_TRUE(scene() == nullptr || scene()->isEnded());
    ASSERT_NE(waitForScene<TitleLayer>(1.5f), nullptr);
    EXPECT_EQ(SaveDataManager::getAct(0), act);
    EXPECT_EQ(SaveDataManager::getConversationID(0), id);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), line);
}

TEST_F(GameSceneTest, BackToTheTitleDropsTheChaptersPendingStart)
{
    atActStart(1);
    play();
    playLine();
    playLine();
    playLine(); // 10 ends: a black-out, then 20 after 1.25 s
    // 10 has ended but 20 has not started, so slot 0 still names 10.
    ASSERT_EQ(SaveDataManager::getConversationID(0), 10);
    const int line = SaveDataManager::getConversationBranchID(0);
    // Half a second in, 0.75 s of the 1.25 s wait remain when the title is asked for.
    advance(0.5f);
    scene()->openGameMenu();
    step();
    tap("202/4/11");
    // The start would come due 0.75 s into the 0.8 s fade.
    ASSERT_NE(waitForScene<TitleLayer>(1.5f), nullptr);
    // The old scene's pending start must never run, so slot 0 stays on 10 at the same line.
    advance(1.0f);
    EXPECT_EQ(SaveDataManager::getConversationID(0), 10);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), line);
}

TEST_F(GameSceneTest, ANewGameSceneDropsThePicturesNoSceneUsesAnyMore)
{
    atActStart(1);
    play();
    // A picture the act showed and let go, and one a node still shows.
    e2d::TextureCache* textures = world().director()->getTextureCache();
    // A 4 by 4 picture at 4 bytes a pixel: 64 bytes of 0xFF.
    const std::vector<unsigned char> pixels(4 * 4 * 4, 0xFF);
    auto picture = [&](const std::string& key) {
        e2d::Image* image = new e2d::Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), 4, 4, 8));
        // The cache keeps the texture under `key`. The image is released once it has been handed
        // over.
        e2d::Texture2D* texture = textures->addImage(image, key);
        image->release();
        return texture;
    };
    ASSERT_NE(picture("picture_let_go"), nullptr);
    e2d::Texture2D* shown = picture("picture_shown");
    ASSERT_NE(shown, nullptr);
    e2d::Sprite* sprite = e2d::Sprite::createWithTexture(shown);
    scene()->addChild(sprite);
    step(); // new textures are autoreleased: the frame's end leaves the cache's reference

    // Starting act 2 builds a new game scene, and building it drops the textures no node uses.
    atActStart(2);
    play();
    EXPECT_EQ(textures->getTextureForKey("picture_let_go"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("picture_shown"), shown) << "a node still shows it";
}

struct UnplayableCase
{
    // Names the row in test output.
    const char* name;
    int act;
    int route;
    const char* letter;
    // Whether a chapter named "Stage5Layer" is installed before play.
    bool installChapter;
    // The text of the one log line expected.
    const char* logged;
    /** Records that name no chapter start a new game; an unreadable file changes nothing. */
    bool reset;
};

/** Its row in test names and messages. */
void PrintTo(const UnplayableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnplayableTest : public GameSceneTest, public ::testing::WithParamInterface<UnplayableCase>
{
};

TEST_P(UnplayableTest, SlotZeroThatNamesNothingPlayableLeadsBackToTheTitle)
{
    const UnplayableCase c = GetParam();
    if (c.installChapter)
        ScriptedTestStage::install("Stage5Layer", ScriptedTestStage::fixtureAct1());
    {
        SaveDataManager::Batch batch;
        SaveDataManager::setAct(0, c.act);
        SaveDataManager::setActBranch(0, c.route);
        SaveDataManager::setActBranchRoute(0, c.letter);
        SaveDataManager::setConversationID(0, 30);
        SaveDataManager::setConversationBranchID(0, 2);
    }
    LogLines log;
    play();
    EXPECT_EQ(log.countContaining(c.logged), 1) << c.name << "\n" << log.joined();
    // Apart from the one expected line, no other verdict line is logged.
    EXPECT_EQ(storyVerdictLines(log), 1) << "one line says it all\n" << log.joined();
    EXPECT_NE(waitForScene<TitleLayer>(1.2f), nullptr) << c.name;
    EXPECT_EQ(SaveDataManager::getAct(0), c.reset ? 1 : c.act);
    EXPECT_EQ(SaveDataManager::getActBranch(0), c.reset ? -1 : c.route);
    EXPECT_EQ(SaveDataManager::getConversationID(0), c.reset ? 0 : 30);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), c.reset ? 0 : 2);
}

// The first row names no chapter at all and resets slot 0. The second has a chapter but no
// act5.plist and keeps slot 0.
INSTANTIATE_TEST_SUITE_P(
    Slots, UnplayableTest,
    ::testing::Values(UnplayableCase{"no chapter for 21/1/a", 21, 1, "a", false,
                                     "act 21 of route 1 with the letter \"a\" names no chapter", true},
                      UnplayableCase{"a pack without act5.plist", 5, -1, "", true,
                                     "the scenario \"act5.plist\" of act 5 is missing or damaged",
                                     false}));

TEST_F(GameSceneTest, AChapterEndThatCannotBeMadeLeadsBackToTheTitle)
{
    // A factory that returns null stands for a chapter end that cannot be built.
    GameScene::setChapterEndFactoryForTesting([](bool) -> e2d::Scene* { return nullptr; });
    atActStart(1);
    GameScene* game = play();
    LogLines log;
    game->gameEnd(false);
    // The end waits about two seconds before its fade, so 3.2 s leaves room for the title.
    EXPECT_NE(waitForScene<TitleLayer>(3.2f), nullptr);
    EXPECT_EQ(log.countContaining("the chapter end could not be made"), 1) << log.joined();
    GameScene::setChapterEndFactoryForTesting(nullptr);
}

TEST_F(GameSceneTest, ALineThatComesWhileTheMenuIsOpenWaitsForItToClose)
{
    atActStart(1);
    GameScene* game = play();
    // Auto is on, so lines would move on by themselves.
    SaveDataManager::setSettingTextAuto(1);
    playLine();
    playLine();
    playLine(); // 10 ends: a black-out, then 20 after 1.25 s
    game->openGameMenu();
    // 1.4 s passes the 1.25 s wait, so 20 starts even with the menu open. Its window starts
    // paused.
    advance(1.4f);
    ASSERT_EQ(gameLayer()->getConversationId(), 20) << "the delayed start fired behind the menu";
    EXPECT_TRUE(windowPaused());
    advance(3.0f);
    // Three more seconds with auto on leave both the shown and the saved line at 0.
    EXPECT_EQ(gameLayer()->getMessageIndex(), 0) << "auto does not advance behind the menu";
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 0);

    tap("202/4/12");
    EXPECT_FALSE(windowPaused());
    world().advanceUntil([this]() { return gameLayer()->getMessageIndex() == 1; }, 4.0f);
    EXPECT_EQ(gameLayer()->getMessageIndex(), 1) << "auto goes on once the menu is closed";
}

TEST_F(GameSceneTest, AfterALoadsFadeSlotZeroHoldsTheLoadedGame)
{
    // Slot 1: act 1 at conversation 1000, line 1.
    atActStart(1, 1000, 1);
    SaveDataManager::setPlayerFirstName(0, "甲");
    ASSERT_TRUE(SaveSlots::copy(0, 1));
    atActStart(1);
    GameScene* game = play();
    playLine();
    playLine();
    playLine(); // a start of 20 is pending for 1.25 s
    advance(0.5f);
    game->openGameMenu();
    step();
    // These three taps through the menu's nodes end in loading slot 1, as the checks below show.
    tap("202/4/6");
    tap("202/21/8/9");
    tap("202/21/22/7/5");
    // The fade runs 0.8 s: the old game's pending start comes due under it.
    advance(2.0f);
    // A new game scene runs, and slot 0 holds slot 1's act, name and position. None of these was
    // overwritten by the old scene's pending start of 20.
    EXPECT_NE(dynamic_cast<GameScene*>(world().runningScene()), game);
    EXPECT_EQ(SaveDataManager::getAct(0), SaveDataManager::getAct(1));
    EXPECT_EQ(SaveDataManager::getPlayerFirstName(0), "甲");
    // The new scene resumed the loaded line; nothing of the old one was written in between.
    EXPECT_EQ(SaveDataManager::getConversationID(0), 1000);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 1);
}

// A load that cannot be written (a full disk) leaves the game in progress as it was: the dialog
// says so, and once the menus are closed a tap moves the story on.
TEST_F(GameSceneTest, AFailedLoadLeavesTheGameInProgressPlayable)
{
    atActStart(1, 1000, 1);
    ASSERT_TRUE(SaveSlots::copy(0, 1));
    atActStart(1);
    GameScene* game = play();
    playLine();
    const int line = gameLayer()->getMessageIndex();
    game->openGameMenu();
    step();
    tap("202/4/6");
    tap("202/21/8/9");
    // The failure is on only for the tap that loads. Slot 0's write then fails, and the dialog
    // shows kLoadFailed.
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Write);
    tap("202/21/22/7/5");
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    step();
    e2d::Node* dialog = find<e2d::Node>("202/21/22/4");
    auto* message = dynamic_cast<e2d::Label*>(dialog);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getString(), SaveLoadLayer::kLoadFailed);
    // These close the dialog, then the load screen, then the menu.
    tap("202/21/22/7/5");
    tap("202/21/8/13");
    tap("202/4/12");
    advance(1.0f);
    // The same scene still runs and has not ended.
    EXPECT_EQ(world().runningScene(), game);
    EXPECT_FALSE(game->isEnded());

    // The next tap moves both the shown and the saved line one on, still in conversation 10.
    playLine();
    EXPECT_EQ(gameLayer()->getMessageIndex(), line + 1) << "a tap moves the story on";
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), line + 1);
    EXPECT_EQ(SaveDataManager::getConversationID(0), 10);
}

} // namespace
