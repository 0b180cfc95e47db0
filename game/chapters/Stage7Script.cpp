/*
 * Act 7's constant tables give each conversation's end actions and next step, a start extra for
 * 50, and what a resume restores. 60 asks question 1; 1000 and 2000 rejoin at 10000, which runs
 * through 10001 to the act's end.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The sound plays three times in one sequence, with gaps of 0.4 s and then 0.6 s.
constexpr StartExtraRow kStartExtras[] = {
    {50, {shake(1.25f, 7.5f, 7.5f), effectSounds("SE_Dustbox.mp3", 0.4f, 0.6f)}},
};

constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {blackOut(4, 1)}, nextAfter(30, kCurtainPause)},
    {30, {}, next(40)},
    {40, {}, next(50)},
    {50, {still(3, 2)}, nextAfter(60, kCurtainPause)},
    {60, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {stillOff()}, nextAfter(10001, kCurtainPause)},
    {10001, {blackOut(5, 1)}, nextAfter(10010, kCurtainPause)},
    {10010, {}, actEnd()},
};

// Still 3_2 rises at the end of 50 and leaves at the end of 10000, so 60 through 10000 re-show it.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(5, 1)}},
    {20, defaultMusic(), {back(5, 1)}},
    {30, defaultMusic(), {back(4, 1)}},
    {40, defaultMusic(), {back(4, 1)}},
    {50, defaultMusic(), {back(4, 1)}},
    {60, defaultMusic(), {back(4, 1), stillAtOnce(3, 2)}},
    {1000, defaultMusic(), {back(4, 1), stillAtOnce(3, 2)}},
    {2000, defaultMusic(), {back(4, 1), stillAtOnce(3, 2)}},
    {10000, defaultMusic(), {back(4, 1), stillAtOnce(3, 2)}},
    {10001, defaultMusic(), {back(4, 1)}},
    {10010, defaultMusic(), {back(5, 1)}},
};

constexpr ChapterScript kScript = {
    "Stage7Layer", "act7.plist", 7, 0, "",
    /* start */ {back(5, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage7Script()
{
    return kScript;
}
