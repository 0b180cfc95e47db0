#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The first question's answers dip to 8_1 and start their conversation after the curtain; the
// second question's start theirs at once.
constexpr AnswerRow kAnswers[] = {
    {1, 1, {blackOut(8, 1)}, nextAfter(1000, kCurtainPause)},
    {1, 2, {blackOut(8, 1)}, nextAfter(2000, kCurtainPause)},
    {2, 1, {}, next(3000)},
    {2, 2, {}, next(4000)},
};

// The crowd plays from the start of the act until 10 has been read.
constexpr EndRow kEnds[] = {
    {10, {crowdLoopOff("SE_People.mp3")}, next(20)},
    {20, {}, next(30)},
    {30, {blackOut(8, 1)}, nextAfter(40, kCurtainPause)},
    {40, {blackOut(8, 1)}, nextAfter(50, kCurtainPause)},
    {50, {}, question(22, 1)},
    {60, {blackOutBlank()}, nextAfter(61, kCurtainPause)},
    {61, {still(2, 3)}, nextAfter(70, kCurtainPause)},
    // The background changes behind the still, which then goes away.
    {70, {back(8, 1), stillOff()}, nextAfter(80, kCurtainPause)},
    {80, {}, question(22, 2)},
    {1000, {}, next(60)},
    {2000, {}, next(60)},
    {3000, {}, next(10000)},
    {4000, {}, next(10000)},
    {10000, {}, branchDecision()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(8, 1)}},
    {20, defaultMusic(), {back(8, 1)}},
    {30, defaultMusic(), {back(8, 1)}},
    {40, defaultMusic(), {back(8, 1)}},
    {50, defaultMusic(), {back(8, 1)}},
    {60, defaultMusic(), {back(8, 1)}},
    {61, defaultMusic(), {}},
    {70, defaultMusic(), {stillAtOnce(2, 3)}},
    {80, defaultMusic(), {back(8, 1)}},
    {1000, defaultMusic(), {back(8, 1)}},
    {2000, defaultMusic(), {back(8, 1)}},
    {3000, defaultMusic(), {back(8, 1)}},
    {4000, defaultMusic(), {back(8, 1)}},
    {10000, defaultMusic(), {back(8, 1)}},
};

constexpr ChapterScript kScript = {
    "act_Medjed::Stage18Layer", "act_Medjed/act18.plist", 18, 2, "",
    /* start */ {back(8, 1), music("BGM_1.mp3"), crowdLoopOn("SE_People.mp3")}, 10,
    /* answers */ kAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Medjed::stage18Script()
{
    return kScript;
}
