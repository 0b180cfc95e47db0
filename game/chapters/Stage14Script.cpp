/*
 * Act 14's script: seventy conversations' worth of talk runs from 10 to 80, with curtains to 22_1
 * and then to blank, before a three-answer question at 90. Answer 1 waits 0.5 s, fades the music
 * out and curtains to 22_1 on its way to the bad end. Answer 2 shows a still and the spotlight,
 * then ends the act, and answer 3 ends it at once.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The spotlight: the hole grows for 2 s, holds 1 s and widens away in 0.5 s; 2020 starts when
// the mask is gone (0.01 s each and 0.03 s in all while text skip is on).
constexpr float kSpotlightGrow = 2.0f;
constexpr float kSpotlightHold = 1.0f;
constexpr float kSpotlightFinish = 0.5f;

// The wait before 2020 is the spotlight's whole run, 2 + 1 + 0.5 = 3.5 s.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {}, next(30)},
    {30, {}, next(40)},
    {40, {}, next(50)},
    {50, {}, next(60)},
    {60, {}, next(70)},
    {70, {blackOut(22, 1)}, nextAfter(80, kCurtainPause)},
    {80, {blackOutBlank()}, nextAfter(90, kCurtainPause)},
    {90, {}, question(1)},
    {1000, {}, nextAfter(1010, 0.5f)},
    {1010, {musicFadeOut(), blackOut(22, 1)}, nextAfter(1011, kCurtainPause)},
    {1011, {}, next(1020)},
    {1020, {}, next(1030)},
    {1030, {}, next(1040)},
    {1040, {}, badEnd()},
    {2000, {}, next(2010)},
    {2010,
     {stillAtOnce(2, 2),
      spotlight("main_medjed.png", kSpotlightGrow, kSpotlightHold, kSpotlightFinish)},
     nextAfter(2020, kSpotlightGrow + kSpotlightHold + kSpotlightFinish, 0.03f)},
    {2020, {}, next(2030)},
    {2030, {}, actEnd()},
    {3000, {}, actEnd()},
};

// The blank curtain at 80 leaves 90 to 1010 and the answer-2 and answer-3 rows bare. The rows from
// 1011 on are silent after 1010's fade-out, and 2020 and 2030 restore 2010's still.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(2, 2)}},
    {20, defaultMusic(), {back(2, 2)}},
    {30, defaultMusic(), {back(2, 2)}},
    {40, defaultMusic(), {back(2, 2)}},
    {50, defaultMusic(), {back(2, 2)}},
    {60, defaultMusic(), {back(2, 2)}},
    {70, defaultMusic(), {back(2, 2)}},
    {80, defaultMusic(), {back(22, 1)}},
    {90, defaultMusic(), {}},
    {1000, defaultMusic(), {}},
    {1010, defaultMusic(), {}},
    {1011, resumeSilence(), {back(22, 1)}},
    {1020, resumeSilence(), {back(22, 1)}},
    {1030, resumeSilence(), {back(22, 1)}},
    {1040, resumeSilence(), {back(22, 1)}},
    {2000, defaultMusic(), {}},
    {2010, defaultMusic(), {}},
    {2020, defaultMusic(), {stillAtOnce(2, 2)}},
    {2030, defaultMusic(), {stillAtOnce(2, 2)}},
    {3000, defaultMusic(), {}},
};

// Starts on 2_2 with BGM_1 at conversation 10, with three answers and no start extras.
constexpr ChapterScript kScript = {
    "Stage14Layer", "act14.plist", 14, 0, "",
    /* start */ {back(2, 2), music("BGM_1.mp3")}, 10,
    /* answers */ kThreeAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage14Script()
{
    return kScript;
}
