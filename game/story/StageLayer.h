#pragma once

#include <functional>
#include <string>

#include "core/math/Color.h"
#include "scene/LayerColor.h"
#include "story/ConversationDelegate.h"
#include "story/StageLayerDelegate.h"

namespace e2d {
class Action;
class EventCustom;
class FiniteTimeAction;
class Sprite;
class __Dictionary;
} // namespace e2d

/**
 * The base of every chapter: a black window-sized stage on which the chapter's script puts
 * backgrounds, characters, stills, a stencil mask and particles, always behind the black-out
 * layer (the curtain) where the player should not see the change. It posts the act's questions,
 * books the answers as affection points, pauses its pictures while a menu is open over the play,
 * fades music and effects, plays the good and bad endings and ends the act.
 *
 * Children stand at fixed tags, each also its z-order: background 100, still 200, character 300,
 * cover 402, stencil mask 404, particles 406, curtain 30000. Timed steps of the chapter itself
 * (delayed starts, fades, endings) are actions of the stage, so the "StagePlay" pause, which
 * pauses only the stage's children, never holds them. Main thread only.
 */
class StageLayer : public e2d::LayerColor,
                   public StageLayerDelegate,
                   public ConversationDelegate
{
public:
    using ConversationDelegate::startConversation;

    enum
    {
        kTagBack = 100,
        kTagStill = 200,
        kTagCharacter = 300,
        kTagCover = 402,
        kTagStencil = 404,
        kTagParticle = 406,
        kTagBlackOut = 30000,
    };
    /** Action tags of the stage's pending music fade steps and delayed conversation starts. */
    enum
    {
        kTagFadeInStep = 1,
        kTagFadeOutStep = 2,
        kTagDelayedStart = 3,
    };
    /** The music fade state. */
    enum
    {
        kBgmFadeNone = 0,
        kBgmFadeIn = 1,
        kBgmFadeOut = 2,
    };

    static const char* const kAnswerEvent;    // "AlternativeAnswer"
    static const char* const kQuestionEvent;  // "AlternativeQuestion"
    static const char* const kStagePlayEvent; // "StagePlay"
    static const char* const kActEndEvent;    // "ActEnd"

    /** Seconds into the curtain's hold at which the picture changes. */
    static constexpr float kCurtainChangeDelay = 0.125f;
    /** Each time of a still's curtain, and of every still curtain while text skip is on. */
    static constexpr float kStillFadeSeconds = 0.5f;
    static constexpr float kStillHoldSeconds = 0.25f;
    static constexpr float kSkipFadeSeconds = 0.01f;
    /** The three times of a background curtain given no times. */
    static constexpr float kBackFadeSeconds = 0.25f;
    /** A resumed act plays its saved line this long after the resumption. */
    static constexpr float kResumeDelay = 0.8f;
    /** Pictures are drawn for a window this many points high. */
    static constexpr float kCharacterHeight = 568.0f;
    /** Music and effects fade in steps of this volume: music every 0.05 s, effects every 0.1 s. */
    static constexpr float kVolumeStep = 0.05f;
    static constexpr float kMusicStepSeconds = 0.05f;
    static constexpr float kEffectsStepSeconds = 0.1f;
    /** The heart particle of a booked answer. */
    static const int kAnswerHeartParticle = 4;

    /** The route of a choice's "CHARACTER": 1 "荷鲁斯", 2 "梅杰德", 3 "阿努比斯", else 0. */
    static int routeOfCharacter(const std::string& character);
    /** The route's name as the endings and the chapter end report it; "" for none. */
    static const char* routeName(int route);

    /** Posts "StagePlay": every stage of the running scene pauses (false) or resumes (true)
     *  its children. */
    static void dispatchStagePlay(bool play);

    /** Opaque black; curtain (opacity 255) shown when asked; cover hidden; update scheduled. */
    virtual bool init(bool blackOutVisible);
    std::string getDescription() const override;

    // ---- The act ----
    /** Sets started. */
    void gameStart() override;
    /** Sets started; the saved conversation from its saved line 0.8 s later, through the
     *  conversation delegate (nothing without one); with no saved conversation (0 or less) the
     *  chapter's own start instead. */
    void gameResume() override;
    /** Fades music and effects out audibly and posts "ActEnd" {"next"} at once. */
    void actEnd(bool next) override;
    /** Question `subIndex` of the act of slot 0. */
    void showAlternative(int subIndex);
    /** Posts "AlternativeQuestion" {"actIndex", "subIndex"} at once. */
    void showAlternative(int actIndex, int subIndex);
    /** A load replaces the play: the chapter's timed steps stop, answers are no longer booked
     *  and its pictures hold. */
    void stopForLoad();
    /** After `delay` seconds, `callback(id)` once (nothing for an empty callback). */
    void startConversation(const std::function<void(int)>& callback, int id, float delay);
    /** Runs `call` after `delay` seconds as a delayed conversation start of the stage. */
    void runDelayedStart(float delay, const std::function<void()>& call);
    /** Drops every delayed conversation start not yet due: the play is left. */
    void cancelDelayedStarts();

    // ---- Backgrounds ----
    /** "main_back_%d_%d.png". */
    virtual void setBackImage(int group, int number);
    /** At once: a sheet frame goes onto the existing background sprite, a file replaces it;
     *  the character goes first whenever a background stands. */
    virtual void setBackImage(const std::string& name);
    virtual void setBackImageWithBlackOut(int group, int number, const e2d::Color3B& colour);
    virtual void setBackImageWithBlackOut(int group, int number, float fadeIn, float hold,
                                          float fadeOut, const e2d::Color3B& colour);
    virtual void setBackImageWithBlackOut(const std::string& name, const e2d::Color3B& colour);
    /** The character goes, then a curtain of the colour changes the background under it. The
     *  times hold in text-skip mode too. */
    virtual void setBackImageWithBlackOut(const std::string& name, float fadeIn, float hold,
                                          float fadeOut, const e2d::Color3B& colour);
    virtual e2d::LayerColor* getBlackOutLayer() const;
    virtual e2d::LayerColor* getCoverLayer() const;

    // ---- Characters ----
    /** The line's character: "main_chara_<chara % 100>_<IMAGE1>.png" standing on the bottom
     *  centre, scaled to the window's height, with "IMAGE2" and "IMAGE3" as overlays and all of
     *  them black for a "SHADOW" line. A narration line (chara below 0) or one without "IMAGE1"
     *  takes the old picture down and looks no picture up. */
    void showCharacter(int conversationId, int messageIndex, int chara,
                       e2d::__Dictionary* entry) override;
    void hideCharacter() override;

    /** The game layer, which plays conversations; not owned. */
    ConversationDelegate* getConversationDelegate() const { return _conversationDelegate; }
    void setConversationDelegate(ConversationDelegate* delegate) { _conversationDelegate = delegate; }

    // ---- Stills ----
    /** The character goes, then a curtain (0.5/0.25/0.5 s, 0.01 s each in text-skip mode)
     *  puts the still up. */
    void showStillImage(const std::string& name, bool fit, const e2d::Color3B& curtainColour,
                        const e2d::Color4B& backgroundColour);
    /** "main_still_%d_%d.png", and the still is unlocked in the album. */
    void showStillImage(int group, int number, bool fit, const e2d::Color3B& curtainColour,
                        const e2d::Color4B& backgroundColour);
    /** At once: fitted to the window when asked, centred, the backing colour filling the
     *  window behind it. */
    void setStillImage(const std::string& name, int tag, bool fit,
                       const e2d::Color4B& backgroundColour);
    void setStillImage(int group, int number, int tag, bool fit,
                       const e2d::Color4B& backgroundColour);
    void hideStillImage(const e2d::Color3B& curtainColour);
    /** Nothing without a still or a curtain; the still goes 0.125 s after the curtain covers. */
    void hideStillImage(const e2d::Color3B& curtainColour, float fadeIn, float hold,
                        float fadeOut);

    // ---- Effects ----
    /** A dark screen seen through a hole shaped like the frame; a missing frame shows nothing
     *  (one log line). */
    void showStencilMask(const std::string& frameName, e2d::Action* stencilAction,
                         e2d::Action* maskAction);
    /** "particle_snow_%d.plist" 50 points above the top centre; a missing file shows nothing
     *  (one log line). */
    void showSnowParticle(int number);
    /** "particle_heart_%d.plist" at the centre. */
    void showHeartParticle(int number);
    /** The first particle system at tag 406 goes. */
    void removeSnowParticle();
    void removeHeartParticle();
    e2d::Sprite* createItemLightEffect(float frameDelay, float pause, bool fadeInFirst);
    e2d::Sprite* createItemLightEffectDelayed(float frameDelay, float startDelay, float pause,
                                              bool fadeInFirst);
    /** The first child with the tag when it is a sprite. */
    e2d::Sprite* getSpriteByTag(int tag) const;

    // ---- Music and effects ----
    /** One step down, or (quiet enough, or at once in text-skip mode when allowed) stop and
     *  restore the setting's volume. */
    void fadeOutBGM(bool allowInstant);
    /** One step up towards the setting's volume; never starts music. */
    void fadeInBGM(bool allowInstant);
    void fadeOutSE(bool allowInstant);
    int getBgmFadeState() const { return _bgmFadeState; }

    // ---- Endings ----
    void goodEnd();
    /** Counted, reported, music out, the logo on white; a tap from `tapDelay` s on, or the time
     *  `autoEndDelay` s after that, ends the act once with next = false. */
    void goodEnd(float tapDelay, float autoEndDelay);
    void badEnd();
    void badEnd(float tapDelay, float autoEndDelay);

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void update(float delta) override;

protected:
    StageLayer();
    ~StageLayer() override;

    /** Runs the curtain of the colour: show, cover over `fadeIn`, `change` 0.125 s into a hold
     *  of at least that long, uncover over `fadeOut`, hide, black again. */
    void runCurtain(const e2d::Color3B& colour, float fadeIn, float hold, float fadeOut,
                    const std::function<void()>& change);

private:
    using e2d::LayerColor::init;

    void answerReceived(e2d::EventCustom* event);
    void stagePlayReceived(e2d::EventCustom* event);
    /** Both still curtains' times: the given ones, or 0.01 s each in text-skip mode. */
    static void applySkipTimes(float* fadeIn, float* hold, float* fadeOut);
    void unlockStill(int group, int number);
    void removeParticle();
    void showParticle(const std::string& file, const e2d::Vec2& position);
    void restoreMusicVolume();
    /** The ending's tap listener, at the stage's scene-graph priority, not swallowing. */
    void acceptEndingTap(const std::function<void()>& onTap);
    void removeOwnListeners();

    ConversationDelegate* _conversationDelegate = nullptr;
    int _bgmFadeState = kBgmFadeNone;
};
