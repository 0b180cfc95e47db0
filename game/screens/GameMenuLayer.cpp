/*
 * Builds the modal menu shown over a running act: a half-black dim, an upside-down mascot, the
 * frame near the bottom, and a menu of six buttons made from one table of tag, picture and
 * handler. Each handler sets the ad scene through NativeBridge and, for save, load, help and
 * settings, opens a child screen through openScreen at its own tag. The save screen talks back
 * through the SaveLoadParent pair: it asks for the scene id to restore, and a finished save turns
 * the load button on. Title and close tell the delegate first and then close the menu.
 */
#include "screens/GameMenuLayer.h"

#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "screens/BackMarginLayer.h"
#include "screens/CommonHelper.h"
#include "screens/GameMenuDelegate.h"
#include "screens/SaveLoadLayer.h"
#include "screens/ScreenLinks.h"
#include "screens/VisibleRect.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"

namespace {

// 128 of 255 alpha: a half-dark veil over the play.
constexpr int kDimOpacity = 128;
constexpr float kButtonGap = 5.0f;

} // namespace

GameMenuLayer* GameMenuLayer::create(GameMenuDelegate* delegate)
{
    auto* layer = new (std::nothrow) GameMenuLayer();
    if (layer && layer->init(delegate))
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool GameMenuLayer::hasSavedGame()
{
    // Slots 1 to 3; the first with act 1 or later answers true. With none, the load button starts
    // disabled.
    for (int slot = 1; slot <= 3; ++slot)
    {
        if (SaveDataManager::getAct(slot) >= 1)
            return true;
    }
    return false;
}

bool GameMenuLayer::init(GameMenuDelegate* delegate)
{
    if (!ModalLayer::init())
        return false;
    _delegate = delegate;
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    const e2d::Vec2 centre = VisibleRect::center();

    if (e2d::LayerColor* dim = e2d::LayerColor::create(e2d::Color4B(0, 0, 0, kDimOpacity)))
        addChild(dim, kTagDim, kTagDim);
    if (e2d::Sprite* mascot = CommonHelper::createSpriteByName("main_medjed.png"))
    {
        // Turned 180 degrees about its bottom middle anchor, the picture hangs downward from the
        // anchor point.
        mascot->setRotation(180.0f);
        mascot->setAnchorPoint(e2d::Vec2(0.5f, 0.0f));
        // Hanging upside down from the top left of the picture column: the top right holds the
        // hearts panel of the play below (its count and countdown), which it must not cover,
        // and on a wide window the strips beside the column would cover it there.
        const e2d::Size box = mascot->getBoundingBox().size;
        // E.g. a box 100 by 80 with the column's left at 40 stands at x 140, its anchor 10 below
        // the window's top.
        mascot->setPosition(BackMarginLayer::columnLeft() + box.width, window.height - 0.125f * box.height);
        addChild(mascot, kTagMascot, kTagMascot);
    }
    e2d::Sprite* frame = CommonHelper::createSpriteByName("main_frame_1.png");
    // Without the frame the layer keeps only the dim and the mascot, and no buttons are made.
    if (!frame)
        return true;
    frame->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
    // The frame's bottom stands kButtonGap (5) above the window's bottom.
    frame->setPosition(centre.x, frame->getContentSize().height * 0.5f + kButtonGap);
    addChild(frame, kTagFrame, kTagFrame);

    struct Button
    {
        int tag;
        const char* picture;
        void (GameMenuLayer::*action)(e2d::Ref*);
    };
    // Order gives the layout: index i goes to row i / 2, even to the left column and odd to the
    // right, so save and load, help and settings, title and close.
    const Button buttons[] = {
        {kTagSave, "main_menu_btn_save.png", &GameMenuLayer::saveTouched},
        {kTagLoad, "main_menu_btn_load.png", &GameMenuLayer::loadTouched},
        {kTagHelp, "main_menu_btn_help.png", &GameMenuLayer::helpTouched},
        {kTagSetting, "main_menu_btn_setting.png", &GameMenuLayer::settingTouched},
        {kTagTitle, "main_menu_btn_title.png", &GameMenuLayer::titleTouched},
        {kTagClose, "main_menu_btn_close.png", &GameMenuLayer::closeTouched},
    };
    const e2d::Rect box = frame->getBoundingBox();
    e2d::Menu* menu = e2d::Menu::create(nullptr);
    if (!menu)
        return true;
    menu->setPosition(e2d::Vec2::ZERO);
    for (int i = 0; i < 6; ++i)
    {
        const Button& button = buttons[i];
        // Each button calls its handler through the member pointer on this layer.
        e2d::MenuItemSprite* item = CommonHelper::createGreyPressButton(
            button.picture, [this, action = button.action](e2d::Ref* sender) {
                (this->*action)(sender);
            });
        // A missing picture leaves that tag out of the menu.
        if (!item)
            continue;
        // Three rows 5 points apart centred in the frame, two columns 10 apart around its
        // middle.
        const e2d::Size size = item->getContentSize();
        // E.g. frame box at x 0 width 300, y 5 height 200, buttons 100 by 40: column 55 gives x 95
        // and 205; the block of 3 * 40 + 10 starts (200 - 130) / 2 = 35 below the top 205, so the
        // rows' middles are 150, 105 and 60.
        const float column = size.width * 0.5f + kButtonGap;
        const int row = i / 2;
        item->setPosition(
            box.getMinX() + box.size.width * 0.5f + (i % 2 == 0 ? -column : column),
            box.getMinY() + box.size.height - (box.size.height - 3.0f * size.height - 10.0f) * 0.5f -
                size.height * 0.5f - (size.height + kButtonGap) * row);
        menu->addChild(item, 0, button.tag);
    }
    // Load can be pressed only while a save slot holds a game.
    if (auto* load = dynamic_cast<e2d::MenuItem*>(menu->getChildByTag(kTagLoad)))
        load->setEnabled(hasSavedGame());
    addChild(menu, kTagMenu, kTagMenu);
    return true;
}

std::string GameMenuLayer::getDescription() const
{
    return e2d::StringUtils::format("<GameMenuLayer | Tag = %d>", getTag());
}

void GameMenuLayer::onEnterTransitionDidFinish()
{
    ModalLayer::onEnterTransitionDidFinish();
    // Set after the base class has run its part of the entry.
    NativeBridge::setScene(NativeBridge::kSceneFullScreen);
}

void GameMenuLayer::enableLoadButton()
{
    e2d::Node* menu = getChildByTag(kTagMenu);
    // Null-safe: with no menu or no load button nothing changes.
    if (auto* load = dynamic_cast<e2d::MenuItem*>(menu ? menu->getChildByTag(kTagLoad) : nullptr))
        load->setEnabled(true);
}

int GameMenuLayer::getSaveLoadCloseSceneId() const
{
    // The full-screen ad layout, the one this menu set on entry.
    return NativeBridge::kSceneFullScreen;
}

void GameMenuLayer::saveCompleted()
{
    // Once a save is written, loading is possible even if it was off at init.
    enableLoadButton();
}

void GameMenuLayer::saveTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    // true asks for the save screen, false for the load screen; the common ad layout is set before
    // it opens.
    openScreen(SaveLoadLayer::create(true), kTagSaveScreen, kTagDim);
}

void GameMenuLayer::loadTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    openScreen(SaveLoadLayer::create(false), kTagLoadScreen, kTagDim);
}

void GameMenuLayer::helpTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // Help is handed the full-screen id; no scene is set here.
    openScreen(ScreenLinks::createHelp(NativeBridge::kSceneFullScreen), kTagHelpScreen, kTagDim);
}

void GameMenuLayer::settingTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    openScreen(ScreenLinks::createSettings(), kTagSettingScreen, kTagDim);
}

void GameMenuLayer::titleTouched(e2d::Ref* sender)
{
    // Disabled before anything else: it cannot be pressed twice.
    if (auto* item = dynamic_cast<e2d::MenuItem*>(sender))
        item->setEnabled(false);
    // No click plays here. The scene is set before the delegate is told, and the menu closes last.
    NativeBridge::setScene(NativeBridge::kSceneTitle);
    if (_delegate)
        _delegate->backToTitle();
    close();
}

void GameMenuLayer::closeTouched(e2d::Ref*)
{
    // The common layout comes back for play; the delegate hears the close before the layer closes.
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    if (_delegate)
        _delegate->gameMenuClosed();
    close();
}
