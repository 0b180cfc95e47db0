// The chapters played through the interpreter against the pack's manifests: every answer of
// every question (and one past the last), the decisions on both sides of every threshold, and
// every settled stage compared with what a resume at the same conversation rebuilds.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChapterTestSupport.h"
#include "ContentTestSupport.h"
#include "chapters/ChapterDecisions.h"
#include "chapters/ChapterScriptRunner.h"
#include "chapters/ChapterScripts.h"

namespace chapters_test {

namespace {

using content::ConversationEnd;

/** What the walks of one chapter found. */
struct WalkReport
{
    // Every id any walk ended, compared against the scenario's ids.
    std::set<int> reached;
    /** (id, the settled stage while it plays), over every path. */
    std::set<std::pair<int, std::string>> settled;
    // The state as the conversation played. A later path to the same id overwrites an earlier one,
    // so these tests read only ids whose state does not depend on the path.
    std::map<int, StageState> states;
    /** "act end", "good end", "bad end", with the route or letter written before an act end. */
    std::set<std::string> endings;
    /** The same without the route or letter. */
    std::set<std::string> endingKinds;
    // Each fault is prefixed with the chapter's class name and joined into one failure message.
    std::vector<std::string> faults;
    // Counts answers one past the last choice. A chapter with answers must try at least one, to
    // show the unmapped answer starts nothing.
    int answersPastTheLast = 0;
};

/** Point totals that put each decision of the chapter on both sides of its thresholds. */
std::vector<std::map<int, int>> pointScenarios(const ChapterScript& script)
{
    // Act 17 gets one scenario with every route one below its minimum, then one per route with
    // that route raised to its minimum; three thresholds give four scenarios. Act 18 gets each of
    // its route's branch rules at above and above + 1. Other acts get one empty map.
    std::vector<std::map<int, int>> scenarios;
    if (script.act == 17)
    {
        std::map<int, int> below;
        for (const RouteThreshold& t : routeThresholds())
            below[t.route] = t.minimum - 1;
        scenarios.push_back(below);
        for (const RouteThreshold& t : routeThresholds())
        {
            std::map<int, int> at = below;
            at[t.route] = t.minimum;
            scenarios.push_back(at);
        }
    }
    else if (script.act == 18)
    {
        for (const BranchRule& rule : branchRules())
        {
            if (rule.route != script.route)
                continue;
            scenarios.push_back({{rule.route, rule.above}});
            scenarios.push_back({{rule.route, rule.above + 1}});
        }
    }
    else
    {
        scenarios.push_back({});
    }
    return scenarios;
}

class Walker
{
public:
    // The story is loaded once per chapter and shared by every walk of that chapter.
    Walker(const ChapterScript& script, WalkReport& report)
        : _script(script), _report(report), _story(conversationsOf(script.scenario))
    {
    }

    /** One play from the start, answering with `answers` and branching at the first question
     *  past them. */
    void walk(const std::map<int, int>& points, const std::vector<int>& answers)
    {
        // Each walk builds a fresh stage and runner and replays from the start, so branches never
        // share runner state.
        ScriptStage stage;
        stage.points = points;
        ChapterScriptRunner runner(_script, stage);
        runner.gameStart();
        std::size_t used = 0;
        // The 500-step guard turns a loop in the script into an "endless walk" fault instead of a
        // hang.
        for (int guard = 0; guard < 500; ++guard)
        {
            // Order matters: finish played conversations first, then start delayed ones at once
            // without waiting, then answer a pending question, and only then look for an ending.
            if (!stage.played.empty())
            {
                const int id = stage.played.front();
                stage.played.pop_front();
                if (!conversationEnds(stage, runner, id))
                    return;
                continue;
            }
            if (!stage.delayed.empty())
            {
                const int id = stage.delayed.front().id;
                stage.delayed.pop_front();
                runner.startConversation(id);
                continue;
            }
            if (stage.questionSub >= 0)
            {
                // A questionAct of 0 means the question belongs to the chapter's own act.
                const int act = stage.questionAct > 0 ? stage.questionAct : _script.act;
                const int sub = stage.questionSub;
                const int count = answerCount(act, sub);
                // The question is cleared before answering, so a question the answer raises is
                // seen on a later step.
                stage.questionSub = -1;
                // Once the given answers are used up, the walk forks: it runs count + 1 new walks,
                // each the same answers plus one more. For example, a count of 3 tries answers 1
                // to 4.
                if (used == answers.size())
                {
                    for (int answer = 1; answer <= count + 1; ++answer)
                    {
                        std::vector<int> longer = answers;
                        longer.push_back(answer);
                        walk(points, longer);
                    }
                    return;
                }
                const int answer = answers[used++];
                runner.alternativeAnswered(sub, answer);
                // Whether the answer queued any conversation, played or delayed.
                const bool started = !stage.played.empty() || !stage.delayed.empty();
                // The answer one past the last must start nothing, and its walk stops there.
                if (answer > count)
                {
                    ++_report.answersPastTheLast;
                    if (started)
                        fault("answer " + std::to_string(answer) + " of act" + std::to_string(act) +
                              "/" + std::to_string(sub) + " has no choice but starts a conversation");
                    return;
                }
                if (!started)
                    fault("answer " + std::to_string(answer) + " of act" + std::to_string(act) +
                          "/" + std::to_string(sub) + " starts nothing");
                continue;
            }
            if (!stage.ending.empty())
            {
                // The ending label records the chosen route or letter, for example "act end route
                // 2" or "act end letter a".
                std::string ending = stage.ending;
                if (stage.actBranch)
                    ending += " route " + std::to_string(stage.actBranch);
                if (!stage.actBranchRoute.empty())
                    ending += " letter " + stage.actBranchRoute;
                _report.endings.insert(ending);
                _report.endingKinds.insert(stage.ending);
                return;
            }
            // With nothing queued, no question and no ending, play would stall.
            fault("a dead end: nothing follows and the act has not ended");
            return;
        }
        fault("an endless walk");
    }

private:
    /** Records the settled stage of `id`, ends it and checks what follows against the story.
     *  False when the walk cannot go on. */
    bool conversationEnds(ScriptStage& stage, ChapterScriptRunner& runner, int id)
    {
        const auto found = _story.find(id);
        if (found == _story.end())
        {
            fault("conversation " + std::to_string(id) + " is started but the scenario lacks it");
            return false;
        }
        _report.reached.insert(id);
        // The visible stage is recorded before the conversation ends, so it is the state while the
        // conversation plays. These pairs feed the resume comparison.
        _report.settled.insert({id, stage.state.visible()});
        _report.states[id] = stage.state;

        // Ending and question are cleared before endConversation, so whatever is there afterwards
        // was set by this end.
        stage.ending.clear();
        stage.questionSub = -1;
        runner.endConversation(id);

        const ConversationEnd& end = found->second->end;
        const std::string where = "after " + std::to_string(id) + ": ";
        // The most recent conversation the end started: the last played one, else the last delayed
        // one, else 0.
        auto startedId = [&]() {
            if (!stage.played.empty())
                return stage.played.back();
            return stage.delayed.empty() ? 0 : stage.delayed.back().id;
        };
        switch (end.kind)
        {
        case ConversationEnd::Kind::Next:
            if (startedId() != end.next)
                fault(where + "the story goes on with " + std::to_string(end.next));
            break;
        case ConversationEnd::Kind::Ask:
        {
            const int act = stage.questionAct > 0 ? stage.questionAct : _script.act;
            if (stage.questionSub != end.question || "act" + std::to_string(act) != end.key)
                fault(where + "the story asks question " + std::to_string(end.question) + " of " +
                      end.key);
            break;
        }
        case ConversationEnd::Kind::ActEnd:
        case ConversationEnd::Kind::Branch:
            // A branch ends the act like an act end does, and must also pick a letter.
            if (stage.ending != "act end")
                fault(where + "the act ends");
            if (end.kind == ConversationEnd::Kind::Branch && stage.actBranchRoute.empty())
                fault(where + "the branch letter is chosen");
            break;
        case ConversationEnd::Kind::GoodEnd:
            if (stage.ending != "good end")
                fault(where + "the story ends well");
            break;
        case ConversationEnd::Kind::BadEnd:
            if (stage.ending != "bad end")
                fault(where + "the story ends badly");
            break;
        case ConversationEnd::Kind::Decide:
            // A decision is right either when a route was chosen and the act ended, or when no
            // route was chosen and the no-route conversation 20000 began.
            if (!(stage.actBranch > 0 && stage.ending == "act end") &&
                !(stage.actBranch == 0 && startedId() == 20000))
                fault(where + "the route is decided");
            break;
        }
        return true;
    }

    void fault(const std::string& what)
    {
        _report.faults.push_back(std::string(_script.className) + ": " + what);
    }

    const ChapterScript& _script;
    WalkReport& _report;
    std::map<int, const content::Conversation*> _story;
};

WalkReport walkChapter(const ChapterScript& script)
{
    // All point scenarios of the chapter add into one report, so reached and endings cover every
    // threshold case.
    WalkReport report;
    Walker walker(script, report);
    for (const std::map<int, int>& points : pointScenarios(script))
        walker.walk(points, {});
    return report;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

/** The chapter the stage factory builds for the progress, by its selection rules. */
const ChapterScript* chapterFor(int route, int act, const std::string& letter)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        if (script->act != act)
            continue;
        // Acts up to 17 are shared by every route; act 18 is picked by route alone; later acts are
        // picked by route and letter together.
        if (act <= 17 || (act == 18 && script->route == route) ||
            (script->route == route && letter == script->letter))
            return script;
    }
    return nullptr;
}

/** The route whose affection a choice raises, as the answer booking reads "CHARACTER". */
int routeOf(const std::string& character)
{
    if (character == "荷鲁斯")
        return 1;
    if (character == "梅杰德")
        return 2;
    if (character == "阿努比斯")
        return 3;
    // 0 means the choice raises no route's points, and the plan test then books nothing for it.
    return 0;
}

} // namespace

TEST(ScriptWalker, EveryChapterReachesEveryConversationAndEndsAsTheStorySays)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        const WalkReport report = walkChapter(*script);
        EXPECT_TRUE(report.faults.empty()) << joined(report.faults);
        // Every scenario conversation is reached, and the walks end in exactly the kinds of ending
        // the scenario lists.
        EXPECT_EQ(report.reached, manifestIds(*script));
        EXPECT_EQ(report.endingKinds, manifestEndings(*script));
        if (!script->answers.empty())
        {
            EXPECT_GT(report.answersPastTheLast, 0) << "no answer past the last was tried";
        }
    }
}

TEST(ScriptWalker, TheDecisionsReachEveryRouteAndBothLettersOfEachRoute)
{
    // Act 17 must reach all three routes as well as its good and bad ends, depending on the point
    // totals.
    EXPECT_EQ(walkChapter(stage17Script()).endings,
              (std::set<std::string>{"act end route 1", "act end route 2", "act end route 3",
                                     "good end", "bad end"}));
    // Each route's act 18 must branch to letter a or letter b depending on its thresholds.
    for (const ChapterScript* script : {&act_Horus::stage18Script(), &act_Medjed::stage18Script(),
                                        &act_Anubis::stage18Script()})
        EXPECT_EQ(walkChapter(*script).endings,
                  (std::set<std::string>{"act end letter a", "act end letter b"}))
            << script->className;
}

// The settled stage at each conversation of live play against what a resume there rebuilds:
// the picture on top, the snow and the music. Act 12 resumes 10020 and 10030 with its default
// music where live play has faded it out; that difference is the act's own.
TEST(ScriptWalker, EveryResumeRebuildsTheLiveStage)
{
    std::vector<std::string> differences;
    for (const ChapterScript* script : allChapterScripts())
    {
        const WalkReport report = walkChapter(*script);
        for (const auto& live : report.settled)
        {
            // A fresh stage resumed directly at the id, with no live play before it.
            ScriptStage resumed;
            ChapterScriptRunner(*script, resumed).gameResume(live.first);
            if (resumed.state.visible() != live.second)
                differences.push_back(std::string(script->className) + " " +
                                      std::to_string(live.first) + ": live " + live.second +
                                      "; resumed " + resumed.state.visible());
        }
    }
    // Only act 12's two music differences are allowed; any other difference, or the loss of
    // either, fails the test.
    EXPECT_EQ(differences,
              (std::vector<std::string>{
                  "Stage12Layer 10020: live main_still_4_3.png, music none; resumed "
                  "main_still_4_3.png, music BGM_1.mp3",
                  "Stage12Layer 10030: live main_still_4_3.png, music none; resumed "
                  "main_still_4_3.png, music BGM_1.mp3"}))
        << joined(differences);
}

TEST(ScriptWalker, TheWhiteStageAndTheSnowStandWhereTheirActsSay)
{
    const WalkReport anubis19b = walkChapter(act_Anubis::stage19bScript());
    // At Anubis 19b the stage turns white for conversation 60 only: 50 before it is not white and
    // 70 after it shows a still.
    EXPECT_FALSE(anubis19b.states.at(50).white);
    EXPECT_TRUE(anubis19b.states.at(60).white);
    EXPECT_EQ(anubis19b.states.at(60).picture(), "white stage");
    EXPECT_EQ(anubis19b.states.at(70).picture(), "main_still_3_5.png");

    const WalkReport anubis21a = walkChapter(act_Anubis::stage21aScript());
    // Anubis 21a has snow level 3 only at conversations 20 to 40, and no snow before or after.
    for (int id : {10, 50, 60, 70, 80})
    {
        EXPECT_EQ(anubis21a.states.at(id).snow, 0) << id;
    }
    for (int id : {20, 30, 40})
    {
        EXPECT_EQ(anubis21a.states.at(id).snow, 3) << id;
    }

    const WalkReport horus19b = walkChapter(act_Horus::stage19bScript());
    // Horus 19b starts in snow at 10 and has none from 20 onward, through its later conversations.
    EXPECT_EQ(horus19b.states.at(10).snow, 3);
    for (int id : {20, 30, 40, 1000, 2000, 10000})
    {
        EXPECT_EQ(horus19b.states.at(id).snow, 0) << id;
    }
}

// Each plan of the pack, played across the chapters with the answers booked as the chapter
// base books them and the factory's choice of the next chapter, ends where it says.
TEST(ScriptWalker, EveryPlanEndsInItsDeclaredEnding)
{
    const content::PackManifests& m = content_test::manifests();
    for (const content::Plan& plan : m.plans)
    {
        SCOPED_TRACE(plan.ending);
        // Every plan starts at act 1 with no route, no letter and no points.
        int act = 1;
        int route = 0;
        std::string letter;
        std::map<int, int> points;
        std::size_t used = 0;
        std::string ending;
        std::string lastFile;
        int lastId = 0;
        // At most 30 chapters are played; the loop stops at the first ending that is not an act
        // end.
        for (int chapters = 0; ending.empty() && chapters < 30; ++chapters)
        {
            const ChapterScript* script = chapterFor(route, act, letter);
            ASSERT_NE(script, nullptr) << act << " " << route << " " << letter;
            ScriptStage stage;
            stage.points = points;
            ChapterScriptRunner runner(*script, stage);
            runner.gameStart();
            for (int guard = 0; guard < 500 && stage.ending.empty(); ++guard)
            {
                if (!stage.played.empty())
                {
                    lastId = stage.played.front();
                    stage.played.pop_front();
                    runner.endConversation(lastId);
                }
                else if (!stage.delayed.empty())
                {
                    const int id = stage.delayed.front().id;
                    stage.delayed.pop_front();
                    runner.startConversation(id);
                }
                else
                {
                    // With nothing queued and no ending, the chapter must be waiting on a
                    // question, or play has stalled.
                    ASSERT_GE(stage.questionSub, 0) << script->className << " stops after " << lastId;
                    ASSERT_LT(used, plan.answers.size()) << "the plan runs out of answers";
                    const int answer = plan.answers[used++];
                    const int questionAct = stage.questionAct > 0 ? stage.questionAct : act;
                    // Points are booked before alternativeAnswered, so the runner sees the new
                    // totals. Each choice matching this act's key, question and answer adds its
                    // point to its character's route.
                    for (const content::Choice& choice : m.choices)
                    {
                        if (choice.key == "act" + std::to_string(questionAct) &&
                            choice.question == stage.questionSub && choice.answer == answer &&
                            routeOf(choice.character) > 0)
                            stage.points[routeOf(choice.character)] += choice.point;
                    }
                    const int sub = stage.questionSub;
                    stage.questionSub = -1;
                    runner.alternativeAnswered(sub, answer);
                }
            }
            ASSERT_FALSE(stage.ending.empty()) << script->className << " never ends";
            // Points carry over into the next chapter, where decisions read them.
            points = stage.points;
            lastFile = script->scenario;
            if (stage.ending != "act end")
            {
                ending = stage.ending;
                break;
            }
            // Route and letter change only when the act's decision sets them, and they pick the
            // next chapter through chapterFor.
            if (stage.actBranch)
                route = stage.actBranch;
            if (!stage.actBranchRoute.empty())
                letter = stage.actBranchRoute;
            ++act;
        }
        EXPECT_EQ(used, plan.answers.size()) << "answers left over";
        EXPECT_EQ(lastFile, plan.file);
        // The last conversation ended before the final ending must be the one the plan names.
        EXPECT_EQ(lastId, plan.id);
        EXPECT_EQ(ending, plan.end == "good-end" ? "good end" : "bad end");
    }
}

} // namespace chapters_test

namespace chapters_test {

// The pack gives the conversations that the chapters' line rules watch speakers with pictures:
// each such speaker, by the character table's number, gets the chapter's addition.
TEST(ScriptWalker, ThePacksSpeakersMeetTheChaptersLineRules)
{
    const content::PackManifests& m = content_test::manifests();
    int met = 0;
    for (const ChapterScript* script : allChapterScripts())
    {
        for (const CharacterRule& rule : script->characterRules)
        {
            // Each rule's conversation must exist in the chapter's scenario.
            const std::map<int, const content::Conversation*> story = conversationsOf(script->scenario);
            const auto conversation = story.find(rule.conversation);
            ASSERT_NE(conversation, story.end()) << script->className << " " << rule.conversation;
            for (const std::string& speaker : conversation->second->imageSpeakers)
            {
                const content::Character* character = m.character(speaker);
                ASSERT_NE(character, nullptr) << speaker;
                const int line = rule.line == CharacterRule::kAny ? 0 : rule.line;
                ScriptStage stage;
                ChapterScriptRunner(*script, stage)
                    .showCharacter(rule.conversation, line, character->number, nullptr);
                // A rule's speaker is compared with the character number modulo 100, so number 104
                // matches speaker 4.
                const bool applies =
                    rule.speaker == CharacterRule::kAny || rule.speaker == character->number % 100;
                // When the rule applies, the stage logs a second call beside the one the plain
                // show makes.
                EXPECT_EQ(stage.calls.size(), applies ? 2u : 1u)
                    << script->className << " " << rule.conversation << " " << speaker;
                // Each applying speaker adds one, so the total counts every (rule, speaker) pair
                // the rules touch.
                met += applies;
            }
        }
    }
    // Act 3's classmate and stranger, and the four speakers of Anubis 18's conversation 20.
    EXPECT_EQ(met, 6);
}

} // namespace chapters_test
