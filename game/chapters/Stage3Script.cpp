/*
 * Act 3's constant tables: start extras change the music as 60 and 61 begin, end rows chain 10
 * through 70 into question 1, and resume rows restore each conversation's music and pictures; a
 * character rule adds a figure for some lines of 20.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr StartExtraRow kStartExtras[] = {
    {60, {music("BGM_2.mp3")}},
    {61, {music("BGM_1.mp3")}},
};

// The dip at the end of 10 brings background 5_1, so resume rows from 20 on restore it instead of
// the starting 7_1.
constexpr EndRow kEnds[] = {
    {10, {blackOut(5, 1)}, nextAfter(20, kCurtainPause)},
    {20, {still(2, 1)}, nextAfter(30, kCurtainPause)},
    {30, {}, next(40)},
    // The still goes away while 50 already starts.
    {40, {stillOff()}, next(50)},
    {50, {}, next(60)},
    {60, {}, nextAfter(61, kCurtainPause)},
    {61, {}, next(70)},
    {70, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {}, actEnd()},
};

// Still 2_1 rises at the end of 20 and leaves at the end of 40, so only 30 and 40 re-show it; 60
// alone resumes with BGM_2, matching its start extra.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(7, 1)}},
    {20, defaultMusic(), {back(5, 1)}},
    {30, defaultMusic(), {back(5, 1), stillAtOnce(2, 1)}},
    {40, defaultMusic(), {back(5, 1), stillAtOnce(2, 1)}},
    {50, defaultMusic(), {back(5, 1)}},
    {60, resumeMusic("BGM_2.mp3"), {back(5, 1)}},
    {61, defaultMusic(), {back(5, 1)}},
    {70, defaultMusic(), {back(5, 1)}},
    {1000, defaultMusic(), {back(5, 1)}},
    {2000, defaultMusic(), {back(5, 1)}},
    {10000, defaultMusic(), {back(5, 1)}},
};

// The classmate's lines in 20 bring a second figure behind the speaker.
constexpr CharacterRule kCharacterRules[] = {
    {20, CharacterRule::kAny, 4, LineEffect::FigureBehind, 0, "main_chara_2_1.png", {}},
};

constexpr ChapterScript kScript = {
    "Stage3Layer", "act3.plist", 3, 0, "",
    /* start */ {back(7, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ kCharacterRules,
};

} // namespace

const ChapterScript& stage3Script()
{
    return kScript;
}
