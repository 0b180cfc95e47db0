#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr StartExtraRow kStartExtras[] = {
    {40, {music("BGM_3.mp3")}},
};

constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    // 30 starts at once: its first line shows while the screen dips to black.
    {20, {blackOut(9, 1)}, next(30)},
    {30, {}, next(40)},
    {40, {}, next(50)},
    {50, {still(3, 4)}, nextAfter(60, kCurtainPause)},
    {60, {}, actEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(9, 1)}},
    {20, defaultMusic(), {back(9, 1)}},
    {30, defaultMusic(), {back(9, 1)}},
    {40, resumeMusic("BGM_3.mp3"), {back(9, 1)}},
    {50, resumeMusic("BGM_3.mp3"), {back(9, 1)}},
    {60, resumeMusic("BGM_3.mp3"), {stillAtOnce(3, 4)}},
};

constexpr ChapterScript kScript = {
    "act_Anubis::Stage19aLayer", "act_Anubis/act19_a.plist", 19, 3, "a",
    /* start */ {back(9, 1), music("BGM_1.mp3")}, 10,
    /* answers */ {},
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Anubis::stage19aScript()
{
    return kScript;
}
