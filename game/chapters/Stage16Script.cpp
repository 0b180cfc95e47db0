/*
 * Act 16's script: curtains carry the back from 2_1 through 3_1 and 23_1 to 21_1 across 10 to 40.
 * A two-answer question follows at 50, and both answers lead to 10000 and the act's end.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// 10, 11 and 12 curtain back to 2_1, the back the act starts on.
constexpr EndRow kEnds[] = {
    {10, {blackOut(2, 1)}, nextAfter(11, kCurtainPause)},
    {11, {blackOut(2, 1)}, nextAfter(12, kCurtainPause)},
    {12, {blackOut(2, 1)}, nextAfter(20, kCurtainPause)},
    {20, {blackOut(3, 1)}, nextAfter(30, kCurtainPause)},
    {30, {blackOut(23, 1)}, nextAfter(40, kCurtainPause)},
    {40, {blackOut(21, 1)}, nextAfter(50, kCurtainPause)},
    {50, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {}, actEnd()},
};

// Each row restores the back left by the preceding curtain: 30 shows 3_1 from 20's curtain, and 50
// onward shows 21_1.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(2, 1)}},
    {11, defaultMusic(), {back(2, 1)}},
    {12, defaultMusic(), {back(2, 1)}},
    {20, defaultMusic(), {back(2, 1)}},
    {30, defaultMusic(), {back(3, 1)}},
    {40, defaultMusic(), {back(23, 1)}},
    {50, defaultMusic(), {back(21, 1)}},
    {1000, defaultMusic(), {back(21, 1)}},
    {2000, defaultMusic(), {back(21, 1)}},
    {10000, defaultMusic(), {back(21, 1)}},
};

constexpr ChapterScript kScript = {
    "Stage16Layer", "act16.plist", 16, 0, "",
    /* start */ {back(2, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage16Script()
{
    return kScript;
}
