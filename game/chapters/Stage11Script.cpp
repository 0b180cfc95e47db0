/*
 * Act 11's script: ten conversations lead to a three-answer question at the end of 100, and every
 * answer rejoins at 10000. A still then shows and goes with curtain pauses, and the act ends after
 * 10020. The end rows drive live play, and the resume rows rebuild the stage for a saved
 * conversation.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// Black-outs dip to the named back and start the next conversation after kCurtainPause. The back
// stays 14_1 until the black-out at the end of 60 turns it to 12_1.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {blackOut(14, 1)}, nextAfter(30, kCurtainPause)},
    {30, {}, next(40)},
    {40, {blackOut(14, 1)}, nextAfter(50, kCurtainPause)},
    {50, {blackOut(14, 1)}, nextAfter(60, kCurtainPause)},
    {60, {blackOut(12, 1)}, nextAfter(70, kCurtainPause)},
    {70, {}, next(80)},
    {80, {}, next(90)},
    {90, {blackOut(12, 1)}, nextAfter(100, kCurtainPause)},
    {100, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {3000, {}, next(10000)},
    {10000, {still(4, 2)}, nextAfter(10010, kCurtainPause)},
    {10010, {stillOff()}, nextAfter(10020, kCurtainPause)},
    {10020, {}, actEnd()},
};

// Rows follow live play: 14_1 through 60, 12_1 from 70, and 10010 restores at once the still that
// 10000's end put up.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(14, 1)}},
    {20, defaultMusic(), {back(14, 1)}},
    {30, defaultMusic(), {back(14, 1)}},
    {40, defaultMusic(), {back(14, 1)}},
    {50, defaultMusic(), {back(14, 1)}},
    {60, defaultMusic(), {back(14, 1)}},
    {70, defaultMusic(), {back(12, 1)}},
    {80, defaultMusic(), {back(12, 1)}},
    {90, defaultMusic(), {back(12, 1)}},
    {100, defaultMusic(), {back(12, 1)}},
    {1000, defaultMusic(), {back(12, 1)}},
    {2000, defaultMusic(), {back(12, 1)}},
    {3000, defaultMusic(), {back(12, 1)}},
    {10000, defaultMusic(), {back(12, 1)}},
    {10010, defaultMusic(), {stillAtOnce(4, 2), back(12, 1)}},
    {10020, defaultMusic(), {back(12, 1)}},
};

// Starts on 14_1 with BGM_1 at conversation 10, with three answers, no start extras and no route
// rows.
constexpr ChapterScript kScript = {
    "Stage11Layer", "act11.plist", 11, 0, "",
    /* start */ {back(14, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kThreeAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

// kScript has static storage, so the returned reference stays valid.
const ChapterScript& stage11Script()
{
    return kScript;
}
