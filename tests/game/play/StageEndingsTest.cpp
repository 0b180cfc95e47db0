// The good and bad endings: counters and reports, the logo under its curtain, the tap that ends
// early and the time-out, each excluding the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "story/SaveDataManager.h"
#include "support/game/ScopedRecordingBridge.h"
#include "StageTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;

// These are the colours the pixel checks expect. The logo colours match the two frames of the test
// sheet.
constexpr Rgba kBack{255, 0, 0, 255};
constexpr Rgba kGoodLogo{0, 255, 255, 255};
constexpr Rgba kBadLogo{200, 100, 0, 255};

class StageEndingsTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        writeRedBackground(pack);
        loadSheet("ending_test.plist", {{"main_logo_fin.png", 120, 60, e2d::Color4B(0, 255, 255, 255)},
                                        {"main_logo_gameover.png", 120, 60,
                                         e2d::Color4B(200, 100, 0, 255)}});
        stage = ProbeStage::create();
        scene->addChild(stage, 1, 1);
        stage->setBackImage(1, 1);
        step();
        // The bridge forgets the calls made during setup, so each test sees only the ending's
        // reports.
        bridge.bridge().clearCalls();
    }

    /** The stage's white ground: a window-sized colour layer at z 200 without a tag. */
    e2d::LayerColor* whiteGround() const
    {
        // The first untagged colour layer at z 200 is the white ground. If there is none, nullptr
        // is returned.
        for (e2d::Node* child : stage->getChildren())
        {
            auto* layer = dynamic_cast<e2d::LayerColor*>(child);
            if (layer && child->getTag() == e2d::Node::INVALID_TAG && child->getLocalZOrder() == 200)
                return layer;
        }
        return nullptr;
    }

    ScopedRecordingBridge bridge;
    ProbeStage* stage = nullptr;
};

struct EventCase
{
    bool good;
    int act;
    int route;
    const char* letter;
    // The event name the bridge must report for this row.
    const char* event;
};

/** Its row in test names and messages. */
void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << (c.good ? "good ending of act " : "bad ending of act ") << c.act << ", route "
        << c.route << c.letter;
}

class EndingEventTest : public StageEndingsTest, public ::testing::WithParamInterface<EventCase>
{
};

TEST_P(EndingEventTest, AnEndingCountsItselfAndReportsItsChapter)
{
    const EventCase c = GetParam();
    SaveDataManager::setAct(0, c.act);
    SaveDataManager::setActBranch(0, c.route);
    SaveDataManager::setActBranchRoute(0, c.letter);
    SaveDataManager::setClearCount(2);
    SaveDataManager::setGameOverCount(4);
    if (c.good)
        stage->goodEnd();
    else
        stage->badEnd();
    // The counters start at 2 clears and 4 game overs. A good ending only raises clears, to 3, and
    // a bad ending only raises game overs, to 5.
    EXPECT_EQ(SaveDataManager::getClearCount(), c.good ? 3 : 2);
    EXPECT_EQ(SaveDataManager::getGameOverCount(), c.good ? 4 : 5);
    // The raised count is reported first, with true only for a game over, then the chapter event.
    // For example, act 20, route 1, letter "a" reports "CHAPTER_20a_荷鲁斯".
    EXPECT_THAT(bridge.bridge().getCalls(),
                ElementsAre(c.good ? "reportGameCount(3, false)" : "reportGameCount(5, true)",
                            std::string("reportEvent(\"") + c.event + "\")"));
}

TEST_F(StageEndingsTest, TheEndingCountsStayAtTheLargestTheyCanHold)
{
    SaveDataManager::setAct(0, 6);
    SaveDataManager::setClearCount(INT_MAX);
    SaveDataManager::setGameOverCount(INT_MAX);
    stage->goodEnd();
    stage->badEnd();
    // A counter already at INT_MAX stays there instead of wrapping round.
    EXPECT_EQ(SaveDataManager::getClearCount(), INT_MAX);
    EXPECT_EQ(SaveDataManager::getGameOverCount(), INT_MAX);
}

// There are three good rows, including one with an empty letter and one at act 21 route 3, and one
// bad row. PrintTo names each row in the test output.
INSTANTIATE_TEST_SUITE_P(
    Chapters, EndingEventTest,
    ::testing::Values(EventCase{true, 20, 1, "a", "CHAPTER_20a_荷鲁斯"},
                      EventCase{true, 21, 3, "a", "CHAPTER_21a_阿努比斯"},
                      EventCase{true, 17, 0, "", "CHAPTER_17_"},
                      EventCase{false, 6, -1, "", "GAMEOVER:CHAPTER_6"}));

TEST_F(StageEndingsTest, ATapBeforeTheFirstSecondIsNotSeenOneLaterEndsAtOnceAndOnce)
{
    EventRecorder events({"ActEnd"});
    stage->goodEnd();
    stepSeconds(0.5f);
    tap(160, 300);
    step();
    // A tap at 0.5 s comes before the first second and is not taken.
    EXPECT_TRUE(events.events.empty());
    stepSeconds(1.5f);
    tap(160, 300);
    // A tap at about 2 s ends the act at once, with next=false.
    EXPECT_THAT(events.events, ElementsAre("ActEnd {next=false}"));
    stepSeconds(2.5f);
    // The time-out at 4 s must not send a second ActEnd after the tap has already ended the act.
    EXPECT_EQ(events.events.size(), 1u) << "no second ActEnd at 4 s";
    tap(160, 300);
    EXPECT_EQ(events.events.size(), 1u) << "the tap's listener went with it";
}

TEST_F(StageEndingsTest, WithoutATapTheGoodEndingEndsAtFourSeconds)
{
    EventRecorder events({"ActEnd"});
    stage->goodEnd();
    step();
    // The white ground exists from the start but stays hidden until a quarter second has passed.
    EXPECT_FALSE(whiteGround()->isVisible()) << "the white ground waits a quarter second";
    stepSeconds(0.3f);
    EXPECT_TRUE(whiteGround()->isVisible());
    stepSeconds(0.25f);
    EXPECT_TRUE(pixelNear(160, 284, kWhite)) << "under the white curtain at 0.6 s";
    stepSeconds(0.75f);
    EXPECT_TRUE(pixelNear(160, 284, kGoodLogo)) << "the logo on white";
    EXPECT_TRUE(pixelNear(20, 20, kWhite));
    stepSeconds(2.5f);
    EXPECT_TRUE(events.events.empty()) << "not at 3.9 s";
    // At 60 frames a second the steps so far are 1, 18, 15, 45 and 150 frames. The loop keeps
    // counting from there, for at most 300 frames.
    int frames = 1 + 18 + 15 + 45 + 150; // the frames stepped so far
    while (events.events.empty() && frames < 300)
    {
        step();
        ++frames;
    }
    EXPECT_THAT(events.events, ElementsAre("ActEnd {next=false}"));
    // The time-out must land within two frames of 240, which is 4.0 s.
    EXPECT_NEAR(frames, 240, 2) << "4.0 s on the frame grid";
    stepSeconds(1.5f);
    // The logo is taken down by 1.5 s after the time-out, but the white ground stays up.
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagStill), nullptr) << "the logo taken down";
    EXPECT_TRUE(pixelNear(160, 284, kWhite)) << "the white ground stays";
}

TEST_F(StageEndingsTest, TheBadEndingsTimeOutLeavesTheLogoUp)
{
    EventRecorder events({"ActEnd"});
    stage->badEnd();
    stepSeconds(4.05f);
    // Without a tap the bad ending also times out at 4 s.
    EXPECT_THAT(events.events, ElementsAre("ActEnd {next=false}"));
    stepSeconds(1.0f);
    EXPECT_NE(stage->getChildByTag(StageLayer::kTagStill), nullptr);
    EXPECT_TRUE(pixelNear(160, 284, kBadLogo));
    EXPECT_TRUE(pixelNear(20, 20, kBlack));
    // After a bad ending's time-out the logo stays up on black, and the cover layer stays hidden.
    EXPECT_FALSE(stage->getCoverLayer()->isVisible());
}

TEST_F(StageEndingsTest, TheBadEndingsTapCoversThePicturesAndTakesTheLogoDown)
{
    SaveDataManager::setSettingVolumeBGM(1);
    EventRecorder events({"ActEnd"});
    stage->badEnd();
    stepSeconds(2.0f);
    tap(160, 300);
    // The tap at 2 s ends the act at once and shows the cover layer over the pictures.
    EXPECT_THAT(events.events, ElementsAre("ActEnd {next=false}"));
    EXPECT_TRUE(stage->getCoverLayer()->isVisible());
    stepSeconds(1.5f);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagStill), nullptr);
    EXPECT_TRUE(pixelNear(160, 284, kBlack));
    stepSeconds(3.0f);
    // The logo is down and the window's centre is black. No second ActEnd comes from the time-out.
    EXPECT_EQ(events.events.size(), 1u);
}

TEST_F(StageEndingsTest, AfterAnEndingNoAnswerIsBookedAnyMore)
{
    SaveDataManager::setAct(0, 5);
    // goodEnd is given 0.1 s times, so the ending is well under way at 0.3 s.
    stage->goodEnd(0.1f, 0.1f);
    stepSeconds(0.3f);
    const e2d::Value payload(e2d::ValueMap{{"actIndex", e2d::Value(5)},
                                           {"subIndex", e2d::Value(1)},
                                           {"answer", e2d::Value(1)}});
    postEvent("AlternativeAnswer", &payload);
    // An AlternativeAnswer posted after the ending is not booked into the stage's answers.
    EXPECT_TRUE(stage->answers.empty());
}

TEST_F(StageEndingsTest, InSkipModeTheMusicStopsAtOnceAndTheLogoComesAfterAFewFrames)
{
    SaveDataManager::setSettingTextSkip(1);
    audio.clear();
    stage->badEnd();
    // In skip mode the background music stops in the call itself.
    EXPECT_EQ(audio.count("stopBackgroundMusic"), 1);
    stepSeconds(0.12f);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagStill), nullptr);
    stepSeconds(0.05f);
    // The logo is not yet up at 0.12 s but is there by 0.17 s.
    EXPECT_NE(stage->getChildByTag(StageLayer::kTagStill), nullptr) << "0.135 s after the call";
}

} // namespace
