/*
 * Act 15's script: every curtain dips and returns to 2_3, the act's only back. A three-answer
 * question ends 80, and each answer's branch curtains into 10000. There the closing still shows,
 * 10010 starts 1.75 s later, and the act ends after it.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The closing still stays up until the act's end takes the scene away.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {}, next(30)},
    {30, {}, next(40)},
    {40, {}, next(50)},
    {50, {}, next(60)},
    {60, {blackOut(2, 3)}, nextAfter(70, kCurtainPause)},
    {70, {}, next(80)},
    {80, {}, question(1)},
    {1000, {blackOut(2, 3)}, nextAfter(1010, kCurtainPause)},
    {1010, {}, next(1020)},
    {1020, {blackOut(2, 3)}, nextAfter(10000, kCurtainPause)},
    {2000, {blackOut(2, 3)}, nextAfter(2010, kCurtainPause)},
    {2010, {blackOut(2, 3)}, nextAfter(10000, kCurtainPause)},
    {3000, {blackOut(2, 3)}, nextAfter(3010, kCurtainPause)},
    {3010, {blackOut(2, 3)}, nextAfter(10000, kCurtainPause)},
    {10000, {still(4, 4)}, nextAfter(10010, 1.75f)},
    {10010, {}, actEnd()},
};

// The back is always 2_3, so every row restores it. Only 10010 adds the still put up at the end of
// 10000, because no row takes it down before the act ends.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(2, 3)}},
    {20, defaultMusic(), {back(2, 3)}},
    {30, defaultMusic(), {back(2, 3)}},
    {40, defaultMusic(), {back(2, 3)}},
    {50, defaultMusic(), {back(2, 3)}},
    {60, defaultMusic(), {back(2, 3)}},
    {70, defaultMusic(), {back(2, 3)}},
    {80, defaultMusic(), {back(2, 3)}},
    {1000, defaultMusic(), {back(2, 3)}},
    {1010, defaultMusic(), {back(2, 3)}},
    {1020, defaultMusic(), {back(2, 3)}},
    {2000, defaultMusic(), {back(2, 3)}},
    {2010, defaultMusic(), {back(2, 3)}},
    {3000, defaultMusic(), {back(2, 3)}},
    {3010, defaultMusic(), {back(2, 3)}},
    {10000, defaultMusic(), {back(2, 3)}},
    {10010, defaultMusic(), {back(2, 3), stillAtOnce(4, 4)}},
};

// Three answers starting at 10 with BGM_1. With no start extras, the music never changes, and
// every resume row uses the default music.
constexpr ChapterScript kScript = {
    "Stage15Layer", "act15.plist", 15, 0, "",
    /* start */ {back(2, 3), music("BGM_1.mp3")}, 10,
    /* answers */ kThreeAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage15Script()
{
    return kScript;
}
