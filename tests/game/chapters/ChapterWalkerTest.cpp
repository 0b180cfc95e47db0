// Each of the 32 chapters against the pack the build made: made by the stage factory from slot 0,
// played from its start with a recording delegate that reads every conversation it is asked for
// from the real scenario file, every question answered each way and once past its last answer,
// the decisions at and next to their thresholds, 5 s of frames after each call. Every picture,
// particle list and sound it asks for must be in the pack; every resume must rebuild the stage
// that live play settled on.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChapterTestSupport.h"
#include "ChapterWorld.h"
#include "ContentTestSupport.h"
#include "chapters/ChapterDecisions.h"
#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"
#include "core/base/__Array.h"
#include "core/base/__Dictionary.h"
#include "story/SaveDataManager.h"
#include "story/StageList.h"

namespace chapters_test {

namespace {

using content::ConversationEnd;
using Points = std::array<int, 3>; // Horus, Medjed, Anubis

/** What the walks of one chapter found. */
struct Walk
{
    std::set<int> reached;
    /** "act end", "good end" or "bad end". */
    std::set<std::string> endingKinds;
    /** The same with the route or letter the chapter wrote. */
    std::set<std::string> endings;
    /** The settled stage at each reached conversation, over every path. */
    std::map<int, std::set<std::string>> live;
    std::vector<std::string> faults;
    int answersPastTheLast = 0;
    int runs = 0;
};

/** One path through the chapter: the decision's points (none: as booked) and the answers. */
struct Path
{
    const Points* points;
    std::vector<int> answers;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

/** The conversation whose end decides the route or the branch; 0 in the other chapters. */
int decisionId(const ChapterScript& script)
{
    for (const auto& entry : conversationsOf(script.scenario))
    {
        const ConversationEnd::Kind kind = entry.second->end.kind;
        if (kind == ConversationEnd::Kind::Decide || kind == ConversationEnd::Kind::Branch)
            return entry.first;
    }
    return 0;
}

/** Points at and next to every threshold of the chapter's decision. */
std::vector<Points> decisionPoints(const ChapterScript& script)
{
    std::vector<Points> scenarios;
    if (script.act == 17)
    {
        Points below{};
        for (const RouteThreshold& t : routeThresholds())
            below[t.route - 1] = t.minimum - 1;
        scenarios.push_back(below);
        for (const RouteThreshold& t : routeThresholds())
        {
            Points at = below;
            at[t.route - 1] = t.minimum;
            scenarios.push_back(at);
        }
    }
    else if (script.act == 18)
    {
        for (const BranchRule& rule : branchRules())
        {
            if (rule.route != script.route)
                continue;
            for (int points : {rule.above, rule.above + 1})
            {
                // The other routes' points on the other side: they are not looked at.
                Points scenario{};
                scenario.fill(points > rule.above ? -1000 : 1000);
                scenario[rule.route - 1] = points;
                scenarios.push_back(scenario);
            }
        }
    }
    return scenarios;
}

class ChapterWalkerTest : public ChapterFixture,
                          public testing::WithParamInterface<const ChapterScript*>
{
protected:
    const ChapterScript& script() const { return *GetParam(); }

    /** Every path from the start. */
    Walk walkAll()
    {
        Walk walk;
        _scenarios = decisionPoints(script());
        _decisionId = decisionId(script());
        std::deque<Path> todo;
        todo.push_back({_scenarios.empty() ? nullptr : &_scenarios[0], {}});
        // The other point totals on the first path only: the decision ends every path alike.
        for (std::size_t i = 1; i < _scenarios.size(); ++i)
            todo.push_back({&_scenarios[i], {}});
        while (!todo.empty() && walk.runs < 200)
        {
            Path path = todo.front();
            todo.pop_front();
            const bool forks = path.points == (_scenarios.empty() ? nullptr : &_scenarios[0]);
            walkOnce(path, forks, todo, walk);
            ++walk.runs;
        }
        if (!todo.empty())
            walk.faults.push_back("more than 200 paths");
        return walk;
    }

    /** Picture, music, particles and a white stage as the player would see and hear them. */
    std::string settledStage()
    {
        std::string state = pictureAt() + ", music " + currentMusic();
        if (hasParticles())
            state += ", particles";
        if (isWhiteStage())
            state += ", white stage";
        return state;
    }

private:
    void fault(Walk& walk, const std::string& what)
    {
        walk.faults.push_back(what);
    }

    void walkOnce(Path path, bool forks, std::deque<Path>& todo, Walk& walk)
    {
        seedSlot(script());
        const int clears = SaveDataManager::getClearCount();
        const int gameOvers = SaveDataManager::getGameOverCount();
        audio.clear();
        events->clear();
        ScriptedStageLayer* stage = makeChapter(script());
        if (!stage)
            return fault(walk, "no chapter");
        stage->gameStart();
        settle();

        std::size_t handled = 0;
        std::size_t questionsSeen = 0;
        std::size_t used = 0;
        for (int calls = 0; calls < 300; ++calls)
        {
            if (handled < conversations->starts.size())
            {
                const RecordingConversations::Start start = conversations->starts[handled++];
                const std::string where = "conversation " + std::to_string(start.id) + ": ";
                if (start.resumed || start.line != 0)
                    return fault(walk, where + "started other than from its first line");
                if (start.lines == 0)
                    return fault(walk, where + "started, but the scenario has no lines for it");
                walk.reached.insert(start.id);
                walk.live[start.id].insert(settledStage());
                if (path.points && start.id == _decisionId)
                    setPoints((*path.points)[0], (*path.points)[1], (*path.points)[2]);
                stage->endConversation(start.id);
                settle();
                continue;
            }
            if (questionsSeen < events->questions.size())
            {
                const ChapterEvents::Question question = events->questions[questionsSeen++];
                const std::string where = "question " + std::to_string(question.sub) + " of act" +
                                          std::to_string(question.act) + ": ";
                const int choices = choicesInPack(question.act, question.sub);
                if (choices <= 0)
                    return fault(walk, where + "not in the choice list");
                if (choices != answerCount(question.act, question.sub))
                    fault(walk, where + "the pack's list and the manifest differ");
                if (used == path.answers.size() && !forks)
                {
                    // The other point totals only take the first answers to their decision.
                    path.answers.push_back(1);
                }
                else if (used == path.answers.size())
                {
                    for (int answer = 2; answer <= choices; ++answer)
                    {
                        Path longer = path;
                        longer.answers.push_back(answer);
                        todo.push_back(longer);
                    }
                    // One past the last first: it starts nothing, and the act waits for a real
                    // answer, which this path then gives.
                    const std::size_t before = conversations->starts.size();
                    postAnswer(question.act, question.sub, choices + 1);
                    settle();
                    ++walk.answersPastTheLast;
                    if (conversations->starts.size() != before || !events->actEnds.empty())
                        return fault(walk, where + "answer " + std::to_string(choices + 1) +
                                               " is past the last but something follows");
                    path.answers.push_back(1);
                }
                const int answer = path.answers[used++];
                const std::size_t before = conversations->starts.size();
                postAnswer(question.act, question.sub, answer);
                settle();
                if (conversations->starts.size() == before)
                    return fault(walk, where + "answer " + std::to_string(answer) +
                                           " starts nothing");
                continue;
            }
            if (!events->actEnds.empty())
            {
                std::string kind = "act end";
                if (!events->actEnds.back())
                    kind = SaveDataManager::getClearCount() > clears         ? "good end"
                           : SaveDataManager::getGameOverCount() > gameOvers ? "bad end"
                                                                              : "run end?";
                if (events->actEnds.size() != 1)
                    fault(walk, "the act ends more than once");
                walk.endingKinds.insert(kind);
                std::string ending = kind;
                if (SaveDataManager::getActBranch(0) != script().route)
                    ending += " route " + std::to_string(SaveDataManager::getActBranch(0));
                if (SaveDataManager::getActBranchRoute(0) != script().letter)
                    ending += " letter " + SaveDataManager::getActBranchRoute(0);
                walk.endings.insert(ending);
                return;
            }
            return fault(walk, "a dead end: after " + std::to_string(conversations->starts.back().id) +
                                   " nothing follows and the act has not ended");
        }
        fault(walk, "an endless walk");
    }

    std::vector<Points> _scenarios;
    int _decisionId = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every path: each started conversation is in the scenario with lines, each question in the
// choice list, every answer starts a conversation and one past the last none, every conversation
// of the file is reached and ends in a terminal, the chapter's terminals are the manifest's, and
// everything asked for is in the pack, the chapter's picture of every line of every reached
// conversation included.
//
// A resume at every conversation of the act asks only for files of the pack, runs no start
// extra (only the base's delayed resumption and the row's music), and rebuilds the stage that
// live play settled on there: the picture by its colour at one point, the music, the particles
// and the white stage. Act 12 resumes 10020 and 10030 with its default music where live play has
// faded the music out; that difference is the act's own.
TEST_P(ChapterWalkerTest, WalksEveryPathAndResumesAtEveryConversation)
{
    const auto started = std::chrono::steady_clock::now();
    const Walk walk = walkAll();
    EXPECT_TRUE(walk.faults.empty()) << joined(walk.faults);
    EXPECT_EQ(walk.reached, manifestIds(script()));
    EXPECT_EQ(walk.endingKinds, manifestEndings(script()));
    if (!script().answers.empty())
    {
        EXPECT_GT(walk.answersPastTheLast, 0);
    }
    if (script().act == 17)
    {
        EXPECT_EQ(walk.endings, (std::set<std::string>{"act end route 1", "act end route 2",
                                                       "act end route 3", "good end", "bad end"}));
    }
    else if (script().act == 18)
    {
        EXPECT_EQ(walk.endings, (std::set<std::string>{"act end letter a", "act end letter b"}));
    }
    EXPECT_EQ(missingResources(), "");

    // The chapter's own picture of every line of every reached conversation, the speaker's
    // number from INFO.plist.
    requests->names.clear();
    seedSlot(script());
    ScriptedStageLayer* stage = makeChapter(script());
    ASSERT_NE(stage, nullptr);
    int lines = 0;
    for (int id : walk.reached)
    {
        e2d::__Array* list = conversations->lines(id);
        ASSERT_NE(list, nullptr) << id;
        for (int i = 0; i < int(list->count()); ++i)
        {
            e2d::__Dictionary* line = StageList::getEntry(list, i);
            stage->showCharacter(id, i, conversations->characterNumber(StageList::getChara(line)),
                                 line);
            ++lines;
        }
    }
    settle();
    EXPECT_GT(lines, 0);
    EXPECT_EQ(missingResources(), "");

    // A resume at every conversation of the file.
    std::vector<std::string> differences;
    for (int id : manifestIds(script()))
    {
        SCOPED_TRACE(id);
        seedSlot(script(), id, 0);
        audio.clear();
        ScriptedStageLayer* resumedStage = makeChapter(script());
        ASSERT_NE(resumedStage, nullptr);
        resumedStage->gameResume();
        EXPECT_EQ(runningActions(resumedStage), 1) << "only the base's delayed resumption";
        EXPECT_EQ(audio.count("playEffect"), 0);
        const std::string music = currentMusic();
        settle();
        ASSERT_EQ(conversations->starts.size(), 1u);
        EXPECT_EQ(conversations->starts[0].id, id);
        EXPECT_TRUE(conversations->starts[0].resumed) << "straight through the delegate";
        const double resumedAfter =
            conversations->starts[0].at - (world().elapsed() - kSettleSeconds);
        EXPECT_GE(resumedAfter, 0.8 - 1e-6);
        EXPECT_LE(resumedAfter, 0.8 + kSettleFrame + 1e-6);
        EXPECT_EQ(currentMusic(), music) << "the resumed line changes no music";

        const std::string resumed = settledStage();
        const auto live = walk.live.find(id);
        ASSERT_NE(live, walk.live.end());
        for (const std::string& state : live->second)
        {
            if (state != resumed)
                differences.push_back(std::string(script().className) + " " + std::to_string(id) +
                                      ": live " + state + "; resumed " + resumed);
        }
    }
    std::vector<std::string> expected;
    if (script().act == 12)
    {
        for (int id : {10020, 10030})
        {
            const std::string still = "main_still_4_3.png";
            expected.push_back("Stage12Layer " + std::to_string(id) + ": live " + still +
                               ", music ; resumed " + still + ", music BGM_1.mp3");
        }
    }
    EXPECT_EQ(differences, expected) << joined(differences);
    EXPECT_EQ(missingResources(), "");
    std::printf("[ walker   ] %s: %d paths, %zu conversations, %d lines, %.2f s\n",
                script().className, walk.runs, walk.reached.size(), lines, secondsSince(started));
}

INSTANTIATE_TEST_SUITE_P(AllChapters, ChapterWalkerTest,
                         testing::ValuesIn(allChapterScripts().begin(), allChapterScripts().end()),
                         [](const testing::TestParamInfo<const ChapterScript*>& info) {
                             return chapters_test::chapterTestName(info.param);
                         });

} // namespace

} // namespace chapters_test
