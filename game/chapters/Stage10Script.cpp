#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr StartExtraRow kStartExtras[] = {
    {2001, {musicStop()}},
    {2020, {music("BGM_3.mp3")}},
};

// Answers 1 and 3 end the act with their first conversation; answer 2 leads to the bad end.
constexpr EndRow kEnds[] = {
    {10, {blackOut(7, 2)}, nextAfter(20, kCurtainPause)},
    {20, {}, next(30)},
    {30, {}, question(1)},
    {1000, {}, actEnd()},
    {2000, {}, next(2001)},
    {2001, {}, next(2010)},
    {2010, {}, next(2020)},
    {2020, {}, badEnd()},
    {3000, {}, actEnd()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(1, 2)}},
    {20, defaultMusic(), {back(7, 2)}},
    {30, defaultMusic(), {back(7, 2)}},
    {1000, defaultMusic(), {back(7, 2)}},
    {2000, defaultMusic(), {back(7, 2)}},
    {2001, resumeSilence(), {back(7, 2)}},
    {2010, resumeSilence(), {back(7, 2)}},
    {2020, resumeMusic("BGM_3.mp3"), {back(7, 2)}},
    {3000, defaultMusic(), {back(7, 2)}},
};

constexpr ChapterScript kScript = {
    "Stage10Layer", "act10.plist", 10, 0, "",
    /* start */ {back(1, 2), music("BGM_1.mp3")}, 10,
    /* answers */ kThreeAnswers,
    /* start extras */ kStartExtras,
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ {},
};

} // namespace

const ChapterScript& stage10Script()
{
    return kScript;
}
