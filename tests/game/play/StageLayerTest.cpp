// The chapter base: answers booked as points, the menu's pause of the pictures, the resumption
// of a saved act, the act's end, and the volumes put back when the stage leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "core/actions/ActionInterval.h"
#include "core/frame/Scheduler.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "story/SaveDataManager.h"
#include "support/LogLines.h"
#include "support/ParticleListWriter.h"
#include "StageTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;

/** The game layer's side of the conversations, as the chapter sees it. */
class ConversationRecorder : public ConversationDelegate
{
public:
    // Each start is kept as a string, "id" or "id@line", so one list records both overloads in
    // call order.
    void startConversation(int id) override { starts.push_back(std::to_string(id)); }
    void startConversation(int id, int line) override
    {
        starts.push_back(std::to_string(id) + "@" + std::to_string(line));
    }
    std::vector<std::string> starts;
};

/** The base whose own start is written down. */
class StartingStage : public ProbeStage
{
public:
    // Built like ProbeStage but with gameStart counted; the stage comes back autoreleased, so the
    // caller keeps it only by adding it to a parent or retaining it.
    static StartingStage* create()
    {
        auto* stage = new StartingStage();
        stage->init(false);
        stage->autorelease();
        return stage;
    }
    // The base start runs first, and only then is the call counted.
    void gameStart() override
    {
        StageLayer::gameStart();
        ++starts;
    }
    int starts = 0;
};

class StageLayerTest : public ScreenFixture
{
protected:
    // Writes heart particle list 4 and an alternative.plist that asks the same question 1 in acts
    // 5 and 18, then puts the counting stage on the scene and lets one frame run.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        pack.writeFile("particle_heart_4.plist", listXml(gravityList(20, 0.5f, 0.2f)));
        // One question in acts 5 and 18: Medjed 2, no character, Horus without points, a
        // classmate 5.
        e2d::ValueVector answers = {
            e2d::Value(e2d::ValueMap{{"TEXT", e2d::Value("一")}, {"CHARACTER", e2d::Value("梅杰德")},
                                     {"POINT", e2d::Value(2)}}),
            e2d::Value(e2d::ValueMap{{"TEXT", e2d::Value("二")}, {"POINT", e2d::Value("3")}}),
            e2d::Value(e2d::ValueMap{{"TEXT", e2d::Value("三")}, {"CHARACTER", e2d::Value("荷鲁斯")}}),
            e2d::Value(e2d::ValueMap{{"TEXT", e2d::Value("四")}, {"CHARACTER", e2d::Value("同学")},
                                     {"POINT", e2d::Value(5)}}),
        };
        // The key "1" is the question that answer() below names with sub index 1.
        e2d::ValueMap questions{{"1", e2d::Value(answers)}};
        // Act 6 is left without questions, for the booking row that answers one there.
        pack.writePlist("alternative.plist",
                        e2d::Value(e2d::ValueMap{{"act5", e2d::Value(questions)},
                                                 {"act18", e2d::Value(questions)}}));
        stage = StartingStage::create();
        scene->addChild(stage, 1, 1);
        step();
    }

    // Posts one AlternativeAnswer event; its map carries the act, the question's sub index and the
    // answer number, and its text is never checked.
    void answer(int act, int sub, int answer)
    {
        const e2d::Value payload(e2d::ValueMap{{"actIndex", e2d::Value(act)},
                                               {"subIndex", e2d::Value(sub)},
                                               {"answer", e2d::Value(answer)},
                                               {"text", e2d::Value("x")}});
        postEvent("AlternativeAnswer", &payload);
    }

    // The alternative points of slot 0 for characters 1, 2 and 3; by the booking rows, Horus books
    // to the first and Medjed to the second.
    std::vector<int> points() const
    {
        return {SaveDataManager::getAlternativePoint(0, 1), SaveDataManager::getAlternativePoint(0, 2),
                SaveDataManager::getAlternativePoint(0, 3)};
    }

    // Hearts count as shown while a child with the particle tag is on the stage.
    bool hearts() const { return stage->getChildByTag(StageLayer::kTagParticle) != nullptr; }

    StartingStage* stage = nullptr;
};

// One row: the act saved in slot 0, the effect setting, the act the answer names, the answer
// number, the expected points, whether hearts show, and a log line expected once (an empty one is
// not checked).
struct BookingCase
{
    const char* name;
    int act;
    int effect;
    int questionAct;
    int answer;
    std::vector<int> points;
    bool hearts;
    const char* logLine;
};

/** Its row in test names and messages. */
void PrintTo(const BookingCase& c, std::ostream* os)
{
    *os << c.name;
}

class BookingTest : public StageLayerTest, public ::testing::WithParamInterface<BookingCase>
{
};

TEST_P(BookingTest, AnAnswerBooksItsPointsAndTheChapterGoesOn)
{
    const BookingCase c = GetParam();
    SaveDataManager::setAct(0, c.act);
    SaveDataManager::setSettingEffect(c.effect);
    LogLines log;
    answer(c.questionAct, 1, c.answer);
    EXPECT_EQ(points(), c.points) << c.name;
    EXPECT_EQ(hearts(), c.hearts) << c.name;
    // The chapter hears of the answer, with its act, question 1 and answer number, even when
    // nothing is booked.
    EXPECT_THAT(stage->answers, ElementsAre(std::array<int, 3>{c.questionAct, 1, c.answer}))
        << "the chapter is told in every case";
    if (c.logLine[0])
    {
        EXPECT_EQ(log.countContaining(c.logLine), 1) << log.joined();
    }
}

// By these rows, answers count from 1, so 0 and 5 fall outside the four choices. Only a named
// character books points, and only with the effect setting at 1 in act 5 do hearts show, even for
// Horus's -1. Act 18 books points without hearts, an effect setting of 2 acts as off, and the
// classmate books nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, BookingTest,
    ::testing::Values(
        BookingCase{"Medjed 2 in a common act", 5, 1, 5, 1, {0, 2, 0}, true, ""},
        BookingCase{"the same in a route chapter", 18, 1, 18, 1, {0, 2, 0}, false, ""},
        BookingCase{"hearts switched off", 5, 0, 5, 1, {0, 2, 0}, false, ""},
        BookingCase{"a hand-edited effect setting", 5, 2, 5, 1, {0, 2, 0}, false, ""},
        BookingCase{"no character", 5, 1, 5, 2, {0, 0, 0}, false, ""},
        BookingCase{"a character without points", 5, 1, 5, 3, {-1, 0, 0}, true, "has no points"},
        BookingCase{"nobody's character", 5, 1, 5, 4, {0, 0, 0}, false, ""},
        BookingCase{"answer 5 of 4", 5, 1, 5, 5, {0, 0, 0}, false, "is not in the choice list"},
        BookingCase{"answer 0", 5, 1, 5, 0, {0, 0, 0}, false, "is not in the choice list"},
        BookingCase{"an act without questions", 5, 1, 6, 1, {0, 0, 0}, false, ""}));

// Booking stops at the int limits instead of overflowing: INT_MAX - 1 plus 2 stays at INT_MAX, and
// INT_MIN minus 1 stays at INT_MIN.
TEST_F(StageLayerTest, PointsNearTheIntegerLimitsStayAtThem)
{
    SaveDataManager::setAct(0, 5);
    // Medjed's answer gives 2, Horus's books -1.
    SaveDataManager::setAlternativePoint(0, 2, INT_MAX - 1);
    SaveDataManager::setAlternativePoint(0, 1, INT_MIN);
    answer(5, 1, 1);
    answer(5, 1, 3);
    EXPECT_EQ(points(), (std::vector<int>{INT_MIN, INT_MAX, 0}));
}

// A null payload is dropped before the chapter hears of it, while a string payload still reaches
// the chapter as question 0 but books no points.
TEST_F(StageLayerTest, AnswerEventsWithoutAPayloadAreIgnored)
{
    postEvent("AlternativeAnswer", nullptr);
    const e2d::Value wrong("1");
    postEvent("AlternativeAnswer", &wrong);
    EXPECT_EQ(points(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(stage->answers.size(), 1u) << "a payload of another kind answers question 0";
}

// Pausing for the menu freezes the background sprite's move, while a conversation start due after
// 0.5 s and a music fade-out both go on.
TEST_F(StageLayerTest, TheMenusPauseHoldsThePicturesButNotTheChaptersOwnSteps)
{
    SaveDataManager::setSettingVolumeBGM(3);
    audio.setBackgroundMusicVolume(1.0f);
    e2d::Sprite* back = e2d::Sprite::create();
    stage->addChild(back, StageLayer::kTagBack, StageLayer::kTagBack);
    back->runAction(e2d::MoveBy::create(10.0f, e2d::Vec2(100, 0)));
    std::vector<int> started;
    stage->startConversation([&started](int id) { started.push_back(id); }, 20, 0.5f);
    stage->fadeOutBGM(false);

    // false pauses the pictures; true, further on, lets them move again.
    StageLayer::dispatchStagePlay(false);
    const float x = back->getPositionX();
    // 0.6 s is past the 0.5 s delay of the conversation start.
    stepSeconds(0.6f);
    EXPECT_EQ(back->getPositionX(), x);
    EXPECT_THAT(started, ElementsAre(20)) << "the delayed start fires on time";
    EXPECT_LT(audio.getBackgroundMusicVolume(), 0.6f) << "the fade goes on";

    StageLayer::dispatchStagePlay(true);
    // Two frames, so the move has a frame that starts it and one that shifts it.
    step(2);
    EXPECT_GT(back->getPositionX(), x);
}

TEST_F(StageLayerTest, AResumedActPlaysItsSavedLineAfterEightTenthsOfASecond)
{
    ConversationRecorder recorder;
    stage->setConversationDelegate(&recorder);
    SaveDataManager::setConversationPosition(0, 40, 3);
    stage->gameResume();
    EXPECT_TRUE(stage->isStarted());
    stepSeconds(0.75f);
    EXPECT_TRUE(recorder.starts.empty());
    stepSeconds(0.1f);
    EXPECT_THAT(recorder.starts, ElementsAre("40@3"));
    EXPECT_EQ(stage->starts, 0);
    // The recorder lives only in this test body while the stage stays on the scene, so the
    // delegate is cleared before the recorder goes.
    stage->setConversationDelegate(nullptr);
}

// A saved conversation of 0 or -1 counts as none, and each such resume calls gameStart, two in
// all.
TEST_F(StageLayerTest, WithNoSavedConversationAResumeStartsTheAct)
{
    for (int saved : {0, -1})
    {
        SaveDataManager::setConversationPosition(0, saved, 0);
        stage->gameResume();
    }
    EXPECT_EQ(stage->starts, 2);
    // Without a delegate a saved conversation waits for nothing.
    SaveDataManager::setConversationPosition(0, 40, 3);
    stage->gameResume();
    stepSeconds(1.0f);
    EXPECT_EQ(stage->starts, 2);
}

// Ending the act posts exactly one ActEnd event carrying next=true and starts a fade-out that text
// skip does not cut short.
TEST_F(StageLayerTest, TheActsEndPostsOneEventAndFadesAudibly)
{
    SaveDataManager::setSettingTextSkip(1);
    audio.setBackgroundMusicVolume(0.5f);
    EventRecorder events({"ActEnd"});
    stage->actEnd(true);
    EXPECT_THAT(events.events, ElementsAre("ActEnd {next=true}"));
    EXPECT_EQ(audio.count("stopBackgroundMusic"), 0) << "text skip does not cut it short";
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeOut);
}

// With only a question number, the act comes from slot 0 (9 here); with two numbers the given act
// is used.
TEST_F(StageLayerTest, QuestionsNameTheActOfSlotZeroOrTheirOwn)
{
    SaveDataManager::setAct(0, 9);
    EventRecorder events({"AlternativeQuestion"});
    stage->showAlternative(2);
    stage->showAlternative(19, 1);
    EXPECT_THAT(events.events, ElementsAre("AlternativeQuestion {actIndex=9, subIndex=2}",
                                           "AlternativeQuestion {actIndex=19, subIndex=1}"));
}

// The stage leaves in the middle of both fades and a heart burst. Music setting 1 gives the volume
// 0.3 and effects setting 3 gives 1.0, and the particles go with the stage.
TEST_F(StageLayerTest, LeavingPutsBothVolumesBackAndTakesTheParticlesAway)
{
    SaveDataManager::setSettingVolumeBGM(1);
    SaveDataManager::setSettingVolumeSE(3);
    audio.setBackgroundMusicVolume(1.0f);
    audio.setEffectsVolume(1.0f);
    stage->fadeOutBGM(false);
    stage->fadeOutSE(false);
    stage->showHeartParticle(4);
    stepSeconds(0.2f);
    // Unless the effects fade has lowered the volume, the 1.0 after leaving would show nothing
    // being put back.
    ASSERT_LT(audio.getEffectsVolume(), 1.0f);
    // The retain keeps the stage alive after its parent lets go, so it can still be checked; the
    // release at the end balances it.
    stage->retain();
    stage->removeFromParent();
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 1.0f);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagParticle), nullptr);
    stage->release();
}

} // namespace
