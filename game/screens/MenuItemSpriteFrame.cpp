/*
 * Builds named-picture buttons and animates them on press. Each picture name goes to
 * `CommonHelper::createSpriteByName`. On press, `selected` saves the resting scale and colour and
 * starts a tagged `ScaleTo`, and `unselected` scales back. `activate` restores both at once before
 * the base class runs the callback. The single action tag lets each step stop whichever scale is
 * still running.
 */
#include "screens/MenuItemSpriteFrame.h"

#include <new>

#include "scene/actions/ActionInterval.h"
#include "scene/Sprite.h"
#include "screens/CommonHelper.h"

const int MenuItemSpriteFrame::kPressActionTag = static_cast<int>(0xC0C05002u);

MenuItemSpriteFrame* MenuItemSpriteFrame::create(const std::string& normal,
                                                 const std::string& selected,
                                                 const std::string& disabled)
{
    return createWithCallback(normal, selected, disabled, nullptr);
}

MenuItemSpriteFrame* MenuItemSpriteFrame::createWithCallback(
    const std::string& normal, const std::string& selected, const std::string& disabled,
    const std::function<void(e2d::Ref*)>& callback)
{
    auto* item = new (std::nothrow) MenuItemSpriteFrame();
    if (!item)
        return nullptr;
    // A name that finds no picture passes null for that image, and a failed init deletes the item
    // instead of autoreleasing it.
    if (!item->initWithNormalSprite(CommonHelper::createSpriteByName(normal),
                                    CommonHelper::createSpriteByName(selected),
                                    CommonHelper::createSpriteByName(disabled), callback))
    {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

MenuItemSpriteFrame* MenuItemSpriteFrame::createWithTwoFrames(
    const std::string& normal, const std::string& selected,
    const std::function<void(e2d::Ref*)>& callback)
{
    // The empty name finds no picture, so the button has no disabled image.
    return createWithCallback(normal, selected, std::string(), callback);
}

void MenuItemSpriteFrame::selected()
{
    e2d::MenuItemSprite::selected();
    if (!_enabled)
        return;
    // A running tagged action means an earlier press or release is still scaling, so the current
    // scale is mid-animation and must not be saved as the resting look.
    if (getActionByTag(kPressActionTag))
        stopActionByTag(kPressActionTag);
    else
    {
        _rememberedScaleX = getScaleX();
        _rememberedScaleY = getScaleY();
        _rememberedColor = getColor();
    }
    // The target is relative to the saved scale: a resting scale of 1.0 and a press scale of 0.9
    // shrink to 0.9 in 0.1 s.
    e2d::Action* press = e2d::ScaleTo::create(kPressDuration, _rememberedScaleX * _pressScale,
                                              _rememberedScaleY * _pressScale);
    press->setTag(kPressActionTag);
    runAction(press);
    setColor(_selectedColor);
}

void MenuItemSpriteFrame::unselected()
{
    e2d::MenuItemSprite::unselected();
    if (!_enabled)
        return;
    // The press scale is stopped first so that two `ScaleTo` actions never drive the scale at
    // once.
    stopActionByTag(kPressActionTag);
    e2d::Action* release = e2d::ScaleTo::create(kPressDuration, _rememberedScaleX,
                                                _rememberedScaleY);
    release->setTag(kPressActionTag);
    runAction(release);
    setColor(_rememberedColor);
}

void MenuItemSpriteFrame::activate()
{
    if (!_enabled)
        return;
    stopActionByTag(kPressActionTag);
    // The look is set directly, not animated, so the callback that follows sees the button at
    // rest.
    setScaleX(_rememberedScaleX);
    setScaleY(_rememberedScaleY);
    setColor(_rememberedColor);
    // The base activation comes last, so the callback runs after the looks are restored.
    e2d::MenuItemSprite::activate();
}
