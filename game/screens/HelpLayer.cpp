/*
 * Shows the help picture over a backdrop stretched across the window, and takes both down on a
 * tap. The backdrop's callback is the only path into closeTouched. While the director is paused,
 * closeTouched removes the layer at once; otherwise it fades each child, and the end of a fade
 * calls removeAfterFade to remove the layer and report the stored screen id.
 */
#include "screens/HelpLayer.h"

#include <new>

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "scene/Menu.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/ScreenMetrics.h"
#include "screens/VisibleRect.h"
#include "story/NativeBridge.h"
#include "story/ScopedRetain.h"
#include "story/SoundManager.h"

HelpLayer* HelpLayer::createWithScene(int sceneIdOnClose)
{
    HelpLayer* layer = create();
    // Written after create(), because init runs inside it and resets the id to 0;
    // createWithScene(5) thus reports 5 on close.
    if (layer)
        layer->_sceneIdOnClose = sceneIdOnClose;
    return layer;
}

bool HelpLayer::init()
{
    if (!e2d::Layer::init())
        return false;
    NativeBridge::setScene(NativeBridge::kSceneHelp);
    _sceneIdOnClose = 0;
    const e2d::Vec2 centre = VisibleRect::center();

    if (MenuItemSpriteFrame* backdrop = MenuItemSpriteFrame::createWithTwoFrames(
            "help_back.png", "help_back.png", [this](e2d::Ref* sender) { closeTouched(sender); }))
    {
        backdrop->setOpacity(kBackdropOpacity);
        // Made for 320 × 480: stretched over the whole window.
        const e2d::Vec2 scale = ScreenMetrics::getDesignScale();
        backdrop->setScaleX(scale.x);
        backdrop->setScaleY(scale.y);
        if (e2d::Menu* menu = e2d::Menu::create(backdrop, nullptr))
        {
            menu->setPosition(centre);
            addChild(menu, kTagBackdrop, kTagBackdrop);
        }
    }
    if (e2d::Sprite* picture = CommonHelper::createSpriteByName("help_help.png"))
    {
        picture->setPosition(centre);
        // The scale is 320 over the visible width, so on a 640-wide window the picture is drawn at
        // half size.
        picture->setScale(kDesignWidth / VisibleRect::getRect().size.width);
        addChild(picture, kTagPicture, kTagPicture);
        _pages.pushBack(picture);
    }
    return true;
}

std::string HelpLayer::getDescription() const
{
    return e2d::StringUtils::format("<HelpLayer | Tag = %d>", getTag());
}

void HelpLayer::closeTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    if (e2d::Director::getInstance()->isPaused())
    {
        // No action runs while the shell covers the game: the layer goes at once.
        _sceneIdOnClose = NativeBridge::kSceneFullScreen;
        removeFromParentAndCleanup(true);
        NativeBridge::setScene(NativeBridge::kSceneFullScreen);
        return;
    }
    // The backdrop fades over 0.3 s and the picture over 0.2 s. A missing child is skipped, and if
    // neither exists no fade runs and the layer stays.
    const std::pair<int, float> fades[] = {{kTagBackdrop, kBackdropFade},
                                           {kTagPicture, kPictureFade}};
    for (const auto& fade : fades)
    {
        if (e2d::Node* child = getChildByTag(fade.first))
            child->runAction(e2d::Sequence::createWithTwoActions(
                e2d::FadeOut::create(fade.second),
                e2d::CallFunc::create([this]() { removeAfterFade(); })));
    }
}

void HelpLayer::removeAfterFade()
{
    // The first fade to end removes the layer; its clean-up stops the other fade.
    ScopedRetain keep(this);
    // The id is read before the removal and reported after it, so the value reported is the one
    // the layer held before it left its parent.
    const int sceneId = _sceneIdOnClose;
    removeFromParentAndCleanup(true);
    NativeBridge::setScene(sceneId);
}
