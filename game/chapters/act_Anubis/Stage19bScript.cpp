#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr StartExtraRow kStartExtras[] = {
    {40, {music("BGM_3.mp3")}},
};

// From the end of 50 the stage is white; the still of 60 comes up under a white curtain.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {}, next(30)},
    {30, {}, next(40)},
    {40, {}, next(50)},
    {50, {whiteOut()}, nextAfter(60, kCurtainPause)},
    {60, {whiteStill(3, 5)}, nextAfter(70, kCurtainPause)},
    {70, {}, goodEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(9, 1)}},
    {20, defaultMusic(), {back(9, 1)}},
    {30, defaultMusic(), {back(9, 1)}},
    {40, resumeMusic("BGM_3.mp3"), {back(9, 1)}},
    {50, resumeMusic("BGM_3.mp3"), {back(9, 1)}},
    {60, resumeMusic("BGM_3.mp3"), {whiteStage()}},
    {70, resumeMusic("BGM_3.mp3"), {whiteStage(), stillAtOnce(3, 5)}},
};

constexpr ChapterScript kScript = {
    "act_Anubis::Stage19bLayer", "act_Anubis/act19_b.plist", 19, 3, "b",
    /* start */ {back(9, 1), music("BGM_1.mp3")}, 10,
    /* answers */ {},
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Anubis::stage19bScript()
{
    return kScript;
}
