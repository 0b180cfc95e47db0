#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// Snow falls from the curtain at the end of 10 to the one at the end of 40.
constexpr EndRow kEnds[] = {
    {10, {blackOut(9, 1), snow(3)}, nextAfter(20, kCurtainPause)},
    {20, {}, next(30)},
    {30, {blackOut(8, 1)}, nextAfter(40, kCurtainPause)},
    {40, {blackOut(16, 1), snowOff()}, nextAfter(50, kCurtainPause)},
    {50, {blackOut(1, 1)}, nextAfter(60, kCurtainPause)},
    {60, {still(3, 6)}, nextAfter(70, kCurtainPause)},
    {70, {back(6, 1), stillOff()}, nextAfter(80, kCurtainPause)},
    {80, {}, goodEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(16, 1)}},
    {20, defaultMusic(), {back(9, 1), snow(3)}},
    {30, defaultMusic(), {back(9, 1), snow(3)}},
    {40, defaultMusic(), {back(8, 1), snow(3)}},
    {50, defaultMusic(), {back(16, 1)}},
    {60, defaultMusic(), {back(1, 1)}},
    {70, defaultMusic(), {stillAtOnce(3, 6)}},
    {80, defaultMusic(), {back(6, 1)}},
};

// The only Anubis chapter that starts with "BGM_3.mp3".
constexpr ChapterScript kScript = {
    "act_Anubis::Stage21aLayer", "act_Anubis/act21_a.plist", 21, 3, "a",
    /* start */ {back(16, 1), music("BGM_3.mp3")}, 10,
    /* answers */ {},
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_3.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Anubis::stage21aScript()
{
    return kScript;
}
