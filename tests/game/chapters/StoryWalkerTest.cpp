// The story across its chapters: each plan of the pack played on the real chapters that the
// stage factory makes from slot 0, with the game's own readers, its answer booking and the
// chapters' decisions, ends in the ending it declares; and every point total the choice list can
// give leads, through the same decisions, to each of act 17's four outcomes and to both letters
// of every route.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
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
#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "story/AlternativeList.h"
#include "story/SaveDataManager.h"
#include "story/StageFactory.h"
#include "story/StageLayer.h"

namespace chapters_test {

namespace {

using content::ConversationEnd;
using Points = std::array<int, 3>; // Horus, Medjed, Anubis

class StoryWalkerTest : public ChapterFixture
{
protected:
    /** The table of the chapter the factory makes from slot 0. */
    const ChapterScript* chapterOfSlot() const
    {
        const char* key = StageFactory::stageKeyFor(SaveDataManager::getActBranch(0),
                                                    SaveDataManager::getAct(0),
                                                    SaveDataManager::getActBranchRoute(0));
        return key ? findChapterScript(key) : nullptr;
    }

    /** Frames of 0.1 s until the chapter starts a conversation, posts a question or ends the
     *  act; false after 10 s of nothing. */
    bool waitForTheChapter(std::size_t starts, std::size_t questions)
    {
        for (int frames = 0; frames < 100; ++frames)
        {
            if (conversations->starts.size() > starts || events->questions.size() > questions ||
                !events->actEnds.empty())
                return true;
            world().advanceInFrames(kSettleFrame, kSettleFrame);
        }
        return false;
    }
};

TEST_F(StoryWalkerTest, EveryPlanEndsInItsDeclaredEnding)
{
    const auto started = std::chrono::steady_clock::now();
    const content::PackManifests& m = content_test::manifests();
    ASSERT_FALSE(m.plans.empty());
    for (const content::Plan& plan : m.plans)
    {
        SCOPED_TRACE(plan.ending);
        ASSERT_TRUE(SaveDataManager::writeNewGame("奈奈", "郁田"));
        const int clears = SaveDataManager::getClearCount();
        const int gameOvers = SaveDataManager::getGameOverCount();
        std::size_t used = 0;
        std::string ending;
        std::string lastFile;
        int lastId = 0;
        for (int chapters = 0; ending.empty() && chapters < 25; ++chapters)
        {
            const ChapterScript* script = chapterOfSlot();
            ASSERT_NE(script, nullptr) << "act " << SaveDataManager::getAct(0);
            events->clear();
            ScriptedStageLayer* stage = makeChapter(*script);
            ASSERT_NE(stage, nullptr);
            lastFile = script->scenario;
            stage->gameStart();
            std::size_t handled = 0;
            std::size_t asked = 0;
            while (events->actEnds.empty())
            {
                ASSERT_TRUE(waitForTheChapter(handled, asked))
                    << script->className << " stops after " << lastId;
                if (handled < conversations->starts.size())
                {
                    lastId = conversations->starts[handled++].id;
                    stage->endConversation(lastId);
                }
                else if (asked < events->questions.size())
                {
                    const ChapterEvents::Question question = events->questions[asked++];
                    ASSERT_LT(used, plan.answers.size()) << "the plan runs out of answers";
                    postAnswer(question.act, question.sub, plan.answers[used++]);
                }
            }
            if (!events->actEnds.back())
            {
                ending = SaveDataManager::getClearCount() > clears         ? "good-end"
                         : SaveDataManager::getGameOverCount() > gameOvers ? "bad-end"
                                                                            : "?";
                break;
            }
            // As the game layer moves slot 0 on.
            SaveDataManager::Batch batch;
            SaveDataManager::setAct(0, SaveDataManager::getAct(0) + 1);
            SaveDataManager::setConversationPosition(0, -1, 0);
            ASSERT_TRUE(batch.commit());
        }
        EXPECT_EQ(used, plan.answers.size()) << "answers left over";
        EXPECT_EQ(lastFile, plan.file);
        EXPECT_EQ(lastId, plan.id);
        EXPECT_EQ(ending, plan.end);
    }
    EXPECT_EQ(missingResources(), "");
    std::printf("[ story    ] %zu plans, %.2f s\n", m.plans.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

/** A way through one chapter: the (act, question, answer) given and how it ends. */
struct ChapterPath
{
    std::vector<std::array<int, 3>> answers;
    ConversationEnd::Kind end;
};

/** Every way through the chapter's scenario by the manifest, from its first conversation. */
std::vector<ChapterPath> pathsOf(const ChapterScript& script)
{
    const auto story = conversationsOf(script.scenario);
    std::vector<ChapterPath> paths;
    std::vector<std::pair<int, ChapterPath>> todo{{script.firstId, {}}};
    while (!todo.empty())
    {
        auto [id, path] = todo.back();
        todo.pop_back();
        for (int guard = 0; guard < 100; ++guard)
        {
            const ConversationEnd& end = story.at(id)->end;
            if (end.kind == ConversationEnd::Kind::Next)
            {
                id = end.next;
                continue;
            }
            if (end.kind == ConversationEnd::Kind::Ask)
            {
                const int act = std::stoi(end.key.substr(3));
                for (std::size_t n = 1; n < end.answers.size(); ++n)
                {
                    ChapterPath other = path;
                    other.answers.push_back({act, end.question, int(n + 1)});
                    todo.push_back({end.answers[n], other});
                }
                path.answers.push_back({act, end.question, 1});
                id = end.answers[0];
                continue;
            }
            path.end = end.kind;
            paths.push_back(path);
            break;
        }
    }
    return paths;
}

/** The points an answer books, as the chapter base reads them from the pack's choice list. */
Points pointsOf(const std::array<int, 3>& answer)
{
    // The reader reads the whole file each time: each answer is looked up once.
    static std::map<std::array<int, 3>, Points> known;
    auto found = known.find(answer);
    if (found != known.end())
        return found->second;
    Points& points = known[answer];
    AlternativeList::PlistRoot* list = AlternativeList::PlistRoot::create(answer[0]);
    e2d::__Array* question = list ? list->getQuestion(std::to_string(answer[1])) : nullptr;
    e2d::__Dictionary* choice = AlternativeList::getChoice(question, answer[2] - 1);
    const int route = choice ? StageLayer::routeOfCharacter(AlternativeList::getCharacter(choice)) : 0;
    if (route > 0)
        points[route - 1] = AlternativeList::getPoint(choice);
    return points;
}

/** The points after the path's answers. */
Points after(Points points, const ChapterPath& path)
{
    for (const auto& answer : path.answers)
    {
        const Points add = pointsOf(answer);
        for (int r = 0; r < 3; ++r)
            points[r] += add[r];
    }
    return points;
}

TEST_F(StoryWalkerTest, TheChoiceListReachesEveryRouteOutcomeAndBothLettersOfEachRoute)
{
    // Every point total the common acts can leave, through the paths that go on to the next act.
    std::set<Points> totals{Points{}};
    for (const ChapterScript* script : allChapterScripts())
    {
        if (script->act >= 17)
            continue;
        std::set<Points> next;
        for (const ChapterPath& path : pathsOf(*script))
        {
            if (path.end != ConversationEnd::Kind::ActEnd)
                continue;
            for (const Points& points : totals)
                next.insert(after(points, path));
        }
        ASSERT_FALSE(next.empty()) << script->className;
        totals = next;
    }

    // Act 17's decision over every total and every answer of its own question.
    std::map<int, std::set<Points>> byRoute;
    for (const ChapterPath& path : pathsOf(stage17Script()))
    {
        if (path.end != ConversationEnd::Kind::Decide)
            continue;
        for (const Points& before : totals)
        {
            const Points points = after(before, path);
            byRoute[decideRoute(points[0], points[1], points[2])].insert(points);
        }
    }
    EXPECT_EQ(byRoute.size(), 4u) << "no route and the three routes";
    for (int route : {0, 1, 2, 3})
        EXPECT_FALSE(byRoute[route].empty()) << "route " << route;

    // Each route's act 18 over the totals that open it.
    for (const ChapterScript* script : allChapterScripts())
    {
        if (script->act != 18)
            continue;
        std::set<std::string> letters;
        for (const ChapterPath& path : pathsOf(*script))
        {
            for (const Points& before : byRoute[script->route])
                letters.insert(branchLetter(script->route, after(before, path)[script->route - 1]));
        }
        EXPECT_EQ(letters, (std::set<std::string>{"a", "b"})) << script->className;
    }
}

} // namespace

} // namespace chapters_test
