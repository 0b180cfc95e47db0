/*
 * Holds the fixed colours and point sizes that the overlay views share, so the alert, sheet,
 * button and spinner code draw from one set of values.
 */
#pragma once

#include "foundation/math/Color.h"

/** The overlays' colours and sizes, in one place. */
namespace OverlayStyle {

const e2d::Color4B kClear(0, 0, 0, 0);
const e2d::Color4B kDim(0, 0, 0, 102);
const e2d::Color4B kText(0, 0, 0, 255);
const e2d::Color4B kLightText(255, 255, 255, 255);
const e2d::Color4B kButtonText(0, 122, 255, 255);
const e2d::Color4B kAlertBox(228, 228, 232, 255);
const e2d::Color4B kButton(250, 250, 250, 255);
const e2d::Color4B kButtonPressed(205, 205, 210, 255);
const e2d::Color4B kSheet(28, 30, 38, 255);
const e2d::Color4B kSheetBar(48, 52, 64, 255);
const e2d::Color4B kSheetButton(70, 76, 92, 255);
const e2d::Color4B kSheetButtonPressed(100, 108, 128, 255);
const e2d::Color4B kSpinnerBack(0, 0, 0, 150);

constexpr float kAlertWidth = 270.0f;
constexpr float kAlertPadding = 16.0f;
constexpr float kButtonHeight = 44.0f;
constexpr float kSheetBarHeight = 44.0f;
// The height of the sheet's bottom band. The sheet centres its buttons vertically in it, 10 points
// below the band's top.
constexpr float kSheetFooterHeight = 64.0f;
constexpr float kSpinnerSide = 37.0f;

} // namespace OverlayStyle
