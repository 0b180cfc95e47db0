// Looking a row up and playing it allocates nothing: the tables are static and the interpreter
// holds no state of its own.
#include <gtest/gtest.h>

#include "chapters/ChapterScriptRunner.h"
#include "chapters/ChapterScripts.h"
#include "support/AllocationCounting.h"
#include "support/game/SilentStage.h"

using e2d_test::SilentStage;

// Each script is driven twice through every entry point the runner offers: start, each end row,
// each answer row, each resume row, and then an id for ending and resuming. The counting scope
// therefore covers lookups that hit as well as lookups that miss.
TEST(ScriptAllocation, EveryCallOfEveryChapterAllocatesNothing)
{
    const ScriptSpan<const ChapterScript*> scripts = allChapterScripts();
    SilentStage stage;
    long allocations = 0;
    {
        e2d_test::CountingScope counting;
        for (const ChapterScript* script : scripts)
        {
            // Points 0 and 1000 run the chapters at both a low and a high total, so code that
            // reads the stage's points is counted on both sides of its checks.
            for (int points : {0, 1000})
            {
                stage.points = points;
                ChapterScriptRunner runner(*script, stage);
                runner.gameStart();
                for (const EndRow& row : script->ends)
                {
                    runner.startConversation(row.id);
                    runner.endConversation(row.id);
                    runner.showCharacter(row.id, 2, 104, nullptr);
                }
                for (const AnswerRow& row : script->answers)
                    runner.alternativeAnswered(row.subIndex, row.answer);
                for (const ResumeRow& row : script->resumes)
                    runner.gameResume(row.id);
                // 12345 is meant to match no row, so the miss path of endConversation and
                // gameResume is counted too.
                runner.endConversation(12345);
                runner.gameResume(12345);
            }
        }
        // The count is read while the scope is still open, so it covers only the loops above and
        // not the scope's own teardown.
        allocations = counting.allocations();
    }
    EXPECT_EQ(allocations, 0);
    // The played counter stops a vacuous pass: more than 600 plays shows the loops really drove
    // the stage while nothing was allocated.
    EXPECT_GT(stage.played, 600);
}
