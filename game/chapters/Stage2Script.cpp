/*
 * Act 2's constant tables give each conversation's end actions and next step, and the music and
 * pictures a resume at each conversation restores.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr EndRow kEnds[] = {
    {10, {still(1, 1)}, nextAfter(20, kCurtainPause)},
    {20, {stillOff()}, nextAfter(30, kCurtainPause)},
    {30, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {}, actEnd()},
};

// Still 1_1 rises at the end of 10 and goes at the end of 20, so only 20 re-shows it; background
// 2_1 holds throughout.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(2, 1)}},
    {20, defaultMusic(), {stillAtOnce(1, 1), back(2, 1)}},
    {30, defaultMusic(), {back(2, 1)}},
    {1000, defaultMusic(), {back(2, 1)}},
    {2000, defaultMusic(), {back(2, 1)}},
    {10000, defaultMusic(), {back(2, 1)}},
};

constexpr ChapterScript kScript = {
    "Stage2Layer", "act2.plist", 2, 0, "",
    /* start */ {back(2, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage2Script()
{
    return kScript;
}
