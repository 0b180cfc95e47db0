// The interpreter on a recording stage: what each call of a chapter asks of its stage, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChapterTestSupport.h"
#include "chapters/ChapterScriptRunner.h"
#include "chapters/ChapterScripts.h"
#include "support/LogLines.h"

namespace chapters_test {

namespace {

using Calls = std::vector<std::string>;

// One gameStart row: the chapter table is fetched through a function pointer when the loop runs,
// and calls is the whole record a fresh stage must hold afterwards, in order.
struct StartCase
{
    const ChapterScript& (*script)();
    Calls calls;
};

// Shared by the startConversation, endConversation and gameResume tests through expectCalls; skip
// becomes the stage's textSkip before the call is made.
struct ConversationCase
{
    const ChapterScript& (*script)();
    int id;
    bool skip;
    Calls calls;
};

// subIndex and answer are passed unchanged to alternativeAnswered, so (2, 1) means answer 1 of
// question 2.
struct AnswerCase
{
    const ChapterScript& (*script)();
    int subIndex;
    int answer;
    Calls calls;
};

// The three ints go straight to showCharacter; calls includes the stage's own "character" line,
// which every row expects first.
struct LineCase
{
    const ChapterScript& (*script)();
    int conversation;
    int line;
    int chara;
    Calls calls;
};

/** Each case's call with its id, on a fresh stage with its skip setting. */
template <std::size_t N>
void expectCalls(const ConversationCase (&cases)[N], void (ChapterScriptRunner::*call)(int))
{
    // Each row builds its own ScriptStage, so points, saved positions and recorded calls never
    // carry over from one row to the next.
    for (const ConversationCase& c : cases)
    {
        ScriptStage stage;
        stage.textSkip = c.skip;
        // The member pointer lets one loop drive whichever runner method the caller names, with
        // the stage already configured.
        ChapterScriptRunner runner(c.script(), stage);
        (runner.*call)(c.id);
        // The message names the chapter, the id and the skip flag, because several rows share a
        // chapter and differ only in these.
        EXPECT_EQ(stage.calls, c.calls) << c.script().className << " " << c.id << " skip " << c.skip;
    }
}

} // namespace

TEST(ChapterScriptRunner, StartRunsTheStartStepsThenTheFirstConversation)
{
    // Each start records its start steps, then "play 10". In stage20a the second "music BGM_1.mp3"
    // comes after the play, because it belongs to conversation 10's start extras and not to the
    // chapter's start steps.
    const StartCase cases[] = {
        {stage1Script, {"back 3_1", "music BGM_1.mp3", "play 10"}},
        {stage8Script, {"back 5_1", "play 10"}},
        {act_Horus::stage19bScript, {"back 8_3", "snow 3", "music BGM_1.mp3", "play 10"}},
        {act_Horus::stage20aScript,
         {"back 7_1", "music BGM_1.mp3", "play 10", "music BGM_1.mp3"}},
        {act_Medjed::stage18Script,
         {"back 8_1", "music BGM_1.mp3", "crowd on SE_People.mp3", "play 10"}},
        {act_Anubis::stage21aScript, {"back 16_1", "music BGM_3.mp3", "play 10"}},
    };
    for (const StartCase& c : cases)
    {
        ScriptStage stage;
        // A default stage has a delegate and text skip off, so the first conversation is handed
        // over and its extras run in full.
        ChapterScriptRunner(c.script(), stage).gameStart();
        EXPECT_EQ(stage.calls, c.calls) << c.script().className;
    }
}

TEST(ChapterScriptRunner, WithoutADelegateNoConversationAndNoExtraStarts)
{
    // With no delegate, playConversation records nothing and returns false. The expected record
    // therefore lacks both "play 10" and the music that follows it, so the start extras are
    // expected to depend on that return value.
    ScriptStage stage;
    stage.hasDelegate = false;
    ChapterScriptRunner(act_Horus::stage20aScript(), stage).gameStart();
    EXPECT_EQ(stage.calls, (Calls{"back 7_1", "music BGM_1.mp3"}));

    // All three calls share one stage, so calls stays empty only if neither chapter records
    // anything. Stage21a's 52 shakes when a delegate exists, as the next test shows.
    for (int id : {50, 10})
    {
        ScriptStage other;
        other.hasDelegate = false;
        ChapterScriptRunner(stage7Script(), other).startConversation(id);
        ChapterScriptRunner(act_Medjed::stage21aScript(), other).startConversation(52);
        EXPECT_TRUE(other.calls.empty()) << id;
    }
}

TEST(ChapterScriptRunner, StartExtrasFollowTheDelegateAndSkipLeavesOnlyTheMusic)
{
    // "play N" always comes first. With skip on, shake and effects drop but music stays: stage7 50
    // loses both its extras, while stage9 10020 keeps "music BGM_3.mp3". Ids with no extras, such
    // as stage1 20 or the unknown 12345, still record their play.
    const ConversationCase cases[] = {
        {stage7Script, 50, false,
         {"play 50", "shake 1.25/7.5/7.5", "effects SE_Dustbox.mp3 0.4/0.6"}},
        {stage7Script, 50, true, {"play 50"}},
        {stage6Script, 20, false, {"play 20", "shake 0.1/5/2.5"}},
        {stage6Script, 20, true, {"play 20"}},
        {stage9Script, 10000, false, {"play 10000", "shake 0.1/5/2.5"}},
        {stage9Script, 10000, true, {"play 10000"}},
        {act_Medjed::stage21aScript, 52, false, {"play 52", "shake 1.25/7.5/7.5"}},
        {act_Medjed::stage21aScript, 52, true, {"play 52"}},
        {stage9Script, 10020, true, {"play 10020", "music BGM_3.mp3"}},
        {stage8Script, 11, true, {"play 11", "music BGM_1.mp3"}},
        {stage6Script, 1001, false, {"play 1001", "music stop"}},
        {act_Horus::stage18Script, 61, true, {"play 61", "music SE_Underwater_Loop.mp3"}},
        {act_Medjed::stage21aScript, 70, true, {"play 70", "music BGM_1.mp3"}},
        {stage1Script, 20, false, {"play 20"}},
        {stage1Script, 12345, false, {"play 12345"}},
    };
    expectCalls(cases, &ChapterScriptRunner::startConversation);
}

TEST(ChapterScriptRunner, EndOfAConversationRunsItsStepsThenItsTerminal)
{
    // The terminal comes after the steps. When a "next" lands on a conversation with start extras,
    // those follow its play: stage3 50 gives "play 60", then "music BGM_2.mp3". In stage14 2010
    // the wait equals the spotlight's length, 2+1+0.5 = 3.5, or 0.01×3 = 0.03 with skip on.
    const ConversationCase cases[] = {
        // next N starts before the call returns; next N after T books the delayed start.
        {stage1Script, 10, false, {"play 20"}},
        {stage1Script, 20, false, {"still 3_1", "after 30 1.25"}},
        {stage1Script, 10000, false, {"blackout blank", "after 10001 1.25"}},
        {stage1Script, 40, false, {"question 1"}},
        {stage1Script, 10010, false, {"act end"}},
        {stage3Script, 40, false, {"still off", "play 50"}},
        {stage3Script, 60, false, {"after 61 1.25"}},
        {stage3Script, 50, false, {"play 60", "music BGM_2.mp3"}},
        {stage6Script, 1010, false, {"bad end"}},
        {stage8Script, 10000, false, {"back 5_2", "still off", "after 10010 1.25"}},
        {stage9Script, 10010, false, {"back 9_1", "still 1_2", "after 10020 1.25"}},
        {stage9Script, 10020, false, {"question 2"}},
        {stage12Script, 10010, false, {"music fade out", "still 4_3", "after 10020 1.25"}},
        {stage12Script, 10020, false, {"music fade in", "play 10030"}},
        {stage13Script, 40, false, {"play 50"}},
        // The script's own delays stay in skip mode; only the spotlight shortens.
        {stage14Script, 1000, true, {"after 1010 0.5"}},
        {stage14Script, 1010, false, {"music fade out", "blackout 22_1", "after 1011 1.25"}},
        {stage14Script, 2010, false,
         {"still at once 2_2", "spotlight main_medjed.png 2/1/0.5", "after 2020 3.5"}},
        {stage14Script, 2010, true,
         {"still at once 2_2", "spotlight main_medjed.png 0.01/0.01/0.01", "after 2020 0.03"}},
        {stage15Script, 10000, false, {"still 4_4", "after 10010 1.75"}},
        {stage17Script, 20000, true, {"still 4_5", "after 20010 1.75"}},
        {stage17Script, 20010, false, {"good end"}},
        {act_Horus::stage18Script, 50, false, {"after 51 1.25"}},
        {act_Horus::stage18Script, 90, false, {"question 19 1"}},
        {act_Horus::stage19bScript, 10, false, {"blackout 19_4", "snow off", "after 20 1.25"}},
        {act_Horus::stage19bScript, 40, false, {"question 20 1"}},
        {act_Horus::stage20aScript, 11, false, {"question 21 1"}},
        {act_Horus::stage20aScript, 2030, false, {"still 1_7", "after 2040 1.25"}},
        {act_Medjed::stage18Script, 10, false, {"crowd off SE_People.mp3", "play 20"}},
        {act_Medjed::stage18Script, 50, false, {"question 22 1"}},
        {act_Medjed::stage18Script, 80, false, {"question 22 2"}},
        {act_Medjed::stage19aScript, 60, false, {"question 23 1"}},
        {act_Medjed::stage21aScript, 51, false, {"play 52", "shake 1.25/7.5/7.5"}},
        {act_Anubis::stage18Script, 30, false, {"question 18 1"}},
        {act_Anubis::stage18Script, 90, false, {"question 18 2"}},
        {act_Anubis::stage18Script, 10000, false, {"back 25_2", "still off", "after 10010 1.25"}},
        {act_Anubis::stage19aScript, 20, false, {"blackout 9_1", "play 30"}},
        {act_Anubis::stage19bScript, 50, false, {"white-out", "after 60 1.25"}},
        {act_Anubis::stage19bScript, 60, false, {"still 3_5 white", "after 70 1.25"}},
        {act_Anubis::stage21aScript, 10, false, {"blackout 9_1", "snow 3", "after 20 1.25"}},
        {act_Anubis::stage21aScript, 40, false, {"blackout 16_1", "snow off", "after 50 1.25"}},
    };
    // Only the ending path is exercised here. Each row starts from a fresh stage, so nothing
    // earlier in the chapter has run.
    expectCalls(cases, &ChapterScriptRunner::endConversation);
}

TEST(ChapterScriptRunner, AnUnknownIdEndsInNothing)
{
    // Every table is tried with ids that none of the rows above use, including 0, a negative and a
    // large value; none may record a step, a play or a terminal.
    for (const ChapterScript* script : allChapterScripts())
    {
        for (int id : {-1, 0, 5, 15, 999, 10002, 30000})
        {
            ScriptStage stage;
            ChapterScriptRunner(*script, stage).endConversation(id);
            EXPECT_TRUE(stage.calls.empty()) << script->className << " " << id;
        }
    }
}

TEST(ChapterScriptRunner, AnswersStartTheirConversation)
{
    const AnswerCase cases[] = {
        {stage1Script, 1, 1, {"play 1000"}},
        {stage1Script, 1, 2, {"play 2000"}},
        {stage6Script, 1, 3, {"play 3000"}},
        {stage9Script, 1, 2, {"play 2000"}},
        {stage9Script, 2, 1, {"play 3000", "music BGM_3.mp3"}},
        {stage9Script, 2, 2, {"play 4000", "music BGM_3.mp3"}},
        // A delayed answer saves its conversation as the position before the wait.
        {stage17Script, 1, 1, {"save 1000 0", "blackout 2_2", "after 1000 1.25"}},
        {stage17Script, 1, 2, {"blackout 2_2", "play 2000"}},
        {stage17Script, 1, 3, {"play 3000"}},
        {act_Medjed::stage18Script, 1, 1, {"save 1000 0", "blackout 8_1", "after 1000 1.25"}},
        {act_Medjed::stage18Script, 1, 2, {"save 2000 0", "blackout 8_1", "after 2000 1.25"}},
        {act_Medjed::stage18Script, 2, 1, {"play 3000"}},
        {act_Medjed::stage18Script, 2, 2, {"play 4000"}},
        {act_Anubis::stage18Script, 2, 2, {"play 4000"}},
        {act_Horus::stage20aScript, 1, 2, {"play 2000"}},
    };
    for (const AnswerCase& c : cases)
    {
        ScriptStage stage;
        ChapterScriptRunner(c.script(), stage).alternativeAnswered(c.subIndex, c.answer);
        EXPECT_EQ(stage.calls, c.calls)
            << c.script().className << " " << c.subIndex << "/" << c.answer;
    }
}

TEST(ChapterScriptRunner, AnUnmappedAnswerStartsNothingAndSaysSoOnce)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        // Past the last answer of every question, and questions the act never asks.
        std::vector<std::pair<int, int>> unmapped = {{0, 1}, {3, 1}, {1, 0}, {1, -1}};
        // last keeps the answer of the final table row for that sub index. With rows for answers 1
        // and 2 of question 1, the pair {1, 3} is added. With no row at all, last stays 0 and
        // {sub, 1} is tested.
        for (int sub = 1; sub <= 2; ++sub)
        {
            int last = 0;
            for (const AnswerRow& row : script->answers)
                if (row.subIndex == sub)
                    last = row.answer;
            unmapped.push_back({sub, last + 1});
        }
        for (const auto& answer : unmapped)
        {
            // Each pair gets its own log and stage. The two checks below expect the runner's
            // message exactly once, and as the only line the log holds.
            e2d_test::LogLines log;
            ScriptStage stage;
            ChapterScriptRunner(*script, stage).alternativeAnswered(answer.first, answer.second);
            EXPECT_TRUE(stage.calls.empty()) << script->className;
            // The expected line is built from the chapter's class name, for example "<className>:
            // no conversation for answer 3 of question 1".
            const std::string line = std::string(script->className) + ": no conversation for answer " +
                                     std::to_string(answer.second) + " of question " +
                                     std::to_string(answer.first);
            EXPECT_EQ(log.countContaining(line), 1) << log.joined();
            EXPECT_EQ(log.lines().size(), 1u) << log.joined();
        }
    }
}

TEST(ChapterScriptRunner, ResumePlaysTheIdsMusicThenPutsBackItsPictures)
{
    // The music always comes first, then the pictures in the row's own order: stage1 30 sets the
    // back before the still, stage2 20 the still before the back. Rows with no picture give only
    // the music.
    const ConversationCase cases[] = {
        {stage1Script, 10001, false, {"music BGM_1.mp3"}},
        {stage1Script, 30, false, {"music BGM_1.mp3", "back 3_1", "still at once 3_1"}},
        {stage2Script, 20, false, {"music BGM_1.mp3", "still at once 1_1", "back 2_1"}},
        {stage3Script, 60, false, {"music BGM_2.mp3", "back 5_1"}},
        {stage6Script, 1010, false, {"music stop"}},
        {stage8Script, 10, false, {"music stop", "back 5_1"}},
        {stage8Script, 40, false, {"music BGM_2.mp3", "back 5_1"}},
        {stage12Script, 1000, false, {"music SE_Matsuri.mp3", "back 15_1"}},
        {stage12Script, 10020, false, {"music BGM_1.mp3", "back 18_1", "still at once 4_3"}},
        {stage14Script, 2020, false, {"music BGM_1.mp3", "still at once 2_2"}},
        {stage14Script, 1011, false, {"music stop", "back 22_1"}},
        {stage17Script, 10010, false, {"music BGM_3.mp3"}},
        {stage17Script, 3030, false, {"music stop", "back 3_2"}},
        {stage17Script, 20010, false, {"music BGM_2.mp3", "back 1_1", "still at once 4_5"}},
        {act_Horus::stage18Script, 61, false, {"music SE_Underwater_Loop.mp3", "back 12_1"}},
        {act_Horus::stage19bScript, 10, false, {"music BGM_1.mp3", "back 8_3", "snow 3"}},
        {act_Horus::stage20aScript, 1010, false, {"music BGM_3.mp3"}},
        {act_Medjed::stage18Script, 10, false, {"music BGM_1.mp3", "back 8_1"}},
        {act_Medjed::stage18Script, 70, false, {"music BGM_1.mp3", "still at once 2_3"}},
        {act_Medjed::stage19bScript, 30, false, {"music BGM_4.mp3"}},
        {act_Medjed::stage19bScript, 31, false, {"music BGM_3.mp3"}},
        {act_Medjed::stage19bScript, 10, false, {"music BGM_1.mp3", "back 5_1"}},
        {act_Anubis::stage19bScript, 60, false, {"music BGM_3.mp3", "white stage"}},
        {act_Anubis::stage19bScript, 70, false,
         {"music BGM_3.mp3", "white stage", "still at once 3_5"}},
        {act_Anubis::stage21aScript, 40, false, {"music BGM_3.mp3", "back 8_1", "snow 3"}},
        {act_Anubis::stage21aScript, 50, false, {"music BGM_3.mp3", "back 16_1"}},
        // An id without a row: the default music and no picture; below 1 the base has started
        // the act afresh.
        {stage1Script, 12345, false, {"music BGM_1.mp3"}},
        {act_Medjed::stage19bScript, 12345, false, {"music BGM_3.mp3"}},
        {stage1Script, 0, false, {}},
        {stage1Script, -1, false, {}},
    };
    // Resume rows run with skip off, though a resume is expected to record no extras either way.
    expectCalls(cases, &ChapterScriptRunner::gameResume);
}

TEST(ChapterScriptRunner, ResumeNeverRunsAStartExtraOrAConversation)
{
    for (const ChapterScript* script : allChapterScripts())
    {
        for (const ResumeRow& row : script->resumes)
        {
            ScriptStage stage;
            stage.textSkip = false;
            ChapterScriptRunner(*script, stage).gameResume(row.id);
            // The ASSERT ends this row's checks before calls[0] is read on an empty record.
            ASSERT_FALSE(stage.calls.empty());
            // rfind with position 0 only matches at the start, so this is a starts-with test for
            // "music ".
            EXPECT_EQ(stage.calls[0].rfind("music ", 0), 0u) << script->className << " " << row.id;
            for (std::size_t i = 1; i < stage.calls.size(); ++i)
            {
                const std::string& call = stage.calls[i];
                // Any later line that starts with these words fails. This includes a second
                // "music", so exactly one music call may appear. "still at once", "back", "snow"
                // and "white stage" are allowed.
                for (const char* forbidden : {"music", "play", "shake", "effects", "crowd", "after"})
                    EXPECT_NE(call.rfind(forbidden, 0), 0u)
                        << script->className << " " << row.id << ": " << call;
            }
            // played stays empty only if playConversation was never called, even through a path
            // that records nothing.
            EXPECT_TRUE(stage.played.empty());
        }
    }
}

TEST(ChapterScriptRunner, ADelayedAnswerResumesOverItsCurtainsBackground)
{
    int delayed = 0;
    for (const ChapterScript* script : allChapterScripts())
    {
        for (const AnswerRow& answer : script->answers)
        {
            // Only answers that start their conversation after a wait are checked; immediate plays
            // have no window in which to quit.
            if (answer.terminal.kind != TerminalKind::NextAfter)
                continue;
            ++delayed;
            ScriptStage live;
            ChapterScriptRunner(*script, live).alternativeAnswered(answer.subIndex, answer.answer);
            ASSERT_EQ(live.savedId, answer.terminal.target);
            EXPECT_EQ(live.savedLine, 0);
            // A quit during the wait resumes the answer's conversation over the same picture.
            ScriptStage resumed;
            // A fresh stage stands for a new session. picture() compares still, then back, then
            // white or black, so the resume must rebuild the same top layer that the curtain left.
            ChapterScriptRunner(*script, resumed).gameResume(live.savedId);
            EXPECT_EQ(resumed.state.picture(), live.state.picture())
                << script->className << " answer " << answer.answer;
        }
    }
    // Three delayed answers exist across all tables, so a new or lost NextAfter row fails here;
    // the rows above show stage17 1/1 and Medjed stage18 1/1 and 1/2.
    EXPECT_EQ(delayed, 3);
}

TEST(ChapterScriptRunner, ChapterLineRulesFollowTheBasesCharacter)
{
    const LineCase cases[] = {
        {stage3Script, 20, 0, 4, {"character 20 0 4", "figure main_chara_2_1.png"}},
        {stage3Script, 20, 3, 104, {"character 20 3 104", "figure main_chara_2_1.png"}},
        {stage3Script, 20, 1, 204, {"character 20 1 204", "figure main_chara_2_1.png"}},
        // The remainder truncates: -96 stays -96 and -1 stays -1.
        {stage3Script, 20, 0, -96, {"character 20 0 -96"}},
        {stage3Script, 20, 0, -1, {"character 20 0 -1"}},
        {stage3Script, 20, 0, 1, {"character 20 0 1"}},
        {stage3Script, 10, 0, 4, {"character 10 0 4"}},
        {stage3Script, 30, 0, 104, {"character 30 0 104"}},
        {act_Anubis::stage18Script, 20, 3, 1, {"character 20 3 1", "character 20 3 3"}},
        {act_Anubis::stage18Script, 20, 0, -1, {"character 20 0 -1", "character 20 0 3"}},
        {act_Anubis::stage18Script, 30, 0, 1, {"character 30 0 1"}},
        {act_Medjed::stage19bScript, 80, 0, 2, {"character 80 0 2", "flash 255,0,0 0.1/0.1/0.1"}},
        {act_Medjed::stage19bScript, 80, 1, -1, {"character 80 1 -1", "flash 255,0,0 0.1/0.1/0.1"}},
        {act_Medjed::stage19bScript, 70, 0, 2, {"character 70 0 2"}},
        {act_Medjed::stage20aScript, 40, 2, 2,
         {"character 40 2 2", "flash 255,255,255 0.1/0.1/0.1"}},
        {act_Medjed::stage20aScript, 40, 1, 2, {"character 40 1 2"}},
        {act_Medjed::stage20aScript, 30, 2, 2, {"character 30 2 2"}},
        {stage1Script, 20, 0, 4, {"character 20 0 4"}},
    };
    for (const LineCase& c : cases)
    {
        ScriptStage stage;
        // The stage ignores the entry pointer, so nullptr is enough here.
        ChapterScriptRunner(c.script(), stage).showCharacter(c.conversation, c.line, c.chara, nullptr);
        EXPECT_EQ(stage.calls, c.calls)
            << c.script().className << " " << c.conversation << "/" << c.line << "/" << c.chara;
    }
}

TEST(ChapterScriptRunner, TheRouteDecisionReadsAnubisMedjedHorusAndWritesOnlyAChosenRoute)
{
    struct Case
    {
        int anubis, medjed, horus;
        Calls tail;
    };
    // The rows match: Anubis at 7 picks route 3; otherwise Medjed at 7 picks 2; otherwise Horus at
    // 6 picks 1. Otherwise no branch is written, and the curtain and delayed 20000 follow. Zero
    // and negative totals fall to that last case.
    const Case cases[] = {
        {7, 9, 10, {"ActBranch 3", "act end"}},
        {6, 7, 10, {"ActBranch 2", "act end"}},
        {6, 6, 6, {"ActBranch 1", "act end"}},
        {6, 6, 5, {"blackout 1_1 0.5/0.5/1", "after 20000 1.25"}},
        {0, 0, 0, {"blackout 1_1 0.5/0.5/1", "after 20000 1.25"}},
        {-3, -100, -7, {"blackout 1_1 0.5/0.5/1", "after 20000 1.25"}},
    };
    for (const Case& c : cases)
    {
        ScriptStage stage;
        // Keys 1, 2 and 3 hold Horus, Medjed and Anubis; a route missing from the map would read
        // as 0.
        stage.points = {{1, c.horus}, {2, c.medjed}, {3, c.anubis}};
        ChapterScriptRunner(stage17Script(), stage).endConversation(10020);
        // All three totals are read, in the order 3, 2, 1, even when Anubis alone decides the
        // route.
        Calls expected = {"points 3", "points 2", "points 1"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(stage.calls, expected) << c.anubis << "/" << c.medjed << "/" << c.horus;
    }
}

TEST(ChapterScriptRunner, TheEndingWithoutARoutePlaysItsMusicStillAndGoodEnd)
{
    ScriptStage stage;
    ChapterScriptRunner runner(stage17Script(), stage);
    runner.endConversation(10020);
    // The delayed start of 20000 is booked but not run, and actBranch keeps its default 0 because
    // no route was written.
    ASSERT_EQ(stage.delayed.size(), 1u);
    EXPECT_EQ(stage.actBranch, 0);
    // The stage never fires delayed starts itself, so the test starts the booked id by hand, as
    // the game would after the wait.
    runner.startConversation(stage.delayed.front().id);
    runner.endConversation(20000);
    runner.startConversation(20010);
    runner.endConversation(20010);
    // 20000's start extra (BGM_2) follows its play. Its end draws still 4_5 and waits 1.75 before
    // 20010, whose end records the good ending.
    EXPECT_EQ(stage.calls, (Calls{"points 3", "points 2", "points 1", "blackout 1_1 0.5/0.5/1",
                                  "after 20000 1.25", "play 20000", "music BGM_2.mp3", "still 4_5",
                                  "after 20010 1.75", "play 20010", "good end"}));
}

TEST(ChapterScriptRunner, BranchLettersReadOnlyTheirOwnRoute)
{
    struct Case
    {
        const ChapterScript& (*script)();
        int id;
        int points;
        const char* letter;
    };
    const Case cases[] = {
        {act_Horus::stage18Script, 10000, 99, "a"},
        {act_Horus::stage18Script, 10000, 100, "b"},
        {act_Horus::stage18Script, 10000, -5, "a"},
        {act_Medjed::stage18Script, 10000, 199, "b"},
        {act_Medjed::stage18Script, 10000, 200, "a"},
        {act_Anubis::stage18Script, 10010, 99, "b"},
        {act_Anubis::stage18Script, 10010, 100, "a"},
    };
    for (const Case& c : cases)
    {
        // The table's route picks which point total to read; the expected record asks for that one
        // only.
        const int route = c.script().route;
        ScriptStage stage;
        // The other routes' points stand far on the other side of every threshold.
        for (int other = 1; other <= 3; ++other)
            stage.points[other] = c.points > 150 ? -1000 : 1000;
        // Set after the loop, so the chapter's own route overrides the 1000 or -1000 just written.
        stage.points[route] = c.points;
        ChapterScriptRunner(c.script(), stage).endConversation(c.id);
        EXPECT_EQ(stage.calls, (Calls{"points " + std::to_string(route),
                                      std::string("ActBranchRoute ") + c.letter, "act end"}))
            << c.script().className << " " << c.points;
    }
}

} // namespace chapters_test
