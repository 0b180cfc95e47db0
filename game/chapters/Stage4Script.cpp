/*
 * Act 4's constant tables give each conversation's end actions and next step, and what a resume at
 * each conversation restores.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr EndRow kEnds[] = {
    {10, {blackOut(3, 2)}, nextAfter(20, kCurtainPause)},
    {20, {blackOut(5, 2)}, nextAfter(30, kCurtainPause)},
    {30, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {}, actEnd()},
};

// Each row restores the background left by the dip before it: 10 keeps the starting 3_1, 20 gets
// 3_2, and 30 onward get 5_2.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(3, 1)}},
    {20, defaultMusic(), {back(3, 2)}},
    {30, defaultMusic(), {back(5, 2)}},
    {1000, defaultMusic(), {back(5, 2)}},
    {2000, defaultMusic(), {back(5, 2)}},
    {10000, defaultMusic(), {back(5, 2)}},
};

constexpr ChapterScript kScript = {
    "Stage4Layer", "act4.plist", 4, 0, "",
    /* start */ {back(3, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage4Script()
{
    return kScript;
}
