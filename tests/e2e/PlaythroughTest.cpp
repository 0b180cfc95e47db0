// The whole game played in-process on the generated pack, by taps only, from the title to each
// of its endings: once from a new game to the end of Medjed's route (21 acts, a surname with
// markup in it), and the other endings from slot 0 seeded at an act boundary through continue.
// Each play proves its answer plan's row and checks what the run leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "PlayRecord.h"
#include "screens/ChapterEndLayer.h"
#include "story/ConversationLogPlist.h"
#include "story/GameScene.h"
#include "story/RecordingBridge.h"
#include "story/SaveDataManager.h"
#include "story/StageLayer.h"
#include "story/TimersManager.h"
#include "support/FileHelpers.h"
#include "support/game/AnswerPlans.h"
#include "support/game/BrainPlayer.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/PlayBrain.h"
#include "screens/TitleLayer.h"

namespace {

using namespace e2d_test;

/** Hearts enough for the longest play. */
constexpr int kSeededHearts = 40;
/** Virtual seconds a play may take before it counts as hung. */
constexpr double kPlayLimitSeconds = 4000.0;
/** The surname of the play from a new game: markup the files must escape. */
const char* const kMarkupSurname = "<&>";

std::string outputFolder()
{
#ifdef E2E_OUTPUT_DIR
    return E2E_OUTPUT_DIR;
#else
    return "e2e-output";
#endif
}

/** The act a continued play starts from: the ending's own act among the common acts, else the
 *  last common act, whose end decides the route. */
int seededAct(const AnswerPlan& plan)
{
    return std::min(plan.act, 17);
}

class PlaythroughTest : public GameScreenFixture
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options o;
        o.resources = generatedPack();
        return o;
    }

    void SetUp() override
    {
        GameScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(loadAnswerPlans(&plans, &error)) << error;
        TimersManager* timers = TimersManager::getInstance();
        timers->addSlots(TimersManager::kHearts,
                         kSeededHearts - timers->getSlots(TimersManager::kHearts));
    }

    const AnswerPlan* plan(const std::string& ending) const
    {
        for (const AnswerPlan& p : plans)
        {
            if (p.ending == ending)
                return &p;
        }
        return nullptr;
    }

    /** Plays from the title to the title after the run; the record and the brain tell how. */
    void play(const AnswerPlan& p, PlayBrain& brain, PlayRecord& record)
    {
        world().runScene(TitleLayer::createScene());
        BrainPlayer player(world(), brain);
        player.onFrame = [&record] { record.observe(); };
        const auto start = std::chrono::steady_clock::now();
        std::string failure;
        const bool done = player.play(kPlayLimitSeconds, &failure);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("play %s: %ld frames (%.0f s of game time), %ld taps, %.1f s wall, %.0f "
                    "frames/s\n",
                    p.ending.c_str(), player.frames(), world().elapsed(), player.taps(), wall,
                    player.frames() / std::max(wall, 1e-6));
        ASSERT_TRUE(done) << failure;
    }

    /** Everything a finished run must leave, for the plan played from `firstAct`. */
    void checkRun(const AnswerPlan& p, int firstAct, size_t answersBefore, const PlayBrain& brain,
                  const PlayRecord& record, int clearsBefore, int gameOversBefore)
    {
        SCOPED_TRACE(p.ending);
        // The plan's row: its last conversation is the ending's.
        ASSERT_FALSE(record.visits.empty());
        const PlayRecord::Visit& last = record.visits.back();
        EXPECT_EQ(last.conversation, p.id);
        EXPECT_EQ(last.act, p.act);
        EXPECT_EQ(last.route, p.route == 0 ? -1 : p.route);
        if (p.route != 0)
        {
            EXPECT_EQ(last.letter, p.letter);
        }
        EXPECT_EQ(answersBefore + brain.answersGiven(), p.answers.size())
            << "every answer of the plan, no more";

        // One count.
        EXPECT_EQ(SaveDataManager::getClearCount(), clearsBefore + (p.good ? 1 : 0));
        EXPECT_EQ(SaveDataManager::getGameOverCount(), gameOversBefore + (p.good ? 0 : 1));

        // The analytics: every chapter end's event in order, then the ending's.
        std::vector<std::string> events;
        for (const std::string& call : RecordingBridge::getDefault()->getCalls())
        {
            if (call.rfind("reportEvent(", 0) == 0)
                events.push_back(call.substr(13, call.size() - 15));
        }
        std::vector<std::string> chapterEvents;
        int act = firstAct;
        for (const PlayRecord::Visit& visit : record.visits)
        {
            // A visit of a later act: the act before it has ended and its chapter end reported.
            while (act < visit.act)
            {
                ++act;
                chapterEvents.push_back(
                    ChapterEndLayer::chapterEventName(act, visit.route, visit.letter));
            }
        }
        const std::string ending =
            p.good ? "CHAPTER_" + std::to_string(p.act) + p.letter + "_" + StageLayer::routeName(p.route)
                   : "GAMEOVER:CHAPTER_" + std::to_string(p.act);
        chapterEvents.push_back(ending);
        std::vector<std::string> reported;
        for (const std::string& event : events)
        {
            if (event.rfind("CHAPTER_", 0) == 0 || event.rfind("GAMEOVER:", 0) == 0)
                reported.push_back(event);
        }
        EXPECT_EQ(reported, chapterEvents);

        // The album has exactly the stills the play showed.
        std::set<std::pair<int, int>> shown;
        for (const std::string& still : record.stills)
        {
            int group = 0, number = 0;
            ASSERT_TRUE(stillNumbers(still, &group, &number));
            shown.insert({group, number});
            EXPECT_TRUE(SaveDataManager::getStillRemoval(group, number)) << still;
        }
        for (int group = 1; group <= 9; ++group)
        {
            for (int number = 1; number <= 20; ++number)
            {
                if (!shown.count({group, number}))
                {
                    EXPECT_FALSE(SaveDataManager::getStillRemoval(group, number))
                        << group << "_" << number << " was never shown";
                }
            }
        }

        // Slot 0 after the run.
        EXPECT_EQ(SaveDataManager::getAct(0), 0);
        EXPECT_EQ(SaveDataManager::getActBranch(0), -1);
        EXPECT_EQ(SaveDataManager::getActBranchRoute(0), "");
        EXPECT_EQ(SaveDataManager::getConversationID(0), 0);
        for (int route = 1; route <= 3; ++route)
            EXPECT_EQ(SaveDataManager::getAlternativePoint(0, route), 0) << route;
        EXPECT_EQ(readFile(home.backlogPath(0)), "") << "the run's backlog is gone";

        // The run's chapter end offered only the way back; the title said so after a first
        // good ending.
        EXPECT_TRUE(brain.runEnded());
        EXPECT_EQ(brain.noticesClosed(), p.good && clearsBefore == 0 ? 1 : 0);

        // One heart for every act started.
        EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts),
                  kSeededHearts - record.gameScenes);
        EXPECT_EQ(record.gameScenes, p.act - firstAct + 1);
        EXPECT_TRUE(record.endingPictureWritten);
    }

    std::vector<AnswerPlan> plans;
};

TEST_F(PlaythroughTest, FromANewGameToMedjedsSecondEndingByTapsOnly)
{
    const AnswerPlan* p = plan("medjed-21a");
    ASSERT_NE(p, nullptr);
    PlayBrain::Options options;
    options.newGame = true;
    options.surname = kMarkupSurname;
    options.answers = p->answers;
    PlayBrain brain(options);
    PlayRecord record(world());
    record.watchedText = kMarkupSurname;
    record.endingPicture = outputFolder() + "/" + p->ending + ".png";
    play(*p, brain, record);
    checkRun(*p, 1, 0, brain, record, 0, 0);
    // The surname went through lines, backlog and store intact, escaped in both files.
    const std::string escaped = "&lt;&amp;&gt;";
    EXPECT_EQ(SaveDataManager::getPlayerLastName(0), kMarkupSurname);
    ASSERT_FALSE(record.linesWithText.empty()) << "the surname reached the lines";
    EXPECT_NE(record.linesWithText[0].find(std::string(kMarkupSurname) + " 奈奈"), std::string::npos)
        << record.linesWithText[0];
    EXPECT_NE(record.backlogEntry.find(kMarkupSurname), std::string::npos) << "the backlog held it";
    EXPECT_NE(record.backlogFile.find(escaped), std::string::npos) << record.backlogFile;
    EXPECT_EQ(record.backlogFile.find(kMarkupSurname), std::string::npos);
    const std::string store = readFile(home.storePath());
    EXPECT_NE(store.find(escaped), std::string::npos);
    EXPECT_EQ(store.find(kMarkupSurname), std::string::npos);
    home.restart();
    EXPECT_EQ(SaveDataManager::getPlayerLastName(0), kMarkupSurname) << "read back from the file";
}

class EndingPlayTest : public PlaythroughTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(EndingPlayTest, FromAnActBoundaryThroughContinue)
{
    const AnswerPlan* p = plan(GetParam());
    ASSERT_NE(p, nullptr);
    PlanPosition position;
    std::string error;
    ASSERT_TRUE(planPositionAt(*p, seededAct(*p), &position, &error)) << error;
    seedSlotZero(position, SaveDataManager::kDefaultFirstName, SaveDataManager::kDefaultLastName);

    PlayBrain::Options options;
    options.newGame = false;
    options.answers.assign(p->answers.begin() + long(position.answersGiven), p->answers.end());
    PlayBrain brain(options);
    PlayRecord record(world());
    record.endingPicture = outputFolder() + "/" + p->ending + ".png";
    play(*p, brain, record);
    checkRun(*p, position.act, position.answersGiven, brain, record, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingPlayTest,
                         ::testing::Values("bad-act6", "bad-act10", "bad-act14", "bad-act17",
                                           "no-route", "horus-20a-by-1020", "horus-20a-by-2050",
                                           "horus-20b", "medjed-19b", "anubis-19b",
                                           "anubis-21a"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
