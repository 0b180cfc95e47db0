/*
 * Act 5's constant tables give each conversation's end actions and next step, and the music and
 * picture a resume restores.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// The dips at the ends of 20 and 30 return to 2_2, the background the act starts with, so every
// resume row restores 2_2.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {blackOut(2, 2)}, nextAfter(30, kCurtainPause)},
    {30, {blackOut(2, 2)}, nextAfter(40, kCurtainPause)},
    {40, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {}, actEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(2, 2)}},
    {20, defaultMusic(), {back(2, 2)}},
    {30, defaultMusic(), {back(2, 2)}},
    {40, defaultMusic(), {back(2, 2)}},
    {1000, defaultMusic(), {back(2, 2)}},
    {2000, defaultMusic(), {back(2, 2)}},
    {10000, defaultMusic(), {back(2, 2)}},
};

constexpr ChapterScript kScript = {
    "Stage5Layer", "act5.plist", 5, 0, "",
    /* start */ {back(2, 2), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage5Script()
{
    return kScript;
}
