/*
 * Supplies the walkers' stage harness: a request log fed by an observer, listeners for the
 * question and act-end events, a conversation delegate that records each start and reads the lines
 * from the act's scenario file, and a fixture holding one chapter on its own scene. The fixture's
 * SetUp runs that scene and installs the listeners and the log. seedSlot must come before
 * makeChapter, because the factory builds from save slot 0. Each makeChapter drops the previous
 * chapter and attaches a fresh delegate, so recorded starts begin empty. Free helpers name the
 * probed picture by its colour, post answers, count actions and check names against the pack.
 */
#include "ChapterWorld.h"

#include <cstdlib>

#include "ContentTestSupport.h"
#include "PictureColours.h"
#include "chapters/ScriptedStageLayer.h"
#include "scene/actions/ActionManager.h"
#include "foundation/base/Value.h"
#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "foundation/base/__String.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "foundation/io/FileUtils.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "screens/CommonHelper.h"
#include "story/AlternativeList.h"
#include "story/PlistLookup.h"
#include "story/SaveDataManager.h"
#include "story/StageFactory.h"
#include "story/StageList.h"
#include "story/StageLayer.h"

namespace chapters_test {

namespace {

e2d::EventDispatcher* dispatcher()
{
    return e2d::Director::getInstance()->getEventDispatcher();
}

// A missing key reads as 0, so a payload without actIndex or subIndex is still recorded, with 0 in
// that field.
int intField(const e2d::ValueMap& map, const char* key)
{
    auto found = map.find(key);
    return found == map.end() ? 0 : found->second.asInt();
}

} // namespace

// ---- RequestLog ----

RequestLog::RequestLog()
{
    // The lambda captures this; the destructor clears the observer, so no name is pushed into a
    // log that is gone.
    CommonHelper::setRequestObserver([this](const std::string& name) { names.push_back(name); });
}

RequestLog::~RequestLog()
{
    CommonHelper::setRequestObserver(nullptr);
}

// ---- ChapterEvents ----

ChapterEvents::ChapterEvents()
{
    _listeners.push_back(dispatcher()->addCustomEventListener(
        StageLayer::kQuestionEvent, [this](e2d::EventCustom* event) {
            const auto* payload = static_cast<const e2d::Value*>(event->getUserData());
            // Payloads that are not maps are dropped without a trace, so such a question never
            // reaches the walker.
            if (payload && payload->getType() == e2d::Value::Type::MAP)
                questions.push_back({intField(payload->asValueMap(), "actIndex"),
                                     intField(payload->asValueMap(), "subIndex")});
        }));
    _listeners.push_back(dispatcher()->addCustomEventListener(
        StageLayer::kActEndEvent, [this](e2d::EventCustom* event) {
            const auto* payload = static_cast<const e2d::Value*>(event->getUserData());
            if (payload && payload->getType() == e2d::Value::Type::MAP)
            {
                auto next = payload->asValueMap().find("next");
                // A missing "next" counts as false, and the walker then reads the save counters to
                // tell a good end from a bad one.
                actEnds.push_back(next != payload->asValueMap().end() && next->second.asBool());
            }
        }));
}

ChapterEvents::~ChapterEvents()
{
    // Listeners are removed only while a director still exists; otherwise there is no dispatcher
    // to remove them from.
    if (e2d::Director* director = e2d::Director::peekInstance())
    {
        for (e2d::EventListenerCustom* listener : _listeners)
            director->getEventDispatcher()->removeEventListener(listener);
    }
}

void ChapterEvents::clear()
{
    questions.clear();
    actEnds.clear();
}

// ---- RecordingConversations ----

RecordingConversations::RecordingConversations(const ChapterScript& script,
                                               const e2d_test::GameWorld& world)
    : _world(world)
{
    // Acts from 18 on are looked up by route, act and letter; earlier acts by act alone. The root
    // is retained here and released in the destructor.
    _scenario = script.act >= 18 ? StageList::PlistRoot::create(script.route, script.act,
                                                                 script.letter)
                                 : StageList::PlistRoot::create(script.act);
    if (_scenario)
        _scenario->retain();
    e2d::__Dictionary* info = e2d::__Dictionary::createWithContentsOfFile("INFO.plist");
    // The CHARA table is kept for characterNumber; when INFO.plist lacks it, _characters stays
    // null.
    if ((_characters = getDictionaryForKey(info, "CHARA")))
        _characters->retain();
}

RecordingConversations::~RecordingConversations()
{
    if (_scenario)
        _scenario->release();
    if (_characters)
        _characters->release();
}

void RecordingConversations::startConversation(int id)
{
    record(id, 0, false);
}

void RecordingConversations::startConversation(int id, int lineIndex)
{
    // The two-argument form is the base's resumption, recorded as resumed with its line.
    record(id, lineIndex, true);
}

void RecordingConversations::record(int id, int line, bool resumed)
{
    e2d::__Array* found = lines(id);
    // lines is 0 when the scenario has no such conversation, which the walker reports as a fault.
    starts.push_back({id, line, resumed, _world.elapsed(), found ? int(found->count()) : 0});
}

e2d::__Array* RecordingConversations::lines(int id) const
{
    return _scenario ? _scenario->getConversation(std::to_string(id)) : nullptr;
}

int RecordingConversations::characterNumber(const std::string& speaker) const
{
    const e2d::__String* number = getStringForKey(_characters, speaker);
    // -1 when the speaker is not in the CHARA table.
    return number ? number->intValue() : -1;
}

// ---- ChapterFixture ----

e2d_test::GameWorld::Options ChapterFixture::options() const
{
    e2d_test::GameWorld::Options options;
    options.resources = generatedPack();
    // The canvas is the same at any frame size; a small frame draws the checkpoints cheaply.
    options.frameWidth = 320;
    options.frameHeight = 568;
    return options;
}

void ChapterFixture::SetUp()
{
    GameScreenFixture::SetUp();
    // The base's fatal failure leaves no world to build the scene on.
    if (HasFatalFailure())
        return;
    stageScene = e2d::Scene::create();
    ASSERT_NE(stageScene, nullptr);
    // The chapter is added to this running scene, so drawn frames include it.
    world().runScene(stageScene);
    ASSERT_EQ(world().runningScene(), stageScene);
    events.reset(new ChapterEvents());
    requests.reset(new RequestLog());
    watch.reset(new e2d_test::ResourceWatch());
}

void ChapterFixture::TearDown()
{
    // The chapter goes first, while the watch, log and listeners that observe it still exist; they
    // are then reset in the reverse order SetUp made them.
    dropChapter();
    watch.reset();
    requests.reset();
    events.reset();
    GameScreenFixture::TearDown();
}

void ChapterFixture::seedSlot(const ChapterScript& script, int conversationId, int lineIndex)
{
    // The batch groups the setters and writes them on commit; an ASSERT failure here returns from
    // seedSlot without the rest.
    ASSERT_TRUE(SaveDataManager::writeNewGame("奈奈", "郁田"));
    SaveDataManager::Batch batch;
    SaveDataManager::setAct(0, script.act);
    SaveDataManager::setActBranch(0, script.route);
    SaveDataManager::setActBranchRoute(0, script.letter);
    // A conversationId of 0 marks a new act, as the header documents; a nonzero id makes
    // makeChapter's chapter a resume.
    SaveDataManager::setConversationPosition(0, conversationId, lineIndex);
    ASSERT_TRUE(batch.commit());
}

void ChapterFixture::setPoints(int horus, int medjed, int anubis)
{
    SaveDataManager::Batch batch;
    SaveDataManager::setAlternativePoint(0, 1, horus);
    SaveDataManager::setAlternativePoint(0, 2, medjed);
    SaveDataManager::setAlternativePoint(0, 3, anubis);
    // Called in the middle of a walk, so a failed commit is recorded but the walk continues.
    EXPECT_TRUE(batch.commit());
}

ScriptedStageLayer* ChapterFixture::makeChapter(const ChapterScript& script)
{
    dropChapter();
    // Built from slot 0, not from script; script only serves to check the result and to load the
    // delegate's scenario.
    StageLayer* made = createStageLayer(SaveDataManager::getActBranch(0),
                                        SaveDataManager::getAct(0),
                                        SaveDataManager::getActBranchRoute(0));
    chapter = dynamic_cast<ScriptedStageLayer*>(made);
    if (!chapter)
    {
        ADD_FAILURE() << "the factory makes no scripted chapter for " << script.className;
        return nullptr;
    }
    EXPECT_STREQ(chapter->script().className, script.className);
    // A fresh delegate per chapter, so starts holds only this chapter's calls.
    conversations.reset(new RecordingConversations(script, world()));
    EXPECT_TRUE(conversations->hasScenario()) << script.scenario;
    chapter->setConversationDelegate(conversations.get());
    // This retain is balanced by the release in dropChapter, which also removes the chapter from
    // the scene.
    chapter->retain();
    stageScene->addChild(chapter, 1, 1);
    return chapter;
}

void ChapterFixture::dropChapter()
{
    if (!chapter)
        return;
    chapter->removeFromParentAndCleanup(true);
    chapter->release();
    chapter = nullptr;
}

std::string ChapterFixture::currentMusic() const
{
    static const std::string kPlay = "playBackgroundMusic ";
    static const std::string kStop = "stopBackgroundMusic";
    std::string music;
    for (const std::string& call : audio.calls())
    {
        // The last play or stop wins. The name runs up to the next space: "playBackgroundMusic
        // a.mp3 1" gives "a.mp3"; with no space, find is npos and the rest of the call is taken.
        if (call.compare(0, kPlay.size(), kPlay) == 0)
            music = call.substr(kPlay.size(), call.find(' ', kPlay.size()) - kPlay.size());
        else if (call.compare(0, kStop.size(), kStop) == 0)
            music.clear();
    }
    return music;
}

int ChapterFixture::effectsPlayed(const std::string& file) const
{
    // The trailing space keeps "a.mp3" from also counting "a.mp3x".
    return audio.count("playEffect " + file + " ");
}

std::string ChapterFixture::pictureAt(float x, float y)
{
    return chapters_test::pictureAt(world(), chapter, x, y);
}

bool ChapterFixture::hasParticles() const
{
    // True only when the tagged child is a ParticleSystemQuad, not just any node.
    return chapter &&
           dynamic_cast<e2d::ParticleSystemQuad*>(chapter->getChildByTag(StageLayer::kTagParticle));
}

bool ChapterFixture::isWhiteStage() const
{
    // Only exact white counts; near-white does not.
    return chapter && chapter->getColor() == e2d::Color3B(255, 255, 255);
}

std::string ChapterFixture::missingResources() const
{
    std::string missing;
    for (const std::string& name : requests->names)
    {
        if (!packHas(name))
            missing += "  requested, not in the pack: " + name + "\n";
    }
    static const std::string kPlayMusic = "playBackgroundMusic ";
    static const std::string kPlayEffect = "playEffect ";
    for (const std::string& call : audio.calls())
    {
        for (const std::string* prefix : {&kPlayMusic, &kPlayEffect})
        {
            if (call.compare(0, prefix->size(), *prefix) != 0)
                continue;
            const std::string file =
                call.substr(prefix->size(), call.find(' ', prefix->size()) - prefix->size());
            if (!packHas(file))
                missing += "  played, not in the pack: " + file + "\n";
        }
    }
    // The watch's findings are appended after the request and audio lines.
    return missing + watch->describe();
}

std::string pictureAt(e2d_test::GameWorld& world, StageLayer* stage, float x, float y)
{
    static const content::PictureColours colours(content_test::manifests().pictures);
    e2d::Node* particles = stage ? stage->getChildByTag(StageLayer::kTagParticle) : nullptr;
    const bool shown = particles && particles->isVisible();
    // Particles are hidden so they cannot tint the probed pixel, and restored only if they were
    // shown.
    if (shown)
        particles->setVisible(false);
    world.drawFrame();
    if (shown)
        particles->setVisible(true);
    const e2d_test::GameWorld::Rgba rgba = world.pixel(x, y);
    // Each channel may differ by up to 6, e.g. (250, 3, 9) matches (255, 0, 12).
    auto near = [&rgba](int r, int g, int b) {
        return std::abs(rgba[0] - r) <= 6 && std::abs(rgba[1] - g) <= 6 &&
               std::abs(rgba[2] - b) <= 6;
    };
    // The first non-blank picture in manifest order whose colour matches wins; pictures are tried
    // before white and black, so a picture coloured near them still names itself.
    for (const content::PictureSpec& picture : content_test::manifests().pictures)
    {
        const content::Colour colour = colours.colourOf(picture.file);
        if (picture.kind != "blank" && near(colour.r, colour.g, colour.b))
            return picture.file;
    }
    if (near(255, 255, 255))
        return "white";
    if (near(0, 0, 0))
        return "black";
    // With no match the raw colour is returned, e.g. "12,34,56".
    return std::to_string(rgba[0]) + "," + std::to_string(rgba[1]) + "," + std::to_string(rgba[2]);
}

void postAnswer(int act, int sub, int answer)
{
    e2d::ValueMap map;
    map["actIndex"] = e2d::Value(act);
    map["subIndex"] = e2d::Value(sub);
    map["answer"] = e2d::Value(answer);
    e2d::Value payload(map);
    e2d::EventCustom event(StageLayer::kAnswerEvent);
    // The payload lives on the stack, so listeners can only read it while dispatchEvent runs.
    event.setUserData(&payload);
    dispatcher()->dispatchEvent(&event);
}

int runningActions(const e2d::Node* node)
{
    return node ? int(node->getActionManager()->getNumberOfRunningActionsInTarget(node)) : 0;
}

int choicesInPack(int act, int sub)
{
    AlternativeList::PlistRoot* list = AlternativeList::PlistRoot::create(act);
    e2d::__Array* question = list ? list->getQuestion(std::to_string(sub)) : nullptr;
    // -1 when the choice list or the question is missing; the walker treats any count of 0 or less
    // as a fault.
    return question ? int(question->count()) : -1;
}

bool packHas(const std::string& name)
{
    // An empty name never counts as in the pack.
    if (name.empty())
        return false;
    // A frame of a loaded sheet counts as present even when no file of that name exists.
    return e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) ||
           e2d::FileUtils::getInstance()->isFileExist(name);
}

} // namespace chapters_test
