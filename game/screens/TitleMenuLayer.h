#pragma once

#include <new>
#include <string>

#include "foundation/base/Macros.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"
#include "screens/EnergyDelegate.h"
#include "screens/LoadingDelegate.h"
#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"
#include "story/SaveLoadParent.h"

/**
 * The menu the title opens over itself: new game, continue, load, profile and album in a frame,
 * settings and help at the top, the hearts panel, and an invisible close area under all of them
 * that closes the menu on a tap that hits no button. Continue plays the game in progress: in the
 * middle of an act straight away, between two acts for one heart, without hearts for a share.
 * Every dialog stands at tag 27, one at a time.
 */
class TitleMenuLayer : public ModalLayer,
                       public EnergyDelegate,
                       public LoadingDelegate,
                       public SaveLoadParent
{
public:
    /** Tags (and z-orders) of the children, and of the buttons inside their menus. */
    enum
    {
        kTagDim = 1,
        kTagFrame = 3,
        kTagCloseMenu = 7,
        kTagCloseArea = 8,
        kTagMenu = 9,
        kTagNewGame = 10,
        kTagContinue = 11,
        kTagLoad = 12,
        kTagProfile = 13,
        kTagAlbum = 14,
        kTagSetting = 16,
        kTagHelp = 17,
        kTagSmallMenu = 18,
        kTagEnergy = 19,
        kTagNewGameScreen = 20,
        kTagLoadScreen = 21,
        kTagProfileScreen = 22,
        kTagAlbumScreen = 23,
        kTagSettingScreen = 24,
        kTagHelpScreen = 25,
        kZLoading = 26,
        kTagDialog = 27,
    };
    static const char* const kNextStoryQuestion; // "要前往下个故事吗？"
    static const char* const kShareOffer;        // "体力不足。\n要分享游戏，\n回复１颗心吗？"
    static const char* const kNoHearts;          // "体力不足。"
    static const char* const kHeartGiven;        // "心回复了１颗。"
    static const char* const kWaitMessage;       // "在体力回复之前，请稍候片刻。"
    /** The sheet every modal screen adds when made. */
    static constexpr float kFadeSeconds = 0.8f;
    static constexpr int kDimOpacity = 200;

    /** Null only when the layer cannot be made. */
    E2D_CREATE_FUNC(TitleMenuLayer)

    bool init() override;
    std::string getDescription() const override;
    /** The "SharePoint" listener: every completed share gives a heart. */
    void onEnterTransitionDidFinish() override;
    /** The layer's own listeners go as soon as it starts to leave. */
    void onExitTransitionDidStart() override;

    /** Continue is offered: slot 0 holds a game. */
    static bool canContinue();
    /** Load is offered: save slot 1, 2 or 3 holds a game (act 1 or later). */
    static bool canLoad();

    // EnergyDelegate, LoadingDelegate, SaveLoadParent.
    void energyItemClosed() override;
    /** The layer's own listeners go, then the game scene after a 0.8 s fade. */
    void loadingCompleted() override;
    int getSaveLoadCloseSceneId() const override;

    void backTouched(e2d::Ref* sender);
    void newGameTouched(e2d::Ref* sender);
    void continueTouched(e2d::Ref* sender);
    void loadTouched(e2d::Ref* sender);
    void profileTouched(e2d::Ref* sender);
    void albumTouched(e2d::Ref* sender);
    void settingTouched(e2d::Ref* sender);
    void helpTouched(e2d::Ref* sender);

    /** The heart check between two acts: the question, the share offer or the notice. */
    void confirmNextStory();
    /** Yes to the next story: a heart and the act's start in one write, then loading. */
    void nextStoryTouched(e2d::Ref* sender);
    void shareTouched(e2d::Ref* sender);
    void alertClosed(e2d::Ref* sender);

    /** The left edge of the centred picture column. */
    float getLeftEdge() const { return _leftEdge; }

protected:
    TitleMenuLayer() = default;
    ~TitleMenuLayer() override = default;

private:
    /** The dialog at tag 27 unless one stands there. */
    void showDialog(const char* message, const char* firstImage, e2d::SEL_MenuHandler first,
                    const char* secondImage = nullptr, e2d::SEL_MenuHandler second = nullptr);
    void addMainButtons(const e2d::Rect& frame);
    void addSmallButtons();

    e2d::Size _visibleSize;
    e2d::Vec2 _centre;
    float _leftEdge = 0.0f;
    /** The loading screen's sheet, read while the layer lives. */
    ModalSheet _sheet;
};
