/*
 * Wraps a system-font label in a view whose frame follows the label's size. The label is anchored
 * at the view's bottom left. Each change of text re-fits the frame and keeps its origin, so the
 * placement helpers only move the origin.
 */
#include "overlay/OverlayText.h"

#include <cmath>

#include "text/Label.h"

OverlayText* OverlayText::create(const std::string& text, float size, const e2d::Color4B& colour,
                                 Align align, float maxWidth)
{
    OverlayText* view = new OverlayText();
    if (!view->initWithText(text, size, colour, align, maxWidth))
    {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool OverlayText::initWithText(const std::string& text, float size, const e2d::Color4B& colour,
                               Align align, float maxWidth)
{
    if (!initWithFrame(e2d::Rect()))
        return false;
    _text = text;
    const e2d::TextHAlignment horizontal = align == Align::Left     ? e2d::TextHAlignment::LEFT
                                           : align == Align::Centre ? e2d::TextHAlignment::CENTER
                                                                    : e2d::TextHAlignment::RIGHT;
    // A positive width is floored and wraps the text (288.7 becomes 288); a width of 0 gives the
    // label no fixed width.
    const float width = maxWidth > 0.0f ? std::floor(maxWidth) : 0.0f;
    _label = e2d::Label::createWithSystemFont(text, kFontName, size, e2d::Size(width, 0.0f),
                                              horizontal, e2d::TextVAlignment::TOP);
    if (_label == nullptr)
        return false;
    _label->setAnchorPoint(e2d::Vec2::ZERO);
    _label->setPosition(e2d::Vec2::ZERO);
    _label->setTextColor(colour);
    addChild(_label);
    fitToText();
    return true;
}

void OverlayText::fitToText()
{
    const e2d::Size size = _label->getContentSize();
    const e2d::Rect frame = getFrame();
    // Keeps the top-left origin in screen points, so a longer text grows to the right and
    // downwards.
    setFrame(e2d::Rect(frame.origin.x, frame.origin.y, size.width, size.height));
}

void OverlayText::setText(const std::string& text)
{
    // An unchanged text skips both the label update and the re-fit.
    if (text == _text)
        return;
    _text = text;
    _label->setString(text);
    fitToText();
}

void OverlayText::setTextColour(const e2d::Color4B& colour)
{
    _label->setTextColor(colour);
}

void OverlayText::placeAt(float x, float y)
{
    const e2d::Rect frame = getFrame();
    setFrame(e2d::Rect(x, y, frame.size.width, frame.size.height));
}

void OverlayText::centreIn(const e2d::Size& box)
{
    const e2d::Rect frame = getFrame();
    // Example: a 100 × 20 text in a 320 × 44 box lands at (110, 12).
    placeAt(std::round((box.width - frame.size.width) * 0.5f),
            std::round((box.height - frame.size.height) * 0.5f));
}

void OverlayText::centreAcross(float width, float y)
{
    placeAt(std::round((width - getFrame().size.width) * 0.5f), y);
}
