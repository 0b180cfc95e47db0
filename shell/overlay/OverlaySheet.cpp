/*
 * Builds a full-window modal sheet and keeps it laid out. Every change (adding a line or button,
 * swapping the body, removing a button) updates the owned lists and then calls layoutSubviews.
 * That call restacks the lines and body under the bar and spreads the buttons across the footer.
 * The bar and title text are built once in init. Answer buttons share one flag with the sheet, so
 * only the first of them acts.
 */
#include "overlay/OverlaySheet.h"

#include <algorithm>
#include <cmath>

#include "core/frame/Director.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayStyle.h"
#include "overlay/OverlayText.h"

using namespace OverlayStyle;

namespace {

constexpr float kMargin = 16.0f;
constexpr float kLineGap = 6.0f;

} // namespace

OverlaySheet* OverlaySheet::create(const std::string& title)
{
    OverlaySheet* sheet = new OverlaySheet();
    if (!sheet->init(title))
    {
        delete sheet;
        return nullptr;
    }
    sheet->autorelease();
    return sheet;
}

bool OverlaySheet::init(const std::string& title)
{
    const e2d::Size window = e2d::Director::getInstance()->getVisibleSize();
    if (!initWithFrame(e2d::Rect(e2d::Vec2::ZERO, window)))
        return false;
    _title = title;
    setModal(true);
    setBackgroundColor(kSheet);
    _bar = OverlayView::create(e2d::Rect(0, 0, window.width, kSheetBarHeight));
    _bar->setBackgroundColor(kSheetBar);
    addSubview(_bar);
    _titleText = OverlayText::create(title, OverlayText::kTitleSize, kLightText);
    if (_titleText != nullptr)
        _bar->addSubview(_titleText);
    // Layout is run by hand here, because initWithFrame does not call layoutSubviews.
    layoutSubviews();
    return true;
}

// Text wraps at the sheet's width less one margin on each side: on a 320-point sheet that is 288
// points.
OverlayText* OverlaySheet::addLine(const std::string& text)
{
    OverlayText* line = OverlayText::create(text, OverlayText::kBodySize, kLightText,
                                            OverlayText::Align::Left,
                                            getFrame().size.width - 2 * kMargin);
    if (line == nullptr)
        return nullptr;
    addSubview(line);
    _lines.push_back(line);
    layoutSubviews();
    return line;
}

void OverlaySheet::setBodyView(OverlayView* body)
{
    if (_body != nullptr)
        _body->removeFromSuperview();
    _body = body;
    if (body != nullptr)
        addSubview(body);
    layoutSubviews();
}

OverlayButton* OverlaySheet::addButton(const std::string& title, std::function<void()> action)
{
    OverlayButton* button = OverlayButton::create(title, e2d::Rect(0, 0, 100, kButtonHeight),
                                                  std::move(action));
    if (button == nullptr)
        return nullptr;
    button->setColours(kSheetButton, kSheetButtonPressed, kLightText);
    addSubview(button);
    _buttons.push_back(button);
    layoutSubviews();
    return button;
}

OverlayButton* OverlaySheet::addAnswerButton(const std::string& title,
                                            std::function<void()> action)
{
    // The lambda holds its own copy of the shared flag, so the flag stays valid after the sheet is
    // destroyed. The flag is set before the action runs, so a second tap returns early, even one
    // made from inside the action. The flag is set even when the action is empty.
    return addButton(title, [answered = _answered, action = std::move(action)] {
        if (*answered)
            return;
        *answered = true;
        if (action)
            action();
    });
}

OverlayButton* OverlaySheet::getButton(const std::string& title) const
{
    for (OverlayButton* button : _buttons)
    {
        if (button->getTitle() == title)
            return button;
    }
    return nullptr;
}

void OverlaySheet::removeButton(OverlayButton* button)
{
    auto found = std::find(_buttons.begin(), _buttons.end(), button);
    // A button that is not in the list is ignored, and the layout is not redone.
    if (found == _buttons.end())
        return;
    _buttons.erase(found);
    button->removeFromSuperview();
    layoutSubviews();
}

void OverlaySheet::layoutSubviews()
{
    const e2d::Size size = getFrame().size;
    if (_bar != nullptr)
        _bar->setFrame(e2d::Rect(0, 0, size.width, kSheetBarHeight));
    if (_titleText != nullptr)
        _titleText->centreIn(e2d::Size(size.width, kSheetBarHeight));
    float y = kSheetBarHeight + kMargin;
    for (OverlayText* line : _lines)
    {
        line->placeAt(kMargin, y);
        y += line->getFrame().size.height + kLineGap;
    }
    if (_body != nullptr)
    {
        const e2d::Size body = _body->getFrame().size;
        // The body is centred horizontally. It gets one more gap on top of the one that follows
        // the last line, so its top sits two gaps below that line.
        _body->setFrame(e2d::Rect(std::round((size.width - body.width) * 0.5f), y + kLineGap,
                                  body.width, body.height));
    }
    if (_buttons.empty())
        return;
    const float count = static_cast<float>(_buttons.size());
    // Each button gets the same width, with a margin before, between and after them. For a
    // 320-point sheet and two buttons, floor((320 − 48) / 2) = 136, placed at x 16 and 168. Each
    // button is centred vertically in the footer band, 10 points below the band's top.
    const float width = std::floor((size.width - kMargin * (count + 1)) / count);
    const float top = size.height - kSheetFooterHeight + (kSheetFooterHeight - kButtonHeight) * 0.5f;
    for (size_t i = 0; i < _buttons.size(); ++i)
        _buttons[i]->setFrame(
            e2d::Rect(kMargin + static_cast<float>(i) * (width + kMargin), top, width, kButtonHeight));
}
