#pragma once

#include <functional>
#include <string>

#include "foundation/math/Rect.h"

namespace e2d {
class Label;
class Ref;
class MenuItemSprite;
class Node;
class ParticleSystemQuad;
class Ref;
class Sprite;
class SpriteFrame;
} // namespace e2d

/**
 * Small helpers of the screens, the chapters and the game layer: sprites made from names,
 * a node's picture swapped to a named frame, a button's touch area enlarged, and the text
 * helpers that fill the player's names into a line.
 */
class CommonHelper
{
public:
    /** The sprite of the sprite frame of that name when a loaded sheet has one, else of the image
     *  file of that name when it exists, else null (one log line; none for an empty name). */
    static e2d::Sprite* createSpriteByName(const std::string& name);
    /** createSpriteByName, anchored at its middle and standing at the point (null likewise). */
    static e2d::Sprite* createCentredSprite(const std::string& name, float x, float y);
    /** The sprite frame of that name in a loaded sheet, or null (no log line): for pictures that
     *  go onto a sprite that stands, or into a mask. */
    static e2d::SpriteFrame* findSpriteFrame(const std::string& name);
    /** The particle system of the list file, or null with one log line when the file is missing
     *  or cannot be read. */
    static e2d::ParticleSystemQuad* createParticleByName(const std::string& file);

    /** Hears the name of every picture and particle list asked for through the three above,
     *  before it is looked up. */
    using RequestObserver = std::function<void(const std::string& name)>;
    /** Test seam: the one observer (an empty one removes it). */
    static void setRequestObserver(RequestObserver observer);
    /** The screens' plain button: sprites of one picture (see createSpriteByName), the pressed
     *  one and (with `disabledImage`) the disabled one tinted grey (166, 166, 166). Null, with
     *  the sprite's log line, without the picture. */
    static e2d::MenuItemSprite* createGreyPressButton(const std::string& name,
                                                      const std::function<void(e2d::Ref*)>& action,
                                                      bool disabledImage = true);
    /** A TrueType label with no fixed box; null, with one log line naming the font, when the
     *  font cannot be loaded. */
    static e2d::Label* createTTFLabel(const std::string& text, const std::string& fontFile,
                                      float fontSize);
    /** From the next frame on the node (a sprite) shows the named frame: a one-frame animation
     *  of 1/60 s that keeps the frame when it ends. A null node or name, or a frame no loaded
     *  sheet has, changes nothing (the last with a log line). */
    static void runSingleFrameAnimation(e2d::Node* node, const char* frameName);
    /** The same on the button's normal, selected and disabled pictures, those it has. */
    static void setMenuItemSpriteFrame(e2d::MenuItemSprite* item, const char* frameName);
    /** scaleMenuItemXY with the factor on both axes. */
    static void scaleMenuItem(e2d::MenuItemSprite* item, const std::string& frameName,
                              float factor);
    /**
     * Makes the button's touch area the named frame's size times the factors while the picture
     * keeps its size: the button is scaled, its three pictures are made transparent, and a
     * sprite of the frame, scaled back by the factors, shows at its middle. A missing button,
     * picture or frame, or a size or factor of zero, changes nothing and logs one line.
     */
    static void scaleMenuItemXY(e2d::MenuItemSprite* item, const std::string& frameName,
                                float scaleX, float scaleY);

    /** Where a page screen's frame and title plate came to stand. */
    struct PageFrame
    {
        /** The frame's box; a point at the window's middle without the picture. */
        e2d::Rect frame;
        /** The plate's box; a point midway between the frame's top and the window's without
         *  the picture. */
        e2d::Rect plate;
    };
    /** The frame of the page screens (profile, album, store), each picture at its tag and
     *  z-order: the common background and the large frame at the window's middle, the title
     *  plate midway between the frame's top and the window's. A missing picture is left out. */
    static PageFrame addPageFrame(e2d::Node* screen, int backTag, int frameTag, int plateTag);
    /** The page arrows of a menu: the left one hidden on the first page, the right one on the
     *  last; a missing arrow is passed over. */
    static void showPageArrows(e2d::Node* menu, int leftTag, int rightTag, int page, int pages);

    /** The surname placeholder and the given-name placeholder of the scenario texts. */
    static const char* const kSurnamePlaceholder;   // "*苗字*"
    static const char* const kGivenNamePlaceholder; // "*名前*"

    /** Every match of the pattern replaced, searching on after each inserted replacement (a
     *  replacement holding the pattern is not searched again). An empty pattern changes
     *  nothing. */
    static std::string replaceAll(const std::string& text, const std::string& pattern,
                                  const std::string& replacement);
    /** "*苗字*" becomes the surname, then "*名前*" the given name. */
    static std::string replaceNamePlaceholders(const std::string& text, const std::string& surname,
                                               const std::string& givenName);
};
