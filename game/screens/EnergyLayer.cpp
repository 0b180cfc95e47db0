/*
 * Builds the hearts panel and keeps it current. init places an invisible tap catcher over the time
 * frame's corner, a menu with the hearts button (carrying the count label) and the item button,
 * and the hidden time frame with its countdown label, all measured from the picture column's right
 * edge and a margin below the window's top. It keeps the two labels in _countLabel and _timeLabel
 * so that the per-frame update can rewrite them from TimersManager's hearts timer. Children are
 * found again by their tags: the hearts button toggles the frame at kTagTimeFrame, and the item
 * button opens one item screen at kTagItemScreen, whose close comes back through itemLayerClosed
 * to the delegate.
 */
#include "screens/EnergyLayer.h"

#include <cstdio>
#include <cstring>

#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "foundation/base/StringFormat.h"
#include "director/Director.h"
#include "scene/Menu.h"
#include "scene/Sprite.h"
#include "screens/BackMarginLayer.h"
#include "screens/CommonHelper.h"
#include "screens/EnergyDelegate.h"
#include "screens/MenuItemSpriteFrame.h"
#include "screens/ScreenLinks.h"
#include "screens/ScreenMetrics.h"
#include "story/NativeBridge.h"
#include "story/SoundManager.h"
#include "story/TimersManager.h"
#include "text/Label.h"

const char* const EnergyLayer::kHeartsFrame = "main_frame_energy.png";
const char* const EnergyLayer::kTimeFrame = "main_frame_energy_time.png";
const char* const EnergyLayer::kItemButton = "main_btn_energy.png";
const char* const EnergyLayer::kFontFile = "Velmor_Basic.ttf";

namespace {

/** The invisible catcher over the time frame's corner is this much larger than the frame. */
constexpr float kCatcherScale = 1.2f;
// Padding between the two buttons; it is also counted into the menu's row width and added to the
// time frame's x.
constexpr float kButtonPadding = 2.5f;
/** The panel stands this far below the top edge (less on a nearly square screen). */
constexpr float kTopMargin = 10.0f;
constexpr float kTabletTopMargin = 5.0f;

const e2d::Color3B kGrey(166, 166, 166);


// Centred both ways; callers then set their own anchor. A null label is passed back, and the panel
// goes on without it.
e2d::Label* makeLabel(const char* text)
{
    e2d::Label* label = e2d::Label::createWithTTF(text, EnergyLayer::kFontFile,
                                                  EnergyLayer::kFontSize);
    if (label)
        label->setAlignment(e2d::TextHAlignment::CENTER, e2d::TextVAlignment::CENTER);
    return label;
}

// Held hearts over the maximum, e.g. 3 of 5 gives "3/5".
void formatCount(char* text, size_t size)
{
    TimersManager* timers = TimersManager::getInstance();
    std::snprintf(text, size, "%d/%d", timers->getSlots(TimersManager::kHearts),
                  timers->getMaxSlots(TimersManager::kHearts));
}

// Splits whole seconds by integer division: 3725 gives hours 1, minutes (3725 - 3600) / 60 = 2,
// rest 5, so "01:02:05"; 360000 gives "100:00:00", since hours are not capped.
void formatClock(char* text, size_t size, long seconds)
{
    const long hours = seconds / 3600;
    const long minutes = (seconds - hours * 3600) / 60;
    const long rest = seconds - hours * 3600 - minutes * 60;
    std::snprintf(text, size, "%02ld:%02ld:%02ld", hours, minutes, rest);
}

} // namespace

// Two-phase creation: if init fails, the half-made layer is deleted and null is returned; on
// success it is autoreleased.
EnergyLayer* EnergyLayer::create(EnergyDelegate* delegate)
{
    auto* layer = new (std::nothrow) EnergyLayer();
    if (layer && layer->init(delegate))
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

EnergyLayer::~EnergyLayer()
{
    // Stops the per-frame update that init scheduled.
    unscheduleUpdate();
}

std::string EnergyLayer::formatTime(long seconds)
{
    // 48 bytes leave room for a long hour count.
    char text[48];
    formatClock(text, sizeof text, seconds);
    return text;
}

bool EnergyLayer::init(EnergyDelegate* delegate)
{
    if (!e2d::Layer::init())
        return false;
    _delegate = delegate;
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    // The top line of the panel: the window's height less 5 on a nearly square screen, else less
    // 10.
    const float top = window.height - (ScreenMetrics::isTabletAspect() ? kTabletTopMargin
                                                                      : kTopMargin);
    _rightEdge = BackMarginLayer::columnRight();

    // A tap on the corner around the time frame stops here and reaches nothing below.
    if (MenuItemSpriteFrame* catcher =
            MenuItemSpriteFrame::createWithTwoFrames(kTimeFrame, kTimeFrame, nullptr))
    {
        // The catcher is the time frame's picture at 1.2 times its size with opacity 0, so it is
        // unseen but still takes taps.
        catcher->setScale(kCatcherScale);
        catcher->setOpacity(0);
        const e2d::Size box = catcher->getBoundingBox().size;
        if (e2d::Menu* menu = e2d::Menu::create(catcher, nullptr))
        {
            // The catcher's scaled box is centred half its width left of the right edge and half
            // its height below the top, so it fills that corner.
            menu->setPosition(_rightEdge - box.width * 0.5f, window.height - box.height * 0.5f);
            addChild(menu, kTagTapCatcher, kTagTapCatcher);
        }
    }

    // The handlers capture this layer; the buttons are its children through the menu.
    MenuItemSpriteFrame* hearts = MenuItemSpriteFrame::createWithTwoFrames(
        kHeartsFrame, kHeartsFrame, [this](e2d::Ref* sender) { toggleTimeFrame(sender); });
    MenuItemSpriteFrame* item = MenuItemSpriteFrame::createWithTwoFrames(
        kItemButton, kItemButton, [this](e2d::Ref* sender) { itemButtonTouched(sender); });
    e2d::Menu* menu = e2d::Menu::create(nullptr);
    if (menu)
    {
        // Row width: padding plus each button made. E.g. hearts 80 wide and item 40 give 122.5, so
        // the menu's centre stands 5 + 61.25 left of the right edge.
        float width = kButtonPadding;
        float heartsHeight = 0.0f;
        if (hearts)
        {
            hearts->setSelectedColor(kGrey);
            hearts->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
            char text[32];
            formatCount(text, sizeof text);
            if ((_countLabel = makeLabel(text)))
            {
                const e2d::Size size = hearts->getContentSize();
                _countLabel->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
                // The count stands 10 points right of the hearts picture's middle.
                _countLabel->setPosition(size.width * 0.5f + 10.0f, size.height * 0.5f);
                hearts->addChild(_countLabel, kTagCountLabel, kTagCountLabel);
            }
            width += hearts->getContentSize().width;
            heartsHeight = hearts->getContentSize().height;
            menu->addChild(hearts, 0, kTagHeartsButton);
        }
        if (item)
        {
            item->setSelectedColor(kGrey);
            item->setAnchorPoint(e2d::Vec2(0.5f, 0.5f));
            width += item->getContentSize().width;
            menu->addChild(item, 0, kTagItemButton);
        }
        // The buttons' middles stand half the hearts height below the top line; without a hearts
        // button that height is 0.
        menu->setPosition(_rightEdge - 5.0f - width * 0.5f, top - heartsHeight * 0.5f);
        menu->alignItemsHorizontallyWithPadding(kButtonPadding);
        addChild(menu, kTagMenu, kTagMenu);
    }

    if (e2d::Sprite* frame = CommonHelper::createSpriteByName(kTimeFrame))
    {
        const float width = frame->getContentSize().width;
        frame->setAnchorPoint(e2d::Vec2(0.5f, 1.0f));
        // Anchored at its top middle: e.g. a frame 60 wide stands with its centre 90 - 2.5 points
        // left of the right edge. It stays hidden until the hearts button is tapped.
        frame->setPosition(_rightEdge - 1.5f * width + kButtonPadding, top);
        frame->setVisible(false);
        // Shown until the first update writes the countdown.
        if ((_timeLabel = makeLabel("00:00:00")))
        {
            _timeLabel->setAnchorPoint(e2d::Vec2(0.5f, 0.0f));
            _timeLabel->setPosition(width * 0.5f, 2.5f);
            frame->addChild(_timeLabel, kTagTimeLabel, kTagTimeLabel);
        }
        addChild(frame, kTagTimeFrame, kTagTimeFrame);
    }

    // Every frame: a timer of 1/60 s on a 60 Hz frame grid skips frames whose measured length
    // falls a hair short, and a heart must show in the frame it arrives.
    scheduleUpdate();
    return true;
}

std::string EnergyLayer::getDescription() const
{
    return e2d::StringUtils::format("<EnergyLayer | Tag = %d>", getTag());
}

void EnergyLayer::setLabelText(e2d::Label* label, const char* text)
{
    // Called twice each frame, so an unchanged text leaves the label as it is; a null label is
    // passed over.
    if (label && label->getString() != text)
        label->setString(text);
}

void EnergyLayer::update(float)
{
    char text[48];
    // The timer's seconds are cast to long; the same buffer is then reused for the count.
    formatClock(text, sizeof text,
                static_cast<long>(TimersManager::getInstance()->getSecondsToNextSlot(
                    TimersManager::kHearts)));
    setLabelText(_timeLabel, text);
    formatCount(text, sizeof text);
    setLabelText(_countLabel, text);
}

void EnergyLayer::toggleTimeFrame(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // Looked up by tag; without the frame only the click plays.
    if (e2d::Node* frame = getChildByTag(kTagTimeFrame))
        frame->setVisible(!frame->isVisible());
}

void EnergyLayer::itemButtonTouched(e2d::Ref*)
{
    SoundManager::getInstance()->playClick();
    // The ad scene is set before the check, so it is set again even when the item screen is
    // already open.
    NativeBridge::setScene(NativeBridge::kSceneCommon);
    if (getChildByTag(kTagItemScreen))
        return;
    // The screen is given this layer; its close reaches itemLayerClosed. Only one item screen can
    // be open.
    if (e2d::Node* screen = ScreenLinks::createItemScreen(this))
        addChild(screen, kTagItemScreen, kTagItemScreen);
}

void EnergyLayer::setMenuEnabled(bool enabled)
{
    // The cast leaves the call out when the tag holds no menu.
    if (auto* menu = dynamic_cast<e2d::Menu*>(getChildByTag(kTagMenu)))
        menu->setEnabled(enabled);
}

void EnergyLayer::setVisibleLayer(bool visible)
{
    // The menu is off first and the CallFunc at the end of the sequence turns it back on. Hiding
    // eases to an absolute y of a fifth of the box height (box height 100 gives (0, 20)), so a
    // second hide ends at the same spot; showing places the layer at zero at once.
    setMenuEnabled(false);
    e2d::FiniteTimeAction* move = nullptr;
    if (visible)
        move = e2d::Place::create(e2d::Vec2::ZERO);
    else
        move = e2d::EaseBackIn::create(e2d::MoveTo::create(
            kSlideSeconds, e2d::Vec2(0.0f, 0.2f * getBoundingBox().size.height)));
    runAction(e2d::Sequence::createWithTwoActions(
        move, e2d::CallFunc::create([this]() { setMenuEnabled(true); })));
}

void EnergyLayer::itemLayerClosed()
{
    // A null delegate is not told.
    if (_delegate)
        _delegate->energyItemClosed();
}

e2d::Node* EnergyLayer::getItemLayer() const
{
    return getChildByTag(kTagItemScreen);
}

e2d::Node* EnergyLayer::getStoreLayer() const
{
    e2d::Node* item = getItemLayer();
    // Null when no item screen is open.
    return item ? ScreenLinks::getStoreScreen(item) : nullptr;
}
