/*
 * Act 13's script: conversations 10 to 50 follow one another, and a two-answer question ends 50.
 * Answers 1000 and 2000 both lead to 10000, which ends the act.
 */
#include "chapters/ScriptTables.h"

using namespace script;

namespace {

// Every next of act 13 follows at once.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {}, next(30)},
    {30, {}, next(40)},
    {40, {}, next(50)},
    {50, {}, question(1)},
    {1000, {}, next(10000)},
    {2000, {}, next(10000)},
    {10000, {}, actEnd()},
};

// The act never changes its back, so every row restores 20_1.
constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(20, 1)}},
    {20, defaultMusic(), {back(20, 1)}},
    {30, defaultMusic(), {back(20, 1)}},
    {40, defaultMusic(), {back(20, 1)}},
    {50, defaultMusic(), {back(20, 1)}},
    {1000, defaultMusic(), {back(20, 1)}},
    {2000, defaultMusic(), {back(20, 1)}},
    {10000, defaultMusic(), {back(20, 1)}},
};

// kTwoAnswers matches the end rows, which hold only 1000 and 2000.
constexpr ChapterScript kScript = {
    "Stage13Layer", "act13.plist", 13, 0, "",
    /* start */ {back(20, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kTwoAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage13Script()
{
    return kScript;
}
