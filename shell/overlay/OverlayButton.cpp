/*
 * Implements a tappable overlay view that switches between a normal and a pressed background
 * colour and runs a stored action on a tap. The overlay host feeds it touch began, ended and
 * cancelled calls; a touch that ends inside calls press, which runs the action only while the
 * button is enabled. The title label may be missing, and every method checks it for null.
 */
#include "overlay/OverlayButton.h"

#include "overlay/OverlayStyle.h"
#include "overlay/OverlayText.h"

OverlayButton* OverlayButton::create(const std::string& title, const e2d::Rect& frame,
                                     std::function<void()> action)
{
    OverlayButton* button = new OverlayButton();
    if (!button->initWithTitle(title, frame, std::move(action)))
    {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool OverlayButton::initWithTitle(const std::string& title, const e2d::Rect& frame,
                                  std::function<void()> action)
{
    if (!initWithFrame(frame))
        return false;
    _title = title;
    _action = std::move(action);
    _normal = OverlayStyle::kButton;
    _pressed = OverlayStyle::kButtonPressed;
    setInteractive(true);
    setBackgroundColor(_normal);
    _label = OverlayText::create(title, OverlayText::kButtonSize, OverlayStyle::kButtonText,
                                 OverlayText::Align::Centre, frame.size.width);
    if (_label != nullptr)
        addSubview(_label);
    layoutSubviews();
    return true;
}

void OverlayButton::layoutSubviews()
{
    if (_label != nullptr)
        _label->centreIn(getFrame().size);
}

void OverlayButton::setColours(const e2d::Color4B& normal, const e2d::Color4B& highlighted,
                               const e2d::Color4B& text)
{
    _normal = normal;
    _pressed = highlighted;
    // New colours show at once, keeping whatever highlight the button has now.
    setBackgroundColor(_highlighted ? _pressed : _normal);
    if (_label != nullptr)
        _label->setTextColour(text);
}

void OverlayButton::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Disabling during a touch drops the highlight, so a disabled button does not stay dark.
    if (!enabled)
        setHighlighted(false);
}

void OverlayButton::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    setBackgroundColor(highlighted ? _pressed : _normal);
}

void OverlayButton::press()
{
    if (_enabled && _action)
    {
        // The action may remove this button (an alert that closes): keep it alive meanwhile.
        retain();
        // Running a copy keeps the callable alive even if the action replaces the button's own
        // _action.
        std::function<void()> action = _action;
        action();
        release();
    }
}

bool OverlayButton::onTouchBegan(const e2d::Vec2&)
{
    if (_enabled)
        setHighlighted(true);
    // The touch is claimed even when disabled, so the host keeps following the finger; the tap
    // that follows then does nothing in press.
    return true;
}

void OverlayButton::onTouchEnded(const e2d::Vec2&, bool inside)
{
    setHighlighted(false);
    if (inside)
        press();
}

void OverlayButton::onTouchCancelled()
{
    setHighlighted(false);
}
