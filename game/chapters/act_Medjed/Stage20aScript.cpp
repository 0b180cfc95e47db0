#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {}, next(30)},
    {30, {blackOutBlank()}, nextAfter(40, kCurtainPause)},
    {40, {still(2, 4)}, nextAfter(50, kCurtainPause)},
    // Still 2_7 replaces 2_4 under a new curtain.
    {50, {still(2, 7)}, nextAfter(51, kCurtainPause)},
    {51, {back(8, 1), stillOff()}, nextAfter(60, kCurtainPause)},
    {60, {}, actEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(8, 1)}},
    {20, defaultMusic(), {back(8, 1)}},
    {30, defaultMusic(), {back(8, 1)}},
    {40, defaultMusic(), {}},
    {50, defaultMusic(), {stillAtOnce(2, 4)}},
    {51, defaultMusic(), {stillAtOnce(2, 7)}},
    {60, defaultMusic(), {back(8, 1)}},
};

// The third line of 40 flashes white to the blank background.
constexpr CharacterRule kCharacterRules[] = {
    {40, 2, CharacterRule::kAny, LineEffect::FlashToBlank, 0, nullptr,
     e2d::Color3B(255, 255, 255)},
};

constexpr ChapterScript kScript = {
    "act_Medjed::Stage20aLayer", "act_Medjed/act20_a.plist", 20, 2, "a",
    /* start */ {back(8, 1), music("BGM_1.mp3")}, 10,
    /* answers */ {},
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ kCharacterRules,
};

} // namespace

const ChapterScript& act_Medjed::stage20aScript()
{
    return kScript;
}
