/*
 * Builds the scene of one act and runs its life: init turns skip and auto off and adds the margins
 * and the game layer, and the end of the entry transition starts updates and then starts, resumes
 * or abandons the act by slot 0's saved conversation. The play ends once through the _ended flag,
 * by a delayed fade to the chapter end, the menu's way to the title or a coming load. Save
 * failures share one process-wide flag, so a run of them shows the message box once across acts.
 */
#include "story/GameScene.h"

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "scene/TransitionFade.h"
#include "screens/AlertLayerEx.h"
#include "screens/BackMarginLayer.h"
#include "screens/ChapterEndLayer.h"
#include "screens/GameMenuLayer.h"
#include "screens/TitleLayer.h"
#include "story/ConversationLayer.h"
#include "story/GameLayer.h"
#include "story/InputLayer.h"
#include "story/NativeBridge.h"
#include "story/PlayableProgress.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/StageLayer.h"
#include "story/StageList.h"
#include "story/StoryScenes.h"

const char* const GameScene::kCannotSave = "没能保存游戏。\n之后的进度不会被保存。";

namespace {

// A function-local static holds one factory for the process; it stays empty unless a test sets
// one, and while empty gameEnd falls back to ChapterEndLayer.
GameScene::ChapterEndFactory& chapterEndFactory()
{
    static GameScene::ChapterEndFactory factory;
    return factory;
}

} // namespace

// A failed allocation or init deletes the object (deleting null does nothing) and yields null; a
// made scene is autoreleased for its new owner to retain.
GameScene* GameScene::create(int mode)
{
    auto* scene = new (std::nothrow) GameScene();
    if (scene && scene->init(mode))
    {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

// StoryScenes gets lambdas, so it can make the title and a game scene of any mode through these
// factories alone.
void GameScene::registerStoryScenes()
{
    StoryScenes::setTitleSceneFactory([]() -> e2d::Scene* { return TitleLayer::createScene(); });
    StoryScenes::setGameSceneFactory([](int mode) -> e2d::Scene* { return GameScene::create(mode); });
}

// Moving in an empty function restores the default chapter end.
void GameScene::setChapterEndFactoryForTesting(ChapterEndFactory factory)
{
    chapterEndFactory() = std::move(factory);
}

bool GameScene::init(int mode)
{
    if (!e2d::Scene::init())
        return false;
    _mode = mode;
    _playing = false;
    _ended = false;
    // Between two acts only the chapter end runs: the act before leaves its pictures behind.
    StoryScenes::forgetUnusedPictures();
    bool written = true;
    {
        // Every play starts without skip and without auto-advance.
        SaveDataManager::Batch batch;
        SaveDataManager::setSettingTextSkip(0);
        SaveDataManager::setSettingTextAuto(0);
        // Both settings go through one batch, so a single commit result tells whether they reached
        // the store; the failure is reported only after the layers exist.
        written = batch.commit();
    }
    if (BackMarginLayer* margins = BackMarginLayer::create())
    {
        margins->setPosition(e2d::Vec2::ZERO);
        addChild(margins, kTagMargins, kTagMargins);
    }
    // A game layer that cannot be made leaves the scene without one; onEnterTransitionDidFinish
    // then returns before starting anything.
    if (GameLayer* gameLayer = GameLayer::create())
        addChild(gameLayer, kTagGameLayer, kTagGameLayer);
    // Changes that could not be written before (the store keeps them and tries again at every
    // write) tell at once that this play will not be saved either.
    if (!written)
        saveFailed();
    return true;
}

std::string GameScene::getDescription() const
{
    return e2d::StringUtils::format("<GameScene | Tag = %d>", getTag());
}

GameLayer* GameScene::getGameLayer() const
{
    return dynamic_cast<GameLayer*>(getChildByTag(kTagGameLayer));
}

GameLayerLink* GameScene::getGameLayerLink()
{
    return getGameLayer();
}

InputLayer* GameScene::getInputLayer() const
{
    GameLayer* gameLayer = getGameLayer();
    return gameLayer ? gameLayer->getInputLayer() : nullptr;
}

bool GameScene::isGameMenuOpen() const
{
    return getChildByTag(kTagGameMenu) != nullptr;
}

void GameScene::onEnter()
{
    e2d::Scene::onEnter();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
}

void GameScene::onEnterTransitionDidFinish()
{
    e2d::Scene::onEnterTransitionDidFinish();
    // Play starts here even if no touch has ended yet; startPlay's guard turns the input layer's
    // later call into nothing.
    startPlay();
    SoundManager::getInstance()->stopBackgroundMusic();
    GameLayer* gameLayer = getGameLayer();
    if (!gameLayer)
        return;
    StageLayer* stage = gameLayer->getStageLayer();
    if (!stage || !gameLayer->hasScenario())
    {
        // Nothing can be played (the game layer said why): back to the title.
        _ended = true;
        // _ended was set first, so update stops forwarding frames while the player is sent back to
        // the title.
        PlayableProgress::leaveForTitle(gameLayer->getVerdict());
        return;
    }
    // Saved numbers below 1 mean nothing to resume: slot 0 at 0 starts the act, 5 with
    // conversation "5" in the scenario resumes there, and 5 without it starts over with a log
    // line.
    const int saved = SaveDataManager::getConversationID(0);
    if (saved < 1)
    {
        stage->gameStart();
    }
    else if (!gameLayer->getScenario()->getConversation(std::to_string(saved)))
    {
        // The records are outside input: a conversation the act lacks would never end.
        e2d::log("GameScene: conversation %d is not in act %d; the act starts from its beginning",
                 saved, SaveDataManager::getAct(0));
        stage->gameStart();
    }
    else
    {
        stage->gameResume();
    }
}

void GameScene::startPlay()
{
    // The scene's own update runs every kUpdateInterval (1/60 s), the game layer's every frame;
    // _playing keeps a second call from scheduling again.
    if (_playing)
        return;
    schedule(E2D_SCHEDULE_SELECTOR(GameScene::update), kUpdateInterval);
    if (GameLayer* gameLayer = getGameLayer())
        gameLayer->scheduleUpdate();
    _playing = true;
}

void GameScene::update(float delta)
{
    // The base update runs only between startPlay and the end of the play.
    if (_playing && !_ended)
        e2d::Scene::update(delta);
}

void GameScene::gameEnd(bool gameOver)
{
    // The first call wins: an act end after backToTitle, a load or an earlier act end does
    // nothing.
    if (_ended)
        return;
    _ended = true;
    SoundManager::getInstance()->stopBackgroundMusic();
    // The music stops at once; effects, updates and input stop only after kEndDelay (2.0 s), just
    // before the next scene is made.
    runAction(e2d::Sequence::createWithTwoActions(
        e2d::DelayTime::create(kEndDelay), e2d::CallFunc::create([this, gameOver]() {
            SoundManager::getInstance()->stopAllEffects();
            unschedule(E2D_SCHEDULE_SELECTOR(GameScene::update));
            _ended = true;
            if (InputLayer* input = getInputLayer())
                input->setInputEnabled(false);
            ChapterEndFactory& factory = chapterEndFactory();
            // A test factory, when set, replaces the chapter end; gameOver is passed on either
            // way.
            e2d::Scene* next = factory ? factory(gameOver) : ChapterEndLayer::createScene(gameOver);
            if (!next)
            {
                // Never left on a screen that takes no input.
                e2d::log("GameScene: the chapter end could not be made; back to the title");
                fadeToTitle();
                return;
            }
            if (e2d::Scene* fade = e2d::TransitionFade::create(kChapterEndFade, next))
                e2d::Director::getInstance()->replaceScene(fade);
        })));
}

void GameScene::openGameMenu(e2d::Ref*)
{
    // The menu is added once, but input goes off and the stage pauses on every call.
    if (!isGameMenuOpen())
    {
        if (GameMenuLayer* menu = GameMenuLayer::create(this))
            addChild(menu, kTagGameMenu, kTagGameMenu);
    }
    if (InputLayer* input = getInputLayer())
        input->setInputEnabled(false);
    StageLayer::dispatchStagePlay(false);
}

void GameScene::gameMenuClosed()
{
    // Reverses openGameMenu: stage play, music and input come back, and a message window on screen
    // resumes its conversation.
    SoundManager::getInstance()->playClick();
    StageLayer::dispatchStagePlay(true);
    SoundManager::getInstance()->resumeBackgroundMusic();
    if (InputLayer* input = getInputLayer())
        input->setInputEnabled(true);
    GameLayer* gameLayer = getGameLayer();
    if (ConversationLayer* window = gameLayer ? gameLayer->getConversationLayer() : nullptr)
        window->resumeConversation();
}

void GameScene::backToTitle()
{
    SoundManager::getInstance()->playClick();
    // stopAllActions also drops a pending gameEnd sequence, so the chapter end cannot follow on
    // the way to the title.
    stopAllActions();
    unschedule(E2D_SCHEDULE_SELECTOR(GameScene::update));
    _ended = true;
    // A conversation the chapter would start during the fade would move slot 0 on.
    if (GameLayer* gameLayer = getGameLayer())
    {
        if (StageLayer* stage = gameLayer->getStageLayer())
            stage->cancelDelayedStarts();
    }
    // Undoes the stage pause that openGameMenu dispatched.
    StageLayer::dispatchStagePlay(true);
    fadeToTitle();
}

void GameScene::fadeToTitle()
{
    StoryScenes::fadeToTitle(kTitleFade);
}

void GameScene::stopForLoad()
{
    // Stops like backToTitle but with no click, no fade and no cancelling of the stage's delayed
    // starts; the game layer's own stop keeps slot 0 unwritten.
    _ended = true;
    stopAllActions();
    unschedule(E2D_SCHEDULE_SELECTOR(GameScene::update));
    if (GameLayer* gameLayer = getGameLayer())
        gameLayer->stopForLoad();
}

namespace {
/** Whether the run of save failures going on has been told: each act is a scene of its own, and
 *  the player hears of one unwritable folder once, not at every act. */
bool s_saveFailureTold = false;
} // namespace

void GameScene::saveWorked()
{
    // Resets the process-wide flag, so the next failure opens a new run and is told again.
    s_saveFailureTold = false;
}

void GameScene::forgetSaveFailureForTesting()
{
    s_saveFailureTold = false;
}

void GameScene::saveFailed()
{
    // Later failures of the same run, in this scene or a later act's, return here without log or
    // box.
    if (s_saveFailureTold)
        return;
    s_saveFailureTold = true;
    e2d::log("GameScene: the game cannot be saved; play goes on without saving");
    // The box carries tag kTagSaveFailure and calls saveFailureClosed when its close button is
    // pressed.
    AlertLayerEx::showOnce(this, kTagSaveFailure, kCannotSave, this, "main_btn_close.png",
                           E2D_MENU_SELECTOR(GameScene::saveFailureClosed));
}

// Nothing follows the close; play goes on as it was.
void GameScene::saveFailureClosed(e2d::Ref*)
{
}
