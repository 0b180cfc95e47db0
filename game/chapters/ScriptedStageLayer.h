#pragma once

#include <new>
#include <string>

#include "chapters/ChapterScript.h"
#include "chapters/StageOperations.h"
#include "story/StageLayer.h"

/**
 * A chapter played from its script table: the chapter base that does what a table asks
 * (`StageOperations`), and the chapter's own operations handed to the one interpreter. A
 * chapter class derives from it (through `TableChapter`), names its table through `script()`
 * and keeps no data of its own.
 */
class ScriptedStageLayer : public StageLayer, public StageOperations
{
public:
    using StageLayer::actEnd;
    using StageLayer::badEnd;
    using StageLayer::goodEnd;
    using StageLayer::setBackImage;
    using StageLayer::startConversation;

    /** The chapter's table, one per class. */
    virtual const ChapterScript& script() const = 0;
    /** "<class name | Tag = n>", the class named as the table names it. */
    std::string getDescription() const override;

    /** The base's start, then the table's. */
    void gameStart() override;
    /** The base's resumption, then the table's music and pictures of the saved conversation. */
    void gameResume() override;
    void alternativeAnswered(int actIndex, int subIndex, int answer) override;
    /** The conversation through the game layer, then its start extras. */
    void startConversation(int id) override;
    void endConversation(int id) override;
    void showCharacter(int conversationId, int lineIndex, int chara,
                       e2d::__Dictionary* entry) override;
    /** The chapter's own start of `id` after `delay` seconds, as an action of the chapter. */
    void startConversation(int id, float delay);

    // StageOperations.
    bool playConversation(int id) override;
    void startConversationAfter(int id, float seconds) override;
    void saveConversationPosition(int id, int lineIndex) override;
    bool isTextSkipOn() override;
    int alternativePoint(int route) override;
    void setActBranch(int route) override;
    void setActBranchRoute(const char* letter) override;
    void setBackImage(int group, int number) override;
    void blackOutToBack(int group, int number) override;
    void blackOutToBack(int group, int number, float fadeIn, float hold, float fadeOut) override;
    void blackOutToBlank() override;
    void flashToBlank(float fadeIn, float hold, float fadeOut, const e2d::Color3B& colour) override;
    void showStill(int group, int number, const e2d::Color3B& curtain) override;
    void setStillAtOnce(int group, int number) override;
    void hideStill() override;
    void showSnow(int number) override;
    void removeSnow() override;
    void whiteOut() override;
    void setWhiteStage() override;
    void showSpotlight(const char* frame, float grow, float hold, float finish) override;
    void showCharacterPicture(int conversationId, int lineIndex, int chara,
                              e2d::Ref* entry) override;
    void addFigureBehindCharacter(const char* frame) override;
    void playMusic(const char* file) override;
    void stopMusic() override;
    void fadeOutMusic() override;
    void fadeInMusic() override;
    void shake(float duration, float strengthX, float strengthY) override;
    void playEffectSounds(const char* file, float firstGap, float secondGap) override;
    void setCrowdLoop(const char* file, bool on) override;
    void showAlternative(int subIndex) override;
    void showAlternative(int act, int subIndex) override;
    void actEnd() override;
    void goodEnd() override;
    void badEnd() override;

    /** The blank background of the black-outs and flashes. */
    static const char* const kBlankBack; // "no_image.png"
    /** The white-out's background fades away in this time. */
    static constexpr float kWhiteOutSeconds = 0.75f;

protected:
    ScriptedStageLayer() = default;
    /** Every listener registered for the chapter node goes with it (its children's stay
     *  theirs), before the chapter base's destruction. */
    ~ScriptedStageLayer() override;

    /** The second phase of a chapter class's `create`: initialised with the black-out layer
     *  shown or hidden and autoreleased, or deleted and null when it cannot be. */
    template <typename Chapter>
    static Chapter* initChapter(Chapter* chapter, bool blackOutVisible)
    {
        if (chapter && chapter->init(blackOutVisible))
        {
            chapter->autorelease();
            return chapter;
        }
        delete static_cast<ScriptedStageLayer*>(chapter);
        return nullptr;
    }

    /** A crowd-loop step when its action runs: the looping effect starts or stops. */
    virtual void crowdLoopStep(const char* file, bool on);
};

/**
 * A chapter class whose script is the table that `table` returns: its `create` and its
 * `script`, nothing else. `Chapter` is the class itself, which makes this its friend so that
 * `create` may use its protected constructor.
 */
template <typename Chapter, const ChapterScript& (*table)()>
class TableChapter : public ScriptedStageLayer
{
public:
    /** Made by the stage factory (always with the black-out layer hidden); null on failure. */
    static Chapter* create(bool blackOutVisible)
    {
        return initChapter(new (std::nothrow) Chapter(), blackOutVisible);
    }

    const ChapterScript& script() const override { return table(); }
};
