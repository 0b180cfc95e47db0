/*
 * Builds and runs the energy-item screen: a backdrop, a frame holding the item button with the
 * count held, a shop button and a close button. Tapping the item opens a dialog at kTagDialog,
 * either a notice that none is held or a yes/no question. Yes spends one item for kHeartsPerItem
 * heart slots, rewrites the count through writeCount and shows a notice after kNoticeDelay.
 * onEnter and onExit stop and restart the running chapter's stage and message window, so they work
 * as a pair. The shop adds one StoreLayer at kTagStore, and closing tells the delegate before the
 * screen goes.
 */
#include "screens/ItemLayer.h"

#include <new>

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/StringFormat.h"
#include "scene/Menu.h"
#include "scene/Sprite.h"
#include "screens/AlertLayerEx.h"
#include "screens/CommonHelper.h"
#include "screens/ItemDelegate.h"
#include "screens/ItemRow.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/StoreLayer.h"
#include "screens/VisibleRect.h"
#include "story/ConversationLayer.h"
#include "story/GameLayerLink.h"
#include "story/GameSceneLink.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/StageLayer.h"
#include "story/TimersManager.h"
#include "text/Label.h"

const char* const ItemLayer::kNoItem = "没有道具。";
const char* const ItemLayer::kUseQuestion = "要使用道具吗？";
const char* const ItemLayer::kHeartsGiven = "心回复了５颗。";

namespace {

constexpr int kBackdropOpacity = 224;
const char* const kItemFrame = "main_item_frame.png";
const char* const kClose = "main_btn_close.png";
const char* const kYes = "main_btn_yes.png";
const char* const kNo = "main_btn_no.png";
constexpr float kCountSize = 15.0f;
constexpr float kCaptionSize = 10.0f;


std::string countText(int count)
{
    // A count of 5 gives "5个"; the same text is made here for the first drawing and in writeCount
    // for every later one.
    return e2d::StringUtils::format("%d个", count);
}

/** The message window of the act being played, or null. */
ConversationLayer* playingWindow(GameSceneLink* game)
{
    // A null game, or a game with no game layer, yields null, and callers then leave the window
    // alone.
    GameLayerLink* layer = game ? game->getGameLayerLink() : nullptr;
    return layer ? layer->getConversationLayer() : nullptr;
}

/** A menu of one button at the point. */
e2d::Menu* menuOf(e2d::MenuItem* item, int tag, const e2d::Vec2& at)
{
    // The menu starts empty so that the item can be added under its own tag; writeCount later
    // finds the button again through that tag.
    e2d::Menu* menu = e2d::Menu::create(nullptr);
    if (menu)
    {
        menu->addChild(item, 0, tag);
        menu->setPosition(at);
    }
    return menu;
}

} // namespace

ItemLayer* ItemLayer::create(ItemDelegate* delegate)
{
    auto* layer = new (std::nothrow) ItemLayer();
    if (layer && layer->init(delegate))
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool ItemLayer::init(ItemDelegate* delegate)
{
    if (!ModalLayer::init())
        return false;
    _delegate = delegate;
    const e2d::Vec2 centre = VisibleRect::center();

    // With no callback, a tap on this backdrop runs nothing, unlike the help screen, where the
    // backdrop closes the layer.
    if (MenuItemSpriteFrame* backdrop =
            MenuItemSpriteFrame::createWithTwoFrames("help_back.png", "help_back.png", nullptr))
    {
        backdrop->setOpacity(kBackdropOpacity);
        if (e2d::Menu* menu = e2d::Menu::create(backdrop, nullptr))
        {
            menu->setPosition(centre);
            addChild(menu, kTagBackdrop, kTagBackdrop);
        }
    }

    // A zero-size box at the centre stands in when the frame picture cannot be made, so the title
    // and buttons are still placed relative to the centre.
    e2d::Rect frameBox(centre.x, centre.y, 0.0f, 0.0f);
    if (e2d::Sprite* frame = CommonHelper::createSpriteByName("main_frame_1.png"))
    {
        frame->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        frame->setPosition(centre);
        addChild(frame, kTagFrame, kTagFrame);
        frameBox = frame->getBoundingBox();
    }
    const float frameX = centre.x;

    if (e2d::Sprite* title = CommonHelper::createSpriteByName("main_item_title.png"))
    {
        title->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        // The title's centre sits one and a half of its heights below the frame's top: a 40-high
        // title lands 60 below getMaxY.
        title->setPosition(frameX, frameBox.getMaxY() - 1.5f * title->getContentSize().height);
        addChild(title, kTagTitle, kTagTitle);
    }

    if (MenuItemSpriteFrame* item = MenuItemSpriteFrame::createWithCallback(
            kItemFrame, kItemFrame, kItemFrame, [this](e2d::Ref* sender) { useTouched(sender); }))
    {
        const std::string count = countText(SaveDataManager::getEnergyItem());
        // The lambda holds count by reference, so it has to run before this block ends.
        ItemRow::decorate(
            item,
            {"main_item_1.png", "main_item_1_name.png", "回复5颗心\n（超越上限回复）", kTagIcon},
            [&count](e2d::Node* image, const e2d::Color3B& colour) {
                const e2d::Size size = image->getContentSize();
                e2d::Label* number = ItemRow::createLabel(count.c_str(), ItemRow::kDescriptionFont,
                                                          kCountSize, colour);
                if (!number)
                    return;
                // The number is anchored at its bottom right, 15 in from the picture's right edge
                // and 10 up. The caption's right edge then sits 5 left of the number and 2 higher.
                number->setAnchorPoint(e2d::Vec2(1.0f, 0.0f));
                number->setPosition(size.width - 15.0f, 10.0f);
                image->addChild(number, kTagCount, kTagCount);
                if (e2d::Label* caption = ItemRow::createLabel("持有数", ItemRow::kDescriptionFont,
                                                               kCaptionSize, colour))
                {
                    caption->setAnchorPoint(e2d::Vec2(1.0f, 0.0f));
                    caption->setPosition(number->getBoundingBox().getMinX() - 5.0f,
                                         number->getPositionY() + 2.0f);
                    image->addChild(caption, kTagDescription, kTagDescription);
                }
            });
        const float height = item->getContentSize().height;
        // The item button's centre sits 1.1 of its heights below the frame's top.
        if (e2d::Menu* menu =
                menuOf(item, kTagItemButton, e2d::Vec2(frameX, frameBox.getMaxY() - 1.1f * height)))
            addChild(menu, kTagItemMenu, kTagItemMenu);
    }

    // One entry of the button table below; lift is in button heights above the frame's bottom
    // edge, and a negative lift places the button below it.
    struct Button
    {
        const char* picture;
        void (ItemLayer::*action)(e2d::Ref*);
        int menuTag;
        int tag;
        float lift;
    };
    const Button buttons[] = {
        {"main_item_btn_shop.png", &ItemLayer::shopTouched, kTagShopMenu, kTagShopButton, 1.2f},
        {kClose, &ItemLayer::closeTouched, kTagCloseMenu, kTagCloseButton, -1.0f},
    };
    for (const Button& button : buttons)
    {
        MenuItemSpriteFrame* item = MenuItemSpriteFrame::createWithTwoFrames(
            button.picture, button.picture,
            [this, action = button.action](e2d::Ref* sender) { (this->*action)(sender); });
        // A button whose picture cannot be made is left out; the other still appears.
        if (!item)
            continue;
        item->setSelectedColor(e2d::Color3B::GRAY);
        // With a 50-high button, the shop sits at minY + 60 and close at minY - 50.
        const float y = frameBox.getMinY() + button.lift * item->getContentSize().height;
        if (e2d::Menu* menu = menuOf(item, button.tag, e2d::Vec2(centre.x, y)))
            addChild(menu, button.menuTag, button.menuTag);
    }
    return true;
}

std::string ItemLayer::getDescription() const
{
    return e2d::StringUtils::format("<ItemLayer | Tag = %d>", getTag());
}

void ItemLayer::onEnter()
{
    ModalLayer::onEnter();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    if (GameSceneLink* game = GameSceneLink::running())
    {
        // These steps run only when a game scene is running. A scene with no message window still
        // has its stage stopped.
        StageLayer::dispatchStagePlay(false);
        if (ConversationLayer* window = playingWindow(game))
            window->pauseConversation();
    }
}

void ItemLayer::onExit()
{
    // The running scene is looked up again here, so if no game scene runs by now, nothing is
    // restarted.
    ModalLayer::onExit();
    if (GameSceneLink* game = GameSceneLink::running())
    {
        StageLayer::dispatchStagePlay(true);
        if (ConversationLayer* window = playingWindow(game))
            window->resumeConversation();
    }
}

StoreLayer* ItemLayer::getStoreLayer() const
{
    // The cast yields null both when tag 16 is free and when the child there is not a StoreLayer.
    return dynamic_cast<StoreLayer*>(getChildByTag(kTagStore));
}

void ItemLayer::showDialog(const char* message, const char* firstImage, e2d::SEL_MenuHandler first,
                           const char* secondImage, e2d::SEL_MenuHandler second)
{
    // Every dialog of this screen goes to tag 17. One-button dialogs pass null for the second
    // picture and handler through the defaults.
    AlertLayerEx::showOnce(this, kTagDialog, message, this, firstImage, first, secondImage, second);
}

void ItemLayer::useTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    // Zero, or any count below one, shows only the notice with a close button.
    if (SaveDataManager::getEnergyItem() < 1)
        showDialog(kNoItem, kClose, E2D_MENU_SELECTOR(ItemLayer::alertClosed));
    else
        showDialog(kUseQuestion, kYes, E2D_MENU_SELECTOR(ItemLayer::yesTouched), kNo,
                   E2D_MENU_SELECTOR(ItemLayer::alertClosed));
}

void ItemLayer::yesTouched(e2d::Ref*)
{
    int items = 0;
    {
        // The hearts and the item spent belong together.
        SaveDataManager::Batch batch;
        TimersManager::getInstance()->addSlots(TimersManager::kHearts, kHeartsPerItem);
        // Holding 3 stores 2, and the button then reads "2个".
        items = SaveDataManager::getEnergyItem() - 1;
        SaveDataManager::setEnergyItem(items);
    }
    // The new count is passed in rather than read back from the save data.
    writeCount(items);
    // The question still stands at tag 17 now; the notice follows once it has gone.
    runAction(e2d::Sequence::createWithTwoActions(
        e2d::DelayTime::create(kNoticeDelay), e2d::CallFunc::create([this]() {
            showDialog(kHeartsGiven, kClose, E2D_MENU_SELECTOR(ItemLayer::alertClosed));
        })));
}

void ItemLayer::writeCount(int count)
{
    // Each lookup can fail: a missing menu, button or picture leaves that text as it was.
    e2d::Node* menu = getChildByTag(kTagItemMenu);
    auto* item =
        dynamic_cast<e2d::MenuItemSprite*>(menu ? menu->getChildByTag(kTagItemButton) : nullptr);
    if (!item)
        return;
    const std::string text = countText(count);
    // All three pictures carry their own count label, so each is rewritten. A null picture, such
    // as an absent disabled image, is skipped.
    for (e2d::Node* image :
         {item->getNormalImage(), item->getSelectedImage(), item->getDisabledImage()})
    {
        if (auto* label =
                dynamic_cast<e2d::Label*>(image ? image->getChildByTag(kTagCount) : nullptr))
            label->setString(text);
    }
}

void ItemLayer::shopTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    // A tap while a store is already open does nothing, so at most one store stands at tag 16.
    if (getChildByTag(kTagStore))
        return;
    if (StoreLayer* store = StoreLayer::create())
        addChild(store, kTagStore, kTagStore);
}

void ItemLayer::closeTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // The delegate is told before close(), while the screen is still in place; a null delegate is
    // simply skipped.
    if (_delegate)
        _delegate->itemLayerClosed();
    close();
}

// Does nothing itself; it only gives the dialogs' no and close buttons a handler to call.
void ItemLayer::alertClosed(e2d::Ref*) {}
