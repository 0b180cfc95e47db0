#pragma once

#include <string>

#include "overlay/OverlayView.h"

namespace e2d {
class Label;
}

/**
 * A text of the overlays: a system-font label (DejaVu Sans; characters it lacks come from the
 * CJK fallback), so the shell draws without the content pack. The view's frame takes the text's
 * size; a maximum width wraps it.
 */
class OverlayText : public OverlayView
{
public:
    enum class Align
    {
        Left,
        Centre,
        Right,
    };

    static constexpr const char* kFontName = "DejaVu Sans";
    static constexpr float kTitleSize = 17.0f;
    static constexpr float kBodySize = 13.0f;
    static constexpr float kButtonSize = 17.0f;
    static constexpr float kCaptionSize = 12.0f;

    /** `maxWidth` 0: one line per line of the text. */
    static OverlayText* create(const std::string& text, float size, const e2d::Color4B& colour,
                               Align align = Align::Left, float maxWidth = 0.0f);
    bool initWithText(const std::string& text, float size, const e2d::Color4B& colour,
                      Align align, float maxWidth);

    void setText(const std::string& text);
    const std::string& getText() const { return _text; }
    void setTextColour(const e2d::Color4B& colour);

    /** Moves the frame's origin so the text stands at (x, y) (its top left). */
    void placeAt(float x, float y);
    /** Centres the text in a box of the size (origin 0, 0 of the superview). */
    void centreIn(const e2d::Size& box);
    /** Centres the text horizontally in a width, its top at y. */
    void centreAcross(float width, float y);

    e2d::Label* getLabel() const { return _label; }

protected:
    std::string describedText() const override { return _text; }

private:
    void fitToText();

    std::string _text;
    e2d::Label* _label = nullptr;
};
