/*
 * Act 8's constant tables: start extras bring music in at 11 and switch it at 40 and 50; end rows
 * dip through a run of backgrounds, raise still 4_1 at the end of 90 and ask question 1 at the end
 * of 91; 1000, 2000 and 3000 rejoin at 10000, which leads through 10010 to the act's end at 10020.
 * Resume rows restore each step's music and pictures.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// 40 is the only conversation in BGM_2; 50 returns to BGM_1.
constexpr StartExtraRow kStartExtras[] = {
    {11, {music("BGM_1.mp3")}},
    {40, {music("BGM_2.mp3")}},
    {50, {music("BGM_1.mp3")}},
};

constexpr EndRow kEnds[] = {
    {10, {}, next(11)},
    {11, {}, next(20)},
    {20, {blackOut(5, 1)}, nextAfter(30, kCurtainPause)},
    {30, {blackOut(5, 1)}, nextAfter(40, kCurtainPause)},
    {40, {blackOut(5, 1)}, nextAfter(50, kCurtainPause)},
    {50, {blackOut(5, 1)}, nextAfter(60, kCurtainPause)},
    {60, {blackOut(5, 1)}, nextAfter(70, kCurtainPause)},
    {70, {blackOut(6, 1)}, nextAfter(80, kCurtainPause)},
    {80, {blackOut(5, 1)}, nextAfter(81, kCurtainPause)},
    {81, {blackOut(5, 1)}, nextAfter(90, kCurtainPause)},
    {90, {still(4, 1)}, nextAfter(91, kCurtainPause)},
    {91, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {3000, {}, next(10000)},
    // The background changes behind the still, which then goes away.
    {10000, {back(5, 2), stillOff()}, nextAfter(10010, kCurtainPause)},
    {10010, {blackOut(7, 2)}, nextAfter(10020, kCurtainPause)},
    {10020, {}, actEnd()},
};

// 10 resumes in silence because the act starts without music; 80 resumes on 6_1 from the dip at
// the end of 70, and 10010 and 10020 resume on the 5_2 and 7_2 set at the ends of 10000 and 10010.
constexpr ResumeRow kResumes[] = {
    {10, resumeSilence(), {back(5, 1)}},
    {11, defaultMusic(), {back(5, 1)}},
    {20, defaultMusic(), {back(5, 1)}},
    {30, defaultMusic(), {back(5, 1)}},
    {40, resumeMusic("BGM_2.mp3"), {back(5, 1)}},
    {50, defaultMusic(), {back(5, 1)}},
    {60, defaultMusic(), {back(5, 1)}},
    {70, defaultMusic(), {back(5, 1)}},
    {80, defaultMusic(), {back(6, 1)}},
    {81, defaultMusic(), {back(5, 1)}},
    {90, defaultMusic(), {back(5, 1)}},
    {91, defaultMusic(), {back(5, 1), stillAtOnce(4, 1)}},
    {1000, defaultMusic(), {back(5, 1), stillAtOnce(4, 1)}},
    {2000, defaultMusic(), {back(5, 1), stillAtOnce(4, 1)}},
    {3000, defaultMusic(), {back(5, 1), stillAtOnce(4, 1)}},
    {10000, defaultMusic(), {back(5, 1), stillAtOnce(4, 1)}},
    {10010, defaultMusic(), {back(5, 2)}},
    {10020, defaultMusic(), {back(7, 2)}},
};

// Act 8 starts without music; conversation 11 brings it in.
constexpr ChapterScript kScript = {
    "Stage8Layer", "act8.plist", 8, 0, "",
    /* start */ {back(5, 1)}, 10,
    /* answers */ kThreeAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage8Script()
{
    return kScript;
}
