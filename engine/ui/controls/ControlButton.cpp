/*
 * Implements a push button whose title, title colour, label node and nine-slice background are
 * kept per control state in four tables keyed by the state's integer value. The getters fall back
 * to the normal state's entry when a state has none. Every setter that touches the current state,
 * and every change of enabled, selected or highlighted, ends in needsLayout. needsLayout picks the
 * current state's label and background, sizes the background and the button, and centres both.
 * Touch callbacks move the highlighted and pushed flags and send the matching control events, and
 * highlighting also runs a short scale action.
 */
#include "ui/controls/ControlButton.h"

#include "scene/actions/ActionInterval.h"
#include <algorithm>

#include "foundation/base/Log.h"
#include "foundation/base/Macros.h"
#include "ui/controls/Scale9Sprite.h"
#include "text/Label.h"
#include "text/LabelProtocol.h"

namespace e2d {
namespace extension {

namespace {

constexpr float kZoomDuration = 0.05f;

// Returned by reference from the font getters, so it must outlive the call; a function-local
// static gives it that lifetime.
const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

// All four dispatch tables key on this integer form of a state, so every lookup and insert must go
// through it.
int key(Control::State state)
{
    return static_cast<int>(state);
}

/** The smallest rectangle that holds both. */
Rect rectUnion(const Rect& a, const Rect& b)
{
    // Example: a = (0,0,10,10), b = (5,-2,10,4) gives x = 0, y = -2, width max(10,15) - 0 = 15,
    // height max(10,2) - (-2) = 12.
    const float x = std::min(a.getMinX(), b.getMinX());
    const float y = std::min(a.getMinY(), b.getMinY());
    return Rect(x, y, std::max(a.getMaxX(), b.getMaxX()) - x,
                std::max(a.getMaxY(), b.getMaxY()) - y);
}

// Shared by the create overloads: a failed init deletes the button and yields null, and a
// successful one hands the button to autorelease.
template <typename Init>
ControlButton* createWith(Init init)
{
    auto* button = new ControlButton();
    if (!init(button))
    {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

} // namespace

const int ControlButton::kZoomActionTag = static_cast<int>(0xCCCB0001);

ControlButton* ControlButton::create()
{
    return createWith([](ControlButton* button) { return button->init(); });
}

ControlButton* ControlButton::create(Node* label, Scale9Sprite* backgroundSprite)
{
    return createWith([&](ControlButton* button) {
        return button->initWithLabelAndBackgroundSprite(label, backgroundSprite);
    });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName,
                                     float fontSize)
{
    return createWith([&](ControlButton* button) {
        return button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

ControlButton* ControlButton::create(Scale9Sprite* sprite)
{
    return createWith(
        [&](ControlButton* button) { return button->initWithBackgroundSprite(sprite); });
}

ControlButton::ControlButton()
    : _isPushed(false)
    , _parentInited(false)
    , _doesAdjustBackgroundImage(false)
    , _currentTitleColor(Color3B::WHITE)
    , _titleLabel(nullptr)
    , _backgroundSprite(nullptr)
    , _zoomOnTouchDown(false)
    , _scaleRatio(1.0f)
    , _marginV(2)
    , _marginH(8)
{
}

ControlButton::~ControlButton()
{
    // Both pointers hold a retain taken by retainInto in setTitleLabel and setBackgroundSprite,
    // released here.
    E2D_SAFE_RELEASE(_titleLabel);
    E2D_SAFE_RELEASE(_backgroundSprite);
}

bool ControlButton::init()
{
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12),
                                            Scale9Sprite::create());
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title,
                                                        const std::string& fontName,
                                                        float fontSize)
{
    return initWithLabelAndBackgroundSprite(
        Label::createWithSystemFont(title, fontName, fontSize), Scale9Sprite::create());
}

bool ControlButton::initWithBackgroundSprite(Scale9Sprite* sprite)
{
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), sprite);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, Scale9Sprite* backgroundSprite)
{
    // The label must answer LabelProtocol because the per-state title text is written through that
    // interface during layout.
    if (!Control::init())
        return false;
    auto* text = dynamic_cast<LabelProtocol*>(label);
    if (text == nullptr || backgroundSprite == nullptr)
    {
        log("ControlButton: a title label with text and a background are needed");
        return false;
    }

    _isPushed = false;
    // Set before the first needsLayout so layout runs from here on; at this point the current
    // label and background are still null, and layout skips them.
    _parentInited = true;
    _doesAdjustBackgroundImage = true;
    needsLayout();

    // A zero preferred size turns background adjusting on, so the background follows the title
    // plus margins.
    setPreferredSize(Size::ZERO);
    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;

    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);

    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The normal state's entries are seeded from the given label, so every other state falls back
    // to them until given its own.
    setTitleForState(text->getString(), State::NORMAL);
    setTitleColorForState(label->getColor(), State::NORMAL);
    setTitleLabelForState(label, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);

    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

std::string ControlButton::getTitleForState(State state)
{
    // Lookup order is the state's own title, then the normal state's, then an empty string.
    auto it = _titleDispatchTable.find(key(state));
    if (it != _titleDispatchTable.end())
        return it->second;
    it = _titleDispatchTable.find(key(State::NORMAL));
    return it != _titleDispatchTable.end() ? it->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state)
{
    // Erasing first means an empty title leaves no entry, so the getter falls back to the normal
    // state's title.
    _titleDispatchTable.erase(key(state));
    if (!title.empty())
        _titleDispatchTable[key(state)] = title;
    if (getState() == state)
        needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const
{
    auto it = _titleColorDispatchTable.find(key(state));
    if (it != _titleColorDispatchTable.end())
        return it->second;
    it = _titleColorDispatchTable.find(key(State::NORMAL));
    return it != _titleColorDispatchTable.end() ? it->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state)
{
    // Unlike titles, any colour is stored, so a state's colour cannot be cleared back to the
    // normal fallback.
    _titleColorDispatchTable[key(state)] = color;
    if (getState() == state)
        needsLayout();
}

Node* ControlButton::getTitleLabelForState(State state)
{
    // A state without a label of its own falls back to the normal state's label.
    Node* label = _titleLabelDispatchTable.at(key(state));
    return label != nullptr ? label : _titleLabelDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setTitleLabelForState(Node* label, State state)
{
    if (label == nullptr)
    {
        log("ControlButton::setTitleLabelForState: a null label is refused");
        return;
    }
    // The old label for this state leaves the scene graph and the table before the new one takes
    // its place.
    if (Node* previous = _titleLabelDispatchTable.at(key(state)))
    {
        removeChild(previous, true);
        _titleLabelDispatchTable.erase(key(state));
    }
    _titleLabelDispatchTable.insert(key(state), label);
    // Added hidden because only needsLayout shows a label, and only the current state's.
    label->setVisible(false);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(label, 1);
    if (getState() == state)
        needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state)
{
    // The new label starts at size 12; setTitleTTFSizeForState changes it afterwards.
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12),
                          state);
}

const std::string& ControlButton::getTitleTTFForState(State state)
{
    // A label that is not a Label yields the shared empty string, as in getTitleBMFontForState.
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getSystemFontName() : emptyString();
}

void ControlButton::setTitleTTFSizeForState(float size, State state)
{
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state)))
        label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state)
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getSystemFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state)
{
    Label* label = Label::createWithBMFont(fntFile, getTitleForState(state),
                                           TextHAlignment::LEFT, 0, Vec2::ZERO);
    // Nothing changes when the bitmap font cannot produce a label.
    if (label != nullptr)
        setTitleLabelForState(label, state);
}

const std::string& ControlButton::getTitleBMFontForState(State state)
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label != nullptr ? label->getBMFontFilePath() : emptyString();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state)
{
    Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(key(state));
    return sprite != nullptr ? sprite : _backgroundSpriteDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, State state)
{
    if (sprite == nullptr)
    {
        log("ControlButton::setBackgroundSpriteForState: a null sprite is refused");
        return;
    }
    if (Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(key(state)))
    {
        removeChild(previous, true);
        _backgroundSpriteDispatchTable.erase(key(state));
    }
    _backgroundSpriteDispatchTable.insert(key(state), sprite);
    sprite->setVisible(false);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Added at the default z-order, below the labels at z-order 1.
    addChild(sprite);

    // With a zero preferred size the sprite is left unsized, since layout will fit it to the
    // title.
    if (!_preferredSize.equals(Size::ZERO))
    {
        // A size differing first, so that the sprite lays itself out anew.
        sprite->setPreferredSize(Size(_preferredSize.width + 1, _preferredSize.height + 1));
        sprite->setPreferredSize(_preferredSize);
    }
    if (getState() == state)
        needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state)
{
    if (Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(spriteFrame))
        setBackgroundSpriteForState(sprite, state);
}

void ControlButton::setMargins(int marginH, int marginV)
{
    // Both margins are per side: layout adds twice each to the title size.
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

void ControlButton::setTitleLabel(Node* label)
{
    // Holds a retain on the label currently shown; needsLayout swaps it whenever the state
    // changes.
    retainInto(_titleLabel, label);
}

void ControlButton::setBackgroundSprite(Scale9Sprite* sprite)
{
    retainInto(_backgroundSprite, sprite);
}

void ControlButton::setPreferredSize(const Size& size)
{
    if (size.equals(Size::ZERO))
    {
        _doesAdjustBackgroundImage = true;
    }
    else
    {
        _doesAdjustBackgroundImage = false;
        // Pushes the size to every state's background, not only the current one, so a later state
        // switch shows the same size.
        for (auto& entry : _backgroundSpriteDispatchTable)
            entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& anchorPoint)
{
    _labelAnchorPoint = anchorPoint;
    if (_titleLabel != nullptr)
        _titleLabel->setAnchorPoint(anchorPoint);
}

void ControlButton::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected)
{
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted)
{
    // The state is written before Control::setHighlighted so that any layout triggered from there
    // already reads the new state.
    _state = highlighted ? State::HIGH_LIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);

    // Stopping the running zoom by tag keeps two scale actions from fighting during quick press
    // and release.
    if (Action* zoom = getActionByTag(kZoomActionTag))
        stopAction(zoom);
    needsLayout();

    if (_zoomOnTouchDown)
    {
        // Example: with the ratio 1.1 set by init, a press on an enabled, unselected button scales
        // to 1.1 in 0.05 s; release, or a selected or disabled button, scales back to 1.
        const float scale =
            isHighlighted() && isEnabled() && !isSelected() ? _scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(kZoomDuration, scale);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

void ControlButton::needsLayout()
{
    if (!_parentInited)
        return;

    // The previous state's nodes are hidden first, because the current state may pick different
    // nodes and only the chosen ones are shown again at the end.
    if (_titleLabel != nullptr)
        _titleLabel->setVisible(false);
    if (_backgroundSprite != nullptr)
        _backgroundSprite->setVisible(false);
    setLabelAnchorPoint(_labelAnchorPoint);

    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);

    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    setTitleLabel(getTitleLabelForState(_state));
    if (_titleLabel != nullptr)
    {
        auto* text = dynamic_cast<LabelProtocol*>(_titleLabel);
        // An empty current title leaves the label's text as it is, so a label set with its own
        // text keeps it.
        if (text != nullptr && !_currentTitle.empty())
            text->setString(_currentTitle);
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(centre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite != nullptr)
        _backgroundSprite->setPosition(centre);

    // The bounding box is used, so the label's scale counts toward the background size.
    const Size titleSize = _titleLabel != nullptr ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite != nullptr)
    {
        if (_doesAdjustBackgroundImage)
        {
            // Example: a 40x20 title with margins 8 and 2 gives a 56x24 background.
            _backgroundSprite->setContentSize(Size(titleSize.width + _marginH * 2.0f,
                                                   titleSize.height + _marginV * 2.0f));
        }
        else
        {
            Size preferred = _backgroundSprite->getPreferredSize();
            // A preferred width or height of zero or less falls back to the title's, so a sprite
            // with no preference is never smaller than its title.
            if (preferred.width <= 0)
                preferred.width = titleSize.width;
            if (preferred.height <= 0)
                preferred.height = titleSize.height;
            _backgroundSprite->setContentSize(preferred);
        }
    }

    const Rect titleBox = _titleLabel != nullptr ? _titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect backgroundBox =
        _backgroundSprite != nullptr ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    // Both nodes are centred on the same point, so the union's size is the larger of the two in
    // each direction, e.g. 56x24 in the example above.
    setContentSize(rectUnion(titleBox, backgroundBox).size);

    // The nodes were placed at the old centre before sizing; they are moved to the centre of the
    // new content size here.
    const Vec2 newCentre(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel != nullptr)
    {
        _titleLabel->setPosition(newCentre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite != nullptr)
    {
        _backgroundSprite->setPosition(newCentre);
        _backgroundSprite->setVisible(true);
    }
}

void ControlButton::setOpacity(uint8_t opacity)
{
    Node::setOpacity(opacity);
    // Every state's nodes get the change, not only the visible ones, so a later state switch shows
    // matching opacity; the colour overrides below do the same.
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->setOpacity(opacity);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Color3B& color)
{
    Node::setColor(color);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->setColor(color);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
}

bool ControlButton::onTouchBegan(Touch* touch, Event* /*event*/)
{
    // A touch outside the button, on a disabled or hidden button, or under a hidden parent leaves
    // every flag untouched and returns false.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    _isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event* /*event*/)
{
    // When the button is disabled, selected or not pushed by this touch, a move only clears any
    // highlight and sends no event.
    if (!isEnabled() || !_isPushed || isSelected())
    {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    // Four cases by whether the touch is inside and whether the button is highlighted: entering
    // sends DRAG_ENTER, staying inside DRAG_INSIDE, leaving DRAG_EXIT, staying outside
    // DRAG_OUTSIDE.
    if (inside && !isHighlighted())
    {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    }
    else if (inside)
    {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    }
    else if (isHighlighted())
    {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    }
    else
    {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event* /*event*/)
{
    // The flags are reset before the event is sent, so handlers already see the button released.
    _isPushed = false;
    setHighlighted(false);
    // The inside test uses the end position, so releasing outside after dragging out sends
    // TOUCH_UP_OUTSIDE.
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE
                                                     : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

} // namespace extension
} // namespace e2d
