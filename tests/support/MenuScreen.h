#pragma once

#include <functional>

namespace e2d {
class Menu;
class Ref;
class Scene;
class Texture2D;
} // namespace e2d

namespace e2d_test {

/** A 144 × 24 texture of three 48 × 24 button pictures (red normal, green pressed, grey
 *  disabled), kept by the director's texture cache under `key`. Null without a GL context. */
e2d::Texture2D* makeButtonSheet(const char* key = "button-sheet");

/**
 * A screen as the game builds them: a full-window colour layer, a gradient layer over the top
 * half and a menu of `buttons` image buttons (sprites of the sheet's three pictures, 48 × 24,
 * in a column with a gap of 2 points) calling `callback`. The menu is returned through `menu`
 * when it is not null. Autoreleased; null when the sheet is null.
 */
e2d::Scene* makeMenuScreen(e2d::Texture2D* sheet, int buttons,
                           const std::function<void(e2d::Ref*)>& callback = nullptr,
                           e2d::Menu** menu = nullptr);

} // namespace e2d_test
