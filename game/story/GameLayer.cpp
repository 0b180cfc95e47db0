/*
 * Plays a chapter's conversations from slot 0's progress. `init` loads the scenario and the
 * character table, then adds the input, stage and energy children under their tags. The stage
 * starts a conversation. `showMessage` shows a line in a `ConversationLayer` window whose
 * callbacks lead back to `nextMessage`. `leaveLine` logs the line into the backlog, removes the
 * window and either moves to the next line or tells the stage the conversation ended. Custom
 * events bring questions, answers for the backlog and the end of an act, and `stopForLoad` sets
 * `_stopped`, which each entry point checks before doing anything.
 */
#include "story/GameLayer.h"

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "foundation/base/Value.h"
#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "foundation/base/__String.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "screens/AlternativeLayer.h"
#include "screens/CommonHelper.h"
#include "screens/EnergyLayer.h"
#include "story/ConversationLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameScene.h"
#include "story/InputLayer.h"
#include "story/NativeBridge.h"
#include "story/PlayableProgress.h"
#include "story/PlistLookup.h"
#include "story/SaveDataManager.h"
#include "story/ScopedRetain.h"
#include "story/SoundManager.h"
#include "story/StageFactory.h"
#include "story/StageLayer.h"
#include "story/StageList.h"

// Names the listeners in `onEnterTransitionDidFinish` are registered under; each event's user data
// is expected to be a `Value` holding a map.
const char* const GameLayer::kQuestionEvent = "AlternativeQuestion";
const char* const GameLayer::kActEndEvent = "ActEnd";
const char* const GameLayer::kAnswerLogEvent = "AlternativeAnswerLog";

namespace {

// A payload that is missing or not a map gives null, and every handler then ignores the event.
const e2d::ValueMap* payloadMap(e2d::EventCustom* event)
{
    const auto* payload = static_cast<const e2d::Value*>(event->getUserData());
    if (!payload || payload->getType() != e2d::Value::Type::MAP)
        return nullptr;
    return &payload->asValueMap();
}

// A missing key gives a shared empty `Value`, so callers read fields without checking. The
// reference stays valid because the empty value is static.
const e2d::Value& field(const e2d::ValueMap& map, const char* key)
{
    static const e2d::Value none;
    auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

} // namespace

// Releases the two objects `init` retained; either may be null when loading failed.
GameLayer::~GameLayer()
{
    if (_scenario)
        _scenario->release();
    if (_characters)
        _characters->release();
}

bool GameLayer::init()
{
    if (!e2d::Node::init())
        return false;
    setContentSize(e2d::Director::getInstance()->getWinSize());

    const int act = SaveDataManager::getAct(0);
    const int route = SaveDataManager::getActBranch(0);
    const std::string letter = SaveDataManager::getActBranchRoute(0);
    // The scenario is picked by slot 0's branch, act and route letter, and `loadScenario` also
    // writes `_verdict`. It is retained so that it lives as long as the layer.
    _scenario = PlayableProgress::loadScenario(route, act, letter, &_verdict);
    if (_scenario)
        _scenario->retain();

    e2d::__Dictionary* info = e2d::__Dictionary::createWithContentsOfFile("INFO.plist");
    // The "CHARA" table maps speaker names to numbers. Without it `characterNumber` gives -1 for
    // every speaker.
    if ((_characters = getDictionaryForKey(info, "CHARA")))
        _characters->retain();
    else
        e2d::log("GameLayer: INFO.plist holds no character table; every speaker counts as -1");

    if (InputLayer* input = InputLayer::create())
    {
        // Each child is added with its tag as both z-order and tag, and the getters below find it
        // by that tag.
        addChild(input, kTagInput, kTagInput);
        input->setInputEnabled(true);
        input->setDelegate(this);
    }
    // Progress that cannot be played gets no chapter: the scene leads back to the title.
    StageLayer* stage = _scenario ? createStageLayer(route, act, letter) : nullptr;
    if (stage)
    {
        addChild(stage, kTagStage, kTagStage);
        stage->setConversationDelegate(this);
    }
    // Only one energy layer is ever added.
    if (!getChildByTag(kTagEnergy))
    {
        if (EnergyLayer* energy = EnergyLayer::create(this))
            addChild(energy, kTagEnergy, kTagEnergy);
    }
    return true;
}

std::string GameLayer::getDescription() const
{
    return e2d::StringUtils::format("<GameLayer | Tag = %d>", getTag());
}

void GameLayer::update(float)
{
}

// ---- Children ----

StageLayer* GameLayer::getStageLayer() const
{
    // Each child getter returns null when no child has the tag or the child is of another type.
    return dynamic_cast<StageLayer*>(getChildByTag(kTagStage));
}

InputLayer* GameLayer::getInputLayer() const
{
    return dynamic_cast<InputLayer*>(getChildByTag(kTagInput));
}

ConversationLayer* GameLayer::getConversationLayer() const
{
    return dynamic_cast<ConversationLayer*>(getChildByTag(kTagConversation));
}

EnergyLayer* GameLayer::getEnergyLayer() const
{
    return dynamic_cast<EnergyLayer*>(getChildByTag(kTagEnergy));
}

GameScene* GameLayer::getGameScene() const
{
    // The parent is looked up through a non-const `this`; the result is null when the parent is
    // not a `GameScene`.
    return dynamic_cast<GameScene*>(const_cast<GameLayer*>(this)->getParent());
}

bool GameLayer::hasEnergyLayer() const
{
    return getEnergyLayer() != nullptr;
}

bool GameLayer::isEnergyScreenOpen() const
{
    EnergyLayer* energy = getEnergyLayer();
    // The energy screen counts as open while its item layer or store layer exists.
    return energy && (energy->getItemLayer() || energy->getStoreLayer());
}

void GameLayer::setEnergyLayerVisible(bool visible)
{
    if (EnergyLayer* energy = getEnergyLayer())
        energy->setVisibleLayer(visible);
}

// ---- Lines ----

int GameLayer::characterNumber(const std::string& speaker) const
{
    // The table stores numbers as text, so "3" gives 3. A speaker the table does not name gives
    // -1.
    const e2d::__String* number = getStringForKey(_characters, speaker);
    return number ? number->intValue() : -1;
}

std::string GameLayer::lineText(e2d::__Dictionary* line) const
{
    // The player's name from slot 0 replaces the placeholders. `showMessage` and `leaveLine` both
    // treat an empty result as a line to skip.
    return CommonHelper::replaceNamePlaceholders(StageList::getMessage(line),
                                                 SaveDataManager::getPlayerLastName(0),
                                                 SaveDataManager::getPlayerFirstName(0));
}

void GameLayer::startConversation(int conversationId)
{
    startConversation(conversationId, 0);
}

void GameLayer::startConversation(int conversationId, int lineIndex)
{
    // After `stopForLoad`, new conversations are ignored.
    if (_stopped)
        return;
    _conversationId = conversationId;
    _messageIndex = lineIndex;
    _nonDictionaryLinesSaid = false;
    // Conversations are keyed by the id as text: id 12 looks up "12".
    _lines = _scenario ? _scenario->getConversation(std::to_string(conversationId)) : nullptr;
    const int count = _lines ? _lines->count() : 0;
    // An empty or missing conversation ends through `endConversationSoon`, so the stage hears of
    // the end after this call returns rather than inside it.
    if (count == 0)
    {
        e2d::log("GameLayer: conversation %d has no lines in act %d; the chapter goes on",
                 conversationId, SaveDataManager::getAct(0));
        endConversationSoon(conversationId);
        return;
    }
    if (lineIndex < 0 || lineIndex >= count)
    {
        e2d::log("GameLayer: line %d is outside conversation %d (%d lines); it plays from its "
                 "first line",
                 lineIndex, conversationId, count);
        _messageIndex = 0;
    }
    showMessage(_messageIndex);
}

void GameLayer::endConversationSoon(int conversationId)
{
    // State is cleared at once. The end itself runs from a zero-delay action on this node, which
    // `stopForLoad`'s `stopAllActions` cancels.
    _conversationId = 0;
    _messageIndex = 0;
    _lines = nullptr;
    runAction(e2d::Sequence::createWithTwoActions(
        e2d::DelayTime::create(0.0f), e2d::CallFunc::create([this, conversationId]() {
            if (StageLayer* stage = getStageLayer())
                stage->endConversation(conversationId);
        })));
}

void GameLayer::showMessage(int lineIndex)
{
    // A skipped line removes the window and may end the conversation: this layer stays for the
    // whole call.
    ScopedRetain hold(this);
    // Holds the line and text found by the loop below for the rest of the call.
    e2d::__Dictionary* line = nullptr;
    std::string text;
    // Lines without text are passed over here, one after the other: a scenario may hold any
    // number of them in a row, more than a call per line could nest.
    while (true)
    {
        if (_stopped)
            return;
        line = StageList::getEntry(_lines, lineIndex);
        if (!line)
        {
            // A null entry inside the array is a non-dictionary entry and is passed over. A null
            // entry outside the array, or no array at all, ends the call.
            if (lineIndex < 0 || !_lines || lineIndex >= _lines->count())
                return;
            // A damaged scenario must not stall the story: the line is left out.
            sayNonDictionaryLines();
        }
        else
        {
            text = lineText(line);
            if (!text.empty())
                break;
            // Skipped: no window, no sound and no saved position.
        }
        // `leaveLine` moves `_messageIndex` on, or ends the conversation and returns false.
        if (!leaveLine())
            return;
        lineIndex = _messageIndex;
    }
    const std::string speaker = StageList::getChara(line);
    const int chara = characterNumber(speaker);
    // The position is saved only for a line that is shown. `leaveLine` later reports a successful
    // save only when this write worked.
    _positionSaved = SaveDataManager::setConversationPosition(0, _conversationId, lineIndex);
    if (!_positionSaved)
        saveFailed();
    // When a window already exists, no second window is made, but the position was still saved.
    if (getChildByTag(kTagConversation))
        return;

    // The window calls back: advancing leads to `nextMessage`, and the menu button leads to
    // `showMenu`.
    ConversationLayer* window = ConversationLayer::create(
        [this]() { nextMessage(); }, [this]() { showMenu(); }, text.c_str(), speaker.c_str(),
        chara, 0.0f);
    if (window)
    {
        addChild(window, kTagConversation, kTagConversation);
        // A line that comes while the menu is open waits behind it: auto or skip must not
        // advance (and write slot 0) before the menu closes.
        GameScene* scene = getGameScene();
        if (scene && scene->isGameMenuOpen())
            window->pauseConversation();
    }
    const std::string effect = StageList::getSE(line);
    // The line's sound effect plays only when the text-skip setting is 0.
    if (SaveDataManager::getSettingTextSkip() == 0 && !effect.empty())
        SoundManager::getInstance()->playEffect(effect.c_str(), false, 1.0f, 0.0f, 1.0f);
    if (StageLayer* stage = getStageLayer())
        stage->showCharacter(_conversationId, lineIndex, chara, line);
}

void GameLayer::sayNonDictionaryLines()
{
    // The warning is logged at most once per conversation; `startConversation` clears the flag.
    if (_nonDictionaryLinesSaid || !_lines)
        return;
    _nonDictionaryLinesSaid = true;
    int count = 0;
    int first = -1;
    // Counts the entries that are not dictionaries: with bad entries at 1 and 4, the count is 2
    // and the first is 1.
    for (int i = 0; i < _lines->count(); ++i)
    {
        if (StageList::getEntry(_lines, i))
            continue;
        if (first < 0)
            first = i;
        ++count;
    }
    e2d::log("GameLayer: conversation %d holds %d %s not %s (the first: line %d); %s left out "
             "and the story goes on",
             _conversationId, count, count == 1 ? "line that is" : "lines that are",
             count == 1 ? "a dictionary" : "dictionaries", first, count == 1 ? "it is" : "they are");
}

void GameLayer::nextMessage()
{
    if (_stopped)
        return;
    // The window calling in may be removed below: this layer stays for the whole call.
    ScopedRetain hold(this);
    // `showMessage` runs only while the conversation has lines left.
    if (leaveLine())
        showMessage(_messageIndex);
}

bool GameLayer::leaveLine()
{
    // Only lines with text are logged, the same lines `showMessage` showed. A failed log reports a
    // failed save; a logged line whose position was also saved reports that saving works.
    if (e2d::__Dictionary* line = StageList::getEntry(_lines, _messageIndex))
    {
        const std::string text = lineText(line);
        if (!text.empty())
        {
            const std::string speaker = StageList::getChara(line);
            if (!ConversationLogPlist::logLine(
                    _conversationId, _messageIndex,
                    ConversationLayer::shownName(speaker, characterNumber(speaker)), text))
                saveFailed();
            else if (_positionSaved)
                GameScene::saveWorked();
        }
    }
    // The window is removed even for a skipped line, so the next line can make a new one.
    if (e2d::Node* window = getChildByTag(kTagConversation))
        window->removeFromParentAndCleanup(true);

    const int count = _lines ? _lines->count() : 0;
    // With 3 lines, index 1 moves to 2 and returns true; index 2 ends the conversation.
    if (_messageIndex < count - 1)
    {
        ++_messageIndex;
        return true;
    }
    // The state is cleared before the stage is told, so anything the stage starts during
    // `endConversation` is not cleared afterwards.
    const int ended = _conversationId;
    _conversationId = 0;
    _messageIndex = 0;
    if (StageLayer* stage = getStageLayer())
        stage->endConversation(ended);
    return false;
}

void GameLayer::saveFailed()
{
    if (GameScene* scene = getGameScene())
        scene->saveFailed();
}

void GameLayer::showMenu()
{
    if (GameScene* scene = getGameScene())
        scene->openGameMenu(this);
}

void GameLayer::touchAreaChanged(int)
{
}

void GameLayer::touchMovedBy(const e2d::Vec2&)
{
}

void GameLayer::touchBegan(const e2d::Vec2&)
{
}

void GameLayer::touchMoved(const e2d::Vec2&)
{
}

void GameLayer::touchEnded(const e2d::Vec2&)
{
}

void GameLayer::energyItemClosed()
{
    // Closing the energy item screen tells the native side the common scene is back.
    NativeBridge::setScene(NativeBridge::kSceneCommon);
}

// ---- Events ----

void GameLayer::onEnterTransitionDidFinish()
{
    e2d::Node::onEnterTransitionDidFinish();
    // A listener that cannot be created is skipped. The rest are bound to this node and removed
    // again on exit.
    e2d::EventListenerCustom* listeners[] = {
        e2d::EventListenerCustom::create(
            kQuestionEvent, [this](e2d::EventCustom* event) { questionReceived(event); }),
        e2d::EventListenerCustom::create(
            kActEndEvent, [this](e2d::EventCustom* event) { actEndReceived(event); }),
        e2d::EventListenerCustom::create(
            kAnswerLogEvent, [this](e2d::EventCustom* event) { answerLogReceived(event); }),
    };
    for (e2d::EventListenerCustom* listener : listeners)
    {
        if (listener)
            _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
}

void GameLayer::onExitTransitionDidStart()
{
    e2d::Node::onExitTransitionDidStart();
    _eventDispatcher->removeEventListenersForTarget(this, false);
}

void GameLayer::questionReceived(e2d::EventCustom* event)
{
    const e2d::ValueMap* map = payloadMap(event);
    if (!map || _stopped)
        return;
    // Only one choice is shown at a time; a second question while one is open is dropped.
    if (getChildByTag(kTagAlternative))
        return;
    if (AlternativeLayer* choice = AlternativeLayer::create(field(*map, "actIndex").asInt(),
                                                            field(*map, "subIndex").asInt()))
        addChild(choice, kTagAlternative, kTagAlternative);
}

void GameLayer::answerLogReceived(e2d::EventCustom* event)
{
    const e2d::ValueMap* map = payloadMap(event);
    if (!map || _stopped)
        return;
    // A failed log reports a failed save. By `logAnswer`'s contract, the answer is then kept in
    // memory like a line.
    if (!ConversationLogPlist::logAnswer(field(*map, "subIndex").asInt(),
                                         field(*map, "text").asString()))
        saveFailed();
}

void GameLayer::actEndReceived(e2d::EventCustom* event)
{
    const e2d::ValueMap* map = payloadMap(event);
    if (!map || _stopped)
        return;
    // "next" true moves to the next act; false resets the run.
    const bool next = field(*map, "next").asBool();

    // The records move on first, and with them the stamp the backlog must carry: from the moment
    // they are on disk this act's backlog is no longer theirs, and is shown as empty (then
    // replaced). So a kill at any instant leaves this act with its lines or the next act with
    // none, and a write that fails (a full disk) changes nothing on disk: this act keeps its
    // backlog, and no backlog is written until the records are (see `PlistRoot::replaceFile`).
    bool saved = false;
    {
        // Every record below, the new stamp included, is written by one `commit`.
        SaveDataManager::Batch batch;
        if (next)
        {
            SaveDataManager::setAct(0, SaveDataManager::getAct(0) + 1);
            SaveDataManager::setConversationID(0, -1);
            SaveDataManager::setConversationBranchID(0, 0);
        }
        else
        {
            SaveDataManager::resetRun();
        }
        // The new stamp makes the current backlog file no longer match slot 0's records.
        SaveDataManager::setConversationLogStamp(0, ConversationLogPlist::PlistRoot::newStamp());
        saved = batch.commit();
    }
    // Every writer of the backlog has let its file go by now; one left behind is not shown.
    if (saved)
        ConversationLogPlist::PlistRoot::removeFile(0);
    else
        e2d::log("GameLayer: %s could not be saved; the act's end stays unsaved, with its backlog",
                 next ? "the next act" : "the end of the run");

    // `gameEnd` gets true when the run ended rather than moving to the next act.
    unscheduleUpdate();
    if (GameScene* scene = getGameScene())
        scene->gameEnd(!next);
}

void GameLayer::stopForLoad()
{
    // Set first so that every callback and event handler that checks it does nothing from here on.
    _stopped = true;
    _eventDispatcher->removeEventListenersForTarget(this, false);
    unscheduleUpdate();
    stopAllActions();
    if (InputLayer* input = getInputLayer())
        input->setInputEnabled(false);
    // The window is paused rather than removed, so auto or skip cannot advance and write slot 0.
    if (ConversationLayer* window = getConversationLayer())
        window->pauseConversation();
    if (StageLayer* stage = getStageLayer())
        stage->stopForLoad();
}
