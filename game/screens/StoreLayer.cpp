/*
 * A modal layer selling one heart for a rewarded video. init builds the page frame, the offer row
 * and a close button; a tap on the row checks the reward_movie slot and opens a dialog, and yes
 * registers a completion listener, pauses the music and tries a network chosen by weight.
 * videoCompleted drops every listener this screen registered and, for a boolean true payload, adds
 * the heart and uses the slot inside one save batch. onExit removes this layer's listeners, so a
 * video ending after the screen closes grants nothing.
 */
#include "screens/StoreLayer.h"

#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "foundation/base/Value.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "platform/Device.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/AlertLayerEx.h"
#include "screens/CommonHelper.h"
#include "screens/ItemRow.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/RandomHelper.h"
#include "screens/ScreenMetrics.h"
#include "screens/VisibleRect.h"
#include "story/NativeBridge.h"
#include "story/RewardVideoBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/TimersManager.h"
#include "text/Label.h"

const char* const StoreLayer::kDailyLimit = "一天最多可以观看两次动画，\n回复心。";
const char* const StoreLayer::kQuestion = "要观看动画，\n回复一颗心吗？";
const char* const StoreLayer::kRetryMessage = "请过一段时间后再重试。";
const char* const StoreLayer::kRetryTitle = "没能显示动画。";
const char* const StoreLayer::kHeartGiven = "心回复了１颗。";

namespace {

const char* const kClose = "main_btn_close.png";
// Font size of the free badge that the decorate callback adds.
constexpr float kFreeSize = 15.0f;

} // namespace

bool StoreLayer::init()
{
    if (!ModalLayer::init())
        return false;
    const e2d::Vec2 centre = VisibleRect::center();
    const CommonHelper::PageFrame page =
        CommonHelper::addPageFrame(this, kTagBackground, kTagFrame, kTagTitle);
    const e2d::Rect& frameBox = page.frame;
    // The title sits at the vertical centre of the page's plate rectangle.
    const float titleY = page.plate.getMinY() + 0.5f * page.plate.size.height;
    if (e2d::Sprite* title =
            CommonHelper::createCentredSprite("main_item_shoptitle.png", centre.x, titleY))
        addChild(title, kTagTitle, kTagTitle);

    // A null button skips the whole offer row; the title and close button are still built.
    if (e2d::MenuItemSprite* offer = CommonHelper::createGreyPressButton(
            "main_item_frame.png", [this](e2d::Ref* sender) { rewardMovieTouched(sender); }))
    {
        // The callback gets an image and a colour and pins the badge by its top-right corner at 15
        // in from the image's right edge and 30 up; a failed label just leaves the badge out.
        ItemRow::decorate(
            offer, {"main_item_3.png", "main_item_3_name.png", "观看动画回复一颗心。", kTagIcon},
            [](e2d::Node* image, const e2d::Color3B& colour) {
                e2d::Label* free =
                    ItemRow::createLabel("免费", "dfleigasostdw9.ttf", kFreeSize, colour);
                if (!free)
                    return;
                free->setAnchorPoint(e2d::Vec2(1.0f, 1.0f));
                free->setPosition(image->getContentSize().width - 15.0f, 30.0f);
                image->addChild(free, kTagFree, kTagFree);
            });
        // One row height above the frame's centre.
        offer->setPosition(frameBox.getMinX() + 0.5f * frameBox.size.width,
                           frameBox.getMinY() + 0.5f * frameBox.size.height +
                               offer->getContentSize().height);
        // The offer gets its own menu placed at the origin, so the absolute position set above
        // holds; the menu's tag and z-order are both kTagOfferMenu.
        if (e2d::Menu* menu = e2d::Menu::create(nullptr))
        {
            menu->addChild(offer, 0, kTagOffer);
            menu->setPosition(e2d::Vec2::ZERO);
            addChild(menu, kTagOfferMenu, kTagOfferMenu);
        }
    }

    if (MenuItemSpriteFrame* close = MenuItemSpriteFrame::createWithTwoFrames(
            kClose, kClose, [this](e2d::Ref* sender) { closeTouched(sender); }))
    {
        close->setSelectedColor(e2d::Color3B::GRAY);
        close->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        e2d::Vector<e2d::MenuItem*> items;
        items.pushBack(close);
        if (e2d::Menu* menu = e2d::Menu::createWithArray(items))
        {
            menu->alignItemsHorizontallyWithPadding(kClosePadding);
            // The close menu stands one button height above the banner: with point scale 1 the
            // banner is 50, and a 40-high button puts it at y 90.
            menu->setPosition(frameBox.getMidX(),
                              ScreenMetrics::getBannerHeight() + close->getContentSize().height);
            addChild(menu, kTagCloseMenu, kTagCloseMenu);
        }
    }
    return true;
}

std::string StoreLayer::getDescription() const
{
    return e2d::StringUtils::format("<StoreLayer | Tag = %d>", getTag());
}

void StoreLayer::onEnter()
{
    ModalLayer::onEnter();
    // Entering sets the common scene in the shell, the same scene closeTouched sets.
    NativeBridge::setScene(NativeBridge::kSceneCommon);
}

void StoreLayer::onExit()
{
    // A video that ends after the screen has closed gives nothing.
    _eventDispatcher->removeEventListenersForTarget(this, false);
    // The vector only remembers the listeners; the dispatcher held them and has just removed them,
    // so clearing keeps getPendingVideoCount at zero.
    _videoListeners.clear();
    ModalLayer::onExit();
}

void StoreLayer::showDialog(const char* message, const char* firstImage, e2d::SEL_MenuHandler first,
                            const char* secondImage, e2d::SEL_MenuHandler second)
{
    // Every dialog goes through kTagDialog with this layer as the receiver of both button
    // selectors, which is how only one stands at a time.
    AlertLayerEx::showOnce(this, kTagDialog, message, this, firstImage, first, secondImage, second);
}

void StoreLayer::rewardMovieTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // No reward_movie slot left means the day's videos are used up, so only a dialog with a close
    // button appears.
    if (!TimersManager::getInstance()->hasSlot(TimersManager::kRewardMovie))
        showDialog(kDailyLimit, kClose, E2D_MENU_SELECTOR(StoreLayer::alertClosed));
    else
        showDialog(kQuestion, "main_btn_yes.png", E2D_MENU_SELECTOR(StoreLayer::yesTouched),
                   "main_btn_no.png", E2D_MENU_SELECTOR(StoreLayer::alertClosed));
}

void StoreLayer::yesTouched(e2d::Ref*)
{
    SoundManager::getInstance()->pauseBackgroundMusic();
    // A listener is added on every Yes before the show is tried, so repeated Yes taps after failed
    // shows leave several waits; videoCompleted ends them all at once.
    auto* listener = e2d::EventListenerCustom::create(
        RewardVideoBridge::kVideoCompletedEvent,
        [this](e2d::EventCustom* event) { videoCompleted(event); });
    if (listener)
    {
        // Scene-graph priority ties the listener to this layer, which is what lets onExit remove
        // it with the layer's other listeners.
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        _videoListeners.push_back(listener);
    }
    if (showRewardVideo())
        return;
    // The wait stays: a network may still report a video it started after all.
    SoundManager::getInstance()->resumeBackgroundMusic();
    // The message box comes after the music resumes, while the listener added above stays
    // registered.
    e2d::MessageBox(kRetryMessage, kRetryTitle);
}

bool StoreLayer::showRewardVideo()
{
    // Weights are indexed by the Network enum, 0 to 2. Only U and M are asked whether they can
    // show; A keeps its rate. For example {2, 3, 5} with M unavailable becomes {2, 3, 0}, leaving
    // A and U to choose between.
    int weights[3] = {RewardVideoBridge::getIncentiveRateA(),
                      RewardVideoBridge::getIncentiveRateU(),
                      RewardVideoBridge::getIncentiveRateM()};
    if (!RewardVideoBridge::canShowVideoNetworkU())
        weights[kNetworkU] = 0;
    if (!RewardVideoBridge::canShowVideoNetworkM())
        weights[kNetworkM] = 0;
    // With no positive weight nothing is drawn and the show counts as failed.
    if (weights[kNetworkA] <= 0 && weights[kNetworkU] <= 0 && weights[kNetworkM] <= 0)
        return false;
    switch (RandomHelper::getRandomByWeight(weights, 3))
    {
    case kNetworkA:
        // This network says nothing about showing; it counts as shown.
        RewardVideoBridge::showVideoNetworkA();
        return true;
    case kNetworkU:
        return RewardVideoBridge::showVideoNetworkU();
    case kNetworkM:
        return RewardVideoBridge::showVideoNetworkM();
    // Any index outside the three networks counts as not shown.
    default:
        return false;
    }
}

void StoreLayer::videoCompleted(e2d::EventCustom* event)
{
    // Only this screen's waits end, an earlier one from a failed show too; its touch listener
    // stays, so taps still stop here.
    for (e2d::EventListener* listener : _videoListeners)
        _eventDispatcher->removeEventListener(listener);
    _videoListeners.clear();
    // A null event or missing user data is treated the same as a video not watched to the end.
    const auto* value = event ? static_cast<const e2d::Value*>(event->getUserData()) : nullptr;
    // Anything but a boolean true is a video not watched to the end.
    if (value && value->getType() == e2d::Value::Type::BOOLEAN && value->asBool())
        grantRewardVideoHeart();
    else
        SoundManager::getInstance()->resumeBackgroundMusic();
}

void StoreLayer::grantRewardVideoHeart()
{
    // The music resumes before the save and the notice, matching the unfinished-video path, which
    // only resumes it.
    SoundManager::getInstance()->resumeBackgroundMusic();
    {
        // The heart and the day's video belong together.
        SaveDataManager::Batch batch;
        // The heart and the used slot are both changed inside the Batch's scope, which closes
        // before the notice is shown.
        TimersManager* timers = TimersManager::getInstance();
        timers->addSlots(TimersManager::kHearts, 1);
        timers->useSlot(TimersManager::kRewardMovie);
    }
    showDialog(kHeartGiven, kClose, E2D_MENU_SELECTOR(StoreLayer::alertClosed));
}

void StoreLayer::closeTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // The shell is set to the common scene before the layer closes.
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    close();
}

// Does nothing; it is the selector for buttons that only dismiss a dialog.
void StoreLayer::alertClosed(e2d::Ref*) {}
