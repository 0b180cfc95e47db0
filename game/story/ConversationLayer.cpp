/*
 * Builds and runs one line of the story's message window. `create` makes an empty layer and
 * `setStyle` adds the tagged children: window picture, name plate, typing label, hidden next
 * arrow, invisible touch catcher and button row. The per-frame `update` watches the typing: it
 * shows the arrow once the text is complete, then stops itself and, in auto or skip mode, queues a
 * tagged advance action. Touches on the catcher are sorted into a `TouchState` that
 * `windowTouchEnded` acts on. That means advancing through `windowTouched`, or sliding the whole
 * layer out and back with `setVisibleMessageWindow`. The auto and skip settings live in
 * `SaveDataManager` and are read again on every frame and touch.
 */
#include "story/ConversationLayer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "foundation/math/AffineTransform.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "scene/MenuItemToggle.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "screens/CommonHelper.h"
#include "screens/LogViewLayer.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/ScreenMetrics.h"
#include "story/GameLayerLink.h"
#include "story/GameSceneLink.h"
#include "story/LabelRPG.h"
#include "story/NativeBridge.h"
#include "story/SaveDataManager.h"
#include "story/ScopedRetain.h"
#include "story/SoundManager.h"
#include "text/LabelTextFormatter.h"

const char* const ConversationLayer::kFontFile = "M+1P+IPAG.ttf";

namespace {

const char* const kWindowFrame = "main_talk_window.png";
const char* const kNamePlateFrame = "main_talk_name.png";
const char* const kNextFrame = "main_talk_next.png";
const char* const kLogFrame = "main_btn_log.png";
const char* const kMenuFrame = "main_btn_menu.png";
const char* const kAutoPrefix = "main_btn_auto_";
const char* const kSkipPrefix = "main_btn_skip_";
/** "主人公" in a line stands for the player, shown by the given name. */
const char* const kPlayerSpeaker = "主人公";
const char* const kHiddenName = "？？？";

constexpr float kPlateRaise = 5.0f;
// The name is centred on this share of the plate's width: a plate 92 points wide puts the name's
// anchor at x 43 rather than 46.
constexpr float kNameXFactor = 0.9347826f;
constexpr float kNameDrop = 2.5f;
// Gaps between the next arrow and the window's right and bottom edges.
constexpr float kNextInsetRight = 20.0f;
constexpr float kNextInsetBottom = 10.0f;
/** A finger that moved this far from where it began is no tap. */
constexpr float kTapSlop = 10.0f;
/** A finger this far down from where it began is a swipe. */
constexpr float kSwipeDown = -20.0f;
/** How far the slide takes the window, as a share of its height. */
constexpr float kSlideDepth = -0.4f;


/** Whether a loaded sheet has the frame; one log line naming what goes without it. */
bool hasFrame(const std::string& frame, const char* part)
{
    if (e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame))
        return true;
    e2d::log("ConversationLayer: no sprite frame \"%s\"; the %s is left out", frame.c_str(), part);
    return false;
}

/** Raises `top` to the highest point, in the space `toSpace` leads to, of the pictures and
 *  texts of the node and its children. */
void raiseToDrawnTop(const e2d::Node* node, const e2d::Mat4& toSpace, float* top)
{
    // Asked first: a label not yet drawn lays itself out here, which moves its anchor.
    const e2d::Size size = node->getContentSize();
    // Each level multiplies its own node-to-parent transform onto the one handed down, so the
    // children are measured in the same space as their parent.
    const e2d::Mat4 transform = toSpace * node->getNodeToParentTransform();
    // Only pictures and texts count; a menu or layer with a large content size does not raise the
    // top.
    if (dynamic_cast<const e2d::Sprite*>(node) || dynamic_cast<const e2d::Label*>(node))
    {
        const e2d::Rect box = e2d::RectApplyTransform(e2d::Rect(e2d::Vec2::ZERO, size), transform);
        *top = std::max(*top, box.getMaxY());
    }
    for (const e2d::Node* child : node->getChildren())
        raiseToDrawnTop(child, transform, top);
}

/** Pressed and disabled pictures of a button in the row are grey. */
void greyPressedImages(e2d::MenuItemSprite* item)
{
    // An item may lack a selected or disabled image; each one present is tinted grey.
    if (e2d::Node* selected = item->getSelectedImage())
        selected->setColor(e2d::Color3B::GRAY);
    if (e2d::Node* disabled = item->getDisabledImage())
        disabled->setColor(e2d::Color3B::GRAY);
}

} // namespace

ConversationLayer::~ConversationLayer() = default;

ConversationLayer* ConversationLayer::create(const Callback& next, const Callback& menu,
                                             const char* text, const char* name,
                                             int characterIndex, float delay)
{
    // A failed `create()` returns null without building any children.
    ConversationLayer* layer = create();
    if (layer)
        layer->setStyle(next, menu, text, name, characterIndex, delay);
    return layer;
}

bool ConversationLayer::init()
{
    if (!e2d::Layer::init())
        return false;
    // Every field returns to its starting value, and the scheduled update is the typing watch that
    // `update` later unschedules.
    _characterIndex = 0;
    _tapSeen = false;
    _touchStart = e2d::Vec2::ZERO;
    _touchState = kTouchNone;
    _windowVisible = true;
    _sliding = false;
    _noNext = false;
    scheduleUpdate();
    return true;
}

void ConversationLayer::setStyle(const Callback& next, const Callback& menu, const char* text,
                                 const char* name, int characterIndex, float delay)
{
    _next = next;
    _menu = menu;
    _characterIndex = characterIndex;
    // `buildButtons`, called last in this method, reads `_noNext` to disable auto and skip, so it
    // must be set first.
    if (!_next)
        _noNext = true;
    // The first tap on this line completes the typing rather than advancing.
    _tapSeen = false;

    const e2d::Size screen = e2d::Director::getInstance()->getWinSize();
    const float banner = ScreenMetrics::getBannerHeight();
    // The window's bottom middle: on a screen 320 wide with a 50-point banner it sits at (160,
    // 93).
    const e2d::Vec2 windowPosition(screen.width * 0.5f, banner + kWindowRaise);

    // Without its picture the window keeps its place, as an empty box where the picture's
    // bottom middle would be.
    e2d::Sprite* window = e2d::Sprite::createWithSpriteFrameName(kWindowFrame);
    if (window)
    {
        window->setPosition(windowPosition);
        window->setAnchorPoint(e2d::Vec2(0.5f, 0.0f));
        // Kept in the layer's space and later copied by value into the touch handlers, so they
        // keep the window's resting place even while the layer is slid away.
        _windowRect = window->getBoundingBox();
        addChild(window, kTagWindow, kTagWindow);
    }
    else
        _windowRect = e2d::Rect(windowPosition.x, windowPosition.y, 0.0f, 0.0f);
    const e2d::Rect r = _windowRect;

    // The plate's bottom left stands 5 points above the window's top left.
    createNamePlate(e2d::Vec2(r.getMinX(), r.getMaxY() + kPlateRaise), name ? name : "");

    const std::string message = text ? text : "";
    // Skip mode types a character every 0.001 s; otherwise the saved text speed decides the
    // interval.
    _typingInterval = SaveDataManager::getSettingTextSkip() != 0
                          ? kSkipInterval
                          : SaveDataManager::getSecondsPerCharacter(
                                SaveDataManager::getSettingTextSpeed());
    // The label starts empty; the text arrives through `setStringWithRunText`, now or after the
    // delay.
    LabelRPG* label = LabelRPG::createWithTTF("", kFontFile, kFontSize, e2d::Size::ZERO,
                                              e2d::TextHAlignment::LEFT,
                                              e2d::TextVAlignment::TOP);
    if (label)
    {
        // A window narrower than its insets gets no width of its own, not a huge one.
        label->setDimensions(
            e2d::LabelTextFormatter::truncateUnsigned(std::max(0.0f, r.size.width - 2 * kTextInset)),
            0);
        label->setAnchorPoint(e2d::Vec2(0.0f, 1.0f));
        // The text's top left sits 15 points in from the window's top left corner.
        label->setPosition(r.getMinX() + kTextInset, r.getMaxY() - kTextInset);
        label->setAlignment(e2d::TextHAlignment::LEFT, e2d::TextVAlignment::TOP);
        label->setColor(e2d::Color3B::BLACK);
        addChild(label, kTagMessage, kTagMessage);

        if (delay > 0.0f)
        {
            const float interval = _typingInterval;
            // The message and interval are captured by value, so the typing does not depend on the
            // caller's `text` buffer.
            runAction(e2d::Sequence::create(
                e2d::DelayTime::create(delay),
                e2d::CallFunc::create([label, message, interval] {
                    label->setStringWithRunText(message, interval);
                }),
                nullptr));
        }
        else
            label->setStringWithRunText(message, _typingInterval);
        // With no next callback the whole text is shown at once.
        if (_noNext)
            label->finishRunText();
    }
    else
        e2d::log("ConversationLayer: the font %s cannot be loaded; the line has no text", kFontFile);

    if (hasFrame(kNextFrame, "next arrow"))
    {
        // The arrow advances like a tap on the window; it stays hidden until `update` sees the
        // typing finished.
        e2d::MenuItemSprite* item = CommonHelper::createGreyPressButton(
            kNextFrame, [this](e2d::Ref* sender) { windowTouched(sender); }, false);
        item->setTag(kTagNextItem);
        const e2d::Rect a = item->getNormalImage()->getBoundingBox();
        e2d::Menu* next = e2d::Menu::create(item, nullptr);
        // The menu is centred on the arrow: for a 30×20 arrow, a window right edge at 310 and a
        // bottom at 93, it goes to (275, 113).
        next->setPosition(r.getMaxX() - a.size.width * 0.5f - kNextInsetRight,
                          r.getMinY() + a.size.height * 0.5f + kNextInsetBottom);
        next->setVisible(false);
        addChild(next, kTagNext, kTagNext);
    }

    // The catcher: an invisible copy of the window takes the taps on it away from the layers
    // behind, and its listener (not swallowing) reads them first.
    if (hasFrame(kWindowFrame, "touch catcher"))
    {
        e2d::Sprite* clear = e2d::Sprite::createWithSpriteFrameName(kWindowFrame);
        // Opacity 0 hides the copy but leaves it able to take taps.
        clear->setOpacity(0);
        e2d::MenuItemSprite* item = e2d::MenuItemSprite::create(clear, nullptr, nullptr);
        e2d::Menu* catcher = e2d::Menu::create(item, nullptr);
        catcher->setPosition(r.getMidX(), r.getMidY());
        addChild(catcher, kTagCatcher, kTagCatcher);

        auto* listener = e2d::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(false);
        // The screen size and window box are captured as they were at build time, which is what
        // makes "a tap where it was" work after a slide.
        listener->onTouchBegan = [this, screen, r](e2d::Touch* touch, e2d::Event*) {
            return windowTouchBegan(touch, screen, r);
        };
        listener->onTouchMoved = [this](e2d::Touch* touch, e2d::Event*) {
            windowTouchMoved(touch);
        };
        listener->onTouchEnded = [this](e2d::Touch*, e2d::Event*) { windowTouchEnded(); };
        // Bound to the invisible sprite, the listener gets touches in that sprite's drawing order
        // and goes away together with it.
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, clear);
    }

    // Built last because the row reads `_noNext` and the saved skip setting.
    buildButtons(screen, banner);
}

std::string ConversationLayer::shownName(const std::string& speaker, int characterIndex)
{
    // The checks run in this order: narration (below 0) gets no name even when a speaker is
    // written, and a masked index hides even the player's name.
    if (characterIndex < 0)
        return std::string();
    if (characterIndex >= kHiddenSpeakerIndex)
        return kHiddenName;
    if (speaker == kPlayerSpeaker)
        return SaveDataManager::getPlayerFirstName(0);
    return speaker;
}

void ConversationLayer::createNamePlate(const e2d::Vec2& point, const std::string& name)
{
    // Narration gets neither plate nor name.
    if (_characterIndex < 0)
        return;
    const std::string shown = shownName(name, _characterIndex);

    e2d::Sprite* plate = e2d::Sprite::createWithSpriteFrameName(kNamePlateFrame);
    // A missing plate leaves out the name too, with no log line from this method.
    if (!plate)
        return;
    plate->setAnchorPoint(e2d::Vec2::ZERO);
    plate->setPosition(point);
    addChild(plate, kTagNamePlate, kTagNamePlate);

    e2d::Label* label = e2d::Label::createWithTTF(shown, kFontFile, kFontSize);
    if (!label)
    {
        e2d::log("ConversationLayer: the font %s cannot be loaded; the plate has no name",
                 kFontFile);
        return;
    }
    const e2d::Size s = plate->getBoundingBox().size;
    // The name is centred vertically, 2.5 points low: a plate 92×30 puts it at (43, 12.5).
    label->setPosition(s.width * kNameXFactor * 0.5f, s.height * 0.5f - kNameDrop);
    label->setColor(e2d::Color3B::BLACK);
    plate->addChild(label, kTagName, kTagName);
}

e2d::MenuItemToggle* ConversationLayer::makeToggle(const char* prefix,
                                                   void (ConversationLayer::*action)(e2d::Ref*))
{
    const std::string off = std::string(prefix) + "off.png";
    const std::string on = std::string(prefix) + "on.png";
    // Both frames are needed; the check stops at the first one missing, so it writes at most one
    // log line.
    if (!hasFrame(off, "button") || !hasFrame(on, "button"))
        return nullptr;
    // The same frame serves normal, pressed and disabled; only the grey tint tells them apart.
    MenuItemSpriteFrame* offItem = MenuItemSpriteFrame::create(off, off, off);
    MenuItemSpriteFrame* onItem = MenuItemSpriteFrame::create(on, on, on);
    greyPressedImages(offItem);
    greyPressedImages(onItem);
    // Index 0 is the "off" item and 1 the "on" item; the callback calls the given member on this
    // layer.
    return e2d::MenuItemToggle::createWithCallback(
        [this, action](e2d::Ref* sender) { (this->*action)(sender); }, offItem, onItem, nullptr);
}

void ConversationLayer::buildButtons(const e2d::Size& screen, float bannerHeight)
{
    // The row starts empty and gets only the buttons whose frames exist, added in the order log,
    // auto, skip, menu.
    e2d::Menu* row = e2d::Menu::create(nullptr);

    if (hasFrame(kLogFrame, "log button"))
    {
        MenuItemSpriteFrame* log = MenuItemSpriteFrame::createWithTwoFrames(
            kLogFrame, kLogFrame, [this](e2d::Ref* sender) { logTouched(sender); });
        log->setSelectedColor(e2d::Color3B::GRAY);
        log->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        row->addChild(log, 0, kTagLogButton);
    }

    const bool skip = SaveDataManager::getSettingTextSkip() != 0;
    if (e2d::MenuItemToggle* autoToggle = makeToggle(kAutoPrefix, &ConversationLayer::autoTouched))
    {
        autoToggle->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        // The toggle shows the saved auto setting: 1 is on.
        autoToggle->setSelectedIndex(SaveDataManager::getSettingTextAuto() != 0 ? 1 : 0);
        // Skip mode overrides auto, so auto is greyed and cannot be pressed.
        if (skip)
        {
            autoToggle->setColor(e2d::Color3B::GRAY);
            autoToggle->setEnabled(false);
        }
        if (_noNext)
            autoToggle->setEnabled(false);
        row->addChild(autoToggle, 1, kTagAutoButton);
    }

    // Only the skip toggle's height is used; without that toggle the row's centre sits on the
    // banner's top.
    float rowHeight = 0.0f;
    if (e2d::MenuItemToggle* skipToggle = makeToggle(kSkipPrefix, &ConversationLayer::skipTouched))
    {
        skipToggle->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        skipToggle->setSelectedIndex(skip ? 1 : 0);
        if (_noNext)
            skipToggle->setEnabled(false);
        rowHeight = skipToggle->getBoundingBox().size.height;
        row->addChild(skipToggle, 2, kTagSkipButton);
    }

    if (hasFrame(kMenuFrame, "menu button"))
    {
        MenuItemSpriteFrame* menu = MenuItemSpriteFrame::createWithTwoFrames(
            kMenuFrame, kMenuFrame, [this](e2d::Ref* sender) { menuTouched(sender); });
        menu->setSelectedColor(e2d::Color3B::GRAY);
        menu->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
        row->addChild(menu, 3, kTagMenuButton);
    }

    // With a 40-point skip toggle over a 50-point banner, the row's centre goes to y 70 at
    // mid-screen.
    row->setPosition(screen.width * 0.5f, bannerHeight + rowHeight * 0.5f);
    row->alignItemsHorizontallyWithPadding(0.0f);
    // The buttons act as soon as a finger is on them.
    row->setActivateOnTouchBegan(true);
    addChild(row, kTagButtons, kTagButtons);
}

e2d::Label* ConversationLayer::getMessageLabel() const
{
    // Null when the window has no text child.
    return dynamic_cast<e2d::Label*>(getChildByTag(kTagMessage));
}

LabelRPG* ConversationLayer::getTypingLabel() const
{
    // The same child as `getMessageLabel`, but null unless it is a `LabelRPG`.
    return dynamic_cast<LabelRPG*>(getChildByTag(kTagMessage));
}

e2d::MenuItemToggle* ConversationLayer::getAutoToggle() const
{
    e2d::Node* row = getChildByTag(kTagButtons);
    return row ? dynamic_cast<e2d::MenuItemToggle*>(row->getChildByTag(kTagAutoButton)) : nullptr;
}

void ConversationLayer::pauseConversation()
{
    // The layer is paused before its label and resumed after it, so the typing never runs while
    // the layer's actions are held.
    pause();
    if (e2d::Label* label = getMessageLabel())
        label->pause();
}

void ConversationLayer::resumeConversation()
{
    if (e2d::Label* label = getMessageLabel())
        label->resume();
    resume();
}

void ConversationLayer::windowTouched(e2d::Ref* /*sender*/)
{
    // `_tapSeen` is set even when the text is already complete, so every later tap on this line
    // advances.
    if (!_tapSeen)
    {
        _tapSeen = true;
        LabelRPG* label = getTypingLabel();
        if (label && !label->isFinished())
        {
            label->finishRunText();
            return;
        }
    }
    // Without a next callback a complete line ignores taps.
    if (!_next)
        return;
    // The owner usually removes the window here: it stays alive until this returns, and nothing
    // of it is touched after the call (the callback runs from a copy that the window does not
    // own).
    ScopedRetain hold(this);
    const Callback next = _next;
    next();
}

bool ConversationLayer::windowTouchBegan(e2d::Touch* touch, const e2d::Size& screen,
                                         const e2d::Rect& window)
{
    // Touches during a slide are refused entirely, so none of the handlers below run for them.
    if (_sliding)
        return false;
    const e2d::Vec2 location = touch->getLocation();
    // The window is tested first, so a point that is both on the window and in the area below
    // counts as on the window.
    if (window.containsPoint(location))
    {
        _touchStart = location;
        _touchState = kTouchOnWindow;
        return true;
    }
    // The area below runs from the screen's bottom to half its height, across the window's width:
    // a window spanning x 10 to 310 on a screen 480 high gives x 10 to 310, y 0 to 240.
    const e2d::Rect below(window.getMinX(), 0.0f, window.size.width, screen.height * 0.5f);
    if (below.containsPoint(location))
    {
        _touchStart = location;
        _touchState = kTouchBelow;
        return true;
    }
    return false;
}

void ConversationLayer::windowTouchMoved(e2d::Touch* touch)
{
    const e2d::Vec2 location = touch->getLocation();
    // Moving more than 10 points cancels a tap that began on the window; a touch that began below
    // keeps its state.
    if (_touchStart.distance(location) > kTapSlop && _touchState == kTouchOnWindow)
        _touchState = kTouchNone;
    // Going more than 20 points below the start makes a swipe from either kind of start, and
    // moving back up does not undo it: a start at y 100 now at 75 gives −25.
    if (location.y - _touchStart.y < kSwipeDown)
        _touchState = kTouchSwipedDown;
}

void ConversationLayer::windowTouchEnded()
{
    switch (_touchState)
    {
    case kTouchSwipedDown:
        // A swipe hides the window only when it is showing and neither auto nor skip is on.
        if (_windowVisible && SaveDataManager::getSettingTextAuto() == 0 &&
            SaveDataManager::getSettingTextSkip() == 0)
            setVisibleMessageWindow(false);
        break;
    // A touch below only brings back a hidden window; on a visible one it does nothing.
    case kTouchBelow:
        if (!_windowVisible)
            setVisibleMessageWindow(true);
        break;
    case kTouchOnWindow:
        // On the window, a visible window advances and a hidden one comes back.
        if (_windowVisible)
            windowTouched(this);
        else
            setVisibleMessageWindow(true);
        break;
    default:
        break;
    }
}

void ConversationLayer::update(float /*dt*/)
{
    LabelRPG* label = getTypingLabel();
    // Without a typing label the watch keeps running and returns every frame.
    if (!label)
        return;
    const bool skip = SaveDataManager::getSettingTextSkip() != 0;
    if (!label->isFinished())
    {
        // Skip mode completes any line still typing, checking again each frame.
        if (skip)
            label->finishRunText();
        return;
    }
    e2d::Node* next = getChildByTag(kTagNext);
    // Without an arrow the watch stays scheduled and no advance is queued for this line.
    if (!next)
        return;
    next->setVisible(true);
    // The watch stops here; the auto and skip toggles reschedule it when they are turned on.
    unscheduleUpdate();
    if (skip)
        scheduleAdvance(0.0f);
    else if (SaveDataManager::getSettingTextAuto() != 0)
        scheduleAdvance(kAutoDelay);
}

void ConversationLayer::scheduleAdvance(float delay)
{
    // The tag lets a toggle turned off cancel the advance through `stopActionByTag`.
    e2d::Action* advance = e2d::Sequence::create(
        e2d::DelayTime::create(delay), e2d::CallFunc::create([this] { windowTouched(this); }),
        nullptr);
    advance->setTag(kAdvanceActionTag);
    // Running on the layer, the advance is held by `pauseConversation` like the rest of its
    // actions.
    runAction(advance);
}

void ConversationLayer::autoTouched(e2d::Ref* sender)
{
    SoundManager::getInstance()->playClick();
    auto* toggle = dynamic_cast<e2d::MenuItemToggle*>(sender);
    if (!toggle)
        return;
    // The index the toggle shows after the press: 1 is on.
    const unsigned int index = toggle->getSelectedIndex();
    if (index == 1)
    {
        // Watching the text again: a line already complete advances after the auto delay.
        unscheduleUpdate();
        scheduleUpdate();
    }
    else
        stopActionByTag(kAdvanceActionTag);
    // The saved setting is read again by `update` and by the swipe check.
    SaveDataManager::setSettingTextAuto(static_cast<int>(index));
}

void ConversationLayer::skipTouched(e2d::Ref* sender)
{
    SoundManager::getInstance()->playClick();
    auto* toggle = dynamic_cast<e2d::MenuItemToggle*>(sender);
    if (!toggle)
        return;
    const unsigned int index = toggle->getSelectedIndex();
    e2d::MenuItemToggle* autoToggle = getAutoToggle();
    // Turning skip on restarts the watch, which then completes the typing and advances at once.
    // Auto, if it was on, is saved off, reset to off, greyed and disabled.
    if (index == 1)
    {
        unscheduleUpdate();
        scheduleUpdate();
        if (autoToggle && autoToggle->getSelectedIndex() == 1)
        {
            SaveDataManager::setSettingTextAuto(0);
            autoToggle->setSelectedIndex(0);
            autoToggle->setEnabled(false);
            autoToggle->setColor(e2d::Color3B::GRAY);
        }
    }
    else
    {
        // Turning skip off makes auto pressable and white again and drops any advance that skip
        // had queued.
        if (autoToggle)
        {
            autoToggle->setEnabled(true);
            autoToggle->setColor(e2d::Color3B::WHITE);
        }
        stopActionByTag(kAdvanceActionTag);
    }
    // The setting is saved last, after the toggle's effects.
    SaveDataManager::setSettingTextSkip(static_cast<int>(index));
}

void ConversationLayer::logTouched(e2d::Ref* /*sender*/)
{
    SoundManager::getInstance()->playClick();
    // The shell is told that a common screen is showing.
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    pauseConversation();
    LogViewLayer* backlog = LogViewLayer::create();
    if (!backlog)
    {
        // Nothing would ever resume the window.
        e2d::log("ConversationLayer: the backlog cannot be shown; the line goes on");
        resumeConversation();
        return;
    }
    // Tagged so that `hiddenDepth` leaves the backlog out of the window's height.
    addChild(backlog, kTagLogView, kTagLogView);
}

void ConversationLayer::menuTouched(e2d::Ref* /*sender*/)
{
    SoundManager::getInstance()->playClick();
    pauseConversation();
    if (!_menu)
        return;
    // The owner's menu callback may remove the window; the hold keeps it alive until the call
    // returns.
    ScopedRetain hold(this);
    const Callback menu = _menu;
    menu();
}

void ConversationLayer::setVisibleMessageWindow(bool visible)
{
    // The visibility flag changes at once, while `_sliding` refuses touches until the move ends.
    _windowVisible = visible;
    _sliding = true;
    // The buttons stay off until the move's callback turns them back on.
    setButtonsEnabled(false);

    e2d::FiniteTimeAction* move = nullptr;
    if (visible)
        move = e2d::Place::create(e2d::Vec2::ZERO);
    else
        move = e2d::EaseBackIn::create(e2d::MoveTo::create(
            kSlideDuration, e2d::Vec2(0.0f, std::min(kSlideDepth * getBoundingBox().size.height,
                                                     -hiddenDepth()))));
    runAction(e2d::Sequence::create(move, e2d::CallFunc::create([this] {
                                        _sliding = false;
                                        setButtonsEnabled(true);
                                    }),
                                    nullptr));

    // The hearts panel leaves and comes back with the window.
    if (auto* gameLayer = dynamic_cast<GameLayerLink*>(getParent()))
        gameLayer->setEnergyLayerVisible(visible);
    else if (GameSceneLink* gameScene = GameSceneLink::running())
    {
        if (GameLayerLink* gameLayer = gameScene->getGameLayerLink())
            gameLayer->setEnergyLayerVisible(visible);
    }
}

float ConversationLayer::hiddenDepth() const
{
    // The name plate stands above the window picture and may stand above the share of the
    // screen the slide goes by: the window goes down until its top leaves the visible bottom.
    float top = -std::numeric_limits<float>::infinity();
    for (const e2d::Node* child : getChildren())
    {
        // The backlog is a screen of its own, not a part of the window.
        if (child->getTag() != kTagLogView)
            raiseToDrawnTop(child, e2d::Mat4::IDENTITY, &top);
    }
    if (top == -std::numeric_limits<float>::infinity())
        return 0.0f;
    const e2d::Vec2 visibleOrigin = e2d::Director::getInstance()->getVisibleOrigin();
    // The visible bottom is taken into the parent's space: a top at 200 over a visible origin at y
    // 0 needs a drop of 200.
    const float bottom = getParent() != nullptr
                             ? getParent()->convertToNodeSpace(visibleOrigin).y
                             : visibleOrigin.y;
    return top - bottom;
}

void ConversationLayer::setButtonsEnabled(bool enabled)
{
    // A window built by `create()` alone has no row, and the call then does nothing.
    if (auto* row = dynamic_cast<e2d::Menu*>(getChildByTag(kTagButtons)))
        row->setEnabled(enabled);
}

std::string ConversationLayer::getDescription() const
{
    return e2d::StringUtils::format("<ConversationLayer | Tag = %d>", getTag());
}
