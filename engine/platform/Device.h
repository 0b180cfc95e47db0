#pragma once

#include <functional>

#include "foundation/base/Data.h"
#include "platform/FontDefinition.h"

namespace e2d {

/** The device's services: screen density, the accelerometer switch, and text drawn into RGBA
 *  bitmaps for text textures. Frame thread only. */
class Device
{
public:
    /** Where a text sits in its bitmap: the low four bits horizontal (1 left, 2 right, 3 centre),
     *  the high four vertical (1 top, 2 bottom, 3 centre). */
    enum class TextAlign : unsigned char
    {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    /** Dots per inch, asked of the provider on the first call and kept. */
    static int getDPI();
    /** The view back end installs how its screen's density is found; an empty function restores
     *  the default (DPIProvider::headless). The next getDPI asks it again, once. */
    static void setDPIProvider(std::function<int()> provider);

    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    /**
     * Draws the text into a premultiplied RGBA bitmap, top row first, and sets its size and the
     * premultiplied flag. The font is the definition's name (a bundled font file, then an
     * installed family), else the system font; characters it lacks come from the system font and
     * then a CJK font. An empty result leaves the out-values untouched: null text, no font, a
     * nothing-sized bitmap, or a side beyond the largest texture (logged).
     */
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition,
                                      TextAlign align, int& width, int& height,
                                      bool& hasPremultipliedAlpha);

private:
    Device() = delete;
};

/** Shows a notice with one button. Either text may be null. Returns at once. */
void MessageBox(const char* msg, const char* title);

/** Who shows MessageBox's notices; an empty function restores the default, which logs one line
 *  with both texts. */
void setMessageBoxHandler(std::function<void(const char* msg, const char* title)> handler);

} // namespace e2d
