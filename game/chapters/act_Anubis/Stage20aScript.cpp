/*
 * Scripts Anubis act 20 "a". Curtains at the ends of 10, 20, 30 and 40 dip to backgrounds 11_1,
 * 6_1, 11_1 and 10_1. The end of 50 closes the act.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr EndRow kEnds[] = {
    {10, {blackOut(11, 1)}, nextAfter(20, kCurtainPause)},
    {20, {blackOut(6, 1)}, nextAfter(30, kCurtainPause)},
    {30, {blackOut(11, 1)}, nextAfter(40, kCurtainPause)},
    {40, {blackOut(10, 1)}, nextAfter(50, kCurtainPause)},
    {50, {}, actEnd()},
};

// Each part resumes on the background that the curtain before it dipped to. For example, 30
// resumes on 6_1 from the end of 20, and 10 resumes on the start's 16_1.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(16, 1)}},
    {20, defaultMusic(), {back(11, 1)}},
    {30, defaultMusic(), {back(6, 1)}},
    {40, defaultMusic(), {back(11, 1)}},
    {50, defaultMusic(), {back(10, 1)}},
};

constexpr ChapterScript kScript = {
    "act_Anubis::Stage20aLayer", "act_Anubis/act20_a.plist", 20, 3, "a",
    /* start */ {back(16, 1), music("BGM_1.mp3")}, 10,
    /* answers */ {},
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Anubis::stage20aScript()
{
    return kScript;
}
