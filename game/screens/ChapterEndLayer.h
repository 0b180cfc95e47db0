#pragma once

#include <string>

#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"
#include "scene/Layer.h"
#include "screens/EnergyDelegate.h"
#include "screens/LoadingDelegate.h"

namespace e2d {
class Scene;
} // namespace e2d

/**
 * The screen between two acts: the next story for one heart and the way back to the title, or
 * after the end of a run only the way back. It reports the finished chapter to the analytics,
 * offers a share for a heart when the hearts are empty, and at the end of a run asks for a store
 * review until the review sheet has been shown and closed once. Every dialog stands at tag 10,
 * one at a time.
 */
class ChapterEndLayer : public e2d::Layer, public LoadingDelegate, public EnergyDelegate
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagBackground = 1,
        kTagMascot = 2,
        kTagMenu = 3,
        kTagEnergy = 8,
        kZLoading = 9,
        kTagDialog = 10,
        kTagMargins = 11,
    };
    static const char* const kNextStoryQuestion; // "要前往下个故事吗？"
    static const char* const kShareOffer;        // "体力不足。\n要分享游戏，\n回复１颗心吗？"
    static const char* const kNoHearts;          // "体力不足。"
    static const char* const kHeartGiven;        // "心回复了１颗。"
    static const char* const kReviewRequest;     // "可以请您发表\n对本游戏的感想吗？"
    static const char* const kThanks;            // "非常感谢。"
    static const char* const kWaitMessage;       // "在体力回复之前，请稍候片刻。"
    static constexpr float kThanksDelay = 0.5f;
    static constexpr float kFadeSeconds = 0.8f;

    /** A scene holding the screen at tag 1; null when it cannot be made. */
    static e2d::Scene* createScene(bool gameOver);
    static ChapterEndLayer* create(bool gameOver);

    /** The analytics event of the chapter just finished, from the act of slot 0 (already the
     *  next one), its route and letter; "" when none is sent (act below 2). */
    static std::string chapterEventName(int act, int route, const std::string& letter);

    bool init(bool gameOver);
    std::string getDescription() const override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    /** Every listener of the dispatcher goes; the game scene after a 0.8 s fade. */
    void loadingCompleted() override;
    /** The chapter end's own ad layout again. */
    void energyItemClosed() override;

    void confirmNextStory(e2d::Ref* sender);
    void titleBackTouched(e2d::Ref* sender);
    void nextStoryTouched(e2d::Ref* sender);
    void shareTouched(e2d::Ref* sender);
    void reviewTouched(e2d::Ref* sender);
    void alertClosed(e2d::Ref* sender);

    bool isGameOver() const { return _gameOver; }
    float getButtonScale() const { return _buttonScale; }

protected:
    ChapterEndLayer() = default;

private:
    using e2d::Layer::init;

    /** The dialog at tag 10 unless one stands there. */
    void showDialog(const char* message, const char* firstImage, e2d::SEL_MenuHandler first,
                    const char* secondImage = nullptr, e2d::SEL_MenuHandler second = nullptr);
    void offerShare();
    void backToTitle();

    e2d::Size _visibleSize;
    e2d::Vec2 _centre;
    float _buttonScale = 1.0f;
    bool _gameOver = false;
};
