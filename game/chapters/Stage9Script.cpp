/*
 * Act 9's constant tables with two questions. Play runs 10 to 50 and asks question 1; its answers
 * go to 1000 or 2000, each two dips that reach 10000. 10010 changes the background and raises
 * still 1_2, 10020 asks question 2, and 3000 or 4000 lead to the act's end at 20010.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The second question's answers lead to 3000 and 4000; both questions start at once.
constexpr AnswerRow kAnswers[] = {
    {1, 1, {}, next(1000)},
    {1, 2, {}, next(2000)},
    {2, 1, {}, next(3000)},
    {2, 2, {}, next(4000)},
};

// BGM_3 starts with 10020 and is asked for again as each of 3000, 4000, 4010 and 4020 begins;
// 20010 returns to BGM_1.
constexpr StartExtraRow kStartExtras[] = {
    {3000, {music("BGM_3.mp3")}},
    {4000, {music("BGM_3.mp3")}},
    {4010, {music("BGM_3.mp3")}},
    {4020, {music("BGM_3.mp3")}},
    {10000, {shake(0.1f, 5.0f, 2.5f)}},
    {10020, {music("BGM_3.mp3")}},
    {20010, {music("BGM_1.mp3")}},
};

// The 3000 route reaches 20010 in one step, while the 4000 route passes through 4010 and 4020
// first.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {blackOut(7, 1)}, nextAfter(30, kCurtainPause)},
    {30, {blackOut(17, 1)}, nextAfter(40, kCurtainPause)},
    {40, {}, next(50)},
    {50, {}, question(1)},
    {1000, {blackOut(7, 1)}, nextAfter(1010, kCurtainPause)},
    {1010, {blackOut(7, 1)}, nextAfter(10000, kCurtainPause)},
    {2000, {blackOut(7, 1)}, nextAfter(2010, kCurtainPause)},
    {2010, {blackOut(7, 1)}, nextAfter(10000, kCurtainPause)},
    // The background changes behind the still, which then goes away.
    {3000, {back(7, 1), stillOff()}, nextAfter(20010, kCurtainPause)},
    {4000, {stillOff()}, nextAfter(4010, kCurtainPause)},
    {4010, {}, next(4020)},
    {4020, {blackOut(7, 1)}, nextAfter(20010, kCurtainPause)},
    {10000, {}, next(10010)},
    // The background changes at once, then the still comes up over it.
    {10010, {back(9, 1), still(1, 2)}, nextAfter(10020, kCurtainPause)},
    {10020, {}, question(2)},
    {20010, {}, actEnd()},
};

// 10010 resumes on 7_1 because its change to 9_1 runs only at its end; 4010 and 4020 drop the
// still, which went at the end of 4000, and 20010 restores the 7_1 that both routes set.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(7, 1)}},
    {20, defaultMusic(), {back(7, 1)}},
    {30, defaultMusic(), {back(7, 1)}},
    {40, defaultMusic(), {back(17, 1)}},
    {50, defaultMusic(), {back(17, 1)}},
    {1000, defaultMusic(), {back(17, 1)}},
    {1010, defaultMusic(), {back(7, 1)}},
    {2000, defaultMusic(), {back(17, 1)}},
    {2010, defaultMusic(), {back(7, 1)}},
    {3000, resumeMusic("BGM_3.mp3"), {back(9, 1), stillAtOnce(1, 2)}},
    {4000, resumeMusic("BGM_3.mp3"), {back(9, 1), stillAtOnce(1, 2)}},
    {4010, resumeMusic("BGM_3.mp3"), {back(9, 1)}},
    {4020, resumeMusic("BGM_3.mp3"), {back(9, 1)}},
    {10000, defaultMusic(), {back(7, 1)}},
    {10010, defaultMusic(), {back(7, 1)}},
    {10020, resumeMusic("BGM_3.mp3"), {back(9, 1), stillAtOnce(1, 2)}},
    {20010, defaultMusic(), {back(7, 1)}},
};

constexpr ChapterScript kScript = {
    "Stage9Layer", "act9.plist", 9, 0, "",
    /* start */ {back(7, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage9Script()
{
    return kScript;
}
