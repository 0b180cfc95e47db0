// The 32 script tables as data: their shape, their graph of conversations, and their agreement
// with the pack's manifests (story, choices, pictures, sounds, frames, particles).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChapterTestSupport.h"
#include "ContentTestSupport.h"
#include "chapters/ChapterScriptRunner.h"
#include "chapters/ChapterScripts.h"

namespace chapters_test {

namespace {

using content::ConversationEnd;

/** A row that ends in a terminal: an end row, an answer, or act 17's no-route branch. */
struct ScriptRow
{
    // Serves both as the failure message and as the key that
    // DelaysFollowTheCurtainsAndTheActsExceptions matches, in forms such as "end of 60" or "answer
    // 2 of question 1".
    std::string label;
    // Points into the script's own table, so a row stays valid after rowsOf returns for as long as
    // the script lives.
    const StepList* steps;
    const Terminal* terminal;
    // Set only for answer rows, whose terminal must lead on to another conversation.
    bool answer = false;
};

// Collects end rows, then answer rows, then the no-route branch, in that order. The labels built
// here are compared verbatim later, so changing their wording breaks the exceptions table of the
// delay test.
std::vector<ScriptRow> rowsOf(const ChapterScript& script)
{
    std::vector<ScriptRow> rows;
    for (const EndRow& row : script.ends)
        rows.push_back({"end of " + std::to_string(row.id), &row.steps, &row.terminal});
    for (const AnswerRow& row : script.answers)
        rows.push_back({"answer " + std::to_string(row.answer) + " of question " +
                            std::to_string(row.subIndex),
                        &row.steps, &row.terminal, true});
    // Only act 17 gives noRoute a kind (EveryStepStandsWhereItsKindBelongs checks this); every
    // other chapter leaves it None and adds no row here.
    if (script.noRoute.kind != TerminalKind::None)
        rows.push_back({"no route", &script.noRouteSteps, &script.noRoute});
    return rows;
}

/** Every step the table names, with where it stands. */
void forEachStep(const ChapterScript& script,
                 const std::function<void(const std::string&, const ScriptStep&)>& visit)
{
    // The labels "start", "start of N" and "resume of N" are what callers test by prefix to tell
    // where a step stands; end, answer and no-route steps carry their rowsOf label instead.
    for (const ScriptStep& step : script.start)
        visit("start", step);
    for (const StartExtraRow& row : script.startExtras)
    {
        for (const ScriptStep& step : row.steps)
            visit("start of " + std::to_string(row.id), step);
    }
    for (const ScriptRow& row : rowsOf(script))
    {
        for (const ScriptStep& step : *row.steps)
            visit(row.label, step);
    }
    // Only the resume rows' pictures are visited; their music is checked separately from
    // ResumeRow::music.
    for (const ResumeRow& row : script.resumes)
    {
        for (const ScriptStep& step : row.pictures)
            visit("resume of " + std::to_string(row.id), step);
    }
}

// These are the steps that cover the stage. A Next row holding any of them is expected to wait
// 1.25 s before the next conversation, unless the act's exception says otherwise.
bool isCurtainStep(StepKind kind)
{
    switch (kind)
    {
    case StepKind::BlackOut:
    case StepKind::BlackOutTimed:
    case StepKind::BlackOutBlank:
    case StepKind::Still:
    case StepKind::WhiteStill:
    case StepKind::StillOff:
    case StepKind::WhiteOut:
        return true;
    default:
        return false;
    }
}

/** The answers of question k, in answer order. */
std::vector<const AnswerRow*> answersOf(const ChapterScript& script, int subIndex)
{
    // The result is already in answer order because script.answers is sorted by question and then
    // answer, which RowsAreSortedAndEveryLookUpFindsItsRow checks.
    std::vector<const AnswerRow*> rows;
    for (const AnswerRow& row : script.answers)
    {
        if (row.subIndex == subIndex)
            rows.push_back(&row);
    }
    return rows;
}

// Builds a set of the picture manifest's file names for one kind, such as "still", for membership
// tests.
std::set<std::string> namesOfKind(const std::vector<content::PictureSpec>& pictures,
                                  const std::string& kind)
{
    std::set<std::string> names;
    for (const content::PictureSpec& picture : pictures)
    {
        if (picture.kind == kind)
            names.insert(picture.file);
    }
    return names;
}

} // namespace

TEST(ScriptTables, ThirtyTwoChaptersOneForEachScenarioFile)
{
    const ScriptSpan<const ChapterScript*> scripts = allChapterScripts();
    // The chapters are 17 common acts plus the route chapters; the exact count of 32 must also
    // match one scenario file each.
    ASSERT_EQ(scripts.size, 32u);
    std::set<std::string> classes;
    std::set<std::string> scenarios;
    for (const ChapterScript* script : scripts)
    {
        // insert().second is false on a repeat, so a duplicated class name or scenario fails here.
        EXPECT_TRUE(classes.insert(script->className).second) << script->className;
        EXPECT_TRUE(scenarios.insert(script->scenario).second) << script->scenario;
        // Every class name must look up to its own table entry, not to another with the same text.
        EXPECT_EQ(findChapterScript(script->className), script);
    }
    const std::vector<std::string> files = content_test::manifests().scenarioFiles();
    EXPECT_EQ(scenarios, std::set<std::string>(files.begin(), files.end()));
    // An act-18 name without a route prefix, a route and letter pair that has no chapter, and a
    // null name must all find nothing.
    EXPECT_EQ(findChapterScript("Stage18Layer"), nullptr);
    EXPECT_EQ(findChapterScript("act_Horus::Stage21aLayer"), nullptr);
    EXPECT_EQ(findChapterScript(nullptr), nullptr);
}

TEST(ScriptTables, ActRouteAndLetterFollowTheClass)
{
    // Indexed by script->route from 0 to 3, so route 0 gives a bare "StageNLayer".
    const char* const routes[] = {"", "act_Horus::", "act_Medjed::", "act_Anubis::"};
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        ASSERT_GE(script->route, 0);
        ASSERT_LE(script->route, 3);
        // For example, route 2, act 19 and letter "b" must give "act_Medjed::Stage19bLayer".
        const std::string expected = std::string(routes[script->route]) + "Stage" +
                                     std::to_string(script->act) + script->letter + "Layer";
        EXPECT_EQ(script->className, expected);
        // Routes begin at act 18: every act up to 17 has route 0, and every later act has a route.
        EXPECT_EQ(script->route == 0, script->act <= 17);
        // Letters begin after act 18: act 18 has a route but no letter, while acts 19 and up have
        // both.
        EXPECT_EQ(std::string(script->letter).empty(), script->act <= 18);
        // Every chapter enters at conversation 10, which is also where the reachability walk
        // starts.
        EXPECT_EQ(script->firstId, 10);
    }
}

TEST(ScriptTables, RowsAreSortedAndEveryLookUpFindsItsRow)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        // Strictly increasing ids also rule out two rows with the same id.
        for (std::size_t i = 1; i < script->ends.size; ++i)
        {
            EXPECT_LT(script->ends[i - 1].id, script->ends[i].id);
        }
        for (std::size_t i = 1; i < script->startExtras.size; ++i)
        {
            EXPECT_LT(script->startExtras[i - 1].id, script->startExtras[i].id);
        }
        for (std::size_t i = 1; i < script->resumes.size; ++i)
        {
            EXPECT_LT(script->resumes[i - 1].id, script->resumes[i].id);
        }
        for (std::size_t i = 1; i < script->answers.size; ++i)
        {
            const AnswerRow& a = script->answers[i - 1];
            const AnswerRow& b = script->answers[i];
            EXPECT_TRUE(a.subIndex < b.subIndex || (a.subIndex == b.subIndex && a.answer < b.answer));
        }
        for (const EndRow& row : script->ends)
        {
            EXPECT_EQ(script->findEnd(row.id), &row);
        }
        for (const StartExtraRow& row : script->startExtras)
        {
            EXPECT_EQ(script->findStartExtras(row.id), &row);
        }
        for (const ResumeRow& row : script->resumes)
        {
            EXPECT_EQ(script->findResume(row.id), &row);
        }
        for (const AnswerRow& row : script->answers)
        {
            EXPECT_EQ(script->findAnswer(row.subIndex, row.answer), &row);
        }
        // These ids must match no end or resume row: negative, zero, below the first id of 10, and
        // large values.
        for (int id : {-10, 0, 1, 15, 999, 10002, 99999})
        {
            EXPECT_EQ(script->findEnd(id), nullptr) << id;
            EXPECT_EQ(script->findResume(id), nullptr) << id;
        }
        // Answer 0, question 0 and the pair (3, 1) are expected to have no answer row in any
        // chapter.
        EXPECT_EQ(script->findAnswer(1, 0), nullptr);
        EXPECT_EQ(script->findAnswer(0, 1), nullptr);
        EXPECT_EQ(script->findAnswer(3, 1), nullptr);
    }
}

TEST(ScriptTables, EveryStepStandsWhereItsKindBelongs)
{
    const std::set<StepKind> startKinds = {StepKind::Back, StepKind::Music, StepKind::Snow,
                                           StepKind::CrowdLoopOn};
    const std::set<StepKind> extraKinds = {StepKind::Music, StepKind::MusicStop, StepKind::Shake,
                                           StepKind::EffectSounds};
    const std::set<StepKind> resumeKinds = {StepKind::Back, StepKind::StillAtOnce, StepKind::Snow,
                                            StepKind::WhiteStage};
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        forEachStep(*script, [&](const std::string& where, const ScriptStep& step) {
            // The default applies to end, answer and no-route rows, which may use any step except
            // WhiteStage and CrowdLoopOn; those two are allowed only by the resume and start
            // lists.
            bool allowed = !(step.kind == StepKind::WhiteStage || step.kind == StepKind::CrowdLoopOn);
            // The exact "start" comparison must come before the "start of" prefix test.
            // rfind(prefix, 0) == 0 is a starts-with check.
            if (where == "start")
                allowed = startKinds.count(step.kind) > 0;
            else if (where.rfind("start of", 0) == 0)
                allowed = extraKinds.count(step.kind) > 0;
            else if (where.rfind("resume of", 0) == 0)
                allowed = resumeKinds.count(step.kind) > 0;
            EXPECT_TRUE(allowed) << where << ": step " << static_cast<int>(step.kind);
        });
        for (const ScriptRow& row : rowsOf(*script))
        {
            // Every row must end somewhere, since a None terminal would leave play stalled after
            // the row.
            EXPECT_NE(row.terminal->kind, TerminalKind::None) << row.label;
            if (row.answer)
            {
                // An answer row may only lead on, never end the act or ask again.
                EXPECT_TRUE(row.terminal->kind == TerminalKind::Next ||
                            row.terminal->kind == TerminalKind::NextAfter)
                    << row.label;
            }
        }
        // Only the route decision has a branch for the case without a route.
        bool decides = false;
        // decides becomes true as soon as any end row hands the route decision to the runner.
        for (const EndRow& row : script->ends)
        {
            decides = decides || row.terminal.kind == TerminalKind::RouteDecision;
            if (row.terminal.kind == TerminalKind::BranchDecision)
            {
                EXPECT_EQ(script->act, 18) << row.id;
            }
        }
        // The no-route branch, the route decision and act 17 must all go together, so none of them
        // can appear without the others.
        EXPECT_EQ(decides, script->noRoute.kind != TerminalKind::None);
        EXPECT_EQ(decides, script->act == 17);
        // Every chapter names its resume music explicitly, as either a choice or a file, rather
        // than leaving it Default.
        EXPECT_NE(script->resumeMusic.choice, MusicChoice::Default);
    }
}

TEST(ScriptTables, EveryNextHasARowEveryRowIsReachableAndResumable)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        std::set<int> reached;
        // A depth-first walk from the first conversation, with the vector used as a stack of ids
        // still to visit.
        std::vector<int> open = {script->firstId};
        auto follow = [&](const Terminal& terminal) {
            if (terminal.kind == TerminalKind::Next || terminal.kind == TerminalKind::NextAfter)
                open.push_back(terminal.target);
            // A question leads to every answer's target, since any answer may be picked.
            if (terminal.kind == TerminalKind::Question)
            {
                for (const AnswerRow* answer : answersOf(*script, terminal.question))
                    open.push_back(answer->terminal.target);
            }
            // The route decision can also fall through to the no-route branch, so that branch's
            // target needs its own end row.
            if (terminal.kind == TerminalKind::RouteDecision)
                open.push_back(script->noRoute.target);
        };
        while (!open.empty())
        {
            const int id = open.back();
            open.pop_back();
            // Ids already reached are skipped, so loops in the conversation graph cannot keep the
            // walk going.
            if (!reached.insert(id).second)
                continue;
            const EndRow* row = script->findEnd(id);
            // ASSERT stops this test at the first target with no end row, because the walk cannot
            // go on past it.
            ASSERT_NE(row, nullptr) << "conversation " << id << " is started but has no row";
            follow(row->terminal);
        }
        std::set<int> ends;
        for (const EndRow& row : script->ends)
            ends.insert(row.id);
        // Every end row must be reachable from the first id; an extra row would be dead data.
        EXPECT_EQ(reached, ends) << "a row that nothing leads to";
        std::set<int> resumes;
        for (const ResumeRow& row : script->resumes)
            resumes.insert(row.id);
        // A resume is possible at any conversation, so the resume rows must cover exactly the end
        // rows' ids.
        EXPECT_EQ(resumes, ends) << "every conversation of the act has its resume row";
        for (const StartExtraRow& row : script->startExtras)
        {
            EXPECT_TRUE(ends.count(row.id)) << "start extras of an unknown conversation " << row.id;
        }
    }
}

TEST(ScriptTables, TerminalsEqualTheStoryManifest)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        const std::map<int, const content::Conversation*> story = conversationsOf(script->scenario);
        std::set<int> storyIds;
        for (const auto& entry : story)
            storyIds.insert(entry.first);
        std::set<int> ends;
        for (const EndRow& row : script->ends)
            ends.insert(row.id);
        // The table and the scenario must name the same conversations, no more and no less.
        EXPECT_EQ(ends, storyIds);
        for (const EndRow& row : script->ends)
        {
            SCOPED_TRACE(row.id);
            const auto found = story.find(row.id);
            // An id found only in the table was already reported by the set comparison above.
            if (found == story.end())
                continue;
            const ConversationEnd& end = found->second->end;
            const Terminal& t = row.terminal;
            switch (t.kind)
            {
            case TerminalKind::Next:
            case TerminalKind::NextAfter:
                EXPECT_EQ(end.kind, ConversationEnd::Kind::Next);
                EXPECT_EQ(end.next, t.target);
                break;
            case TerminalKind::Question:
            {
                EXPECT_EQ(end.kind, ConversationEnd::Kind::Ask);
                // The key is "act" followed by the act that questionAct picks for this terminal,
                // for example "act17".
                EXPECT_EQ(end.key, "act" + std::to_string(questionAct(*script, t)));
                EXPECT_EQ(end.question, t.question);
                std::vector<int> targets;
                for (const AnswerRow* answer : answersOf(*script, t.question))
                    targets.push_back(answer->terminal.target);
                // The answer targets, in answer order, must equal the story's answer list entry by
                // entry.
                EXPECT_EQ(targets, end.answers);
                break;
            }
            case TerminalKind::ActEnd:
                EXPECT_EQ(end.kind, ConversationEnd::Kind::ActEnd);
                break;
            case TerminalKind::GoodEnd:
                EXPECT_EQ(end.kind, ConversationEnd::Kind::GoodEnd);
                break;
            case TerminalKind::BadEnd:
                EXPECT_EQ(end.kind, ConversationEnd::Kind::BadEnd);
                break;
            case TerminalKind::RouteDecision:
                EXPECT_EQ(end.kind, ConversationEnd::Kind::Decide);
                // Every route decision's no-route branch is fixed at conversation 20000.
                EXPECT_EQ(script->noRoute.target, 20000);
                break;
            case TerminalKind::BranchDecision:
                EXPECT_EQ(end.kind, ConversationEnd::Kind::Branch);
                break;
            case TerminalKind::None:
                ADD_FAILURE() << "a row without a terminal";
                break;
            }
        }
    }
}

TEST(ScriptTables, QuestionsAndAnswerMapsMatchTheChoiceList)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        std::set<int> asked;
        for (const EndRow& row : script->ends)
        {
            if (row.terminal.kind != TerminalKind::Question)
                continue;
            const int act = questionAct(*script, row.terminal);
            // answerCount reads the choice list. A count of 0 means the act has no such question,
            // so the comparison below would be meaningless.
            const int count = answerCount(act, row.terminal.question);
            ASSERT_GT(count, 0) << "no question " << row.terminal.question << " in act" << act;
            asked.insert(row.terminal.question);
            std::vector<int> answers;
            for (const AnswerRow* answer : answersOf(*script, row.terminal.question))
                answers.push_back(answer->answer);
            std::vector<int> expected;
            // For example, a count of 3 requires answer rows 1, 2 and 3 and nothing else; answer 4
            // must stay unmapped, which the walker tries.
            for (int n = 1; n <= count; ++n)
                expected.push_back(n);
            EXPECT_EQ(answers, expected) << "answers 1 to N, and N + 1 unmapped";
            // The common acts ask through the act of slot 0, the routes name their list.
            EXPECT_EQ(row.terminal.act == 0, script->route == 0);
        }
        // An answer row for a question no end row asks could never be played.
        for (const AnswerRow& answer : script->answers)
        {
            EXPECT_TRUE(asked.count(answer.subIndex)) << "an answer to question " << answer.subIndex
                                                      << " that the act never asks";
        }
    }
}

TEST(ScriptTables, EveryNamedPictureSoundFrameAndParticleExists)
{
    const content::PackManifests& m = content_test::manifests();
    const std::set<std::string> backgrounds = namesOfKind(m.pictures, "background");
    const std::set<std::string> stills = namesOfKind(m.pictures, "still");
    const std::set<std::string> characters = namesOfKind(m.pictures, "character");
    const std::set<std::string> blanks = namesOfKind(m.pictures, "blank");
    std::map<std::string, std::string> sounds;
    // Maps each sound file to its kind. The lookups below use operator[], which gives an empty
    // kind for an unknown file, so an unlisted file fails the comparison.
    for (const content::SoundSpec& sound : m.sounds)
        sounds[sound.file] = sound.kind;
    std::set<std::string> frames;
    for (const content::FrameSpec& frame : m.frames)
        frames.insert(frame.name + ".png");
    std::set<std::string> particles;
    for (const content::ParticleSpec& particle : m.particles)
        particles.insert(particle.file);

    // Counts the steps that name an asset. The default case takes its increment back, so steps
    // without an asset are not counted.
    int named = 0;
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        forEachStep(*script, [&](const std::string& where, const ScriptStep& step) {
            ++named;
            switch (step.kind)
            {
            case StepKind::Back:
            case StepKind::BlackOut:
            case StepKind::BlackOutTimed:
                // Background steps name their picture by two numbers, which backName turns into
                // the manifest file name.
                EXPECT_TRUE(backgrounds.count(backName(step.a, step.b)))
                    << where << ": " << backName(step.a, step.b);
                break;
            case StepKind::Still:
            case StepKind::WhiteStill:
            case StepKind::StillAtOnce:
                EXPECT_TRUE(stills.count(stillName(step.a, step.b)))
                    << where << ": " << stillName(step.a, step.b);
                break;
            case StepKind::BlackOutBlank:
                // A blank curtain needs the pack's "no_image.png" blank picture rather than a
                // picture the step names.
                EXPECT_TRUE(blanks.count("no_image.png")) << where;
                break;
            case StepKind::Music:
                EXPECT_TRUE(sounds[step.file] == "music" || sounds[step.file] == "loop")
                    << where << ": " << step.file;
                break;
            case StepKind::EffectSounds:
                EXPECT_EQ(sounds[step.file], "effect") << where << ": " << step.file;
                break;
            case StepKind::CrowdLoopOn:
            case StepKind::CrowdLoopOff:
                EXPECT_EQ(sounds[step.file], "loop") << where << ": " << step.file;
                break;
            case StepKind::Snow:
                // A snow step's first number selects the particle file, for example a of 3 gives
                // "particle_snow_3.plist".
                EXPECT_TRUE(particles.count("particle_snow_" + std::to_string(step.a) + ".plist"))
                    << where;
                break;
            case StepKind::Spotlight:
                EXPECT_TRUE(frames.count(step.file)) << where << ": " << step.file;
                break;
            default:
                --named;
                break;
            }
        });
        for (const CharacterRule& rule : script->characterRules)
        {
            // Only two effects depend on pictures: a figure behind needs its character picture,
            // and a flash to blank needs the blank picture.
            if (rule.effect == LineEffect::FigureBehind)
            {
                EXPECT_TRUE(characters.count(rule.file)) << rule.file;
            }
            if (rule.effect == LineEffect::FlashToBlank)
            {
                EXPECT_TRUE(blanks.count("no_image.png"));
            }
        }
        // Chapter-level resume music must be a "music" sound, while a resume row's own music may
        // also be a "loop".
        if (script->resumeMusic.choice == MusicChoice::Play)
        {
            EXPECT_EQ(sounds[script->resumeMusic.file], "music") << script->resumeMusic.file;
        }
        for (const ResumeRow& row : script->resumes)
        {
            if (row.music.choice == MusicChoice::Play)
            {
                EXPECT_TRUE(sounds[row.music.file] == "music" || sounds[row.music.file] == "loop")
                    << row.id << ": " << row.music.file;
            }
        }
    }
    // More than 300 named steps shows the walk covered the tables, so the test cannot pass by
    // checking nothing.
    EXPECT_GT(named, 300);
}

TEST(ScriptTables, EachChapterShowsTheStillsTheAlbumCreditsItWith)
{
    // The stills each chapter is credited with, written as "a_b" from the step's two numbers. A
    // chapter missing from this map must show no still at all.
    const std::map<std::string, std::set<std::string>> album = {
        {"Stage1Layer", {"3_1"}},
        {"Stage2Layer", {"1_1"}},
        {"Stage3Layer", {"2_1"}},
        {"Stage7Layer", {"3_2"}},
        {"Stage8Layer", {"4_1"}},
        {"Stage9Layer", {"1_2"}},
        {"Stage11Layer", {"4_2"}},
        {"Stage12Layer", {"4_3"}},
        {"Stage14Layer", {"2_2"}},
        {"Stage15Layer", {"4_4"}},
        {"Stage17Layer", {"4_5"}},
        {"act_Horus::Stage18Layer", {"1_3"}},
        {"act_Horus::Stage19bLayer", {"1_4"}},
        {"act_Horus::Stage20aLayer", {"1_6", "1_7"}},
        {"act_Horus::Stage20bLayer", {"1_5"}},
        {"act_Medjed::Stage18Layer", {"2_3"}},
        {"act_Medjed::Stage19bLayer", {"2_6"}},
        {"act_Medjed::Stage20aLayer", {"2_4", "2_7"}},
        {"act_Medjed::Stage21aLayer", {"2_5"}},
        {"act_Anubis::Stage18Layer", {"3_3"}},
        {"act_Anubis::Stage19aLayer", {"3_4"}},
        {"act_Anubis::Stage19bLayer", {"3_5"}},
        {"act_Anubis::Stage21aLayer", {"3_6"}},
    };
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        std::set<std::string> live;
        std::set<std::string> resumed;
        forEachStep(*script, [&](const std::string& where, const ScriptStep& step) {
            if (step.kind != StepKind::Still && step.kind != StepKind::WhiteStill &&
                step.kind != StepKind::StillAtOnce)
                return;
            const std::string still = std::to_string(step.a) + "_" + std::to_string(step.b);
            (where.rfind("resume of", 0) == 0 ? resumed : live).insert(still);
        });
        const auto credited = album.find(script->className);
        // Equality in both directions means a chapter may neither show an uncredited still nor
        // leave a credited one unshown.
        EXPECT_EQ(live, credited == album.end() ? std::set<std::string>() : credited->second);
        // std::includes needs sorted ranges, which std::set provides.
        EXPECT_TRUE(std::includes(live.begin(), live.end(), resumed.begin(), resumed.end()))
            << "a resume puts back a still that live play never shows";
    }
}

// Every curtain step is followed by a 1.25 s wait, every other next is at once, but for the
// pauses and timings each act names.
TEST(ScriptTables, DelaysFollowTheCurtainsAndTheActsExceptions)
{
    struct Exception
    {
        const char* chapter;
        const char* row;
        float delay;      // -1: at once
        // The wait when play is skipped. It equals delay except for Stage14's row "end of 2010",
        // whose 3.5 s shrinks to 0.03 s.
        float skipDelay;
    };
    const Exception exceptions[] = {
        {"Stage3Layer", "end of 60", 1.25f, 1.25f},
        {"act_Horus::Stage18Layer", "end of 50", 1.25f, 1.25f},
        {"act_Horus::Stage20aLayer", "end of 2021", 1.25f, 1.25f},
        {"Stage15Layer", "end of 10000", 1.75f, 1.75f},
        {"Stage17Layer", "end of 20000", 1.75f, 1.75f},
        {"Stage14Layer", "end of 1000", 0.5f, 0.5f},
        {"Stage14Layer", "end of 2010", 3.5f, 0.03f},
        {"Stage3Layer", "end of 40", -1.0f, -1.0f},
        {"Stage17Layer", "answer 2 of question 1", -1.0f, -1.0f},
        {"act_Anubis::Stage19aLayer", "end of 20", -1.0f, -1.0f},
    };
    // Counts how many exceptions matched a row; checked against the table's size at the end.
    int met = 0;
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        for (const ScriptRow& row : rowsOf(*script))
        {
            const Terminal& t = *row.terminal;
            if (t.kind != TerminalKind::Next && t.kind != TerminalKind::NextAfter)
                continue;
            bool curtain = false;
            for (const ScriptStep& step : *row.steps)
                curtain = curtain || isCurtainStep(step.kind);
            // The default rule: a curtain means NextAfter with 1.25 s for both waits, while
            // anything else means Next, marked by -1.
            float delay = curtain ? 1.25f : -1.0f;
            float skipDelay = delay;
            for (const Exception& e : exceptions)
            {
                // Exceptions are matched on the class name and the rowsOf label, so the label text
                // must be exactly as rowsOf writes it.
                if (script->className == std::string(e.chapter) && row.label == e.row)
                {
                    delay = e.delay;
                    skipDelay = e.skipDelay;
                    ++met;
                }
            }
            // A negative delay means the next conversation starts at once, so the terminal must be
            // plain Next.
            if (delay < 0.0f)
            {
                EXPECT_EQ(t.kind, TerminalKind::Next) << row.label;
                continue;
            }
            // ASSERT stops this test on a kind mismatch, since reading delay and skipDelay would
            // then check nothing.
            ASSERT_EQ(t.kind, TerminalKind::NextAfter) << row.label;
            EXPECT_FLOAT_EQ(t.delay, delay) << row.label;
            EXPECT_FLOAT_EQ(t.skipDelay, skipDelay) << row.label;
        }
        // Act 13 is checked over every end row, including terminal kinds the loop above skips.
        if (script->act == 13)
        {
            for (const EndRow& row : script->ends)
            {
                EXPECT_NE(row.terminal.kind, TerminalKind::NextAfter) << "act 13 waits nowhere";
            }
        }
    }
    // The table has 10 entries, so each entry must meet exactly one row; a renamed or deleted row
    // lowers the count.
    EXPECT_EQ(met, 10) << "an exception names a row that does not exist";
}

TEST(ScriptTables, TheSpotlightStartsTheNextConversationWhenItsMaskIsGone)
{
    const EndRow* row = stage14Script().findEnd(2010);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->steps.size(), 2u);
    const ScriptStep& still = row->steps.items[0];
    const ScriptStep& spotlight = row->steps.items[1];
    EXPECT_EQ(still.kind, StepKind::StillAtOnce);
    ASSERT_EQ(spotlight.kind, StepKind::Spotlight);
    // The wait lasts exactly the spotlight's three timings, so the next conversation begins as its
    // mask goes. With the exception table's 3.5 s this means x + y + z is 3.5.
    EXPECT_FLOAT_EQ(row->terminal.delay, spotlight.x + spotlight.y + spotlight.z);
    // The skipped wait is three spotlight skip intervals; the exception table's 0.03 s makes
    // kSpotlightSkipSeconds 0.01.
    EXPECT_FLOAT_EQ(row->terminal.skipDelay, 3.0f * ChapterScriptRunner::kSpotlightSkipSeconds);
}

} // namespace chapters_test
