#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The start plays "BGM_1.mp3" and the start of 10 plays it once more.
constexpr StartExtraRow kStartExtras[] = {
    {10, {music("BGM_1.mp3")}},
    {11, {music("BGM_3.mp3")}},
    {2010, {music("BGM_1.mp3")}},
    {2021, {music("BGM_3.mp3")}},
};

constexpr EndRow kEnds[] = {
    {10, {}, next(11)},
    {11, {}, question(21, 1)},
    {1000, {blackOutBlank()}, nextAfter(1010, kCurtainPause)},
    {1010, {still(1, 6)}, nextAfter(1020, kCurtainPause)},
    {1020, {}, goodEnd()},
    {2000, {blackOutBlank()}, nextAfter(2010, kCurtainPause)},
    {2010, {still(1, 7)}, nextAfter(2020, kCurtainPause)},
    {2020, {}, next(2021)},
    // A plain pause, no picture step.
    {2021, {}, nextAfter(2030, kCurtainPause)},
    // Still 1_7, already up, comes up once more under a new curtain.
    {2030, {still(1, 7)}, nextAfter(2040, kCurtainPause)},
    {2040, {}, next(2050)},
    {2050, {}, goodEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(7, 1)}},
    {11, resumeMusic("BGM_3.mp3"), {back(7, 1)}},
    {1000, resumeMusic("BGM_3.mp3"), {back(7, 1)}},
    {1010, resumeMusic("BGM_3.mp3"), {}},
    {1020, resumeMusic("BGM_3.mp3"), {stillAtOnce(1, 6)}},
    {2000, resumeMusic("BGM_3.mp3"), {back(7, 1)}},
    {2010, defaultMusic(), {}},
    {2020, defaultMusic(), {stillAtOnce(1, 7)}},
    {2021, resumeMusic("BGM_3.mp3"), {stillAtOnce(1, 7)}},
    {2030, resumeMusic("BGM_3.mp3"), {stillAtOnce(1, 7)}},
    {2040, resumeMusic("BGM_3.mp3"), {stillAtOnce(1, 7)}},
    {2050, resumeMusic("BGM_3.mp3"), {stillAtOnce(1, 7)}},
};

constexpr ChapterScript kScript = {
    "act_Horus::Stage20aLayer", "act_Horus/act20_a.plist", 20, 1, "a",
    /* start */ {back(7, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Horus::stage20aScript()
{
    return kScript;
}
