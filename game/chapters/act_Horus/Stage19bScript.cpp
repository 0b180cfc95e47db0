#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The snow vanishes at once at the end of 10 while the screen dips to black.
constexpr EndRow kEnds[] = {
    {10, {blackOut(19, 4), snowOff()}, nextAfter(20, kCurtainPause)},
    {20, {still(1, 4)}, nextAfter(30, kCurtainPause)},
    {30, {stillOff()}, nextAfter(40, kCurtainPause)},
    {40, {}, question(20, 1)},
    {1000, {blackOut(19, 4)}, nextAfter(10000, kCurtainPause)},
    {2000, {blackOut(19, 4)}, nextAfter(10000, kCurtainPause)},
    {10000, {}, actEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(8, 3), snow(3)}},
    {20, defaultMusic(), {back(19, 4)}},
    {30, defaultMusic(), {back(19, 4), stillAtOnce(1, 4)}},
    {40, defaultMusic(), {back(19, 4)}},
    {1000, defaultMusic(), {back(19, 4)}},
    {2000, defaultMusic(), {back(19, 4)}},
    {10000, defaultMusic(), {back(19, 4)}},
};

constexpr ChapterScript kScript = {
    "act_Horus::Stage19bLayer", "act_Horus/act19_b.plist", 19, 1, "b",
    /* start */ {back(8, 3), snow(3), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Horus::stage19bScript()
{
    return kScript;
}
