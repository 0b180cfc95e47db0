/*
 * Builds and runs the game's modal message box. `create` allocates the dialog without exceptions,
 * then runs `init` (dimming layer and swallowing touch listener) and `setup` (frame, wrapped
 * message, one or two buttons). It deletes the object on any failure and autoreleases it on
 * success. `showOnce` adds a dialog only when none already holds the tag. A press on the first
 * button runs its callback and then the second button's path. That path plays the click, runs the
 * second callback only for the second button, and closes the dialog.
 */
#include "screens/AlertLayerEx.h"

#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/Sprite.h"
#include "story/ScopedRetain.h"
#include "story/SoundManager.h"
#include "text/Label.h"

const char* const AlertLayerEx::kFrameName = "main_frame_4.png";
const char* const AlertLayerEx::kFontFile = "dflgs9.ttf";

namespace {

// The layout, as fractions of the frame: the message wraps at 54/59 of its width; with two
// buttons the message stands at 62/86 of its height and the buttons' middle at 26/86, with one
// at 54/86 and 17/86.
constexpr float kWrapWidth = 0.9152542f;
constexpr float kMessageTwoButtons = 0.7209302f;
constexpr float kMenuTwoButtons = 0.3023256f;
constexpr float kMessageOneButton = 0.6279070f;
constexpr float kMenuOneButton = 0.1976744f;
constexpr float kButtonPadding = 5.0f;

} // namespace

AlertLayerEx* AlertLayerEx::create(const char* message, e2d::Ref* target, const char* firstImage,
                                   e2d::SEL_MenuHandler firstCallback, const char* secondImage,
                                   e2d::SEL_MenuHandler secondCallback)
{
    // A failed allocation yields null rather than throwing, and the caller gets that null.
    auto* dialog = new (std::nothrow) AlertLayerEx();
    if (!dialog)
        return nullptr;
    // `init` runs before `setup`, so the dim layer is in place before the frame and menu are
    // added. A failure is deleted directly because autorelease has not yet been called.
    if (!dialog->init() ||
        !dialog->setup(message, target, firstImage, firstCallback, secondImage, secondCallback))
    {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

AlertLayerEx* AlertLayerEx::create(const char* message, e2d::Ref* target, const char* image,
                                   e2d::SEL_MenuHandler callback)
{
    return create(message, target, image, callback, nullptr, nullptr);
}

AlertLayerEx* AlertLayerEx::showOnce(e2d::Node* parent, int tag, const char* message,
                                     e2d::Ref* target, const char* firstImage,
                                     e2d::SEL_MenuHandler firstCallback, const char* secondImage,
                                     e2d::SEL_MenuHandler secondCallback)
{
    // Only an AlertLayerEx at the tag blocks the call. Any other kind of node under the same tag
    // fails the cast, so a dialog is added anyway.
    if (!parent || dynamic_cast<AlertLayerEx*>(parent->getChildByTag(tag)))
        return nullptr;
    AlertLayerEx* dialog =
        create(message, target, firstImage, firstCallback, secondImage, secondCallback);
    // The tag doubles as the z-order.
    if (dialog)
        parent->addChild(dialog, tag, tag);
    return dialog;
}

bool AlertLayerEx::init()
{
    if (!ModalLayer::init())
        return false;
    // Alpha 128 of 255 gives a half-transparent black over the screen.
    e2d::LayerColor* dim = e2d::LayerColor::create(e2d::Color4B(0, 0, 0, 128));
    if (!dim)
        return false;
    addChild(dim, kTagDim, kTagDim);
    e2d::EventListenerTouchOneByOne* listener = createOneByOneTouchListener();
    // Together with onTouchBegan returning true, swallowing keeps taps from reaching nodes under
    // the dialog.
    listener->setSwallowTouches(true);
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    _touchListener = listener;
    return true;
}

bool AlertLayerEx::setup(const char* message, e2d::Ref* target, const char* firstImage,
                         e2d::SEL_MenuHandler firstCallback, const char* secondImage,
                         e2d::SEL_MenuHandler secondCallback)
{
    _target = target;
    _firstCallback = firstCallback;
    _secondCallback = secondCallback;

    e2d::Sprite* frame = e2d::Sprite::createWithSpriteFrameName(kFrameName);
    if (!frame)
        return false;
    const e2d::Size& window = e2d::Director::getInstance()->getWinSize();
    // The frame is positioned before its bounding box is read, so `box` is in the parent's
    // coordinates and `getMinY` is the frame's bottom edge on screen.
    frame->setPosition(window.width / 2.0f, window.height / 2.0f);
    addChild(frame, kTagFrame, kTagFrame);
    const e2d::Rect box = frame->getBoundingBox();
    const float x = frame->getPositionX();

    // A null message becomes an empty label. A height of 0 lets the label grow with its lines
    // while wrapping at the frame's width times kWrapWidth, e.g. 236 points wide wraps at about
    // 216.
    e2d::Label* label = e2d::Label::createWithTTF(
        message ? message : "", kFontFile, kFontSize, e2d::Size(box.size.width * kWrapWidth, 0.0f),
        e2d::TextHAlignment::CENTER, e2d::TextVAlignment::CENTER);
    if (!label)
    {
        e2d::log("AlertLayerEx: the font %s cannot be loaded; no dialog", kFontFile);
        return false;
    }
    label->setColor(e2d::Color3B(0, 0, 0));
    // This is the two-button height; the one-button branch moves the label lower.
    label->setPosition(x, box.getMinY() + box.size.height * kMessageTwoButtons);
    addChild(label, kTagMessage, kTagMessage);

    auto makeButton = [this](const char* image, int tag,
                             void (AlertLayerEx::*handler)(e2d::Ref*)) -> e2d::MenuItemSprite* {
        // A null image name becomes an empty string. The same frame serves as both normal and
        // selected picture.
        const std::string name = image ? image : "";
        e2d::Sprite* normal = e2d::Sprite::createWithSpriteFrameName(name);
        e2d::Sprite* selected = e2d::Sprite::createWithSpriteFrameName(name);
        if (!normal || !selected)
            return nullptr;
        e2d::MenuItemSprite* button = e2d::MenuItemSprite::create(
            normal, selected, nullptr, [this, handler](e2d::Ref* item) { (this->*handler)(item); });
        if (button)
            button->setTag(tag);
        return button;
    };

    e2d::MenuItemSprite* first =
        makeButton(firstImage, kTagFirstButton, &AlertLayerEx::button1Touched);
    if (!first)
        return false;
    e2d::Menu* menu = nullptr;
    // The second button exists only when a second callback is given; a second image without a
    // callback is ignored.
    if (_secondCallback)
    {
        e2d::MenuItemSprite* second =
            makeButton(secondImage, kTagSecondButton, &AlertLayerEx::button2Touched);
        if (!second)
            return false;
        menu = e2d::Menu::create(first, second, nullptr);
        if (!menu)
            return false;
        // Vertical alignment stacks the first button above the second, 5 points apart, centred on
        // the menu's position.
        menu->alignItemsVerticallyWithPadding(kButtonPadding);
        // Example: a frame 86 high with its bottom at y 100 puts the buttons' middle at 126 and
        // the message at 162.
        menu->setPosition(x, box.getMinY() + box.size.height * kMenuTwoButtons);
    }
    else
    {
        label->setPosition(x, box.getMinY() + box.size.height * kMessageOneButton);
        menu = e2d::Menu::create(first, nullptr);
        if (!menu)
            return false;
        menu->setPosition(x, box.getMinY() + box.size.height * kMenuOneButton);
    }
    addChild(menu, kTagMenu, kTagMenu);
    return true;
}

bool AlertLayerEx::onTouchBegan(e2d::Touch*, e2d::Event*)
{
    return true;
}

void AlertLayerEx::button1Touched(e2d::Ref* item)
{
    // A callback may remove the screen the dialog stands on, or the target itself.
    ScopedRetain holdDialog(this);
    ScopedRetain holdTarget(_target);
    // With no target the callback is skipped, yet the dialog still clicks and closes.
    if (_target && _firstCallback)
        (_target->*_firstCallback)(item);
    // Routing through button2Touched makes the first callback run before the click and the close.
    // The tag check there keeps the second callback from firing for the first button.
    button2Touched(item);
}

void AlertLayerEx::button2Touched(e2d::Ref* item)
{
    // A callback may remove the screen the dialog stands on, or the target itself.
    ScopedRetain holdDialog(this);
    ScopedRetain holdTarget(_target);
    SoundManager::getInstance()->playClick();
    auto* node = dynamic_cast<e2d::Node*>(item);
    if (node && node->getTag() == kTagSecondButton && _target && _secondCallback)
        (_target->*_secondCallback)(item);
    close();
}

std::string AlertLayerEx::getDescription() const
{
    return e2d::StringUtils::format("<AlertLayerEx | Tag = %d>", getTag());
}
