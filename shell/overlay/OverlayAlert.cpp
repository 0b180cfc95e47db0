/*
 * Builds a modal alert: a dimmed backdrop the size of the overlay host, with a centred box holding
 * the title, the message and a column of buttons. Layout runs when the alert is shown, once the
 * host's size is known. Each button's action calls dismissWithButtonIndex with its own index,
 * which removes the alert and hands that index to the handler at most once. alertsIn finds alerts
 * among a host's subviews by their dynamic type.
 */
#include "overlay/OverlayAlert.h"

#include <cmath>

#include "foundation/base/Log.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlayStyle.h"
#include "overlay/OverlayText.h"
#include "overlay/ShellRoot.h"

using namespace OverlayStyle;

OverlayAlert* OverlayAlert::create(const std::string& title, const std::string& message,
                                   const std::string& cancel,
                                   const std::vector<std::string>& others, int tag,
                                   Handler handler)
{
    OverlayAlert* alert = new OverlayAlert();
    // A failed init deletes the object outright, as nothing else refers to it yet.
    if (!alert->init(title, message, cancel, others, tag, std::move(handler)))
    {
        delete alert;
        return nullptr;
    }
    alert->autorelease();
    return alert;
}

bool OverlayAlert::init(const std::string& title, const std::string& message,
                        const std::string& cancel, const std::vector<std::string>& others,
                        int tag, Handler handler)
{
    if (!initWithFrame(e2d::Rect()))
        return false;
    _title = title;
    _message = message;
    _handler = std::move(handler);
    setTag(tag);
    setModal(true);
    setBackgroundColor(kDim);

    _box = OverlayView::create();
    _box->setBackgroundColor(kAlertBox);
    addSubview(_box);
    // Text wraps at the box width less the padding on both sides.
    const float textWidth = kAlertWidth - 2 * kAlertPadding;
    if (!title.empty())
    {
        _titleText = OverlayText::create(title, OverlayText::kTitleSize, kText,
                                         OverlayText::Align::Centre, textWidth);
        // A text view that cannot be made is skipped rather than failing the alert; layout checks
        // the same pointers.
        if (_titleText != nullptr)
            _box->addSubview(_titleText);
    }
    if (!message.empty())
    {
        _messageText = OverlayText::create(message, OverlayText::kBodySize, kText,
                                           OverlayText::Align::Centre, textWidth);
        if (_messageText != nullptr)
            _box->addSubview(_messageText);
    }
    std::vector<std::string> titles;
    // Cancel goes first so its index is 0, matching getCancelButtonIndex; the others follow from
    // 1, or from 0 when there is no cancel.
    _hasCancel = !cancel.empty();
    if (_hasCancel)
        titles.push_back(cancel);
    titles.insert(titles.end(), others.begin(), others.end());
    for (size_t i = 0; i < titles.size(); ++i)
    {
        const int index = static_cast<int>(i);
        OverlayButton* button =
            OverlayButton::create(titles[i], e2d::Rect(0, 0, kAlertWidth, kButtonHeight),
                                  [this, index] { dismissWithButtonIndex(index); });
        // One button that cannot be made fails the whole alert, and create then deletes it.
        if (button == nullptr)
            return false;
        _box->addSubview(button);
        _buttons.push_back(button);
    }
    return true;
}

void OverlayAlert::layoutSubviews()
{
    const e2d::Size window = getFrame().size;
    float y = kAlertPadding;
    if (_titleText != nullptr)
    {
        _titleText->centreAcross(kAlertWidth, y);
        // Four points separate the title from the message.
        y += _titleText->getFrame().size.height + 4.0f;
    }
    if (_messageText != nullptr)
    {
        _messageText->centreAcross(kAlertWidth, y);
        y += _messageText->getFrame().size.height;
    }
    y += kAlertPadding;
    // One point between buttons lets the box's colour draw the separators.
    for (OverlayButton* button : _buttons)
    {
        y += 1.0f;
        button->setFrame(e2d::Rect(0, y, kAlertWidth, kButtonHeight));
        y += kButtonHeight;
    }
    // The box is centred and rounded to whole points: in a window 480 high, a column 200 high puts
    // the box at y 140.
    _box->setFrame(e2d::Rect(std::round((window.width - kAlertWidth) * 0.5f),
                             std::round((window.height - y) * 0.5f), kAlertWidth, y));
}

bool OverlayAlert::show()
{
    ShellRoot* root = ShellRoot::current();
    if (root == nullptr || root->getOverlayHost() == nullptr)
    {
        e2d::log("shell: no root view for the alert \"%s\"", _title.c_str());
        return false;
    }
    showIn(root->getOverlayHost());
    return true;
}

void OverlayAlert::showIn(OverlayHost* host)
{
    // The backdrop takes the host's whole size, so its dim covers the window and, being modal, it
    // stops touches to views behind it.
    setFrame(e2d::Rect(e2d::Vec2::ZERO, host->getFrame().size));
    // Laid out before it joins the host, so the box is placed for the new size.
    layoutSubviews();
    host->addSubview(this);
}

void OverlayAlert::dismissWithButtonIndex(int index)
{
    if (index < 0 || index >= getButtonCount())
        return;
    // The handler may show another alert; this one must stay alive until it returns.
    retain();
    removeFromSuperview();
    // Moving the handler out first means it runs at most once, even if it causes this alert to be
    // dismissed again.
    Handler handler = std::move(_handler);
    _handler = nullptr;
    if (handler)
        handler(this, index);
    release();
}

OverlayButton* OverlayAlert::getButton(int index) const
{
    // Indices out of range, negative included, give nullptr.
    return index >= 0 && index < getButtonCount() ? _buttons[static_cast<size_t>(index)] : nullptr;
}

const e2d::Rect& OverlayAlert::getBoxFrame() const
{
    return _box->getFrame();
}

std::vector<OverlayAlert*> OverlayAlert::alertsIn(OverlayHost* host)
{
    std::vector<OverlayAlert*> alerts;
    if (host == nullptr)
        return alerts;
    for (OverlayView* view : host->getSubviews())
    {
        // Other subviews are skipped; the order is that of the host's subview list.
        if (OverlayAlert* alert = dynamic_cast<OverlayAlert*>(view))
            alerts.push_back(alert);
    }
    return alerts;
}
