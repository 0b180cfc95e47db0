/*
 * Makes a StageLayer play its chapter's script table. Each chapter hook builds a
 * ChapterScriptRunner over script() and this layer, and the runner calls back through the
 * StageOperations methods below. Those methods map the steps onto base-layer calls, actions run on
 * the layer, save slot 0 and the SoundManager singleton.
 */
#include "chapters/ScriptedStageLayer.h"

#include "chapters/ChapterScriptRunner.h"
#include "core/actions/ActionInstant.h"
#include "core/actions/ActionInterval.h"
#include "core/base/StringFormat.h"
#include "core/base/__Dictionary.h"
#include "core/events/EventDispatcher.h"
#include "core/frame/Director.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"
#include "screens/PlaySE.h"
#include "screens/Shake.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"

// The frame name that blackOutToBlank and flashToBlank fade to.
const char* const ScriptedStageLayer::kBlankBack = "no_image.png";

namespace {

const e2d::Color3B kBlack(0, 0, 0);
const e2d::Color3B kWhite(255, 255, 255);
// Zero alpha: the transparent backing behind each still.
const e2d::Color4B kClearBlack(0, 0, 0, 0);

/** The spotlight's hole grows to this scale, then widens to the second while it slides. */
constexpr float kSpotlightOpenScale = 3.0f;
constexpr float kSpotlightWideScale = 10.0f;
/** The figure behind a character stands this far across the character's picture. */
constexpr float kFigureOffset = 0.35f;

} // namespace

ScriptedStageLayer::~ScriptedStageLayer()
{
    // Drops the listeners registered with this layer as their target, only when a dispatcher is
    // set.
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this, false);
}

std::string ScriptedStageLayer::getDescription() const
{
    // For example "<Stage3Layer | Tag = 5>".
    return e2d::StringUtils::format("<%s | Tag = %d>", script().className, getTag());
}

void ScriptedStageLayer::gameStart()
{
    StageLayer::gameStart();
    ChapterScriptRunner(script(), *this).gameStart();
}

void ScriptedStageLayer::gameResume()
{
    // With no saved conversation the base has started the act through gameStart.
    StageLayer::gameResume();
    // Slot 0's saved conversation id; below 1, the runner does nothing.
    ChapterScriptRunner(script(), *this).gameResume(SaveDataManager::getConversationID(0));
}

// The first argument is not used; only the sub index and answer select the row.
void ScriptedStageLayer::alternativeAnswered(int, int subIndex, int answer)
{
    ChapterScriptRunner(script(), *this).alternativeAnswered(subIndex, answer);
}

void ScriptedStageLayer::startConversation(int id)
{
    ChapterScriptRunner(script(), *this).startConversation(id);
}

void ScriptedStageLayer::endConversation(int id)
{
    ChapterScriptRunner(script(), *this).endConversation(id);
}

void ScriptedStageLayer::showCharacter(int conversationId, int lineIndex, int chara,
                                       e2d::__Dictionary* entry)
{
    ChapterScriptRunner(script(), *this).showCharacter(conversationId, lineIndex, chara, entry);
}

void ScriptedStageLayer::startConversation(int id, float delay)
{
    startConversationAfter(id, delay);
}

bool ScriptedStageLayer::playConversation(int id)
{
    ConversationDelegate* delegate = getConversationDelegate();
    // Without a delegate nothing is played, and false makes the runner skip the start extras.
    if (!delegate)
        return false;
    delegate->startConversation(id);
    return true;
}

// The lambda calls the one-argument startConversation, so a delayed start also goes through the
// runner and runs its start extras.
void ScriptedStageLayer::startConversationAfter(int id, float seconds)
{
    // An action of the chapter itself: the menu's pause holds only the children, and the
    // chapter's destruction drops it.
    runDelayedStart(seconds, [this, id]() { startConversation(id); });
}

void ScriptedStageLayer::saveConversationPosition(int id, int lineIndex)
{
    SaveDataManager::setConversationPosition(0, id, lineIndex);
}

bool ScriptedStageLayer::isTextSkipOn()
{
    return SaveDataManager::getSettingTextSkip() != 0;
}

int ScriptedStageLayer::alternativePoint(int route)
{
    return SaveDataManager::getAlternativePoint(0, route);
}

void ScriptedStageLayer::setActBranch(int route)
{
    SaveDataManager::setActBranch(0, route);
}

void ScriptedStageLayer::setActBranchRoute(const char* letter)
{
    SaveDataManager::setActBranchRoute(0, letter ? letter : "");
}

void ScriptedStageLayer::setBackImage(int group, int number)
{
    StageLayer::setBackImage(group, number);
}

void ScriptedStageLayer::blackOutToBack(int group, int number)
{
    setBackImageWithBlackOut(group, number, kBlack);
}

void ScriptedStageLayer::blackOutToBack(int group, int number, float fadeIn, float hold,
                                        float fadeOut)
{
    setBackImageWithBlackOut(group, number, fadeIn, hold, fadeOut, kBlack);
}

void ScriptedStageLayer::blackOutToBlank()
{
    setBackImageWithBlackOut(kBlankBack, kBlack);
}

void ScriptedStageLayer::flashToBlank(float fadeIn, float hold, float fadeOut,
                                      const e2d::Color3B& colour)
{
    // The runner passes 0.1 s for each phase and the rule's colour for the curtain.
    setBackImageWithBlackOut(kBlankBack, fadeIn, hold, fadeOut, colour);
}

void ScriptedStageLayer::showStill(int group, int number, const e2d::Color3B& curtain)
{
    // The curtain is kBlack for Still steps and kWhite for WhiteStill steps; the backing is fully
    // transparent.
    showStillImage(group, number, true, curtain, kClearBlack);
}

void ScriptedStageLayer::setStillAtOnce(int group, int number)
{
    setStillImage(group, number, kTagStill, true, kClearBlack);
}

void ScriptedStageLayer::hideStill()
{
    hideStillImage(kBlack);
}

void ScriptedStageLayer::showSnow(int number)
{
    showSnowParticle(number);
}

void ScriptedStageLayer::removeSnow()
{
    removeSnowParticle();
}

void ScriptedStageLayer::whiteOut()
{
    setColor(kWhite);
    // Without a back child only the stage colour changes; with one, the back fades over
    // kWhiteOutSeconds, then removes itself.
    if (e2d::Node* back = getChildByTag(kTagBack))
        back->runAction(e2d::Sequence::createWithTwoActions(e2d::FadeOut::create(kWhiteOutSeconds),
                                                            e2d::RemoveSelf::create(true)));
}

void ScriptedStageLayer::setWhiteStage()
{
    setColor(kWhite);
}

void ScriptedStageLayer::showSpotlight(const char* frame, float grow, float hold, float finish)
{
    const float windowHeight = e2d::Director::getInstance()->getWinSize().height;
    // The hole scales to 3 over grow, waits for hold, then over finish widens to 10 while sliding
    // down half the window: 320 pixels for a 640-pixel window.
    e2d::Action* stencil = e2d::Sequence::create(
        e2d::ScaleTo::create(grow, kSpotlightOpenScale), e2d::DelayTime::create(hold),
        e2d::Spawn::createWithTwoActions(
            e2d::ScaleTo::create(finish, kSpotlightWideScale),
            e2d::MoveBy::create(finish, e2d::Vec2(0.0f, -0.5f * windowHeight))),
        nullptr);
    // The mask waits grow + hold, so its fade matches the stencil's last phase: grow 1, hold 2,
    // finish 0.5 fades from 3 s to 3.5 s.
    e2d::Action* mask = e2d::Sequence::create(e2d::DelayTime::create(grow + hold),
                                              e2d::FadeOut::create(finish),
                                              e2d::RemoveSelf::create(true), nullptr);
    showStencilMask(frame ? frame : "", stencil, mask);
}

void ScriptedStageLayer::showCharacterPicture(int conversationId, int lineIndex, int chara,
                                              e2d::Ref* entry)
{
    // An entry that is not a __Dictionary reaches the base as null.
    StageLayer::showCharacter(conversationId, lineIndex, chara,
                              dynamic_cast<e2d::__Dictionary*>(entry));
}

void ScriptedStageLayer::addFigureBehindCharacter(const char* frame)
{
    e2d::Sprite* character = getSpriteByTag(kTagCharacter);
    // Does nothing without a character sprite or a frame name, or when the sprite cannot be
    // created.
    if (!character || !frame)
        return;
    e2d::Sprite* figure = CommonHelper::createSpriteByName(frame);
    if (!figure)
        return;
    figure->setAnchorPoint(e2d::Vec2(0.5f, 0.0f));
    // Bottom-centre anchor at 0.35 of the character's width: a 400-wide picture puts the figure at
    // x 140, and z -1 draws it behind its parent.
    figure->setPosition(kFigureOffset * character->getContentSize().width, 0.0f);
    character->addChild(figure, -1);
}

void ScriptedStageLayer::playMusic(const char* file)
{
    SoundManager::getInstance()->playBackgroundMusic(file, true);
}

void ScriptedStageLayer::stopMusic()
{
    SoundManager::getInstance()->stopBackgroundMusic();
}

void ScriptedStageLayer::fadeOutMusic()
{
    fadeOutBGM(true);
}

void ScriptedStageLayer::fadeInMusic()
{
    fadeInBGM(true);
}

void ScriptedStageLayer::shake(float duration, float strengthX, float strengthY)
{
    runAction(Shake::create(duration, strengthX, strengthY));
}

void ScriptedStageLayer::playEffectSounds(const char* file, float firstGap, float secondGap)
{
    if (!file)
        return;
    // Plays at 0, firstGap and firstGap + secondGap seconds: gaps 0.5 and 1 give 0, 0.5 and 1.5 s.
    runAction(e2d::Sequence::create(PlaySE::create(file, false), e2d::DelayTime::create(firstGap),
                                    PlaySE::create(file, false), e2d::DelayTime::create(secondGap),
                                    PlaySE::create(file, false), nullptr));
}

void ScriptedStageLayer::setCrowdLoop(const char* file, bool on)
{
    if (!file)
        return;
    // A sequence of one call: the sound changes at the next action step, not inside this call.
    // The file names are the tables' static texts.
    runAction(e2d::Sequence::create(
        e2d::CallFunc::create([this, file, on]() { crowdLoopStep(file, on); }), nullptr));
}

void ScriptedStageLayer::crowdLoopStep(const char* file, bool on)
{
    SoundManager* sound = SoundManager::getInstance();
    // On starts the file as a looping effect, and off stops it by file name, so on and off must
    // name the same file.
    if (on)
        sound->playEffect(file, true, 1.0f, 0.0f, 1.0f);
    else
        sound->stopEffect(file);
}

void ScriptedStageLayer::showAlternative(int subIndex)
{
    StageLayer::showAlternative(subIndex);
}

void ScriptedStageLayer::showAlternative(int act, int subIndex)
{
    StageLayer::showAlternative(act, subIndex);
}

void ScriptedStageLayer::actEnd()
{
    // Every scripted act end passes true to the base.
    StageLayer::actEnd(true);
}

void ScriptedStageLayer::goodEnd()
{
    StageLayer::goodEnd();
}

void ScriptedStageLayer::badEnd()
{
    StageLayer::badEnd();
}
