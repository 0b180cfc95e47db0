/*
 * Builds the modal menu the title opens over itself: a dim layer, a frame holding a column of five
 * main buttons, settings and help at the top, the hearts panel, and a full-window invisible close
 * area under the buttons. Each button handler plays the click, sets the native scene id and opens
 * a child screen. Continue instead works through the save checks and the heart checks, ending in a
 * dialog or the game. Every dialog goes through showDialog at one tag. A "SharePoint" listener
 * lives only from the end of the enter transition to the start of the exit transition.
 */
#include "screens/TitleMenuLayer.h"

#include <new>

#include "foundation/base/StringFormat.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/AlertLayerEx.h"
#include "screens/BackMarginLayer.h"
#include "screens/CommonHelper.h"
#include "screens/EnergyLayer.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/NewGameLayer.h"
#include "screens/SaveLoadLayer.h"
#include "screens/ScreenLinks.h"
#include "screens/ScreenMetrics.h"
#include "screens/ShareText.h"
#include "screens/StoryStart.h"
#include "screens/VisibleRect.h"
#include "story/NativeBridge.h"
#include "story/PlayableProgress.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/TimersManager.h"

const char* const TitleMenuLayer::kNextStoryQuestion = "要前往下个故事吗？";
const char* const TitleMenuLayer::kShareOffer = "体力不足。\n要分享游戏，\n回复１颗心吗？";
const char* const TitleMenuLayer::kNoHearts = "体力不足。";
const char* const TitleMenuLayer::kHeartGiven = "心回复了１颗。";
const char* const TitleMenuLayer::kWaitMessage = "在体力回复之前，请稍候片刻。";

namespace {

const char* const kYes = "main_btn_yes.png";
const char* const kNo = "main_btn_no.png";
const char* const kClose = "main_btn_close.png";
const char* const kFrame = "main_frame_2.png";
const char* const kCloseArea = "main_btn_back.png";

// Sizes the button table, bounds the layout loop and enters the column height, so all three stay
// the same length.
constexpr int kButtonCount = 5;
constexpr float kButtonGap = 10.0f;
/** The gaps between the five buttons, which the column's centring leaves out. */
constexpr float kColumnGaps = 40.0f;
// Used both by the row's alignment and again when the row's width is worked out for placement.
constexpr float kSmallButtonPadding = 10.0f;
constexpr float kSmallMenuInset = 10.0f;
constexpr float kSmallMenuTopGap = 10.0f;
constexpr float kSmallMenuTopGapTablet = 5.0f;

} // namespace

// Slot 0 is the game in progress; any act other than 0, negative ones included, offers continue.
bool TitleMenuLayer::canContinue()
{
    return SaveDataManager::getAct(0) != 0;
}

// The first of slots 1 to 3 at act 1 or later is enough; slot 0 is not looked at.
bool TitleMenuLayer::canLoad()
{
    for (int slot = 1; slot <= 3; ++slot)
    {
        if (SaveDataManager::getAct(slot) >= 1)
            return true;
    }
    return false;
}

bool TitleMenuLayer::init()
{
    if (!ModalLayer::init())
        return false;
    // The window size, not VisibleRect, scales the close area and places the small buttons from
    // the top.
    _visibleSize = e2d::Director::getInstance()->getWinSize();
    // The frame is placed here. The next step sets _leftEdge to half the width the column leaves
    // free, e.g. (360 - 320) * 0.5 = 20, and leaves it 0 when the picture cannot be made.
    _centre = VisibleRect::center();
    // The column is measured, not shown.
    if (e2d::Sprite* column = CommonHelper::createSpriteByName(BackMarginLayer::kColumnFrame))
        _leftEdge = (_visibleSize.width - column->getContentSize().width) * 0.5f;

    // At z 1 the dim sits under the frame at z 3 and under every menu, darkening the title at
    // opacity 200 of 255.
    if (e2d::LayerColor* dim = e2d::LayerColor::create(e2d::Color4B(0, 0, 0, kDimOpacity)))
        addChild(dim, kTagDim, kTagDim);

    // Stays a zero rectangle when the frame picture cannot be made, and the buttons are then laid
    // out from it.
    e2d::Rect frameBox;
    if (e2d::Sprite* frame = CommonHelper::createSpriteByName(kFrame))
    {
        frame->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        frame->setPosition(_centre);
        addChild(frame, kTagFrame, kTagFrame);
        // Taken after the anchor and position are set, so it is in this layer's coordinates, the
        // ones the column is placed in.
        frameBox = frame->getBoundingBox();
    }

    // Under every button: a tap that hits none of them closes the menu.
    if (e2d::MenuItemSprite* area = CommonHelper::createGreyPressButton(
            kCloseArea, [this](e2d::Ref* sender) { backTouched(sender); }))
    {
        const e2d::Size size = area->getContentSize();
        // Guards the divisions: a picture with no size is left unscaled.
        if (size.width > 0.0f && size.height > 0.0f)
        {
            // E.g. a 64 × 64 picture in a 320 × 568 window is scaled 5 across and 8.875 up.
            area->setScaleX(_visibleSize.width / size.width);
            area->setScaleY(_visibleSize.height / size.height);
        }
        // Only the opacity is lowered; the item stays visible and enabled.
        area->setOpacity(0);
        if (e2d::Menu* menu = e2d::Menu::create(nullptr))
        {
            menu->addChild(area, 0, kTagCloseArea);
            // Its menu at z 7 lies under the main menu at z 9 and the small menu at z 18.
            addChild(menu, kTagCloseMenu, kTagCloseMenu);
        }
    }

    addMainButtons(frameBox);
    addSmallButtons();
    if (EnergyLayer* energy = EnergyLayer::create(this))
        addChild(energy, kTagEnergy, kTagEnergy);
    return true;
}

void TitleMenuLayer::addMainButtons(const e2d::Rect& frame)
{
    // One row per main button, top to bottom; a button's index in this table alone decides its
    // place.
    struct Button
    {
        int tag;
        const char* picture;
        void (TitleMenuLayer::*action)(e2d::Ref*);
    };
    const Button buttons[kButtonCount] = {
        {kTagNewGame, "title_menu_btn_newgame.png", &TitleMenuLayer::newGameTouched},
        {kTagContinue, "title_menu_btn_continue.png", &TitleMenuLayer::continueTouched},
        {kTagLoad, "title_menu_btn_lord.png", &TitleMenuLayer::loadTouched},
        {kTagProfile, "title_menu_btn_profile.png", &TitleMenuLayer::profileTouched},
        {kTagAlbum, "title_menu_btn_album.png", &TitleMenuLayer::albumTouched},
    };
    e2d::Menu* menu = e2d::Menu::create(nullptr);
    if (!menu)
        return;
    // With the menu at the origin, positions worked out in the frame's coordinates are the same
    // inside the menu.
    menu->setPosition(e2d::Vec2::ZERO);
    for (int i = 0; i < kButtonCount; ++i)
    {
        const Button& button = buttons[i];
        // The lambda copies the member pointer, so each item calls its own handler on this layer.
        e2d::MenuItemSprite* item = CommonHelper::createGreyPressButton(
            button.picture, [this, action = button.action](e2d::Ref* sender) {
                (this->*action)(sender);
            });
        // A missing picture only leaves a hole; the other buttons keep the places their index
        // gives them.
        if (!item)
            continue;
        // A column of five, 10 points apart, centred in the frame.
        const float h = item->getContentSize().height;
        // E.g. a frame 400 high and buttons 60 high: (400 - 300 - 40) * 0.5 = 30 is left free
        // above, so button 0 is centred 340 above the frame's bottom and button 4, 4 × 70 lower,
        // at 60, leaving 30 free below as well.
        item->setPosition(frame.getMinX() + frame.size.width * 0.5f,
                          frame.getMinY() + frame.size.height -
                              (frame.size.height - kButtonCount * h - kColumnGaps) * 0.5f -
                              h * 0.5f - float(i) * (h + kButtonGap));
        menu->addChild(item, 0, button.tag);
    }
    // The enabled state is read from the save data once, when the menu is built.
    if (auto* item = dynamic_cast<e2d::MenuItem*>(menu->getChildByTag(kTagContinue)))
        item->setEnabled(canContinue());
    if (auto* item = dynamic_cast<e2d::MenuItem*>(menu->getChildByTag(kTagLoad)))
        item->setEnabled(canLoad());
    addChild(menu, kTagMenu, kTagMenu);
}

void TitleMenuLayer::addSmallButtons()
{
    // The same picture serves as normal and selected frame; the grey selected colour is what shows
    // a press.
    auto makeButton = [this](const char* picture, void (TitleMenuLayer::*action)(e2d::Ref*)) {
        MenuItemSpriteFrame* item = MenuItemSpriteFrame::createWithTwoFrames(
            picture, picture, [this, action](e2d::Ref* sender) { (this->*action)(sender); });
        if (item)
            item->setSelectedColor(e2d::Color3B::GRAY);
        return item;
    };
    MenuItemSpriteFrame* setting = makeButton("title_btn_setting.png", &TitleMenuLayer::settingTouched);
    MenuItemSpriteFrame* help = makeButton("title_btn_help.png", &TitleMenuLayer::helpTouched);
    e2d::Menu* menu = e2d::Menu::create(nullptr);
    if (!menu)
        return;
    int count = 0;
    if (setting)
    {
        menu->addChild(setting, 0, kTagSetting);
        ++count;
    }
    if (help)
    {
        menu->addChild(help, 0, kTagHelp);
        ++count;
    }
    // Alignment centres the row on the menu's origin, which the position below then moves.
    menu->alignItemsHorizontallyWithPadding(kSmallButtonPadding);
    // Placed by the settings button's size, as both buttons have one.
    const e2d::Size size = setting ? setting->getContentSize() : e2d::Size::ZERO;
    const float topGap = ScreenMetrics::isTabletAspect() ? kSmallMenuTopGapTablet : kSmallMenuTopGap;
    // The row is count × (width + padding) − padding wide, and half of that puts its left end at
    // the inset. E.g. two 40-wide buttons make 2 × 50 − 10 = 90, so the origin sits 10 + 45 right
    // of the column's edge, with the row's top 10 below the window's top (5 on tablets).
    menu->setPosition(_leftEdge + kSmallMenuInset +
                          (float(count) * (size.width + kSmallButtonPadding) - kSmallButtonPadding) *
                              0.5f,
                      _visibleSize.height - size.height * 0.5f - topGap);
    addChild(menu, kTagSmallMenu, kTagSmallMenu);
}

std::string TitleMenuLayer::getDescription() const
{
    return e2d::StringUtils::format("<TitleMenuLayer | Tag = %d>", getTag());
}

void TitleMenuLayer::onEnterTransitionDidFinish()
{
    // Base class first; the listener is bound to this node, so the exit transition can drop it by
    // target.
    ModalLayer::onEnterTransitionDidFinish();
    // A completed share gives a heart, even over the maximum and with a dialog up.
    auto* share = e2d::EventListenerCustom::create("SharePoint", [this](e2d::EventCustom*) {
        TimersManager::getInstance()->rewardShare();
        showDialog(kHeartGiven, kClose, E2D_MENU_SELECTOR(TitleMenuLayer::alertClosed));
    });
    if (share)
        _eventDispatcher->addEventListenerWithSceneGraphPriority(share, this);
}

void TitleMenuLayer::onExitTransitionDidStart()
{
    ModalLayer::onExitTransitionDidStart();
    // False removes only this layer's listeners and leaves those of its children.
    _eventDispatcher->removeEventListenersForTarget(this, false);
}

void TitleMenuLayer::showDialog(const char* message, const char* firstImage,
                                e2d::SEL_MenuHandler first, const char* secondImage,
                                e2d::SEL_MenuHandler second)
{
    // This layer is both the dialog's parent and the target of its selectors; the notices call it
    // with no second button.
    AlertLayerEx::showOnce(this, kTagDialog, message, this, firstImage, first, secondImage, second);
}

void TitleMenuLayer::energyItemClosed()
{
    NativeBridge::setScene(NativeBridge::kSceneCommon);
}

void TitleMenuLayer::loadingCompleted()
{
    // Dropping the listener first keeps a late "SharePoint" event from opening a dialog on a layer
    // that is fading out.
    _eventDispatcher->removeEventListenersForTarget(this, false);
    StoryStart::fadeIntoGame(kFadeSeconds);
}

int TitleMenuLayer::getSaveLoadCloseSceneId() const
{
    return NativeBridge::kSceneCommon;
}

void TitleMenuLayer::backTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // The scene id goes back to the title before the menu closes, where the other handlers set the
    // common id before opening a screen.
    NativeBridge::setScene(NativeBridge::kSceneTitle);
    close();
}

void TitleMenuLayer::newGameTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    openScreen(NewGameLayer::create(), kTagNewGameScreen, kTagDim);
}

void TitleMenuLayer::continueTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // Any verdict but playable is handed to PlayableProgress, and nothing else here runs.
    const PlayableProgress::Verdict verdict = PlayableProgress::checkSlot(0);
    if (verdict != PlayableProgress::kPlayable)
    {
        PlayableProgress::leaveForTitle(verdict);
        return;
    }
    // -1 marks slot 0 as standing between two acts; any other id means a conversation of the
    // current act is open.
    if (SaveDataManager::getConversationID(0) != -1)
    {
        // In the middle of an act: no heart, nothing written.
        StoryStart::fadeIntoGame(kFadeSeconds);
        return;
    }
    // Between acts the next act costs a heart, so the hearts are checked first.
    confirmNextStory();
}

void TitleMenuLayer::loadTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    openScreen(SaveLoadLayer::create(false), kTagLoadScreen, kTagDim);
}

void TitleMenuLayer::profileTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    openScreen(ScreenLinks::createProfile(), kTagProfileScreen, kTagDim);
}

void TitleMenuLayer::albumTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    openScreen(ScreenLinks::createAlbum(), kTagAlbumScreen, kTagDim);
}

void TitleMenuLayer::settingTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // Unlike the other screens, settings leaves the native scene id as it is.
    openScreen(ScreenLinks::createSettings(), kTagSettingScreen, kTagDim);
}

void TitleMenuLayer::helpTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    openScreen(ScreenLinks::createHelp(NativeBridge::kSceneCommon), kTagHelpScreen, kTagDim);
}

void TitleMenuLayer::confirmNextStory()
{
    TimersManager* timers = TimersManager::getInstance();
    // A heart on hand asks the question; failing that, an unused share reward offers a share;
    // failing both, only the notice with a close button.
    if (timers->hasSlot(TimersManager::kHearts))
        showDialog(kNextStoryQuestion, kYes, E2D_MENU_SELECTOR(TitleMenuLayer::nextStoryTouched),
                   kNo, E2D_MENU_SELECTOR(TitleMenuLayer::alertClosed));
    else if (timers->hasSlot(TimersManager::kRewardTweet))
        showDialog(kShareOffer, kYes, E2D_MENU_SELECTOR(TitleMenuLayer::shareTouched), kNo,
                   E2D_MENU_SELECTOR(TitleMenuLayer::alertClosed));
    else
        showDialog(kNoHearts, kClose, E2D_MENU_SELECTOR(TitleMenuLayer::alertClosed));
}

void TitleMenuLayer::nextStoryTouched(e2d::Ref*)
{
    // This layer is passed as parent and as LoadingDelegate, with the loading z order, the title
    // scene id and the two messages.
    StoryStart::startNextAct(this, this, kZLoading, NativeBridge::kSceneTitle, kWaitMessage,
                             kNoHearts);
}

void TitleMenuLayer::shareTouched(e2d::Ref*)
{
    // No heart is given here; in this file a heart comes only from the "SharePoint" listener.
    NativeBridge::tweetImage(ShareText::message().c_str(), ShareText::imagePath().c_str(), true);
}

void TitleMenuLayer::alertClosed(e2d::Ref*)
{
    // The close and no buttons of every dialog send the native side back to the title scene.
    NativeBridge::setScene(NativeBridge::kSceneTitle);
}
