#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The curtains at the ends of 20 and 30 dip to the background already shown.
constexpr EndRow kEnds[] = {
    {10, {blackOut(19, 3)}, nextAfter(20, kCurtainPause)},
    {20, {blackOut(19, 3)}, nextAfter(30, kCurtainPause)},
    {30, {blackOut(19, 3)}, nextAfter(40, kCurtainPause)},
    {40, {}, actEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(19, 2)}},
    {20, defaultMusic(), {back(19, 3)}},
    {30, defaultMusic(), {back(19, 3)}},
    {40, defaultMusic(), {back(19, 3)}},
};

constexpr ChapterScript kScript = {
    "act_Horus::Stage19aLayer", "act_Horus/act19_a.plist", 19, 1, "a",
    /* start */ {back(19, 2), music("BGM_1.mp3")}, 10,
    /* answers */ {},
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Horus::stage19aScript()
{
    return kScript;
}
