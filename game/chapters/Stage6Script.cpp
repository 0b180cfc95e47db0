/*
 * Act 6's constant tables, with three answers: 1000 leads through a blank screen to the bad end at
 * 1010, while 2000 and 3000 rejoin at 10000 and the act's end.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// Music stops as 1001 and 1010 begin, so their resume rows ask for silence and restore no picture.
constexpr StartExtraRow kStartExtras[] = {
    {20, {shake(0.1f, 5.0f, 2.5f)}},
    {1001, {musicStop()}},
    {1010, {musicStop()}},
};

constexpr EndRow kEnds[] = {
    {10, {blackOut(7, 1)}, nextAfter(11, kCurtainPause)},
    {11, {}, next(20)},
    {20, {}, next(30)},
    {30, {}, question(1)},
    {1000, {blackOutBlank()}, nextAfter(1001, kCurtainPause)},
    {1001, {}, next(1010)},
    {1010, {}, badEnd()},
    {2000, {}, next(10000)},
    {3000, {}, next(10000)},
    {10000, {}, actEnd()},
};

// 10 resumes on the starting 16_1; the dip at the end of 10 brings 7_1 for every later row.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(16, 1)}},
    {11, defaultMusic(), {back(7, 1)}},
    {20, defaultMusic(), {back(7, 1)}},
    {30, defaultMusic(), {back(7, 1)}},
    {1000, defaultMusic(), {back(7, 1)}},
    {1001, resumeSilence(), {}},
    {1010, resumeSilence(), {}},
    {2000, defaultMusic(), {back(7, 1)}},
    {3000, defaultMusic(), {back(7, 1)}},
    {10000, defaultMusic(), {back(7, 1)}},
};

constexpr ChapterScript kScript = {
    "Stage6Layer", "act6.plist", 6, 0, "",
    /* start */ {back(16, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kThreeAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage6Script()
{
    return kScript;
}
