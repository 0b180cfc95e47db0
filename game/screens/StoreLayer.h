#pragma once

#include <new>
#include <string>
#include <vector>

#include "foundation/base/Macros.h"
#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"

namespace e2d {
class EventCustom;
class EventListener;
} // namespace e2d

/**
 * The rewarded-video offer the item screen's shop button opens: one row, a watched video for
 * one heart, at most two a day (the "reward_movie" timer). Yes pauses the music, picks one of
 * three video networks by their weights and shows its video; the end of the video comes back as
 * "Video_Completed", and a completed one gives the heart. One dialog at a time, at tag 19.
 */
class StoreLayer : public ModalLayer
{
public:
    /** Tags (and z-orders) of the children and the parts of the row's pictures. */
    enum
    {
        kTagBackground = 1,
        kTagFrame = 2,
        kTagTitle = 3,
        kTagOfferMenu = 4,
        kTagOffer = 5,
        kTagIcon = 8,
        kTagNamePlate = 9,
        kTagDescription = 10,
        kTagFree = 11,
        kTagCloseMenu = 16,
        kTagDialog = 19,
    };
    /** The networks, in the order of their weights. */
    enum Network
    {
        kNetworkA = 0,
        kNetworkU = 1,
        kNetworkM = 2,
    };
    static const char* const kDailyLimit; // "一天最多可以观看两次动画，\n回复心。"
    static const char* const kQuestion;   // "要观看动画，\n回复一颗心吗？"
    static const char* const kRetryMessage; // "请过一段时间后再重试。"
    static const char* const kRetryTitle;   // "没能显示动画。"
    static const char* const kHeartGiven;   // "心回复了１颗。"
    static constexpr float kClosePadding = 20.0f;

    E2D_CREATE_FUNC(StoreLayer)

    bool init() override;
    std::string getDescription() const override;
    /** The modal entry, then the common ad layout. */
    void onEnter() override;
    /** The layer's listeners go (a pending video's too), then the modal exit. */
    void onExit() override;

    void rewardMovieTouched(e2d::Ref* sender);
    /** Music paused, the end of the video awaited, a video shown; a message box when none can
     *  be shown (the wait stays). */
    void yesTouched(e2d::Ref* sender);
    /** Picks a network by weight and shows its video: false when none can. Network A is taken
     *  as shown without being asked. */
    bool showRewardVideo();
    /** The music again, one heart (beyond the maximum), a "reward_movie" slot used, a notice. */
    void grantRewardVideoHeart();
    /** The click, the common ad layout, and the screen goes. */
    void closeTouched(e2d::Ref* sender);
    /** The dialogs' "no" and close buttons: nothing more. */
    void alertClosed(e2d::Ref* sender);

    /** Videos whose end this screen still awaits. */
    size_t getPendingVideoCount() const { return _videoListeners.size(); }

protected:
    StoreLayer() = default;
    ~StoreLayer() override = default;

private:
    /** The end of a video: every wait of this screen ends (its touch blocking stays); a
     *  completed video gives the heart, any other end only the music again. */
    void videoCompleted(e2d::EventCustom* event);
    void showDialog(const char* message, const char* firstImage, e2d::SEL_MenuHandler first,
                    const char* secondImage = nullptr, e2d::SEL_MenuHandler second = nullptr);

    ModalSheet _sheet;
    /** The "Video_Completed" listeners of this screen (the dispatcher holds them). */
    std::vector<e2d::EventListener*> _videoListeners;
};
