/*
 * Describes act 1 as constant tables that the chapter plays: for each conversation, what runs as
 * it ends and where play goes next, and the music and pictures a resume there restores.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// Play runs 10 to 40 and then asks question 1; 1000 and 2000 both rejoin at 10000.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {still(3, 1)}, nextAfter(30, kCurtainPause)},
    {30, {stillOff()}, nextAfter(40, kCurtainPause)},
    {40, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {blackOutBlank()}, nextAfter(10001, kCurtainPause)},
    {10001, {blackOut(2, 1)}, nextAfter(10010, kCurtainPause)},
    {10010, {}, actEnd()},
};

// 30 re-shows still 3_1, which rises at the end of 20; 10001 restores no picture, after the blank
// set at the end of 10000.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(3, 1)}},
    {20, defaultMusic(), {back(3, 1)}},
    {30, defaultMusic(), {back(3, 1), stillAtOnce(3, 1)}},
    {40, defaultMusic(), {back(3, 1)}},
    {1000, defaultMusic(), {back(3, 1)}},
    {2000, defaultMusic(), {back(3, 1)}},
    {10000, defaultMusic(), {back(3, 1)}},
    {10001, defaultMusic(), {}},
    {10010, defaultMusic(), {back(2, 1)}},
};

constexpr ChapterScript kScript = {
    "Stage1Layer", "act1.plist", 1, 0, "",
    /* start */ {back(3, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage1Script()
{
    return kScript;
}
