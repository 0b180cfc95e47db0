/*
 * Scripts Medjed act 21 "a", the route's good end, all on background 8_1. "BGM_2.mp3" plays from
 * 31, the screen shakes as 52 starts, still 2_5 stands from the end of 52 to the end of 60, and
 * "BGM_1.mp3" returns from 70.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// Each extra fires as its part starts; 52's is the only one that is not music.
constexpr StartExtraRow kStartExtras[] = {
    {31, {music("BGM_2.mp3")}},
    {52, {shake(1.25f, 7.5f, 7.5f)}},
    {70, {music("BGM_1.mp3")}},
};

constexpr EndRow kEnds[] = {
    {10, {blackOut(8, 1)}, nextAfter(20, kCurtainPause)},
    {20, {}, next(30)},
    {30, {}, next(31)},
    {31, {}, next(40)},
    {40, {}, next(50)},
    {50, {}, next(51)},
    {51, {}, next(52)},
    {52, {still(2, 5)}, nextAfter(60, kCurtainPause)},
    {60, {back(8, 1), stillOff()}, nextAfter(70, kCurtainPause)},
    {70, {}, goodEnd()},
};

// Parts 31 to 60 resume "BGM_2.mp3", the track that 31's extra plays. Part 70 resumes the default
// "BGM_1.mp3", matching 70's extra, and 60 restores still 2_5 at once. No resume row repeats the
// shake of 52.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(8, 1)}},
    {20, defaultMusic(), {back(8, 1)}},
    {30, defaultMusic(), {back(8, 1)}},
    {31, resumeMusic("BGM_2.mp3"), {back(8, 1)}},
    {40, resumeMusic("BGM_2.mp3"), {back(8, 1)}},
    {50, resumeMusic("BGM_2.mp3"), {back(8, 1)}},
    {51, resumeMusic("BGM_2.mp3"), {back(8, 1)}},
    {52, resumeMusic("BGM_2.mp3"), {back(8, 1)}},
    {60, resumeMusic("BGM_2.mp3"), {stillAtOnce(2, 5)}},
    {70, defaultMusic(), {back(8, 1)}},
};

constexpr ChapterScript kScript = {
    "act_Medjed::Stage21aLayer", "act_Medjed/act21_a.plist", 21, 2, "a",
    /* start */ {back(8, 1), music("BGM_1.mp3")}, 10,
    /* answers */ {},
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Medjed::stage21aScript()
{
    return kScript;
}
