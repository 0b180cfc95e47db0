#pragma once

#include <vector>

#include "foundation/math/Color.h"
#include "support/game/FixturePack.h"

namespace e2d_test {

/** The flat colours of the story sheet's pictures that the pixel tests look for. */
namespace storyColour {
const e2d::Color4B kWindow(200, 230, 255, 255);
const e2d::Color4B kNamePlate(255, 200, 150, 255);
const e2d::Color4B kNextArrow(255, 0, 255, 255);
const e2d::Color4B kButton(40, 120, 40, 255);
const e2d::Color4B kChoice(30, 60, 200, 255);
const e2d::Color4B kLogFrame(230, 230, 200, 255);
const e2d::Color4B kScrollBar(90, 90, 90, 255);
const e2d::Color4B kSlider(250, 120, 0, 255);
const e2d::Color4B kSaveRow(240, 240, 240, 255);
} // namespace storyColour

/**
 * Every picture the message window, the backlog view, the choice screen, the save and load
 * screen and their dialog name, each a rectangle of one colour: the window 300 × 120, its name
 * plate 100 × 24 and next arrow 20 × 14, the four row buttons 60 × 30 (auto and skip in "off" and
 * "on"), the answer button 240 × 40, the backlog frame 280 × 400 with a 10 × 300 bar and a
 * 10 × 30 slider, the save screen's frame 300 × 330 with rows of 270 × 90, and the route icons
 * 40 × 40 in one colour each.
 */
const std::vector<FlatFrame>& storyFrames();

} // namespace e2d_test
