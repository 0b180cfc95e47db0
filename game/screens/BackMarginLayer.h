#pragma once

#include <new>
#include <string>

#include "foundation/base/Macros.h"
#include "scene/Layer.h"

/**
 * The side margins of a window wider than the game's picture column (as wide as the common
 * background "main_back_common.png", centred): a strip of margin art grows outwards from each
 * edge of the column, and each strip carries its decoration in the middle when the strip is wide
 * enough for it. The title, the game scene and the chapter end put it above everything else.
 */
class BackMarginLayer : public e2d::Layer
{
public:
    /** Tags (and z-orders): both strips at 1, both decorations at 2. */
    enum
    {
        kTagStrip = 1,
        kTagDecoration = 2,
    };
    static const char* const kColumnFrame;     // "main_back_common.png"
    static const char* const kStripFrame;      // "main_margin_back.png"
    static const char* const kLeftDecoration;  // "main_margin_left.png"
    static const char* const kRightDecoration; // "main_margin_right.png"

    E2D_CREATE_FUNC(BackMarginLayer)

    bool init() override;
    std::string getDescription() const override;

    /** The width of each strip: (window width - column width) / 2, below 0 on a narrow
     *  window; the column is measured from its frame (0 wide without it). */
    static float marginWidth();
    /** The left edge of the centred column, the same number. */
    static float columnLeft() { return marginWidth(); }
    /** The right edge of the centred column. */
    static float columnRight();

protected:
    BackMarginLayer() = default;
};
