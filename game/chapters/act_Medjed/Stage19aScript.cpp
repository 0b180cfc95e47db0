/*
 * Scripts Medjed act 19 "a". Curtains dip to 5_1 at the ends of 10 and 30, and to 7_1 at the end
 * of 50. Question 23-1 closes 60, and answer parts 1000 and 2000 both reach 10000, which ends the
 * act.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr EndRow kEnds[] = {
    {10, {blackOut(5, 1)}, nextAfter(20, kCurtainPause)},
    {20, {}, next(30)},
    {30, {blackOut(5, 1)}, nextAfter(40, kCurtainPause)},
    {40, {}, next(50)},
    {50, {blackOut(7, 1)}, nextAfter(60, kCurtainPause)},
    {60, {}, question(23, 1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {}, actEnd()},
};

// Each part resumes on the background that the latest curtain dipped to, or on the start's 7_1 for
// part 10. For example, 60 follows the dip to 7_1 at the end of 50.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(7, 1)}},
    {20, defaultMusic(), {back(5, 1)}},
    {30, defaultMusic(), {back(5, 1)}},
    {40, defaultMusic(), {back(5, 1)}},
    {50, defaultMusic(), {back(5, 1)}},
    {60, defaultMusic(), {back(7, 1)}},
    {1000, defaultMusic(), {back(7, 1)}},
    {2000, defaultMusic(), {back(7, 1)}},
    {10000, defaultMusic(), {back(7, 1)}},
};

constexpr ChapterScript kScript = {
    "act_Medjed::Stage19aLayer", "act_Medjed/act19_a.plist", 19, 2, "a",
    /* start */ {back(7, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Medjed::stage19aScript()
{
    return kScript;
}
