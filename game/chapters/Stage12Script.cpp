#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr StartExtraRow kStartExtras[] = {
    {50, {music("SE_Matsuri.mp3")}},
    {10010, {music("BGM_1.mp3")}},
    {10040, {music("BGM_3.mp3")}},
};

// The fade-out at the end of 10010 stops the music, so the fade-in at the end of 10020 finds
// none playing: the act is silent until 10040.
constexpr EndRow kEnds[] = {
    {10, {blackOut(16, 2)}, nextAfter(20, kCurtainPause)},
    {20, {blackOut(7, 2)}, nextAfter(30, kCurtainPause)},
    {30, {blackOut(7, 2)}, nextAfter(40, kCurtainPause)},
    {40, {blackOut(15, 1)}, nextAfter(50, kCurtainPause)},
    {50, {}, question(1)},
    {1000, {blackOut(15, 1)}, nextAfter(10000, kCurtainPause)},
    {2000, {blackOut(15, 1)}, nextAfter(10000, kCurtainPause)},
    {3000, {blackOut(15, 1)}, nextAfter(10000, kCurtainPause)},
    {10000, {blackOut(18, 1)}, nextAfter(10010, kCurtainPause)},
    {10010, {musicFadeOut(), still(4, 3)}, nextAfter(10020, kCurtainPause)},
    {10020, {musicFadeIn()}, next(10030)},
    {10030, {back(7, 3), stillOff()}, nextAfter(10040, kCurtainPause)},
    {10040, {}, actEnd()},
};

// A resume at 10020 or 10030 plays "BGM_1.mp3" where live play is silent.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(5, 1)}},
    {20, defaultMusic(), {back(16, 2)}},
    {30, defaultMusic(), {back(7, 2)}},
    {40, defaultMusic(), {back(7, 2)}},
    {50, resumeMusic("SE_Matsuri.mp3"), {back(15, 1)}},
    {1000, resumeMusic("SE_Matsuri.mp3"), {back(15, 1)}},
    {2000, resumeMusic("SE_Matsuri.mp3"), {back(15, 1)}},
    {3000, resumeMusic("SE_Matsuri.mp3"), {back(15, 1)}},
    {10000, resumeMusic("SE_Matsuri.mp3"), {back(15, 1)}},
    {10010, defaultMusic(), {back(18, 1)}},
    {10020, defaultMusic(), {back(18, 1), stillAtOnce(4, 3)}},
    {10030, defaultMusic(), {back(18, 1), stillAtOnce(4, 3)}},
    {10040, resumeMusic("BGM_3.mp3"), {back(7, 3)}},
};

constexpr ChapterScript kScript = {
    "Stage12Layer", "act12.plist", 12, 0, "",
    /* start */ {back(5, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kThreeAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage12Script()
{
    return kScript;
}
