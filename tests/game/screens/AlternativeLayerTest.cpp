// The choice screen: its buttons in the file's order, the two events with one payload, the last
// line shown again, a question the file lacks, and the backlog it never writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "screens/AlternativeLayer.h"
#include "screens/MenuItemSpriteFrame.h"
#include "story/ConversationLogPlist.h"
#include "story/SaveDataManager.h"
#include "support/FileHelpers.h"
#include "support/LogLines.h"
#include "StoryTestDoubles.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ConversationLogPlist::LogEntry;

/** One posting of an answer event, as a listener saw it. */
struct Posted
{
    // The name this listener was registered for, so the order of entries in posted shows which of
    // the two events fired first.
    std::string event;
    e2d::ValueMap payload;
};

// Builds one answer entry as a map whose TEXT, CHARACTER and POINT values are all strings, which
// is how the plist written in SetUp stores them.
e2d::Value choice(const char* text, const char* character, const char* points)
{
    e2d::ValueMap answer;
    answer["TEXT"] = e2d::Value(text);
    answer["CHARACTER"] = e2d::Value(character);
    answer["POINT"] = e2d::Value(points);
    return e2d::Value(answer);
}

/** "actIndex=3 answer=2 subIndex=1 text=回家": the four keys as text, to compare payloads. */
std::string describe(const e2d::ValueMap& payload)
{
    // The keys are read in a fixed order, so two payloads give the same string whatever order
    // their maps hold; a missing key shows as "?", so a payload lacking a key never matches one
    // that has it.
    std::string out;
    for (const char* key : {"actIndex", "answer", "subIndex", "text"})
    {
        const auto found = payload.find(key);
        out += std::string(out.empty() ? "" : " ") + key + "=" +
               (found == payload.end() ? "?" : found->second.asString());
    }
    return out;
}

class AlternativeLayerTest : public StoryScreenFixture
{
protected:
    void SetUp() override
    {
        StoryScreenFixture::SetUp();
        // If the base fixture failed, skip writing the pack and registering listeners; TearDown
        // then removes only the listeners that were actually added.
        if (HasFatalFailure())
            return;
        e2d::ValueMap question;
        // The three choices sit under act key "act3" and sub key "1", in file order; the tests
        // expect button tags 1 to 3 to follow this order from top to bottom.
        question["1"] = e2d::Value(e2d::ValueVector{choice("去图书馆", "1", "3"),
                                                    choice("回家", "2", "2"),
                                                    choice("留下来", "3", "1")});
        e2d::ValueMap root;
        root["act3"] = e2d::Value(question);
        // Written before any test opens a layer, so every AlternativeLayer::create(3, 1) here
        // finds this question.
        pack.writePlist("plist/alternative.plist", e2d::Value(root));

        e2d::EventDispatcher* dispatcher = director()->getEventDispatcher();
        // One listener per event, each capturing its own name, so posted keeps both postings in
        // dispatch order.
        for (const char* name : {AlternativeLayer::kAnswerLogEvent, AlternativeLayer::kAnswerEvent})
        {
            listeners.push_back(dispatcher->addCustomEventListener(name, [this, name](e2d::EventCustom* event) {
                // The user data is read as a Value holding a map; a null user data is recorded as
                // an empty payload instead of being dereferenced.
                const auto* data = static_cast<const e2d::Value*>(event->getUserData());
                posted.push_back({name, data ? data->asValueMap() : e2d::ValueMap()});
            }));
        }
    }

    void TearDown() override
    {
        // Removes every listener, including any a test appended, before the base TearDown, so no
        // lambda that captures this can fire afterwards.
        for (e2d::EventListenerCustom* listener : listeners)
            director()->getEventDispatcher()->removeEventListener(listener);
        StoryScreenFixture::TearDown();
    }

    // Adds the layer with z-order 4 and tag 4, which is the tag the first test checks is gone
    // after an answer, then steps one frame so the layer's first frame has run before the test
    // inspects it. EXPECT_NE is used because ASSERT cannot return a value.
    AlternativeLayer* open(int act, int sub)
    {
        AlternativeLayer* layer = AlternativeLayer::create(act, sub);
        EXPECT_NE(layer, nullptr);
        if (layer)
            scene->addChild(layer, 4, 4);
        step();
        return layer;
    }

    static e2d::Vec2 worldOf(e2d::Node* node)
    {
        // A node's position is in its parent's space, so it is converted through the parent to get
        // the world point that tap needs.
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    // Reads slot 0's backlog fresh on each call, so it reflects whatever has been written so far.
    static std::vector<LogEntry> backlog()
    {
        std::vector<LogEntry> entries;
        ConversationLogPlist::copyEntries(0, entries);
        return entries;
    }

    std::vector<e2d::EventListenerCustom*> listeners;
    std::vector<Posted> posted;
};

TEST_F(AlternativeLayerTest, ThreeChoicesTopDownAndTheSecondAnswersTwoThroughBothEvents)
{
    // The line is logged before the layer opens, so the layer has a last line to show.
    ConversationLogPlist::logLine(10, 4, "Horus", "放学后去哪里？");
    AlternativeLayer* layer = open(3, 1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getActIndex(), 3);
    EXPECT_EQ(layer->getSubIndex(), 1);

    e2d::Node* menu = layer->getChildByTag(AlternativeLayer::kTagAnswers);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 3);
    const char* texts[] = {"去图书馆", "回家", "留下来"};
    // lastY starts far above any screen, so tag 1 passes the "below" check, and each later tag
    // must be lower than the one before it.
    float lastY = 1e9f;
    for (int tag = 1; tag <= 3; ++tag)
    {
        auto* button = dynamic_cast<MenuItemSpriteFrame*>(menu->getChildByTag(tag));
        ASSERT_NE(button, nullptr) << tag;
        const e2d::Vec2 at = worldOf(button);
        EXPECT_LT(at.y, lastY) << "tag " << tag << " below the one before";
        lastY = at.y;
        // 160 is the horizontal centre of the 320-wide design.
        EXPECT_FLOAT_EQ(at.x, 160.0f);
        struct Picture
        {
            e2d::Node* node;
            e2d::Color3B tint;
        };
        // The normal image is white and the selected and disabled images are gray; the label on
        // each image must carry the same tint and the same text.
        for (const Picture& p : {Picture{button->getNormalImage(), e2d::Color3B::WHITE},
                                 Picture{button->getSelectedImage(), e2d::Color3B::GRAY},
                                 Picture{button->getDisabledImage(), e2d::Color3B::GRAY}})
        {
            ASSERT_NE(p.node, nullptr);
            EXPECT_EQ(p.node->getColor(), p.tint);
            auto* label = dynamic_cast<e2d::Label*>(p.node->getChildByName(AlternativeLayer::kTextName));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), texts[tag - 1]);
            EXPECT_EQ(label->getColor(), p.tint);
            EXPECT_EQ(label->getPosition(), e2d::Vec2(120.0f, 17.5f));
        }
    }
    // 40-point buttons 25 apart, centred at 65 % of the height.
    EXPECT_FLOAT_EQ(worldOf(menu->getChildByTag(2)).y, 568 * 0.65f);
    // Tag 1 sits 65 above tag 2, one 40-point button plus a 25-point gap: 568 × 0.65 = 369.2 for
    // tag 2 and 434.2 for tag 1.
    EXPECT_FLOAT_EQ(worldOf(menu->getChildByTag(1)).y, 568 * 0.65f + 65);

    const e2d::Vec2 second = worldOf(menu->getChildByTag(2));
    // The tap is 80 points to the right of the centre and still hits the second button.
    tap(second.x + 80, second.y);
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    ASSERT_EQ(posted.size(), 2u);
    // The log event comes first and the answer event second.
    EXPECT_EQ(posted[0].event, "AlternativeAnswerLog");
    EXPECT_EQ(posted[1].event, "AlternativeAnswer");
    const e2d::ValueMap& payload = posted[0].payload;
    EXPECT_EQ(payload.size(), 4u);
    EXPECT_EQ(payload.at("actIndex").asInt(), 3);
    EXPECT_EQ(payload.at("subIndex").asInt(), 1);
    EXPECT_EQ(payload.at("answer").asInt(), 2);
    EXPECT_EQ(payload.at("text").asString(), "回家");
    // Compared through describe, because both events must carry the same four values.
    EXPECT_EQ(describe(posted[1].payload), describe(payload)) << "one payload for both";
    // The layer took itself off the scene once the answer was given.
    EXPECT_EQ(scene->getChildByTag(4), nullptr) << "the screen goes after the answer";
}

TEST_F(AlternativeLayerTest, OpeningSwitchesAutoAndSkipOff)
{
    // Both settings are switched on before opening, so the test can see that opening the layer
    // turns them off.
    SaveDataManager::setSettingTextAuto(1);
    SaveDataManager::setSettingTextSkip(1);
    open(3, 1);
    EXPECT_EQ(SaveDataManager::getSettingTextAuto(), 0);
    EXPECT_EQ(SaveDataManager::getSettingTextSkip(), 0);
}

TEST_F(AlternativeLayerTest, TheLastLineShowsAgainInAWindowThatCannotAdvance)
{
    struct Case
    {
        const char* name;
        std::function<void()> backlog;
        bool window;
        int index;
    };
    // A window is expected only when the backlog ends in a line. With a speaker its index is 0;
    // without one it is -1. An answer entry, or an empty backlog from the do-nothing lambda, gives
    // no window.
    const Case cases[] = {
        {"a line with a speaker", [] { ConversationLogPlist::logLine(10, 1, "Horus", "你选哪个？"); },
         true, 0},
        {"a line without speaker", [] { ConversationLogPlist::logLine(10, 2, "", "该怎么办呢……"); },
         true, -1},
        {"an answer", [] { ConversationLogPlist::logAnswer(1, "回家"); }, false, 0},
        {"the placeholder", [] {}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears slot 0's backlog, so each case starts from only what its own lambda writes.
        ConversationLogPlist::PlistRoot::removeFile(0);
        c.backlog();
        AlternativeLayer* layer = open(3, 1);
        auto* window = dynamic_cast<ConversationLayer*>(layer->getChildByTag(AlternativeLayer::kTagWindow));
        EXPECT_EQ(window != nullptr, c.window);
        if (window)
        {
            EXPECT_EQ(window->getLocalZOrder(), 3);
            EXPECT_EQ(window->getCharacterIndex(), c.index);
            // The name plate must be there exactly when the index is 0, that is, when the line has
            // a speaker.
            EXPECT_EQ(window->getChildByTag(ConversationLayer::kTagNamePlate) != nullptr, c.index == 0);
            EXPECT_TRUE(window->hasNoNext());
            // After a single frame the label already holds the last entry's full text, with no
            // typing shown.
            EXPECT_EQ(window->getMessageLabel()->getString(), backlog().back().text)
                << "the whole line at once";
        }
        // The layer is removed and a frame is stepped, so the next case opens a fresh layer on its
        // own.
        layer->removeFromParent();
        step();
    }
}

TEST_F(AlternativeLayerTest, TheWindowsMenuButtonOpensTheGameMenu)
{
    // A running game scene is needed for the window's menu button to have something to ask for the
    // menu.
    TestGameScene* game = runGameScene();
    ConversationLogPlist::logLine(10, 1, "Horus", "你选哪个？");
    open(3, 1);
    // The point in design coordinates where the window's menu button lies.
    tap(250, 65);
    EXPECT_EQ(game->menuRequests, 1);
    EXPECT_TRUE(game->menuOpen());
}

TEST_F(AlternativeLayerTest, TheAnswerLoggedByAListenerStaysInTheFile)
{
    ConversationLogPlist::logLine(10, 1, "Horus", "你选哪个？");
    // The game layer's part: the answer goes into slot 0's backlog on the first event.
    auto* logger = director()->getEventDispatcher()->addCustomEventListener(
        AlternativeLayer::kAnswerLogEvent, [](e2d::EventCustom* event) {
            const e2d::ValueMap& payload = static_cast<e2d::Value*>(event->getUserData())->asValueMap();
            ConversationLogPlist::logAnswer(payload.at("subIndex").asInt(), payload.at("text").asString());
        });
    listeners.push_back(logger);
    AlternativeLayer* layer = open(3, 1);
    // The retain keeps the layer alive after it leaves the scene until the release below, so the
    // layer is destroyed only after the listener has logged the answer.
    layer->retain(); // destroyed only after the pool drains, as the game's screens are
    const e2d::Vec2 third = layer->getChildByTag(AlternativeLayer::kTagAnswers)
                                ->convertToWorldSpace(layer->getChildByTag(AlternativeLayer::kTagAnswers)
                                                          ->getChildByTag(3)
                                                          ->getPosition());
    tap(third.x, third.y);
    // Two frames let the layer's removal happen; after the release, another frame follows.
    step(2);
    layer->release();
    step();

    const std::vector<LogEntry> entries = backlog();
    // Two entries are expected: the line logged first and the third button's answer, written by
    // the listener.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.back().kind, 2);
    EXPECT_EQ(entries.back().text, "留下来");
}

TEST_F(AlternativeLayerTest, AScreenOpenWhileALineIsLoggedNeverWritesItsOldCopy)
{
    ConversationLogPlist::logLine(10, 1, "Horus", "你选哪个？");
    AlternativeLayer* layer = open(3, 1);
    ConversationLogPlist::logLine(10, 2, "Horus", "之后写下的一行");
    // Captures the file after the later line, while the layer opened before that line is still on
    // screen.
    const std::string written = readFile(home.backlogPath(0));
    layer->removeFromParent();
    step(2);
    // The file is unchanged after the layer is gone, so closing the layer did not write the
    // backlog copy it held when it opened.
    EXPECT_EQ(readFile(home.backlogPath(0)), written);
}

TEST_F(AlternativeLayerTest, AMissingQuestionLeavesOneBlankAnswerThatLetsTheStoryGoOn)
{
    // Act 3 with sub 9 has no such sub key, and act 8 has no act key at all; both cases must
    // behave the same way.
    for (const auto& where : {std::make_pair(3, 9), std::make_pair(8, 1)})
    {
        SCOPED_TRACE(std::to_string(where.first) + "/" + std::to_string(where.second));
        posted.clear();
        LogLines log;
        AlternativeLayer* layer = open(where.first, where.second);
        // Exactly one log line with the "AlternativeLayer:" prefix reports the missing question.
        EXPECT_EQ(log.countContaining("AlternativeLayer:"), 1) << log.joined();
        e2d::Node* menu = layer->getChildByTag(AlternativeLayer::kTagAnswers);
        ASSERT_EQ(menu->getChildrenCount(), 1);
        e2d::Node* only = menu->getChildByTag(1);
        ASSERT_NE(only, nullptr);
        const e2d::Vec2 at = menu->convertToWorldSpace(only->getPosition());
        tap(at.x, at.y);
        ASSERT_EQ(posted.size(), 2u);
        // The single fallback answer is numbered 1 and has empty text, while actIndex still
        // carries the act that was asked for.
        EXPECT_EQ(posted[1].payload.at("answer").asInt(), 1);
        EXPECT_EQ(posted[1].payload.at("text").asString(), "");
        EXPECT_EQ(posted[1].payload.at("actIndex").asInt(), where.first);
    }
}

TEST_F(AlternativeLayerTest, ASenderThatIsNoAnswerButtonOnlyClicks)
{
    AlternativeLayer* layer = open(3, 1);
    // The layer itself and null are not answer buttons: each call only plays the click sound, so
    // two sounds play, no event is posted and the layer stays on the scene.
    layer->answerTouched(layer);
    layer->answerTouched(nullptr);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 2);
    EXPECT_EQ(layer->getParent(), scene);
}

} // namespace
