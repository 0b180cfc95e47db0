/*
 * Base layer for the story chapters: a window-sized colour layer whose children are found by tag,
 * and each is added with that tag as its z-order too. The children are the black-out curtain, a
 * cover, the background, one character, stills, a stencil mask and particles. It sends questions,
 * stage play and act end as custom events, and hears answers and stage play between
 * onEnterTransitionDidFinish and onExit. Answers book route points into the save data in one
 * batch. Music and effect fades run as self-rescheduling delayed actions on this node.
 */
#include "story/StageLayer.h"

#include <algorithm>

#include "core/actions/ActionInstant.h"
#include "core/actions/ActionInterval.h"
#include "core/actions/Animate.h"
#include "core/base/Log.h"
#include "core/base/StringFormat.h"
#include "core/base/Value.h"
#include "core/base/__Array.h"
#include "core/base/__Dictionary.h"
#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerCustom.h"
#include "core/events/EventListenerTouchOneByOne.h"
#include "core/frame/Director.h"
#include "core/math/MathUtil.h"
#include "scene/ClippingNode.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "screens/AnimationHelper.h"
#include "screens/CommonHelper.h"
#include "screens/VisibleRect.h"
#include "story/AlternativeList.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/StageList.h"

// Event names shared with the listeners. Each payload travels as an e2d::Value in the event's user
// data: a ValueMap for answers, questions and act end, and a bool for stage play.
const char* const StageLayer::kAnswerEvent = "AlternativeAnswer";
const char* const StageLayer::kQuestionEvent = "AlternativeQuestion";
const char* const StageLayer::kStagePlayEvent = "StagePlay";
const char* const StageLayer::kActEndEvent = "ActEnd";

namespace {

const e2d::Color3B kBlack(0, 0, 0);
const e2d::Color3B kWhite(255, 255, 255);
const e2d::Color4B kOpaqueBlack(0, 0, 0, 255);
const e2d::Color4B kClearBlack(0, 0, 0, 0);

/** Where the snow starts above the top edge. */
constexpr float kSnowRise = 50.0f;
/** The stencil's hole starts at a tenth of the frame. */
constexpr float kStencilScale = 0.1f;
constexpr float kStencilAlphaThreshold = 0.1f;
/** The white ground of the good ending shows this long after the ending starts. */
constexpr float kWhiteGroundDelay = 0.25f;
/** The curtain that takes an ending's logo down. */
constexpr float kLogoFadeIn = 0.5f;
constexpr float kLogoHold = 0.25f;
constexpr float kLogoFadeOut = 0.5f;
/** The endings' default times. */
constexpr float kEndingTapDelay = 1.0f;
constexpr float kEndingAutoEndDelay = 3.0f;

const char* const kGoodLogo = "main_logo_fin.png";
const char* const kBadLogo = "main_logo_gameover.png";

e2d::EventDispatcher* dispatcher()
{
    return e2d::Director::getInstance()->getEventDispatcher();
}

// The payload is passed by address only for the length of dispatchEvent, and is often a temporary,
// so a listener must copy what it needs rather than keep the pointer.
void dispatchCustom(const char* name, const e2d::Value& payload)
{
    e2d::EventCustom event(name);
    event.setUserData(const_cast<e2d::Value*>(&payload));
    dispatcher()->dispatchEvent(&event);
}

// A layer of the window's size, not the visible rect's; null when creation fails.
e2d::LayerColor* windowLayer(const e2d::Color4B& colour)
{
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    return e2d::LayerColor::create(colour, window.width, window.height);
}

// Both settings are stored as steps and turned into a volume through getVolumeForStep; the fades
// and onExit return to these values.
float musicVolumeSetting()
{
    return SaveDataManager::getVolumeForStep(SaveDataManager::getSettingVolumeBGM());
}

float effectsVolumeSetting()
{
    return SaveDataManager::getVolumeForStep(SaveDataManager::getSettingVolumeSE());
}

} // namespace

// Matches a choice's character name against each route's name; the loop needs the route constants
// to run without gaps from Horus to Anubis. An unknown name, the empty one included, gives 0,
// which answerReceived treats as no route.
int StageLayer::routeOfCharacter(const std::string& character)
{
    for (int route = SaveDataManager::kRouteHorus; route <= SaveDataManager::kRouteAnubis; ++route)
    {
        if (character == routeName(route))
            return route;
    }
    return 0;
}

// Unknown routes give the empty string, which goodEnd puts into its reported event name as is.
const char* StageLayer::routeName(int route)
{
    switch (route)
    {
    case SaveDataManager::kRouteHorus:
        return "荷鲁斯";
    case SaveDataManager::kRouteMedjed:
        return "梅杰德";
    case SaveDataManager::kRouteAnubis:
        return "阿努比斯";
    default:
        return "";
    }
}

// Every StageLayer listening, this one included, pauses or resumes its children when it hears
// this.
void StageLayer::dispatchStagePlay(bool play)
{
    dispatchCustom(kStagePlayEvent, e2d::Value(play));
}

StageLayer::StageLayer() = default;

// Stops every effect in the sound manager, not only this layer's. The listeners are removed here
// as well; removeOwnListeners does nothing when the dispatcher is null.
StageLayer::~StageLayer()
{
    unscheduleUpdate();
    SoundManager::getInstance()->stopAllEffects();
    removeOwnListeners();
}

bool StageLayer::init(bool blackOutVisible)
{
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    if (!e2d::LayerColor::initWithColor(kClearBlack, window.width, window.height))
        return false;
    setOpacity(255);
    _started = false;

    // Two opaque black window layers. The black-out layer, which runCurtain and hideStillImage
    // fade in and out, starts as the caller asks. The cover, which only badEnd's tap shows, starts
    // hidden. If either cannot be made, init fails.
    e2d::LayerColor* blackOut = windowLayer(kOpaqueBlack);
    e2d::LayerColor* cover = windowLayer(kOpaqueBlack);
    if (!blackOut || !cover)
        return false;
    blackOut->setVisible(blackOutVisible);
    addChild(blackOut, kTagBlackOut, kTagBlackOut);
    cover->setVisible(false);
    addChild(cover, kTagCover, kTagCover);

    // update does nothing here; scheduling it lets a chapter's override run each frame, and the
    // destructor unschedules it.
    scheduleUpdate();
    return true;
}

std::string StageLayer::getDescription() const
{
    return e2d::StringUtils::format("<StageLayer | Tag = %d>", getTag());
}

void StageLayer::update(float)
{
}

// ---- The act ----

void StageLayer::gameStart()
{
    // Only marks the act as started; gameResume falls back to this when no conversation was saved.
    _started = true;
}

// Resumes from slot 0's saved conversation id and line. An id of 0 or below means nothing was
// saved, and the act starts through gameStart. With no conversation delegate the act is marked
// started but nothing runs.
void StageLayer::gameResume()
{
    _started = true;
    const int id = SaveDataManager::getConversationID(0);
    const int line = SaveDataManager::getConversationBranchID(0);
    if (id <= 0)
    {
        gameStart();
        return;
    }
    if (!_conversationDelegate)
        return;
    // Straight to the delegate: a resumed line runs none of the chapter's start extras.
    runDelayedStart(kResumeDelay, [this, id, line]() {
        // The delegate is checked again when the delay ends, as it may have been cleared
        // meanwhile; the call is tagged, so cancelDelayedStarts drops it.
        if (_conversationDelegate)
            _conversationDelegate->startConversation(id, line);
    });
}

void StageLayer::actEnd(bool next)
{
    // The act's end is always heard fading, also in text-skip mode.
    fadeOutBGM(false);
    fadeOutSE(false);
    // The payload is {"next": bool}; whoever hears kActEndEvent decides what comes next.
    e2d::ValueMap payload;
    payload["next"] = e2d::Value(next);
    dispatchCustom(kActEndEvent, e2d::Value(payload));
}

void StageLayer::showAlternative(int subIndex)
{
    // Takes the act from save slot 0, so that act must already be saved when the question is
    // asked.
    showAlternative(SaveDataManager::getAct(0), subIndex);
}

void StageLayer::showAlternative(int actIndex, int subIndex)
{
    // The answer comes back as kAnswerEvent with the same actIndex and subIndex plus a 1-based
    // "answer", which answerReceived reads.
    e2d::ValueMap payload;
    payload["actIndex"] = e2d::Value(actIndex);
    payload["subIndex"] = e2d::Value(subIndex);
    dispatchCustom(kQuestionEvent, e2d::Value(payload));
}

void StageLayer::stopForLoad()
{
    // Stops every action on this layer, delayed starts and pending fade steps included, while
    // _bgmFadeState keeps its value. Each child is paused, so its own actions freeze in place.
    stopAllActions();
    removeOwnListeners();
    for (e2d::Node* child : getChildren())
        child->pause();
}

void StageLayer::startConversation(const std::function<void(int)>& callback, int id, float delay)
{
    // The callback is copied into the delayed call; with an empty one the delay runs out and
    // nothing is called.
    runDelayedStart(delay, [callback, id]() {
        if (callback)
            callback(id);
    });
}

void StageLayer::runDelayedStart(float delay, const std::function<void()>& call)
{
    e2d::FiniteTimeAction* wait = e2d::DelayTime::create(delay);
    e2d::FiniteTimeAction* then = e2d::CallFunc::create(call);
    // If either action cannot be made the method returns quietly, and the start never happens.
    if (!wait || !then)
        return;
    e2d::Action* start = e2d::Sequence::createWithTwoActions(wait, then);
    if (!start)
        return;
    // Every delayed start shares this tag, which is how cancelDelayedStarts finds them.
    start->setTag(kTagDelayedStart);
    runAction(start);
}

void StageLayer::cancelDelayedStarts()
{
    // stopActionByTag stops one matching action per call, so the loop repeats until getActionByTag
    // finds none.
    while (getActionByTag(kTagDelayedStart))
        stopActionByTag(kTagDelayedStart);
}

void StageLayer::onEnterTransitionDidFinish()
{
    e2d::LayerColor::onEnterTransitionDidFinish();
    // Listeners are added only after the entering transition has finished, so answers and stage
    // play sent during the transition are not heard. Both are bound to this node and are removed
    // in onExit or stopForLoad.
    auto* answer = e2d::EventListenerCustom::create(
        kAnswerEvent, [this](e2d::EventCustom* event) { answerReceived(event); });
    auto* stagePlay = e2d::EventListenerCustom::create(
        kStagePlayEvent, [this](e2d::EventCustom* event) { stagePlayReceived(event); });
    if (answer)
        _eventDispatcher->addEventListenerWithSceneGraphPriority(answer, this);
    if (stagePlay)
        _eventDispatcher->addEventListenerWithSceneGraphPriority(stagePlay, this);
}

void StageLayer::onExit()
{
    e2d::LayerColor::onExit();
    removeOwnListeners();
    // Up to two particle systems may run (snow and hearts).
    removeSnowParticle();
    removeHeartParticle();
    // A fade cut short by the end of the play leaves nothing lowered behind.
    restoreMusicVolume();
    SoundManager::getInstance()->setEffectsVolume(effectsVolumeSetting());
}

void StageLayer::removeOwnListeners()
{
    // Removes every listener bound to this node, but not those of its children (false): the
    // answer, stage-play and ending-tap listeners.
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this, false);
}

void StageLayer::answerReceived(e2d::EventCustom* event)
{
    // The payload is the ValueMap sent back for a question. Absent keys read as 0. Answers are
    // 1-based, so "answer" 2 picks choice index 1, and 0 picks nothing.
    const auto* payload = static_cast<const e2d::Value*>(event->getUserData());
    if (!payload)
        return;
    const e2d::ValueMap& map = payload->asValueMap();
    auto intOf = [&map](const char* key) {
        auto found = map.find(key);
        return found == map.end() ? 0 : found->second.asInt();
    };
    const int actIndex = intOf("actIndex");
    const int subIndex = intOf("subIndex");
    const int answer = intOf("answer");

    AlternativeList::PlistRoot* list = AlternativeList::PlistRoot::create(actIndex);
    // The question is looked up by subIndex as a string, so subIndex 3 reads the question keyed
    // "3" in actIndex's list.
    e2d::__Array* question = list ? list->getQuestion(std::to_string(subIndex)) : nullptr;
    // An answer outside its question books nothing; the chapter still hears of it.
    e2d::__Dictionary* choice =
        question && answer >= 1 ? AlternativeList::getChoice(question, answer - 1) : nullptr;
    if (question && !choice)
        e2d::log("StageLayer: answer %d of question %d of act %d is not in the choice list; "
                 "nothing is booked",
                 answer, subIndex, actIndex);
    // A choice whose character matches no route books no points, but it still reaches
    // alternativeAnswered.
    const int route = choice ? routeOfCharacter(AlternativeList::getCharacter(choice)) : 0;
    // The points and the position the chapter moves on to (its next conversation, or the one
    // it waits for) reach the file in one write: a kill between two writes would leave the
    // points booked at the question's line, and the resumed game would book them again.
    SaveDataManager::Batch batch;
    if (route > 0)
    {
        if (!choice->objectForKey("POINT"))
            e2d::log("StageLayer: answer %d of question %d of act %d has no points; it books -1",
                     answer, subIndex, actIndex);
        // The choice's points are added to slot 0's running total for the route.
        const int points = SaveDataManager::getAlternativePoint(0, route);
        SaveDataManager::setAlternativePoint(
            0, route, e2d::saturatedAdd(points, AlternativeList::getPoint(choice)));
        // Hearts show only when the effect setting is 1 and the saved act is one of the common
        // acts 1 to 17.
        if (SaveDataManager::getSettingEffect() == 1 && SaveDataManager::getAct(0) <= 17)
            showHeartParticle(kAnswerHeartParticle);
    }
    // Runs for every answer, even one that matched no choice, with the raw 1-based number.
    alternativeAnswered(actIndex, subIndex, answer);
    // A failed commit is only logged; nothing is retried.
    if (!batch.commit())
        e2d::log("StageLayer: the answer to question %d of act %d could not be saved", subIndex,
                 actIndex);
}

void StageLayer::stagePlayReceived(e2d::EventCustom* event)
{
    const auto* payload = static_cast<const e2d::Value*>(event->getUserData());
    if (!payload)
        return;
    const bool play = payload->asBool();
    // The children only: the stage's own timed steps run on while a menu is open.
    for (e2d::Node* child : getChildren())
    {
        if (play)
            child->resume();
        else
            child->pause();
    }
}

// ---- The curtain ----

void StageLayer::runCurtain(const e2d::Color3B& colour, float fadeIn, float hold, float fadeOut,
                            const std::function<void()>& change)
{
    // The curtain is the black-out layer; without that child the change is never run, so no
    // background or still is swapped.
    e2d::LayerColor* curtain = getBlackOutLayer();
    if (!curtain)
        return;
    curtain->setColor(colour);
    // The change comes 0.125 s into the hold, which lasts at least that long.
    e2d::FiniteTimeAction* holdAndChange = e2d::Spawn::createWithTwoActions(
        e2d::DelayTime::create(std::max(hold, kCurtainChangeDelay)),
        e2d::Sequence::createWithTwoActions(e2d::DelayTime::create(kCurtainChangeDelay),
                                            e2d::CallFunc::create(change)));
    // Show, fade to opaque, hold while the change runs, fade out, hide, reset the colour. With
    // fadeIn 0.5, hold 0.25 and fadeOut 0.5, the change runs at 0.625 s and the curtain is gone at
    // 1.25 s. A hold of 0 is lengthened to kCurtainChangeDelay. The colour goes back to black
    // after hiding, so a later plain black-out starts black.
    curtain->runAction(e2d::Sequence::create(
        e2d::Show::create(), e2d::FadeTo::create(fadeIn, 255), holdAndChange,
        e2d::FadeTo::create(fadeOut, 0), e2d::Hide::create(),
        e2d::CallFunc::create([curtain]() { curtain->setColor(kBlack); }), nullptr));
}

void StageLayer::applySkipTimes(float* fadeIn, float* hold, float* fadeOut)
{
    // With text skip on, all three times become kSkipFadeSeconds; with it off, the caller's times
    // stand.
    if (SaveDataManager::getSettingTextSkip() == 0)
        return;
    *fadeIn = kSkipFadeSeconds;
    *hold = kSkipFadeSeconds;
    *fadeOut = kSkipFadeSeconds;
}

e2d::LayerColor* StageLayer::getBlackOutLayer() const
{
    // Null when the child is missing or is not a LayerColor.
    return dynamic_cast<e2d::LayerColor*>(getChildByTag(kTagBlackOut));
}

e2d::LayerColor* StageLayer::getCoverLayer() const
{
    return dynamic_cast<e2d::LayerColor*>(getChildByTag(kTagCover));
}

// ---- Backgrounds ----

void StageLayer::setBackImage(int group, int number)
{
    // Group 2, number 5 names "main_back_2_5.png".
    setBackImage(e2d::StringUtils::format("main_back_%d_%d.png", group, number));
}

void StageLayer::setBackImage(const std::string& name)
{
    // When a background is already shown, the character is cleared. A frame found by that name is
    // swapped onto the standing sprite, which keeps its scale and position. Only a name with no
    // such frame replaces the sprite.
    if (e2d::Node* old = getChildByTag(kTagBack))
    {
        hideCharacter();
        // A sheet's frame swaps onto the sprite that stands: no new sprite per change.
        auto* sprite = dynamic_cast<e2d::Sprite*>(old);
        e2d::SpriteFrame* frame = CommonHelper::findSpriteFrame(name);
        if (sprite && frame)
        {
            sprite->setSpriteFrame(frame);
            return;
        }
        old->removeFromParentAndCleanup(true);
    }
    // A new background is centred in the visible size and scaled to its height: a 1280-tall
    // picture on a 640-tall view gets scale 0.5. A zero height leaves the scale at 1.
    e2d::Sprite* back = CommonHelper::createSpriteByName(name);
    if (!back)
        return;
    const e2d::Size visible = e2d::Director::getInstance()->getVisibleSize();
    back->setPosition(visible.width * 0.5f, visible.height * 0.5f);
    const float height = back->getContentSize().height;
    if (height > 0.0f)
        back->setScale(visible.height / height);
    addChild(back, kTagBack, kTagBack);
}

void StageLayer::setBackImageWithBlackOut(int group, int number, const e2d::Color3B& colour)
{
    setBackImageWithBlackOut(e2d::StringUtils::format("main_back_%d_%d.png", group, number),
                             colour);
}

void StageLayer::setBackImageWithBlackOut(int group, int number, float fadeIn, float hold,
                                          float fadeOut, const e2d::Color3B& colour)
{
    setBackImageWithBlackOut(e2d::StringUtils::format("main_back_%d_%d.png", group, number),
                             fadeIn, hold, fadeOut, colour);
}

void StageLayer::setBackImageWithBlackOut(const std::string& name, const e2d::Color3B& colour)
{
    // The short forms use kBackFadeSeconds for all three times, and these are not shortened in
    // text-skip mode, unlike the stills' times.
    setBackImageWithBlackOut(name, kBackFadeSeconds, kBackFadeSeconds, kBackFadeSeconds, colour);
}

void StageLayer::setBackImageWithBlackOut(const std::string& name, float fadeIn, float hold,
                                          float fadeOut, const e2d::Color3B& colour)
{
    // The character goes at once, before the curtain rises; the new background is set while the
    // curtain is opaque.
    hideCharacter();
    runCurtain(colour, fadeIn, hold, fadeOut, [this, name]() { setBackImage(name); });
}

// ---- Characters ----

void StageLayer::showCharacter(int, int, int chara, e2d::__Dictionary* entry)
{
    // C's truncating remainder: masked speakers (101 and up) use the pictures 100 below.
    const int character = chara % 100;
    const bool shadow = StageList::getShadow(entry);
    // Runs before the early return, so a narration line, or one with no picture, also clears the
    // last speaker.
    hideCharacter();
    const int image = StageList::getImage1(entry);
    // Narration and lines without a picture name none: nothing is looked up.
    if (chara < 0 || image < 0)
        return;
    // The base picture for chara 103 and image 4 is "main_chara_3_4.png".
    e2d::Sprite* sprite =
        CommonHelper::createSpriteByName(e2d::StringUtils::format("main_chara_%d_%d.png", character, image));
    if (!sprite)
        return;
    const e2d::Size visible = e2d::Director::getInstance()->getVisibleSize();
    // Scaled so that kCharacterHeight source pixels fill the visible height, standing on the
    // bottom edge at the centre.
    sprite->setScale(visible.height / kCharacterHeight);
    if (shadow)
        sprite->setColor(kBlack);
    sprite->setAnchorPoint(e2d::Vec2(0.5f, 0.0f));
    sprite->setPosition(visible.width * 0.5f, 0.0f);
    addChild(sprite, kTagCharacter, kTagCharacter);

    // Up to two overlays, image2 and image3, are drawn over the base at z 1 and 2, centred on it
    // and blackened with it for a shadow. A negative number or a missing picture skips an overlay.
    const int overlays[] = {StageList::getImage2(entry), StageList::getImage3(entry)};
    for (int i = 0; i < 2; ++i)
    {
        if (overlays[i] < 0)
            continue;
        e2d::Sprite* overlay = CommonHelper::createSpriteByName(
            e2d::StringUtils::format("main_chara_%d_%d.png", character, overlays[i]));
        if (!overlay)
            continue;
        const e2d::Size base = sprite->getContentSize();
        overlay->setPosition(base.width * 0.5f, base.height * 0.5f);
        if (shadow)
            overlay->setColor(kBlack);
        sprite->addChild(overlay, i + 1);
    }
}

void StageLayer::hideCharacter()
{
    // Removes only the first child with the tag.
    if (e2d::Node* character = getChildByTag(kTagCharacter))
        character->removeFromParentAndCleanup(true);
}

// ---- Stills ----

void StageLayer::showStillImage(const std::string& name, bool fit,
                                const e2d::Color3B& curtainColour,
                                const e2d::Color4B& backgroundColour)
{
    hideCharacter();
    // The still's times, shortened in text-skip mode; the new still appears under the opaque
    // curtain and replaces any earlier one with kTagStill.
    float fadeIn = kStillFadeSeconds;
    float hold = kStillHoldSeconds;
    float fadeOut = kStillFadeSeconds;
    applySkipTimes(&fadeIn, &hold, &fadeOut);
    runCurtain(curtainColour, fadeIn, hold, fadeOut, [this, name, fit, backgroundColour]() {
        setStillImage(name, kTagStill, fit, backgroundColour);
    });
}

void StageLayer::showStillImage(int group, int number, bool fit,
                                const e2d::Color3B& curtainColour,
                                const e2d::Color4B& backgroundColour)
{
    showStillImage(e2d::StringUtils::format("main_still_%d_%d.png", group, number), fit,
                   curtainColour, backgroundColour);
    // The still is marked as seen as soon as its curtain starts, before it shows.
    unlockStill(group, number);
}

void StageLayer::setStillImage(const std::string& name, int tag, bool fit,
                               const e2d::Color4B& backgroundColour)
{
    // Only a Sprite with the tag is replaced; a child of another type with that tag stays.
    if (e2d::Sprite* old = getSpriteByTag(tag))
        old->removeFromParentAndCleanup(true);
    e2d::Sprite* still = CommonHelper::createSpriteByName(name);
    if (!still)
        return;
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Size size = still->getContentSize();
    // Fit scales the whole picture to lie inside the window, keeping its shape: 1920x1080 in
    // 960x640 gives min(0.5, 0.59) = 0.5. Without fit, or with an empty size, the scale stays 1.
    if (fit && size.width > 0.0f && size.height > 0.0f)
        still->setScale(std::min(window.width / size.width, window.height / size.height));
    still->setPosition(window.width * 0.5f, window.height * 0.5f);

    // The backing fills the window behind the picture: scaled back to the window's size and
    // centred on the picture's middle.
    if (e2d::LayerColor* backing = windowLayer(backgroundColour))
    {
        // The backing is a child of the still, so it is placed in the still's own units: its
        // middle meets the picture's middle. The inverse scale, 2 for a still at 0.5, makes it
        // window-sized on screen, and at z -1 it fills what the picture leaves uncovered.
        backing->setPosition(size.width * 0.5f - window.width * 0.5f,
                             size.height * 0.5f - window.height * 0.5f);
        backing->setScale(1.0f / still->getScale());
        still->addChild(backing, -1);
    }
    // The tag is also the z-order, so stills with different tags stack by tag.
    addChild(still, tag, tag);
}

void StageLayer::setStillImage(int group, int number, int tag, bool fit,
                               const e2d::Color4B& backgroundColour)
{
    setStillImage(e2d::StringUtils::format("main_still_%d_%d.png", group, number), tag, fit,
                  backgroundColour);
    unlockStill(group, number);
}

void StageLayer::unlockStill(int group, int number)
{
    // Writes only when the flag is not yet set, so a still already seen costs no save write.
    if (!SaveDataManager::getStillRemoval(group, number))
        SaveDataManager::setStillRemoval(group, number, true);
}

void StageLayer::hideStillImage(const e2d::Color3B& curtainColour)
{
    // Default times, which then pass through the same skip shortening.
    hideStillImage(curtainColour, kStillFadeSeconds, kStillHoldSeconds, kStillFadeSeconds);
}

void StageLayer::hideStillImage(const e2d::Color3B& curtainColour, float fadeIn, float hold,
                                float fadeOut)
{
    applySkipTimes(&fadeIn, &hold, &fadeOut);
    e2d::Sprite* still = getSpriteByTag(kTagStill);
    e2d::LayerColor* curtain = getBlackOutLayer();
    // With no still sprite or no curtain, nothing happens.
    if (!still || !curtain)
        return;
    curtain->setColor(curtainColour);
    curtain->runAction(e2d::Sequence::create(
        e2d::Show::create(), e2d::FadeTo::create(fadeIn, 255), e2d::DelayTime::create(hold),
        e2d::FadeTo::create(fadeOut, 0), e2d::Hide::create(),
        e2d::CallFunc::create([curtain]() { curtain->setColor(kBlack); }), nullptr));
    // The still is removed kCurtainChangeDelay after the curtain turns opaque, at 0.625 s when
    // fadeIn is 0.5. Here the hold is not lengthened as runCurtain does.
    still->runAction(e2d::Sequence::createWithTwoActions(
        e2d::DelayTime::create(fadeIn + kCurtainChangeDelay), e2d::RemoveSelf::create(true)));
}

// ---- Effects ----

void StageLayer::showStencilMask(const std::string& frameName, e2d::Action* stencilAction,
                                 e2d::Action* maskAction)
{
    e2d::SpriteFrame* frame = CommonHelper::findSpriteFrame(frameName);
    if (!frame)
    {
        e2d::log("StageLayer: no sprite frame is named \"%s\"; the stencil mask is left out",
                 frameName.c_str());
        return;
    }
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    e2d::LayerColor* mask = windowLayer(kOpaqueBlack);
    e2d::Sprite* stencil = e2d::Sprite::createWithSpriteFrame(frame);
    e2d::ClippingNode* clipping = e2d::ClippingNode::create(stencil);
    // If any of the three is not made, the given actions are never run.
    if (!mask || !stencil || !clipping)
        return;
    mask->setPosition(0.0f, 0.0f);
    stencil->setScale(kStencilScale);
    stencil->setAnchorPoint(e2d::Vec2(0.5f, 0.0f));
    // The stencil stands at the bottom centre at a tenth of its size; any growth or movement comes
    // from stencilAction.
    stencil->setPosition(window.width * 0.5f, 0.0f);
    if (stencilAction)
        stencil->runAction(stencilAction);
    clipping->addChild(mask);
    // Inverted, the clipping node draws the black mask everywhere except where the stencil's alpha
    // is above kStencilAlphaThreshold, so the frame's shape becomes an opening onto the stage.
    clipping->setInverted(true);
    clipping->setAlphaThreshold(kStencilAlphaThreshold);
    addChild(clipping, kTagStencil, kTagStencil);
    if (maskAction)
        mask->runAction(maskAction);
}

void StageLayer::showSnowParticle(int number)
{
    // number picks "particle_snow_<number>.plist", started kSnowRise above the top centre of the
    // visible rect.
    showParticle(e2d::StringUtils::format("particle_snow_%d.plist", number),
                 VisibleRect::topCenter() + e2d::Vec2(0.0f, kSnowRise));
}

void StageLayer::showHeartParticle(int number)
{
    showParticle(e2d::StringUtils::format("particle_heart_%d.plist", number),
                 VisibleRect::center());
}

void StageLayer::showParticle(const std::string& file, const e2d::Vec2& position)
{
    e2d::ParticleSystemQuad* particles = CommonHelper::createParticleByName(file);
    if (!particles)
        return;
    particles->setPosition(position);
    particles->setAutoRemoveOnFinish(true);
    // Snow and hearts share kTagParticle; the system removes itself when it finishes.
    addChild(particles, kTagParticle, kTagParticle);
}

void StageLayer::removeSnowParticle()
{
    // Removes the first particle child found, snow or hearts alike, since both share the tag.
    removeParticle();
}

void StageLayer::removeHeartParticle()
{
    // Same as removeSnowParticle: whichever particle child comes first.
    removeParticle();
}

void StageLayer::removeParticle()
{
    // Only a ParticleSystemQuad with the tag is removed.
    if (auto* particles = dynamic_cast<e2d::ParticleSystemQuad*>(getChildByTag(kTagParticle)))
        particles->removeFromParentAndCleanup(true);
}

e2d::Sprite* StageLayer::createItemLightEffect(float frameDelay, float pause, bool fadeInFirst)
{
    // The same light with no wait before each cycle.
    return createItemLightEffectDelayed(frameDelay, 0.0f, pause, fadeInFirst);
}

e2d::Sprite* StageLayer::createItemLightEffectDelayed(float frameDelay, float startDelay,
                                                      float pause, bool fadeInFirst)
{
    e2d::SpriteFrame* first =
        e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName("ef_item_light_1.png");
    // Frame 1 must already be in the sprite frame cache; otherwise the result is null.
    e2d::Sprite* light = first ? e2d::Sprite::createWithSpriteFrame(first) : nullptr;
    if (!light)
        return nullptr;
    e2d::Animate* forth = AnimationHelper::createAnimate("ef_item_light_%d.png", 1, 3, frameDelay);
    e2d::Animate* back = AnimationHelper::createAnimate("ef_item_light_%d.png", 3, 1, frameDelay);
    // Without the animations the sprite is returned unanimated, showing frame 1.
    if (!forth || !back)
        return light;
    // Each fade lasts 30% of a three-frame pass: a frameDelay of 0.1 gives 0.09 s against 0.3 s of
    // frames.
    const float fade = frameDelay * 3.0f * 0.3f;
    e2d::FiniteTimeAction* rise =
        e2d::Spawn::createWithTwoActions(e2d::FadeIn::create(fade), forth);
    e2d::FiniteTimeAction* fall =
        e2d::Spawn::createWithTwoActions(back, e2d::FadeOut::create(fade));
    e2d::FiniteTimeAction* rest = e2d::DelayTime::create(pause);
    // With fadeInFirst the cycle rises from frame 1 to 3 while fading in, then falls back while
    // fading out, then rests. Otherwise it starts by falling and fading out, rests, then rises.
    e2d::Sequence* cycle = fadeInFirst ? e2d::Sequence::create(rise, fall, rest, nullptr)
                                       : e2d::Sequence::create(fall, rest, rise, nullptr);
    // The delayed form waits at the start of every cycle.
    if (startDelay > 0.0f)
        cycle = e2d::Sequence::createWithTwoActions(e2d::DelayTime::create(startDelay), cycle);
    light->runAction(e2d::RepeatForever::create(cycle));
    return light;
}

e2d::Sprite* StageLayer::getSpriteByTag(int tag) const
{
    return dynamic_cast<e2d::Sprite*>(getChildByTag(tag));
}

// ---- Music and effects ----

void StageLayer::restoreMusicVolume()
{
    // Sets the music volume to the saved setting, ending any lowered or raised level.
    SoundManager::getInstance()->setBackgroundMusicVolume(musicVolumeSetting());
}

void StageLayer::fadeOutBGM(bool allowInstant)
{
    // Instant only when the caller allows it and text skip is on.
    const bool instant = allowInstant && SaveDataManager::getSettingTextSkip() != 0;
    SoundManager* sound = SoundManager::getInstance();
    // Single precision, as the volumes are kept: from 1.0 the fade takes 19 steps.
    const float lower = sound->getBackgroundMusicVolume() - kVolumeStep;
    // Each call lowers the volume by kVolumeStep and calls itself again after kMusicStepSeconds.
    // When the next step would reach 0 or below, or the fade is instant, the music stops and the
    // volume returns to the setting for the next track.
    if (!instant && lower > 0.0f)
    {
        sound->setBackgroundMusicVolume(lower);
        e2d::Action* step = e2d::Sequence::createWithTwoActions(
            e2d::DelayTime::create(kMusicStepSeconds),
            e2d::CallFunc::create([this, allowInstant]() { fadeOutBGM(allowInstant); }));
        // Tagged so that fadeInBGM can cancel it; a pending fade-in step is cancelled here when
        // the direction switches.
        step->setTag(kTagFadeOutStep);
        if (_bgmFadeState == kBgmFadeIn)
            stopActionByTag(kTagFadeInStep);
        _bgmFadeState = kBgmFadeOut;
        runAction(step);
        return;
    }
    sound->stopBackgroundMusic();
    restoreMusicVolume();
    _bgmFadeState = kBgmFadeNone;
}

void StageLayer::fadeInBGM(bool allowInstant)
{
    const bool instant = allowInstant && SaveDataManager::getSettingTextSkip() != 0;
    SoundManager* sound = SoundManager::getInstance();
    const float target = musicVolumeSetting();
    // Rises by kVolumeStep every kMusicStepSeconds toward the setting. When the next step would
    // reach or pass it, the volume is set to the setting exactly, so it never overshoots.
    const float higher = sound->getBackgroundMusicVolume() + kVolumeStep;
    if (!instant && higher < target)
    {
        sound->setBackgroundMusicVolume(higher);
        e2d::Action* step = e2d::Sequence::createWithTwoActions(
            e2d::DelayTime::create(kMusicStepSeconds),
            e2d::CallFunc::create([this, allowInstant]() { fadeInBGM(allowInstant); }));
        step->setTag(kTagFadeInStep);
        if (_bgmFadeState == kBgmFadeOut)
            stopActionByTag(kTagFadeOutStep);
        _bgmFadeState = kBgmFadeIn;
        runAction(step);
        return;
    }
    sound->setBackgroundMusicVolume(target);
    _bgmFadeState = kBgmFadeNone;
}

void StageLayer::fadeOutSE(bool allowInstant)
{
    const bool instant = allowInstant && SaveDataManager::getSettingTextSkip() != 0;
    SoundManager* sound = SoundManager::getInstance();
    // The effect fade's steps carry no tag and no state, so only stopAllActions cuts one short. At
    // its end every effect stops and the effects volume returns to the setting.
    const float lower = sound->getEffectsVolume() - kVolumeStep;
    if (!instant && lower > 0.0f)
    {
        sound->setEffectsVolume(lower);
        runAction(e2d::Sequence::createWithTwoActions(
            e2d::DelayTime::create(kEffectsStepSeconds),
            e2d::CallFunc::create([this, allowInstant]() { fadeOutSE(allowInstant); })));
        return;
    }
    // A music fade-in waiting for its next step goes too; the fade state stays.
    stopActionByTag(kTagFadeInStep);
    sound->stopAllEffects();
    sound->setEffectsVolume(effectsVolumeSetting());
}

// ---- Endings ----

void StageLayer::goodEnd()
{
    // Defaults: a tap counts after 1 s, and the ending closes by itself 3 s after that.
    goodEnd(kEndingTapDelay, kEndingAutoEndDelay);
}

void StageLayer::badEnd()
{
    badEnd(kEndingTapDelay, kEndingAutoEndDelay);
}

void StageLayer::acceptEndingTap(const std::function<void()>& onTap)
{
    // The listener is bound to this node, so removeOwnListeners takes it away with the others;
    // onTap is copied into it.
    auto* listener = e2d::EventListenerTouchOneByOne::create();
    if (!listener)
        return;
    // Claims the touch without keeping it from others.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [onTap](e2d::Touch*, e2d::Event*) {
        onTap();
        return true;
    };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void StageLayer::goodEnd(float tapDelay, float autoEndDelay)
{
    // The clear count is stored and reported before anything shows.
    const int clears = e2d::saturatedAdd(SaveDataManager::getClearCount(), 1);
    SaveDataManager::setClearCount(clears);
    NativeBridge::reportGameCount(clears, false);
    const int act = SaveDataManager::getAct(0);
    const std::string letter = SaveDataManager::getActBranchRoute(0);
    const char* route = routeName(SaveDataManager::getActBranch(0));
    // For act 19 and letter "a" the event reads "CHAPTER_19a_" followed by the route's name.
    NativeBridge::reportEvent(
        e2d::StringUtils::format("CHAPTER_%d%s_%s", act, letter.c_str(), route).c_str());
    // May be instant in text-skip mode, unlike the fade that actEnd starts.
    fadeOutBGM(true);

    // The tap and the time-out each take the other's way in: the tap stops this sequence, the
    // time-out removes the tap's listener.
    auto finish = [this]() {
        removeOwnListeners();
        hideStillImage(kWhite, kLogoFadeIn, kLogoHold, kLogoFadeOut);
        actEnd(false);
    };
    auto onTap = [this, finish]() {
        // Stops the ending sequence along with any music fade step on this node; actEnd, reached
        // through finish, starts the fades again from the current volume.
        stopAllActions();
        finish();
    };
    // The logo shows at once, taps count from tapDelay, and finish runs after tapDelay plus
    // autoEndDelay, which is 4 s with the defaults.
    runAction(e2d::Sequence::create(
        e2d::CallFunc::create([this]() { showStillImage(kGoodLogo, false, kWhite, kClearBlack); }),
        e2d::DelayTime::create(tapDelay),
        e2d::CallFunc::create([this, onTap]() { acceptEndingTap(onTap); }),
        e2d::DelayTime::create(autoEndDelay), e2d::CallFunc::create(finish), nullptr));

    // The white ground under the logo stays until the scene goes.
    if (e2d::LayerColor* ground = windowLayer(e2d::Color4B(255, 255, 255, 255)))
    {
        // kTagStill is only its z-order and it gets no tag, so hideStillImage and setStillImage
        // never find it.
        addChild(ground, kTagStill);
        ground->runAction(e2d::Sequence::create(e2d::Hide::create(),
                                                e2d::DelayTime::create(kWhiteGroundDelay),
                                                e2d::Show::create(), nullptr));
    }
}

void StageLayer::badEnd(float tapDelay, float autoEndDelay)
{
    // The game-over count is stored and reported before anything shows.
    const int gameOvers = e2d::saturatedAdd(SaveDataManager::getGameOverCount(), 1);
    SaveDataManager::setGameOverCount(gameOvers);
    NativeBridge::reportGameCount(gameOvers, true);
    NativeBridge::reportEvent(
        e2d::StringUtils::format("GAMEOVER:CHAPTER_%d", SaveDataManager::getAct(0)).c_str());
    // The character goes before the logo's curtain rises.
    hideCharacter();
    fadeOutBGM(true);

    auto onTap = [this]() {
        stopAllActions();
        // The cover, hidden since init, blacks out the stage while the logo's curtain fades.
        if (e2d::LayerColor* cover = getCoverLayer())
            cover->setVisible(true);
        hideStillImage(kBlack, kLogoFadeIn, kLogoHold, kLogoFadeOut);
        removeOwnListeners();
        // Restoring first means the fade that actEnd starts runs down from the set volume.
        restoreMusicVolume();
        actEnd(false);
    };
    // The time-out leaves the logo up.
    auto finish = [this]() {
        removeOwnListeners();
        restoreMusicVolume();
        actEnd(false);
    };
    // Same timing as goodEnd; here the logo gets an opaque black backing.
    runAction(e2d::Sequence::create(
        e2d::CallFunc::create([this]() { showStillImage(kBadLogo, false, kBlack, kOpaqueBlack); }),
        e2d::DelayTime::create(tapDelay),
        e2d::CallFunc::create([this, onTap]() { acceptEndingTap(onTap); }),
        e2d::DelayTime::create(autoEndDelay), e2d::CallFunc::create(finish), nullptr));
}
