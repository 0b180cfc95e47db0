#pragma once

#include "chapters/ChapterScript.h"
#include "chapters/StageOperations.h"

namespace e2d {
class Ref;
}

/**
 * Plays a chapter's script table on a stage. It holds nothing but the two references, so a
 * chapter makes one on the spot for each call; no call allocates.
 *
 * The chapter class calls the base's own operation first where the base has one (`gameStart`,
 * `gameResume`), then the runner.
 */
class ChapterScriptRunner
{
public:
    /** Spotlight times while text skip is on, each. */
    static constexpr float kSpotlightSkipSeconds = 0.01f;

    ChapterScriptRunner(const ChapterScript& script, StageOperations& stage)
        : _script(script), _stage(stage)
    {
    }

    /** The act's start steps, then its first conversation at once. */
    void gameStart();
    /** The music of the saved id (its row's, else the default), then its pictures; an id
     *  without a row gets no picture call. No start extra runs. Nothing for an id below 1: the
     *  base has started the act afresh then. */
    void gameResume(int savedConversationId);
    /** The answer's steps and conversation. An answer whose conversation starts later saves
     *  that conversation as the position first, so that a quit during the wait resumes there
     *  and does not ask (and book) the question again. An unmapped answer starts nothing and
     *  logs one line. */
    void alternativeAnswered(int subIndex, int answer);
    /** Has the game layer play `id`, then runs the id's start extras; nothing at all without a
     *  conversation delegate. Shakes and effect sounds only while text skip is off. */
    void startConversation(int id);
    /** The id's end steps, then its terminal; an unknown id does nothing. */
    void endConversation(int id);
    /** The base's picture of the line, then the chapter's rules for it. */
    void showCharacter(int conversationId, int lineIndex, int chara, e2d::Ref* entry);

    const ChapterScript& script() const { return _script; }

private:
    void runSteps(const StepList& steps);
    void runTerminal(const Terminal& terminal);
    void decideRoute();
    void decideBranch();

    const ChapterScript& _script;
    StageOperations& _stage;
};
