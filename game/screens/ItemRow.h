#pragma once

#include <functional>

#include "foundation/math/Color.h"

namespace e2d {
class Label;
class MenuItemSprite;
class Node;
} // namespace e2d

/**
 * The large row buttons of the item screen and the video offer: each of the button's three
 * pictures carries the same icon, name plate and description, tinted with the picture's colour
 * (white for the normal picture, grey for the pressed and the disabled one), and the picture
 * itself takes that colour last. A part that cannot be made is left out with its log line.
 */
class ItemRow
{
public:
    struct Look
    {
        const char* icon;
        const char* namePlate;
        const char* description;
        /** The icon's tag; the name plate and the description follow it. */
        int firstTag;
    };
    /** Adds the screen's own parts to one picture, in that picture's colour. */
    using Extra = std::function<void(e2d::Node* image, const e2d::Color3B& colour)>;

    static constexpr float kDescriptionSize = 11.0f;
    static const char* const kDescriptionFont; // "M+1P+IPAG.ttf"

    static void decorate(e2d::MenuItemSprite* button, const Look& look, const Extra& extra);
    /** A label of the rows: the node black, the text in the colour. */
    static e2d::Label* createLabel(const char* text, const char* font, float size,
                                   const e2d::Color3B& colour);
};
