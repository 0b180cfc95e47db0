#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr StartExtraRow kStartExtras[] = {
    {30, {music("BGM_4.mp3")}},
    {31, {music("BGM_3.mp3")}},
};

constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {blackOutBlank()}, nextAfter(30, kCurtainPause)},
    {30, {}, next(31)},
    {31, {blackOut(9, 3)}, nextAfter(40, kCurtainPause)},
    {40, {}, next(50)},
    {50, {blackOut(9, 3)}, nextAfter(60, kCurtainPause)},
    {60, {}, next(70)},
    {70, {}, next(80)},
    {80, {still(2, 6)}, nextAfter(90, kCurtainPause)},
    {90, {}, goodEnd()},
};

// "BGM_1.mp3" before the blank stage, "BGM_4.mp3" at 30, "BGM_3.mp3" from 31 on.
constexpr ResumeRow kResumes[] = {
    {10, resumeMusic("BGM_1.mp3"), {back(5, 1)}},
    {20, resumeMusic("BGM_1.mp3"), {back(5, 1)}},
    {30, resumeMusic("BGM_4.mp3"), {}},
    {31, defaultMusic(), {}},
    {40, defaultMusic(), {back(9, 3)}},
    {50, defaultMusic(), {back(9, 3)}},
    {60, defaultMusic(), {back(9, 3)}},
    {70, defaultMusic(), {back(9, 3)}},
    {80, defaultMusic(), {back(9, 3)}},
    {90, defaultMusic(), {back(9, 3), stillAtOnce(2, 6)}},
};

// Every line of 80, a resumed one included, flashes red to the blank background.
constexpr CharacterRule kCharacterRules[] = {
    {80, CharacterRule::kAny, CharacterRule::kAny, LineEffect::FlashToBlank, 0, nullptr,
     e2d::Color3B(255, 0, 0)},
};

constexpr ChapterScript kScript = {
    "act_Medjed::Stage19bLayer", "act_Medjed/act19_b.plist", 19, 2, "b",
    /* start */ {back(5, 1), music("BGM_1.mp3")}, 10,
    /* answers */ {},
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_3.mp3"), kResumes,
    /* character rules */ kCharacterRules,
};

} // namespace

const ChapterScript& act_Medjed::stage19bScript()
{
    return kScript;
}
