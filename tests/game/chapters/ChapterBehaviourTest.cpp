// The chapters' behaviour on the virtual clock, frame by frame: when the next conversation
// starts, what text skip leaves out, the decisions, the chapters' own picture rules, the crowd
// loop, the spotlight, the white stage, the snow and the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ChapterWorld.h"
#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"
#include "foundation/base/__String.h"
#include "scene/ClippingNode.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "story/DictionaryObject.h"
#include "story/SaveDataManager.h"
#include "story/StageLayer.h"
#include "support/LogLines.h"

namespace chapters_test {

namespace {

// One frame of the virtual clock at 60 per second, about 0.0167 s; it is also the tolerance for
// every timing check.
constexpr double kFrame = 1.0 / 60.0;
/** Where a character standing on the bottom centre shows its own colour. */
constexpr float kCharacterProbeY = 117.0f;

using TableOf = const ChapterScript& (*)();

class ChapterBehaviourTest : public ChapterFixture
{
protected:
    /** The chapter of the table at the start of a new act, started, its first frame stepped. */
    ScriptedStageLayer* started(const ChapterScript& script)
    {
        seedSlot(script);
        ScriptedStageLayer* stage = makeChapter(script);
        if (!stage)
            return nullptr;
        // One frame is stepped so the work of the first frame is done before a test looks at the
        // chapter.
        stage->gameStart();
        step();
        return stage;
    }

    /** The chapter of the table, not started, with nothing recorded yet. */
    ScriptedStageLayer* fresh(const ChapterScript& script)
    {
        seedSlot(script);
        ScriptedStageLayer* stage = makeChapter(script);
        // Clearing the audio and picture requests leaves only what the test's own calls cause.
        audio.clear();
        requests->names.clear();
        return stage;
    }

    /** Seconds from the call until the chapter starts its next conversation, frame by frame; 0
     *  when it starts within the call, -1 when nothing starts within `limit` seconds. */
    double secondsToNextStart(const std::function<void()>& call, float limit = 6.0f)
    {
        // Counts the starts beforehand and returns 0 if the call itself adds one. Otherwise it
        // steps until the count grows or until limit, and returns -1 on timeout. On success it
        // returns the time stamp of the newest start minus the time of the call; a 1.25 s delay
        // gives about 1.25 + kFrame.
        const std::size_t before = conversations->starts.size();
        const double from = world().elapsed();
        call();
        if (conversations->starts.size() > before)
            return 0.0;
        if (!world().advanceUntil([&]() { return conversations->starts.size() > before; }, limit))
            return -1.0;
        return conversations->starts.back().at - from;
    }

    /** The largest distance the chapter moves from its place over the seconds, frame by frame. */
    float largestShake(float seconds)
    {
        float largest = 0.0f;
        // The predicate always returns false, so the clock runs the whole span while the largest
        // distance of the fixture's chapter from the origin is recorded on each frame.
        world().advanceUntil(
            [&]() {
                largest = std::max(largest, chapter->getPosition().length());
                return false;
            },
            seconds);
        return largest;
    }

    /** A scenario line as the reader hands it over. */
    static e2d::__Dictionary* line(const char* speaker, const char* image1)
    {
        // Sets CHARA and MESSAGE, and sets IMAGE1 only for a non-null image, so passing nullptr
        // builds a line that names no picture.
        DictionaryObject* entry = DictionaryObject::create();
        entry->setObject(e2d::__String::create(speaker), "CHARA");
        entry->setObject(e2d::__String::create("……"), "MESSAGE");
        if (image1)
            entry->setObject(e2d::__String::create(image1), "IMAGE1");
        return entry;
    }
};

// table gives the chapter, ended is the conversation that finishes, next is the id expected to
// start, seconds is the expected delay (0 means within the call), and skip is the text-skip
// setting.
struct TimingCase
{
    TableOf table;
    int ended;
    int next;
    double seconds;
    bool skip;
};

TEST_F(ChapterBehaviourTest, TheNextConversationStartsAfterItsTableDelay)
{
    // The last two cases show that with skip on, stage14's 2010 to 2020 shrinks from 3.5 s to 0.03
    // s, while stage3's delay stays 1.25 s.
    const TimingCase cases[] = {
        {stage13Script, 10, 20, 0.0, false},
        {stage1Script, 10, 20, 0.0, false},
        {act_Anubis::stage19aScript, 20, 30, 0.0, false}, // during its black-out
        {stage14Script, 1000, 1010, 0.5, false},
        {stage3Script, 10, 20, 1.25, false},                  // black-out
        {stage3Script, 20, 30, 1.25, false},                  // still
        {stage1Script, 30, 40, 1.25, false},                  // still off
        {stage3Script, 60, 61, 1.25, false},                  // a plain pause
        {act_Horus::stage18Script, 50, 51, 1.25, false},      // a plain pause
        {act_Horus::stage20aScript, 2021, 2030, 1.25, false}, // a plain pause
        {stage3Script, 10, 20, 1.25, true},                   // skip keeps the script's delays
        {stage15Script, 10000, 10010, 1.75, false},
        {stage17Script, 20000, 20010, 1.75, false},
        {stage14Script, 2010, 2020, 3.5, false},
        {stage14Script, 2010, 2020, 0.03, true},
    };
    for (const TimingCase& c : cases)
    {
        const ChapterScript& script = c.table();
        SCOPED_TRACE(std::string(script.className) + " " + std::to_string(c.ended) +
                     (c.skip ? " skipping" : ""));
        ScriptedStageLayer* stage = started(script);
        ASSERT_NE(stage, nullptr);
        // Skip is set after started(), so it affects only the ending under test.
        SaveDataManager::setSettingTextSkip(c.skip ? 1 : 0);
        const double seconds = secondsToNextStart([&]() { stage->endConversation(c.ended); });
        // A delayed start's first frame counts no time: it comes one frame after its delay.
        EXPECT_NEAR(seconds, c.seconds > 0.0 ? c.seconds + kFrame : 0.0, kFrame + 1e-6);
        EXPECT_EQ(conversations->starts.back().id, c.next);
        // Each start here is a new one, not a resumed one.
        EXPECT_FALSE(conversations->starts.back().resumed);
    }
    EXPECT_TRUE(watch->clean()) << watch->describe();
}

TEST_F(ChapterBehaviourTest, ADelayedStartFiresWhileTheMenuHoldsTheStageAndDiesWithTheChapter)
{
    ScriptedStageLayer* stage = started(stage3Script());
    ASSERT_NE(stage, nullptr);
    // The stage is marked as not playing, as when the menu holds it; the delayed start must still
    // fire, and play is restored at 440.
    StageLayer::dispatchStagePlay(false);
    EXPECT_NEAR(secondsToNextStart([&]() { stage->endConversation(10); }), 1.25 + kFrame,
                kFrame + 1e-6);
    EXPECT_EQ(conversations->starts.back().id, 20);
    StageLayer::dispatchStagePlay(true);

    // Destroyed with its start still waiting: nothing fires, nothing is left behind.
    stage->endConversation(20);
    advance(0.5f);
    const std::size_t before = conversations->starts.size();
    dropChapter();
    advance(3.0f);
    EXPECT_EQ(conversations->starts.size(), before);

    // The crowd loop waits for the next action step: a chapter gone before it plays no crowd.
    started(act_Medjed::stage18Script());
    dropChapter();
    // After the chapter is dropped, three more frames must play no crowd sound.
    audio.clear();
    step(3);
    EXPECT_EQ(effectsPlayed("SE_People.mp3"), 0);
}

TEST_F(ChapterBehaviourTest, AnUnknownIdOrNoDelegateStartsNothing)
{
    ScriptedStageLayer* stage = started(stage3Script());
    ASSERT_NE(stage, nullptr);
    const std::size_t before = conversations->starts.size();
    // 12345 has no row in the table, so nothing starts even after 3 s.
    stage->endConversation(12345);
    advance(3.0f);
    EXPECT_EQ(conversations->starts.size(), before);

    // Without a delegate a start does nothing, not even its extras.
    stage->setConversationDelegate(nullptr);
    audio.clear();
    // Neither an immediate start (60) nor a delayed one (20 after 0.1 s) plays music once the
    // delegate is gone.
    stage->startConversation(60);
    stage->startConversation(20, 0.1f);
    advance(0.5f);
    EXPECT_EQ(currentMusic(), "");
    EXPECT_EQ(audio.count("playBackgroundMusic"), 0);
}

// id is the conversation started; duration and strength set the expected shake, which is bounded
// per axis by strength.
struct ShakeCase
{
    TableOf table;
    int id;
    float duration;
    float strength;
};

TEST_F(ChapterBehaviourTest, ShakesAndEffectSoundsOnlyWithSkipOffMusicEitherWay)
{
    const ShakeCase cases[] = {
        {stage6Script, 20, 0.1f, 5.0f},
        {stage7Script, 50, 1.25f, 7.5f},
        {stage9Script, 10000, 0.1f, 5.0f},
        {act_Medjed::stage21aScript, 52, 1.25f, 7.5f},
    };
    for (const ShakeCase& c : cases)
    {
        for (int skip : {0, 1})
        {
            const ChapterScript& script = c.table();
            SCOPED_TRACE(std::string(script.className) + " " + std::to_string(c.id) + " skip " +
                         std::to_string(skip));
            ScriptedStageLayer* stage = started(script);
            ASSERT_NE(stage, nullptr);
            // The opening is left to play for 2 s before the start under test, so its own effects
            // are not measured.
            advance(2.0f);
            SaveDataManager::setSettingTextSkip(skip);
            audio.clear();
            stage->startConversation(c.id);
            // Measures over the shake's duration plus a 0.1 s margin.
            const float moved = largestShake(c.duration + 0.1f);
            if (skip)
            {
                EXPECT_EQ(moved, 0.0f);
            }
            else
            {
                EXPECT_GT(moved, 0.0f);
                // Each axis moves at most strength, so the distance stays within the square's
                // diagonal: strength 5 allows about 7.07.
                EXPECT_LE(moved, std::sqrt(2.0f) * c.strength + 1e-3f);
            }
            EXPECT_EQ(stage->getPosition(), e2d::Vec2::ZERO) << "back in place";
            // Only conversation 50 of stage7, with skip off, plays the dustbin sound, three times;
            // every other case plays none.
            EXPECT_EQ(effectsPlayed("SE_Dustbox.mp3"), skip || c.id != 50 ? 0 : 3);
        }
    }

    // Music changes at a start happen in skip mode too.
    ScriptedStageLayer* act3 = started(stage3Script());
    ASSERT_NE(act3, nullptr);
    SaveDataManager::setSettingTextSkip(1);
    // Music changes even with skip on: act 3's 60 switches to BGM_2, and Medjed 21a's 70 and 31
    // switch to BGM_1 and then BGM_2.
    act3->startConversation(60);
    EXPECT_EQ(currentMusic(), "BGM_2.mp3");
    ScriptedStageLayer* medjed21 = started(act_Medjed::stage21aScript());
    ASSERT_NE(medjed21, nullptr);
    SaveDataManager::setSettingTextSkip(1);
    medjed21->startConversation(70);
    EXPECT_EQ(currentMusic(), "BGM_1.mp3");
    medjed21->startConversation(31);
    EXPECT_EQ(currentMusic(), "BGM_2.mp3");
}

TEST_F(ChapterBehaviourTest, ActSevensDustbinSoundsAtZeroPointFourAndOneSecond)
{
    ScriptedStageLayer* stage = started(stage7Script());
    ASSERT_NE(stage, nullptr);
    audio.clear();
    const double from = world().elapsed();
    stage->startConversation(50);
    EXPECT_EQ(effectsPlayed("SE_Dustbox.mp3"), 0) << "the sequence plays from the next step";
    std::vector<double> heard;
    world().advanceUntil(
        [&]() {
            // Checked on each frame; every new play since the last frame is stamped with the
            // current elapsed time, so two plays in one frame share a stamp.
            while (int(heard.size()) < effectsPlayed("SE_Dustbox.mp3"))
                heard.push_back(world().elapsed() - from);
            return false;
        },
        1.5f);
    ASSERT_EQ(heard.size(), 3u);
    // The three plays land one frame after the start, then at 0.4 s and 1.0 s, each plus a frame.
    EXPECT_NEAR(heard[0], kFrame, kFrame + 1e-6);
    EXPECT_NEAR(heard[1], 0.4 + kFrame, kFrame + 1e-6);
    EXPECT_NEAR(heard[2], 1.0 + kFrame, kFrame + 1e-6);
    EXPECT_EQ(audio.count("playEffect SE_Dustbox.mp3 loop=0"), 3);
}

struct RouteCase
{
    int anubis;
    int medjed;
    int horus;
    int route;
};

TEST_F(ChapterBehaviourTest, ActSeventeenPicksTheRouteFromThePoints)
{
    // Points are listed as anubis, medjed, horus. The cases of 6/6/5, all zero and all negative
    // give route 0.
    const RouteCase cases[] = {
        {7, 9, 10, 3}, {6, 7, 10, 2}, {6, 6, 6, 1}, {6, 6, 5, 0}, {0, 0, 0, 0}, {-3, -5, -9, 0},
    };
    for (const RouteCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.anubis) + "/" + std::to_string(c.medjed) + "/" +
                     std::to_string(c.horus));
        ScriptedStageLayer* stage = started(stage17Script());
        ASSERT_NE(stage, nullptr);
        // setPoints takes horus, medjed and anubis in that order, which is the reverse of the
        // struct's field order.
        setPoints(c.horus, c.medjed, c.anubis);
        events->clear();
        const std::size_t before = conversations->starts.size();
        stage->endConversation(10020);
        EXPECT_EQ(SaveDataManager::getActBranch(0), c.route);
        // Any route ends the act at once with true, so the rest of the loop applies only to route
        // 0.
        if (c.route > 0)
        {
            EXPECT_EQ(events->actEnds, std::vector<bool>{true});
            continue;
        }
        // No route: a slow curtain (0.5, 0.5, 1.0 s) to 1_1, the ending without a route
        // 1.25 s later while the curtain still lifts, the good end.
        EXPECT_TRUE(events->actEnds.empty());
        step();
        EXPECT_TRUE(stage->getBlackOutLayer()->isVisible());
        // 0.9 s after the frame, the curtain still covers the picture; 0.4 s later the start of
        // 20000 at 1.25 s has happened.
        advance(0.9f);
        EXPECT_EQ(pictureAt(), "black") << "the curtain holds";
        advance(0.4f);
        ASSERT_EQ(conversations->starts.size(), before + 1);
        EXPECT_EQ(conversations->starts.back().id, 20000);
        EXPECT_EQ(currentMusic(), "BGM_2.mp3");
        advance(0.8f);
        EXPECT_EQ(pictureAt(), "main_back_1_1.png");
        stage->endConversation(20000);
        // Ending 20000 leads to still 4_5, whose removal flag becomes set, and then to 20010.
        advance(1.8f);
        EXPECT_EQ(pictureAt(), "main_still_4_5.png");
        EXPECT_TRUE(SaveDataManager::getStillRemoval(4, 5));
        ASSERT_EQ(conversations->starts.back().id, 20010);
        const int clears = SaveDataManager::getClearCount();
        stage->endConversation(20010);
        // After 20010 ends, the clear count rises by one and the act ends with false.
        advance(4.1f);
        EXPECT_EQ(SaveDataManager::getClearCount(), clears + 1);
        EXPECT_EQ(events->actEnds, std::vector<bool>{false});
        EXPECT_EQ(SaveDataManager::getActBranch(0), 0) << "no route is written";
    }
}

// own goes into the chapter's own route slot and others into the other two, so the letter can
// depend only on own.
struct LetterCase
{
    TableOf table;
    int decision;
    int own;
    int others;
    const char* letter;
};

TEST_F(ChapterBehaviourTest, EachRoutePicksItsLetterFromItsOwnPointsOnly)
{
    // Horus switches from "a" to "b" between 99 and 100, Medjed from "b" to "a" between 199 and
    // 200, and Anubis from "b" to "a" between 99 and 100; others at ±1000 never matter.
    const LetterCase cases[] = {
        {act_Horus::stage18Script, 10000, 99, 1000, "a"},
        {act_Horus::stage18Script, 10000, 100, -1000, "b"},
        {act_Horus::stage18Script, 10000, -5, 1000, "a"},
        {act_Medjed::stage18Script, 10000, 199, 1000, "b"},
        {act_Medjed::stage18Script, 10000, 200, -1000, "a"},
        {act_Anubis::stage18Script, 10010, 99, 1000, "b"},
        {act_Anubis::stage18Script, 10010, 100, -1000, "a"},
    };
    for (const LetterCase& c : cases)
    {
        const ChapterScript& script = c.table();
        SCOPED_TRACE(std::string(script.className) + " " + std::to_string(c.own));
        ScriptedStageLayer* stage = started(script);
        ASSERT_NE(stage, nullptr);
        int points[3] = {c.others, c.others, c.others};
        // script.route counts from 1, so route 2 writes points[1].
        points[script.route - 1] = c.own;
        setPoints(points[0], points[1], points[2]);
        events->clear();
        stage->endConversation(c.decision);
        EXPECT_EQ(SaveDataManager::getActBranchRoute(0), c.letter);
        EXPECT_EQ(events->actEnds, std::vector<bool>{true});
    }
}

TEST_F(ChapterBehaviourTest, ActThreesFigureStandsBehindTheClassmateInTwentyOnly)
{
    struct Case
    {
        int conversation;
        const char* speaker;
        const char* image;
        bool figure;
    };
    // Only conversation 20 with a picture and one of the first two speakers adds the figure;
    // another speaker, no image, or another conversation does not.
    const Case cases[] = {
        {20, "同学", "1", true},  {20, "陌生人", "2", true},  {20, "荷鲁斯", "1", false},
        {20, "同学", nullptr, false}, {10, "同学", "1", false}, {30, "同学", "1", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.conversation) + " " + c.speaker);
        ScriptedStageLayer* stage = fresh(stage3Script());
        ASSERT_NE(stage, nullptr);
        stage->setBackImage(5, 1);
        stage->showCharacter(c.conversation, 0, conversations->characterNumber(c.speaker),
                             line(c.speaker, c.image));
        e2d::Sprite* character = stage->getSpriteByTag(StageLayer::kTagCharacter);
        // A character sprite exists exactly when the line carries IMAGE1.
        EXPECT_EQ(character != nullptr, c.image != nullptr);
        const bool figure = character && !character->getChildren().empty();
        EXPECT_EQ(figure, c.figure);
        if (!figure)
            continue;
        // The figure is the first child: behind the character at z -1, anchored at its bottom
        // centre, at 35% of the character's width, using main_chara_2_1.png.
        e2d::Node* behind = character->getChildren().front();
        EXPECT_EQ(behind->getLocalZOrder(), -1);
        EXPECT_EQ(behind->getAnchorPoint(), e2d::Vec2(0.5f, 0.0f));
        EXPECT_FLOAT_EQ(behind->getPositionX(), 0.35f * character->getContentSize().width);
        EXPECT_FLOAT_EQ(behind->getPositionY(), 0.0f);
        EXPECT_EQ(requests->names.back(), "main_chara_2_1.png");
    }
    EXPECT_TRUE(watch->clean()) << watch->describe();
}

TEST_F(ChapterBehaviourTest, AnubisEighteenShowsCharacterThreeWhoeverSpeaksInTwenty)
{
    ScriptedStageLayer* stage = fresh(act_Anubis::stage18Script());
    ASSERT_NE(stage, nullptr);
    // In 20, Anubis 18 requests character 3's picture after the speaker's own, and character 3
    // shows at the probe point; in 30 only the speaker's picture is asked for.
    stage->showCharacter(20, 0, conversations->characterNumber("荷鲁斯"), line("荷鲁斯", "2"));
    EXPECT_EQ(requests->names,
              (std::vector<std::string>{"main_chara_1_2.png", "main_chara_3_2.png"}));
    EXPECT_EQ(pictureAt(160.0f, kCharacterProbeY), "main_chara_3_2.png");
    requests->names.clear();
    stage->showCharacter(30, 0, conversations->characterNumber("荷鲁斯"), line("荷鲁斯", "2"));
    EXPECT_EQ(requests->names, std::vector<std::string>{"main_chara_1_2.png"});
    EXPECT_EQ(pictureAt(160.0f, kCharacterProbeY), "main_chara_1_2.png");
}

// A narration line (no speaker number) and a line without "IMAGE1" name no picture: nothing is
// looked up for them, not even by a chapter's rule that shows another character.
TEST_F(ChapterBehaviourTest, ALineWithoutAPictureAsksForNone)
{
    ScriptedStageLayer* stage = fresh(act_Anubis::stage18Script());
    ASSERT_NE(stage, nullptr);
    // The three lines are narration without a picture, a speaker without IMAGE1, and narration
    // with IMAGE1.
    stage->showCharacter(20, 0, -1, line("", nullptr));
    stage->showCharacter(20, 1, conversations->characterNumber("荷鲁斯"), line("荷鲁斯", nullptr));
    stage->showCharacter(30, 0, -1, line("", "2"));
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty vector.
    EXPECT_TRUE(requests->names.empty()) << requests->names.front();
    EXPECT_EQ(stage->getSpriteByTag(StageLayer::kTagCharacter), nullptr);
    EXPECT_TRUE(watch->clean()) << watch->describe();
}

TEST_F(ChapterBehaviourTest, MedjedFlashesRedOnEveryLineOfEightyAndWhiteOnLineTwoOfForty)
{
    struct Case
    {
        TableOf table;
        int conversation;
        int line;
        bool flash;
        e2d::Color3B colour;
    };
    const Case cases[] = {
        {act_Medjed::stage19bScript, 80, 0, true, e2d::Color3B(255, 0, 0)},
        {act_Medjed::stage19bScript, 80, 3, true, e2d::Color3B(255, 0, 0)},
        {act_Medjed::stage19bScript, 70, 0, false, {}},
        {act_Medjed::stage20aScript, 40, 2, true, e2d::Color3B(255, 255, 255)},
        {act_Medjed::stage20aScript, 40, 1, false, {}},
        {act_Medjed::stage20aScript, 50, 2, false, {}},
    };
    for (const Case& c : cases)
    {
        const ChapterScript& script = c.table();
        SCOPED_TRACE(std::string(script.className) + " " + std::to_string(c.conversation) + "/" +
                     std::to_string(c.line));
        ScriptedStageLayer* stage = fresh(script);
        ASSERT_NE(stage, nullptr);
        stage->setBackImage(9, 3);
        stage->showCharacter(c.conversation, c.line, 2, line("梅杰德", "1"));
        step();
        e2d::LayerColor* curtain = stage->getBlackOutLayer();
        // A flash means the curtain is visible and still running actions one frame after the line.
        EXPECT_EQ(curtain->isVisible() && runningActions(curtain) > 0, c.flash);
        if (c.flash)
        {
            EXPECT_EQ(curtain->getColor(), c.colour);
            EXPECT_EQ(stage->getSpriteByTag(StageLayer::kTagCharacter), nullptr);
        }
        // After 0.4 s the curtain is hidden. A flashed line leaves the picture black with no
        // character; any other line shows back 9_3 and the character.
        advance(0.4f);
        EXPECT_FALSE(curtain->isVisible());
        EXPECT_EQ(pictureAt(), c.flash ? "black" : "main_back_9_3.png");
        EXPECT_EQ(stage->getSpriteByTag(StageLayer::kTagCharacter) != nullptr, !c.flash);
    }
    EXPECT_TRUE(watch->clean()) << watch->describe();
}

TEST_F(ChapterBehaviourTest, TheCrowdPlaysFromTheNextFrameUntilTenAndNeverOnAResume)
{
    ScriptedStageLayer* stage = fresh(act_Medjed::stage18Script());
    ASSERT_NE(stage, nullptr);
    // Skip is on only to show that it does not affect the crowd.
    SaveDataManager::setSettingTextSkip(1); // no effect on the crowd
    stage->gameStart();
    EXPECT_EQ(effectsPlayed("SE_People.mp3"), 0);
    EXPECT_EQ(currentMusic(), "BGM_1.mp3");
    step();
    // The looping crowd sound starts on the first frame after gameStart, not during it.
    EXPECT_EQ(audio.count("playEffect SE_People.mp3 loop=1"), 1);
    stage->endConversation(10);
    // Ending 10 starts 20 but stops the crowd only on the next frame.
    EXPECT_EQ(audio.count("stopEffect"), 0);
    EXPECT_EQ(conversations->starts.back().id, 20);
    step();
    EXPECT_EQ(audio.count("stopEffect 1"), 1);

    seedSlot(act_Medjed::stage18Script(), 10, 1);
    stage = makeChapter(act_Medjed::stage18Script());
    audio.clear();
    // A chapter resumed at conversation 10 shows its background but never plays the crowd.
    stage->gameResume();
    settle();
    EXPECT_EQ(effectsPlayed("SE_People.mp3"), 0);
    EXPECT_EQ(pictureAt(), "main_back_8_1.png");
}

TEST_F(ChapterBehaviourTest, ActFourteensSpotlightTimeline)
{
    for (int skip : {0, 1})
    {
        SCOPED_TRACE(skip);
        ScriptedStageLayer* stage = started(stage14Script());
        ASSERT_NE(stage, nullptr);
        SaveDataManager::setSettingTextSkip(skip);
        const std::size_t before = conversations->starts.size();
        stage->endConversation(2010);
        // The still at once, the mask over it.
        EXPECT_NE(stage->getSpriteByTag(StageLayer::kTagStill), nullptr);
        auto* clipping = dynamic_cast<e2d::ClippingNode*>(stage->getChildByTag(StageLayer::kTagStencil));
        ASSERT_NE(clipping, nullptr);
        ASSERT_EQ(clipping->getChildrenCount(), 1);
        e2d::Node* mask = clipping->getChildren().front();
        // Retained so the pointer stays valid after the mask leaves the clipping node; released at
        // 813.
        mask->retain();
        if (!skip)
        {
            // Holding at three times its size, the hole leaves the top of the screen dark.
            advance(2.5f);
            EXPECT_EQ(pictureAt(160.0f, 550.0f), "black");
            EXPECT_EQ(mask->getParent(), clipping);
            advance(0.9f);
            EXPECT_EQ(conversations->starts.size(), before) << "2020 waits for the mask";
            EXPECT_EQ(mask->getParent(), clipping);
        }
        // The mask goes and 2020 starts after about 3.55 s with skip off, or 0.06 s with skip on.
        advance(skip ? 0.06f : 0.15f);
        EXPECT_EQ(mask->getParent(), nullptr) << "the mask has gone";
        mask->release();
        ASSERT_EQ(conversations->starts.size(), before + 1);
        EXPECT_EQ(conversations->starts.back().id, 2020);
        EXPECT_EQ(pictureAt(), "main_still_2_2.png");
    }
}

TEST_F(ChapterBehaviourTest, AnubisNineteenBTurnsWhiteWhereNoPictureLiesLiveAndResumed)
{
    ScriptedStageLayer* stage = started(act_Anubis::stage19bScript());
    ASSERT_NE(stage, nullptr);
    advance(1.0f);
    EXPECT_EQ(pictureAt(), "main_back_9_1.png");
    stage->endConversation(50);
    EXPECT_TRUE(isWhiteStage());
    advance(0.4f);
    // The background fades over 0.75 s, so it is still visible at 0.4 s; at 0.8 s the stage is
    // white and the background node is gone.
    EXPECT_NE(pictureAt(), "white") << "the background fades away over 0.75 s";
    advance(0.4f);
    EXPECT_EQ(pictureAt(), "white");
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagBack), nullptr);
    advance(0.5f);
    EXPECT_EQ(conversations->starts.back().id, 60);
    stage->endConversation(60);
    advance(1.3f);
    EXPECT_EQ(pictureAt(), "main_still_3_5.png");

    // Resuming at 60 gives the white stage, and resuming at 70 gives still 3_5; both have no
    // background and play BGM_3.
    for (int id : {60, 70})
    {
        seedSlot(act_Anubis::stage19bScript(), id, 0);
        makeChapter(act_Anubis::stage19bScript())->gameResume();
        settle();
        EXPECT_TRUE(isWhiteStage());
        EXPECT_EQ(chapter->getChildByTag(StageLayer::kTagBack), nullptr);
        EXPECT_EQ(pictureAt(), id == 60 ? "white" : "main_still_3_5.png");
        EXPECT_EQ(currentMusic(), "BGM_3.mp3");
    }
}

TEST_F(ChapterBehaviourTest, SnowLiveAndResumed)
{
    ScriptedStageLayer* horus = started(act_Horus::stage19bScript());
    ASSERT_NE(horus, nullptr);
    EXPECT_TRUE(hasParticles());
    // Horus 19b's snow goes in the same call that ends 10.
    horus->endConversation(10);
    EXPECT_FALSE(hasParticles()) << "gone at once, while the screen fades";

    ScriptedStageLayer* anubis = started(act_Anubis::stage21aScript());
    ASSERT_NE(anubis, nullptr);
    EXPECT_FALSE(hasParticles());
    anubis->endConversation(10);
    // Anubis 21a's snow starts in the same call that ends 10, lasts through 20 and 30, and stops
    // when 40 ends.
    EXPECT_TRUE(hasParticles()) << "with the black-out, in the same call";
    advance(2.0f);
    anubis->endConversation(20);
    anubis->endConversation(30);
    advance(2.0f);
    EXPECT_TRUE(hasParticles());
    anubis->endConversation(40);
    EXPECT_FALSE(hasParticles());

    struct Case
    {
        TableOf table;
        int id;
        bool snow;
    };
    // A resume restores the snow as it would be at that conversation: Horus 19b at 10 only, and
    // Anubis 21a from 20 through 40 but not at 10 or 50.
    const Case resumes[] = {
        {act_Horus::stage19bScript, 10, true},  {act_Horus::stage19bScript, 20, false},
        {act_Anubis::stage21aScript, 10, false}, {act_Anubis::stage21aScript, 20, true},
        {act_Anubis::stage21aScript, 40, true},  {act_Anubis::stage21aScript, 50, false},
    };
    for (const Case& c : resumes)
    {
        SCOPED_TRACE(std::string(c.table().className) + " " + std::to_string(c.id));
        seedSlot(c.table(), c.id, 0);
        makeChapter(c.table())->gameResume();
        settle();
        EXPECT_EQ(hasParticles(), c.snow);
    }
    EXPECT_TRUE(watch->clean()) << watch->describe();
}

TEST_F(ChapterBehaviourTest, AnswersOutsideTheMapStartNothingInEveryChapter)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        ScriptedStageLayer* stage = fresh(*script);
        ASSERT_NE(stage, nullptr);
        int answers = 0;
        // Finds the highest answer number in the chapter's table, so one past it is outside every
        // row.
        for (const AnswerRow& row : script->answers)
            answers = std::max(answers, row.answer);
        // Each pair is the number before the answer, then the answer; answers of zero, minus one
        // and one past the maximum, and first numbers of 0 and 3, all lie outside the map.
        const int outside[][2] = {{1, answers + 1}, {3, 1}, {0, 1}, {1, 0}, {1, -1}};
        for (const auto& answer : outside)
            stage->alternativeAnswered(script->act, answer[0], answer[1]);
        advance(2.0f);
        EXPECT_TRUE(conversations->starts.empty());
        EXPECT_EQ(audio.count("playBackgroundMusic"), 0);
        EXPECT_FALSE(stage->getBlackOutLayer()->isVisible());
    }
}

TEST_F(ChapterBehaviourTest, AnswersOfActNineAndActSeventeen)
{
    ScriptedStageLayer* act9 = started(stage9Script());
    ASSERT_NE(act9, nullptr);
    for (int answer : {1, 2})
    {
        // With 2 before the answer, answer 1 starts 3000 and answer 2 starts 4000.
        act9->alternativeAnswered(9, 2, answer);
        EXPECT_EQ(conversations->starts.back().id, answer == 1 ? 3000 : 4000);
    }

    // Act 17's answer 2 starts 2000 at once, while the curtain to 2_2 runs.
    ScriptedStageLayer* act17 = started(stage17Script());
    ASSERT_NE(act17, nullptr);
    // Answer 2 starts 2000 within the call, while the curtain runs and the background becomes 2_2
    // behind it.
    const double seconds = secondsToNextStart([&]() { postAnswer(17, 1, 2); });
    EXPECT_EQ(seconds, 0.0);
    EXPECT_EQ(conversations->starts.back().id, 2000);
    step();
    EXPECT_TRUE(act17->getBlackOutLayer()->isVisible());
    advance(0.3f);
    EXPECT_EQ(pictureAt(), "black") << "the curtain covers the change";
    advance(0.6f);
    EXPECT_EQ(pictureAt(), "main_back_2_2.png");

    // Answer 1: the same curtain, 1000 after it.
    act17 = started(stage17Script());
    // Answer 1 runs the same curtain and starts 1000 after 1.25 s.
    EXPECT_NEAR(secondsToNextStart([&]() { postAnswer(17, 1, 1); }), 1.25 + kFrame,
                kFrame + 1e-6);
    EXPECT_EQ(conversations->starts.back().id, 1000);
}

} // namespace

} // namespace chapters_test
