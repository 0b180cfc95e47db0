#pragma once

#include "foundation/math/Color.h"

namespace e2d {
class Ref;
}

/**
 * What a chapter script asks of the stage that plays it. The chapter base implements it with its
 * own operations, the sound manager, the save records and actions on the chapter node; the
 * interpreter knows nothing else, so that a table can be played against a recording stage.
 * Each operation names the base's call it stands for.
 */
class StageOperations
{
public:
    virtual ~StageOperations() = default;

    // Conversations and records.

    /** The conversation delegate's `startConversation(int)`: plays `id` from its first line.
     *  False when the stage has no delegate (then nothing else of the start may run). */
    virtual bool playConversation(int id) = 0;
    /** After `seconds`, the chapter's own start of conversation `id` (extras included): a
     *  `DelayTime` and a `CallFunc` run on the chapter node, so that a "StagePlay" pause does not
     *  hold it and the chapter's destruction drops it. */
    virtual void startConversationAfter(int id, float seconds) = 0;
    /** Slot 0's saved position ("ConversationID", "ConversationBranchID"), in one batch. */
    virtual void saveConversationPosition(int id, int lineIndex) = 0;
    /** "Setting_Text_Skip" is not 0. */
    virtual bool isTextSkipOn() = 0;
    /** "AlternativePoint" of slot 0 and the route. */
    virtual int alternativePoint(int route) = 0;
    /** "ActBranch" of slot 0. */
    virtual void setActBranch(int route) = 0;
    /** "ActBranchRoute" of slot 0. */
    virtual void setActBranchRoute(const char* letter) = 0;

    // Pictures. Stills are fitted to the window over a transparent black (0, 0, 0, 0) backing.

    /** `setBackImage(group, number)`. */
    virtual void setBackImage(int group, int number) = 0;
    /** `setBackImageWithBlackOut(group, number, black)`. */
    virtual void blackOutToBack(int group, int number) = 0;
    /** `setBackImageWithBlackOut(group, number, fadeIn, hold, fadeOut, black)`. */
    virtual void blackOutToBack(int group, int number, float fadeIn, float hold, float fadeOut) = 0;
    /** `setBackImageWithBlackOut("no_image.png", black)`. */
    virtual void blackOutToBlank() = 0;
    /** `setBackImageWithBlackOut("no_image.png", fadeIn, hold, fadeOut, colour)`. */
    virtual void flashToBlank(float fadeIn, float hold, float fadeOut,
                              const e2d::Color3B& colour) = 0;
    /** `showStillImage(group, number, true, curtain, (0, 0, 0, 0))`. */
    virtual void showStill(int group, int number, const e2d::Color3B& curtain) = 0;
    /** `setStillImage(group, number, 200, true, (0, 0, 0, 0))`. */
    virtual void setStillAtOnce(int group, int number) = 0;
    /** `hideStillImage(black)`. */
    virtual void hideStill() = 0;
    /** `showSnowParticle(number)`. */
    virtual void showSnow(int number) = 0;
    /** `removeSnowParticle()`. */
    virtual void removeSnow() = 0;
    /** The stage's own colour turns white; the background (tag 100), when there is one, fades
     *  out over 0.75 s and is removed. */
    virtual void whiteOut() = 0;
    /** The stage's own colour turns white, nothing else. */
    virtual void setWhiteStage() = 0;
    /** `showStencilMask(frame, stencil action, mask action)`: the hole grows to scale 3 over
     *  `grow`, holds, then widens to 10 while sliding down half the window over `finish`; the
     *  mask waits `grow` + `hold`, fades out over `finish` and removes itself. */
    virtual void showSpotlight(const char* frame, float grow, float hold, float finish) = 0;

    // Characters.

    /** The base's `showCharacter` for one line. */
    virtual void showCharacterPicture(int conversationId, int lineIndex, int chara,
                                      e2d::Ref* entry) = 0;
    /** Frame `frame` as a child of the character picture (tag 300) at z -1, anchor (0.5, 0), at
     *  (0.35 x its content width, 0); nothing when there is no picture or no such frame. */
    virtual void addFigureBehindCharacter(const char* frame) = 0;

    // Sound and motion.

    /** `SoundManager::playBackgroundMusic(file, true)`. */
    virtual void playMusic(const char* file) = 0;
    /** `SoundManager::stopBackgroundMusic()`. */
    virtual void stopMusic() = 0;
    /** `fadeOutBGM(true)`. */
    virtual void fadeOutMusic() = 0;
    /** `fadeInBGM(true)`. */
    virtual void fadeInMusic() = 0;
    /** `Shake::create(duration, strengthX, strengthY)` run on the chapter node. */
    virtual void shake(float duration, float strengthX, float strengthY) = 0;
    /** One sequence on the chapter node: `PlaySE(file)`, `DelayTime(firstGap)`, `PlaySE(file)`,
     *  `DelayTime(secondGap)`, `PlaySE(file)`. */
    virtual void playEffectSounds(const char* file, float firstGap, float secondGap) = 0;
    /** A `Sequence` of one `CallFunc` on the chapter node that starts (on: `SoundManager::
     *  playEffect(file, true)`) or stops (off: `SoundManager::stopEffect(file)`) the looping
     *  effect at the next action step, not inside this call. */
    virtual void setCrowdLoop(const char* file, bool on) = 0;

    // The flow of the act.

    /** `showAlternative(subIndex)`: the question of the act in slot 0. */
    virtual void showAlternative(int subIndex) = 0;
    /** `showAlternative(act, subIndex)`. */
    virtual void showAlternative(int act, int subIndex) = 0;
    /** `actEnd(true)`. */
    virtual void actEnd() = 0;
    /** `goodEnd()`. */
    virtual void goodEnd() = 0;
    /** `badEnd()`. */
    virtual void badEnd() = 0;
};
