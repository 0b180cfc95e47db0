/*
 * Scripts Horus act 18. It opens on background 12_1 with "BGM_1.mp3" and walks parts 10 to 90.
 * Question 19-1 comes at the end of 90, and answer parts 1000 and 2000 both lead to 10000 for the
 * branch decision.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The music changes as parts 31, 51, 61, 80 and 90 start. The resume rows name the same tracks, so
// a resumed part hears what it would have heard; the default there is "BGM_1.mp3", the same track
// as 90's extra.
constexpr StartExtraRow kStartExtras[] = {
    {31, {music("BGM_2.mp3")}},
    {51, {music("BGM_3.mp3")}},
    // The underwater loop plays as the music, not as an effect.
    {61, {music("SE_Underwater_Loop.mp3")}},
    {80, {music("BGM_3.mp3")}},
    {90, {music("BGM_1.mp3")}},
};

// Still 1_3 comes up at the end of 31 and goes at the end of 40, so resuming 40 must put it back
// at once.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {blackOut(12, 1)}, nextAfter(30, kCurtainPause)},
    {30, {}, next(31)},
    {31, {still(1, 3)}, nextAfter(40, kCurtainPause)},
    {40, {stillOff()}, nextAfter(50, kCurtainPause)},
    // A plain pause, no picture step.
    {50, {}, nextAfter(51, kCurtainPause)},
    {51, {}, next(60)},
    {60, {}, next(61)},
    {61, {}, next(70)},
    {70, {}, next(80)},
    {80, {blackOut(7, 2)}, nextAfter(90, kCurtainPause)},
    {90, {}, question(19, 1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {}, branchDecision()},
};

// Every part up to 80 resumes on 12_1. Part 90 and later resume on 7_2, the background that the
// curtain at the end of 80 dips to.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(12, 1)}},
    {20, defaultMusic(), {back(12, 1)}},
    {30, defaultMusic(), {back(12, 1)}},
    {31, resumeMusic("BGM_2.mp3"), {back(12, 1)}},
    {40, resumeMusic("BGM_2.mp3"), {back(12, 1), stillAtOnce(1, 3)}},
    {50, resumeMusic("BGM_2.mp3"), {back(12, 1)}},
    {51, resumeMusic("BGM_3.mp3"), {back(12, 1)}},
    {60, resumeMusic("BGM_3.mp3"), {back(12, 1)}},
    {61, resumeMusic("SE_Underwater_Loop.mp3"), {back(12, 1)}},
    {70, resumeMusic("SE_Underwater_Loop.mp3"), {back(12, 1)}},
    {80, resumeMusic("BGM_3.mp3"), {back(12, 1)}},
    {90, defaultMusic(), {back(7, 2)}},
    {1000, defaultMusic(), {back(7, 2)}},
    {2000, defaultMusic(), {back(7, 2)}},
    {10000, defaultMusic(), {back(7, 2)}},
};

constexpr ChapterScript kScript = {
    "act_Horus::Stage18Layer", "act_Horus/act18.plist", 18, 1, "",
    /* start */ {back(12, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& act_Horus::stage18Script()
{
    return kScript;
}
