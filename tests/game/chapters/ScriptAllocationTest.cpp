// Looking a row up and playing it allocates nothing: the tables are static and the interpreter
// holds no state of its own.
#include <gtest/gtest.h>

#include "chapters/ChapterScriptRunner.h"
#include "chapters/ChapterScripts.h"
#include "support/AllocationCounting.h"

namespace {

/** Does nothing and answers at once; it counts the conversations it was asked to play. */
class SilentStage : public StageOperations
{
public:
    int played = 0;
    int points = 0;

    bool playConversation(int) override { return ++played > 0; }
    void startConversationAfter(int, float) override {}
    void saveConversationPosition(int, int) override {}
    bool isTextSkipOn() override { return false; }
    int alternativePoint(int) override { return points; }
    void setActBranch(int) override {}
    void setActBranchRoute(const char*) override {}
    void setBackImage(int, int) override {}
    void blackOutToBack(int, int) override {}
    void blackOutToBack(int, int, float, float, float) override {}
    void blackOutToBlank() override {}
    void flashToBlank(float, float, float, const e2d::Color3B&) override {}
    void showStill(int, int, const e2d::Color3B&) override {}
    void setStillAtOnce(int, int) override {}
    void hideStill() override {}
    void showSnow(int) override {}
    void removeSnow() override {}
    void whiteOut() override {}
    void setWhiteStage() override {}
    void showSpotlight(const char*, float, float, float) override {}
    void showCharacterPicture(int, int, int, e2d::Ref*) override {}
    void addFigureBehindCharacter(const char*) override {}
    void playMusic(const char*) override {}
    void stopMusic() override {}
    void fadeOutMusic() override {}
    void fadeInMusic() override {}
    void shake(float, float, float) override {}
    void playEffectSounds(const char*, float, float) override {}
    void setCrowdLoop(const char*, bool) override {}
    void showAlternative(int) override {}
    void showAlternative(int, int) override {}
    void actEnd() override {}
    void goodEnd() override {}
    void badEnd() override {}
};

} // namespace

TEST(ScriptAllocation, EveryCallOfEveryChapterAllocatesNothing)
{
    const ScriptSpan<const ChapterScript*> scripts = allChapterScripts();
    SilentStage stage;
    long allocations = 0;
    {
        e2d_test::CountingScope counting;
        for (const ChapterScript* script : scripts)
        {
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
                runner.endConversation(12345);
                runner.gameResume(12345);
            }
        }
        allocations = counting.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(stage.played, 600);
}
