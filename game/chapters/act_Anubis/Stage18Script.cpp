#include "chapters/ScriptTables.h"

using namespace script;

namespace {

constexpr AnswerRow kAnswers[] = {
    {1, 1, {}, next(1000)},
    {1, 2, {}, next(2000)},
    {2, 1, {}, next(3000)},
    {2, 2, {}, next(4000)},
};

// Still 3_3 stays through the second question and its answer; at the end of 10000 the
// background changes behind it and the still then goes away.
constexpr EndRow kEnds[] = {
    {10, {}, next(20)},
    {20, {}, next(30)},
    {30, {}, question(18, 1)},
    {40, {blackOut(25, 1)}, nextAfter(50, kCurtainPause)},
    {50, {blackOut(26, 1)}, nextAfter(60, kCurtainPause)},
    {60, {}, next(70)},
    {70, {}, next(80)},
    {80, {still(3, 3)}, nextAfter(90, kCurtainPause)},
    {90, {}, question(18, 2)},
    {1000, {}, next(40)},
    {2000, {}, next(40)},
    {3000, {}, next(10000)},
    {4000, {}, next(10000)},
    {10000, {back(25, 2), stillOff()}, nextAfter(10010, kCurtainPause)},
    {10010, {}, branchDecision()},
};

constexpr ResumeRow kResumes[] = {
    {10, defaultMusic(), {back(24, 1)}},
    {20, defaultMusic(), {back(24, 1)}},
    {30, defaultMusic(), {back(24, 1)}},
    {40, defaultMusic(), {back(24, 1)}},
    {50, defaultMusic(), {back(25, 1)}},
    {60, defaultMusic(), {back(26, 1)}},
    {70, defaultMusic(), {back(26, 1)}},
    {80, defaultMusic(), {back(26, 1)}},
    {90, defaultMusic(), {back(26, 1), stillAtOnce(3, 3)}},
    {1000, defaultMusic(), {back(24, 1)}},
    {2000, defaultMusic(), {back(24, 1)}},
    {3000, defaultMusic(), {back(26, 1), stillAtOnce(3, 3)}},
    {4000, defaultMusic(), {back(26, 1), stillAtOnce(3, 3)}},
    {10000, defaultMusic(), {back(26, 1), stillAtOnce(3, 3)}},
    {10010, defaultMusic(), {back(25, 2)}},
};

// Every line of 20 ends with character 3's picture, whoever speaks.
constexpr CharacterRule kCharacterRules[] = {
    {20, CharacterRule::kAny, CharacterRule::kAny, LineEffect::ShowAsCharacter, 3, nullptr, {}},
};

constexpr ChapterScript kScript = {
    "act_Anubis::Stage18Layer", "act_Anubis/act18.plist", 18, 3, "",
    /* start */ {back(24, 1), music("BGM_1.mp3")}, 10,
    /* answers */ kAnswers,
    /* start extras */ {},
    /* ends */ kEnds,
    /* no route */ {}, {},
    /* resume */ resumeMusic("BGM_1.mp3"), kResumes,
    /* character rules */ kCharacterRules,
};

} // namespace

const ChapterScript& act_Anubis::stage18Script()
{
    return kScript;
}
