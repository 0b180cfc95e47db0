#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// Answers 1 and 2 dip to 2_2: answer 1 starts 1000 after the curtain, answer 2 starts 2000
// while it runs. Answer 3 is the way to the bad end.
constexpr AnswerRow kAnswers[] = {
    {1, 1, {blackOut(2, 2)}, nextAfter(1000, kCurtainPause)},
    {1, 2, {blackOut(2, 2)}, next(2000)},
    {1, 3, {}, next(3000)},
};

constexpr StartExtraRow kStartExtras[] = {
    {30, {music("BGM_3.mp3")}},
    {3030, {musicStop()}},
    {20000, {music("BGM_2.mp3")}},
};

constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {}, next(30)},
    {30, {}, question(1)},
    {1000, {}, next(1010)},
    {1010, {blackOut(7, 2)}, nextAfter(10000, kCurtainPause)},
    {2000, {}, next(2010)},
    {2010, {blackOut(7, 2)}, nextAfter(10000, kCurtainPause)},
    {3000, {}, next(3010)},
    {3010, {}, next(3020)},
    {3020, {}, next(3030)},
    {3030, {}, badEnd()},
    {10000, {blackOutBlank()}, nextAfter(10010, kCurtainPause)},
    {10010, {blackOut(7, 2)}, nextAfter(10020, kCurtainPause)},
    {10020, {}, routeDecision()},
    {20000, {still(4, 5)}, nextAfter(20010, 1.75f)},
    {20010, {}, goodEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(3, 2)}},
    {20, defaultMusic(), {back(3, 2)}},
    {30, resumeMusic("BGM_3.mp3"), {back(3, 2)}},
    {1000, resumeMusic("BGM_3.mp3"), {back(2, 2)}},
    {1010, resumeMusic("BGM_3.mp3"), {back(2, 2)}},
    {2000, resumeMusic("BGM_3.mp3"), {back(2, 2)}},
    {2010, resumeMusic("BGM_3.mp3"), {back(2, 2)}},
    {3000, resumeMusic("BGM_3.mp3"), {back(3, 2)}},
    {3010, resumeMusic("BGM_3.mp3"), {back(3, 2)}},
    {3020, resumeMusic("BGM_3.mp3"), {back(3, 2)}},
    {3030, resumeSilence(), {back(3, 2)}},
    {10000, resumeMusic("BGM_3.mp3"), {back(7, 2)}},
    {10010, resumeMusic("BGM_3.mp3"), {}},
    {10020, resumeMusic("BGM_3.mp3"), {back(7, 2)}},
    {20000, resumeMusic("BGM_2.mp3"), {back(1, 1)}},
    {20010, resumeMusic("BGM_2.mp3"), {back(1, 1), stillAtOnce(4, 5)}},
};

// Without a route: a slower curtain to 1_1, then the ending without a route.
constexpr ChapterScript kScript = {
    "Stage17Layer", "act17.plist", 17, 0, "",
    /* start */ {back(3, 2), music("BGM_1.mp3")}, 10,
    /* answers */ kAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {blackOut(1, 1, 0.5f, 0.5f, 1.0f)}, nextAfter(20000, kCurtainPause),
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage17Script()
{
    return kScript;
}
