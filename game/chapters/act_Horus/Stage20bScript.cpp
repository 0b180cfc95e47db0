/*
 * Scripts Horus act 20 "b", a good end. Curtains dip to 13_1 and then 9_1, "BGM_3.mp3" plays from
 * the start of 30, and still 1_5 comes up at the end of 40 before the good end after 50.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr StartExtraRow kStartExtras[] = {
    {30, {music("BGM_3.mp3")}},
};

constexpr EndRow kEnds[] = {
    {10, {blackOut(13, 1)}, nextAfter(20, kCurtainPause)},
    {20, {blackOut(9, 1)}, nextAfter(30, kCurtainPause)},
    {30, {}, next(40)},
    {40, {still(1, 5)}, nextAfter(50, kCurtainPause)},
    {50, {}, goodEnd()},
};

// From 30 on, every row resumes "BGM_3.mp3", and 50 also restores still 1_5 at once.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(16, 1)}},
    {20, defaultMusic(), {back(13, 1)}},
    {30, resumeMusic("BGM_3.mp3"), {back(9, 1)}},
    {40, resumeMusic("BGM_3.mp3"), {back(9, 1)}},
    {50, resumeMusic("BGM_3.mp3"), {back(9, 1), stillAtOnce(1, 5)}},
};

constexpr ChapterScript kScript = {
    "act_Horus::Stage20bLayer", "act_Horus/act20_b.plist", 20, 1, "b",
    /* start */ {back(16, 1), music("BGM_1.mp3")}, 10,
    /* answers */ {},
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Horus::stage20bScript()
{
    return kScript;
}
