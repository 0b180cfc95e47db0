#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "foundation/math/Color.h"

/**
 * The script of one chapter as plain static data: how the act starts, which conversation each
 * answer leads to, what happens when a conversation starts and when it has been read to its end,
 * and what a resumed game puts back. One interpreter (`ChapterScriptRunner`) plays every table,
 * so the chapters differ only in data. Everything here is constant-initialised; looking a row up
 * is a binary search over a sorted array and never allocates.
 */

/** A read-only view of a static array of rows. */
template <typename T>
struct ScriptSpan
{
    const T* data = nullptr;
    std::size_t size = 0;

    constexpr ScriptSpan() = default;
    template <std::size_t N>
    constexpr ScriptSpan(const T (&rows)[N]) : data(rows), size(N)
    {
    }

    constexpr const T* begin() const { return data; }
    constexpr const T* end() const { return data + size; }
    constexpr bool empty() const { return size == 0; }
    constexpr const T& operator[](std::size_t index) const { return data[index]; }
};

/** The steps of a script, named as the act tables name them. Every curtain is black unless the
 *  step says otherwise, and every still is fitted to the screen over a transparent backing. */
enum class StepKind : std::uint8_t
{
    Back,          // back a_b: the background at once
    BlackOut,      // black-out to a_b (the base's 0.25 s fades)
    BlackOutTimed, // black-out to a_b with fade in x, hold y, fade out z
    BlackOutBlank, // black-out to the blank background
    Still,         // still a_b under a black curtain
    WhiteStill,    // still a_b under a white curtain
    StillAtOnce,   // still a_b at once, no curtain
    StillOff,      // the still goes away under a black curtain
    Music,         // music `file`, looping
    MusicStop,
    MusicFadeOut,
    MusicFadeIn,
    Shake,         // duration x, strength y along x, strength z along y
    EffectSounds,  // `file` once, again x s later, a third time y s after that
    Snow,          // snow a
    SnowOff,
    CrowdLoopOn,   // the looping effect `file` starts at the next action step
    CrowdLoopOff,  // and stops at the next action step
    WhiteOut,      // the stage turns white and the background fades away
    WhiteStage,    // the stage is white (a resume's picture)
    Spotlight,     // the stencil mask shaped like frame `file`: grow x, hold y, finish z
};

struct ScriptStep
{
    StepKind kind = StepKind::Back;
    int a = 0;
    int b = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    const char* file = nullptr;
};

/** Not constexpr on purpose: a table row with too many steps fails its constant initialisation. */
[[noreturn]] inline void tooManySteps()
{
    std::abort();
}

/** Up to three steps, in the order they run. No row of any act needs more. */
struct StepList
{
    static constexpr std::size_t kCapacity = 3;

    ScriptStep items[kCapacity] = {};
    std::uint8_t count = 0;

    constexpr StepList() = default;
    constexpr StepList(std::initializer_list<ScriptStep> steps)
    {
        // A row with more steps does not compile: the call is not a constant expression.
        if (steps.size() > kCapacity)
            tooManySteps();
        for (const ScriptStep& step : steps)
            items[count++] = step;
    }

    constexpr const ScriptStep* begin() const { return items; }
    constexpr const ScriptStep* end() const { return items + count; }
    constexpr bool empty() const { return count == 0; }
    constexpr std::size_t size() const { return count; }
};

/** What ends a script row: exactly one of these. */
enum class TerminalKind : std::uint8_t
{
    None,           // only for the unused route-decision fallback of chapters without one
    Next,           // next `target` at once, before the call returns
    NextAfter,      // next `target` after `delay` s (`skipDelay` s while text skip is on)
    Question,       // question `question` of act `act` (0: the act of slot 0)
    ActEnd,
    GoodEnd,
    BadEnd,
    RouteDecision,  // act 17: the route from the points, or the chapter's no-route branch
    BranchDecision, // a route's first chapter: the branch letter from its own route's points
};

struct Terminal
{
    TerminalKind kind = TerminalKind::None;
    int target = 0;
    float delay = 0.0f;
    float skipDelay = 0.0f;
    int act = 0;
    int question = 0;
};

/** A conversation's end: its steps, then its terminal. */
struct EndRow
{
    int id;
    StepList steps;
    Terminal terminal;
};

/** An answer (sub index, answer from 1): its steps, then the start of its conversation. */
struct AnswerRow
{
    int subIndex;
    int answer;
    StepList steps;
    Terminal terminal;
};

/** What runs when a conversation has been handed to the game layer. Shakes and effect sounds
 *  are left out while text skip is on; music changes always happen. */
struct StartExtraRow
{
    int id;
    StepList steps;
};

enum class MusicChoice : std::uint8_t
{
    Default, // the chapter's default resume music
    Play,    // `file`, looping
    Stop,
};

struct ResumeMusic
{
    MusicChoice choice = MusicChoice::Default;
    const char* file = nullptr;
};

/** What a resumed game puts back for a saved conversation id: the music, then the pictures. */
struct ResumeRow
{
    int id;
    ResumeMusic music;
    StepList pictures;
};

/** What a chapter adds to the base's character picture of a line. */
enum class LineEffect : std::uint8_t
{
    FigureBehind,    // frame `file` behind the character picture, as its child
    ShowAsCharacter, // the base's picture once more, with character `number`
    FlashToBlank,    // a 0.1/0.1/0.1 s curtain of `colour` to the blank background
};

struct CharacterRule
{
    static constexpr int kAny = -1;

    int conversation;
    /** The line index, or kAny. */
    int line;
    /** The speaker's number modulo 100 (C++'s truncating remainder), or kAny. */
    int speaker;
    LineEffect effect;
    int number;
    const char* file;
    e2d::Color3B colour;
};

struct ChapterScript
{
    /** The class that plays this table, as the stage factory names it ("Stage3Layer",
     *  "act_Medjed::Stage19bLayer"). */
    const char* className;
    /** The scenario file under plist/ ("act3.plist", "act_Medjed/act19_b.plist"). */
    const char* scenario;
    int act;
    /** 0 for the common acts; 1 Horus, 2 Medjed, 3 Anubis. */
    int route;
    /** "" for the common acts and the routes' act 18; "a" or "b". */
    const char* letter;

    /** The start's steps after the base's start, then `firstId` at once. */
    StepList start;
    int firstId;

    /** Sorted by (sub index, answer). */
    ScriptSpan<AnswerRow> answers;
    /** Sorted by id. */
    ScriptSpan<StartExtraRow> startExtras;
    /** Sorted by id. */
    ScriptSpan<EndRow> ends;
    /** Act 17: what follows when the route decision finds no route. */
    StepList noRouteSteps;
    Terminal noRoute;

    ResumeMusic resumeMusic;
    /** Sorted by id. */
    ScriptSpan<ResumeRow> resumes;
    ScriptSpan<CharacterRule> characterRules;

    const AnswerRow* findAnswer(int subIndex, int answer) const;
    const StartExtraRow* findStartExtras(int id) const;
    const EndRow* findEnd(int id) const;
    const ResumeRow* findResume(int id) const;
};

/** Constant builders for the tables, named as the act tables name their steps. */
namespace script {

constexpr float kCurtainPause = 1.25f;

constexpr ScriptStep back(int a, int b) { return {StepKind::Back, a, b}; }
constexpr ScriptStep blackOut(int a, int b) { return {StepKind::BlackOut, a, b}; }
constexpr ScriptStep blackOut(int a, int b, float fadeIn, float hold, float fadeOut)
{
    return {StepKind::BlackOutTimed, a, b, fadeIn, hold, fadeOut};
}
constexpr ScriptStep blackOutBlank() { return {StepKind::BlackOutBlank}; }
constexpr ScriptStep still(int a, int b) { return {StepKind::Still, a, b}; }
constexpr ScriptStep whiteStill(int a, int b) { return {StepKind::WhiteStill, a, b}; }
constexpr ScriptStep stillAtOnce(int a, int b) { return {StepKind::StillAtOnce, a, b}; }
constexpr ScriptStep stillOff() { return {StepKind::StillOff}; }
constexpr ScriptStep music(const char* file)
{
    return {StepKind::Music, 0, 0, 0.0f, 0.0f, 0.0f, file};
}
constexpr ScriptStep musicStop() { return {StepKind::MusicStop}; }
constexpr ScriptStep musicFadeOut() { return {StepKind::MusicFadeOut}; }
constexpr ScriptStep musicFadeIn() { return {StepKind::MusicFadeIn}; }
constexpr ScriptStep shake(float duration, float strengthX, float strengthY)
{
    return {StepKind::Shake, 0, 0, duration, strengthX, strengthY};
}
constexpr ScriptStep effectSounds(const char* file, float firstGap, float secondGap)
{
    return {StepKind::EffectSounds, 0, 0, firstGap, secondGap, 0.0f, file};
}
constexpr ScriptStep snow(int number) { return {StepKind::Snow, number}; }
constexpr ScriptStep snowOff() { return {StepKind::SnowOff}; }
constexpr ScriptStep crowdLoopOn(const char* file)
{
    return {StepKind::CrowdLoopOn, 0, 0, 0.0f, 0.0f, 0.0f, file};
}
constexpr ScriptStep crowdLoopOff(const char* file)
{
    return {StepKind::CrowdLoopOff, 0, 0, 0.0f, 0.0f, 0.0f, file};
}
constexpr ScriptStep whiteOut() { return {StepKind::WhiteOut}; }
constexpr ScriptStep whiteStage() { return {StepKind::WhiteStage}; }
constexpr ScriptStep spotlight(const char* frame, float grow, float hold, float finish)
{
    return {StepKind::Spotlight, 0, 0, grow, hold, finish, frame};
}

constexpr Terminal next(int id) { return {TerminalKind::Next, id}; }
constexpr Terminal nextAfter(int id, float seconds)
{
    return {TerminalKind::NextAfter, id, seconds, seconds};
}
constexpr Terminal nextAfter(int id, float seconds, float secondsWhileSkipping)
{
    return {TerminalKind::NextAfter, id, seconds, secondsWhileSkipping};
}
/** Question k of the act in slot 0 (the common acts). */
constexpr Terminal question(int k) { return {TerminalKind::Question, 0, 0.0f, 0.0f, 0, k}; }
/** Question k of the choice list of act A (the route chapters). */
constexpr Terminal question(int act, int k)
{
    return {TerminalKind::Question, 0, 0.0f, 0.0f, act, k};
}
constexpr Terminal actEnd() { return {TerminalKind::ActEnd}; }
constexpr Terminal goodEnd() { return {TerminalKind::GoodEnd}; }
constexpr Terminal badEnd() { return {TerminalKind::BadEnd}; }
constexpr Terminal routeDecision() { return {TerminalKind::RouteDecision}; }
constexpr Terminal branchDecision() { return {TerminalKind::BranchDecision}; }

constexpr ResumeMusic defaultMusic() { return {}; }
constexpr ResumeMusic resumeMusic(const char* file) { return {MusicChoice::Play, file}; }
constexpr ResumeMusic resumeSilence() { return {MusicChoice::Stop}; }

} // namespace script
