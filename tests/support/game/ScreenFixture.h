#pragma once

#include "support/RenderFixture.h"

#include <cstdint>
#include <string>
#include <vector>

#include "support/game/FixturePack.h"
#include "support/game/GameDataHome.h"
#include "support/game/RecordingAudio.h"

namespace e2d {
class Scene;
} // namespace e2d

namespace e2d_test {

/**
 * The fixture of the game's node tests: the headless view laid out as the game lays it out
 * (320 × 568 design points, fixed height, one pixel a point), a running scene, frames stepped on
 * the director's virtual clock, fingers put down through the view's own entry points, saved data
 * in a temporary folder, the recording audio facade as the sound manager's, and a fixture pack
 * searched through the game's search paths. Screen metrics start uncached in every test.
 *
 * Places are design points from the bottom left, as the nodes count them.
 */
class ScreenFixture : public RenderFixture
{
protected:
    ScreenFixture();

    void SetUp() override;
    void TearDown() override;

    /** Writes the sheet into the pack and loads its frames into the sprite-frame cache. */
    void loadSheet(const std::string& sheet, const std::vector<FlatFrame>& frames);

    /** Runs `count` frames of the frame pump (1/60 s each on the director's clock). */
    void step(int count = 1);
    /** Steps frames until `seconds` of director time have passed (whole frames, at least one). */
    void stepSeconds(float seconds);

    void tap(float x, float y, std::intptr_t id = 1);
    void down(float x, float y, std::intptr_t id = 1);
    void move(float x, float y, std::intptr_t id = 1);
    void up(float x, float y, std::intptr_t id = 1);

    /** The pixel at (x, y) of the last drawn frame. */
    Rgba pixel(int x, int y) const;
    ::testing::AssertionResult pixelNear(int x, int y, const Rgba& expected,
                                         int tolerance = 2) const;

    GameDataHome home;
    RecordingAudio audio;
    FixturePack pack;
    e2d::Scene* scene = nullptr;
};

} // namespace e2d_test
