#pragma once

#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/time/Clock.h"
#include "platform/E2DEAGLView.h"
#include "support/LogLines.h"
#include "support/TempDir.h"

namespace e2d {
class Director;
class GLView;
class HeadlessView;
} // namespace e2d

namespace e2d_test {

using Rgba = std::array<std::uint8_t, 4>;

// The colours the pixel tests draw with, opaque unless said.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
/** Transparent black, what a cleared screen reads. */
constexpr Rgba kClear{0, 0, 0, 0};

/** "(r, g, b, a)" for failure messages. */
std::string describe(const Rgba& colour);

/**
 * The fixture of every GL test: a director drawing headless into one 320×568 view (content
 * scale 1) on a virtual clock, with user data in a temporary folder.
 *
 * The view (and its GL context) is made once per test program and kept; each test gets a fresh
 * director and GL view around it, is resized back to 320×568 and ends with its text input reset
 * (no field in the slot, keyboard closed) and the director's purge.
 * A test that purged the director itself calls attachView() to go on drawing. Frames are stepped
 * through the real frame pump; input goes in through the view's own entry points.
 */
class GLFixture : public ::testing::Test
{
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 568;

protected:
    void SetUp() override;
    void TearDown() override;

    e2d::Director* director() const;
    e2d::GLView* glView() const;
    e2d::HeadlessView* view() const;
    e2d::VirtualClock& clock() { return _clock; }

    /** Gives the director a fresh GL view around the shared headless view (made on the first
     *  call), laid out at 320×568 first; its context is current afterwards. */
    void attachView();
    /** The layer becomes (width × height) pixels; true when the framebuffer is complete. */
    bool resize(int width, int height);

    /** Runs `count` ticks of the frame pump, moving the clock to each tick. A stopped pump
     *  still gets the clock moved 1/60 s per frame. */
    void stepFrames(int count);

    /** RGBA rows top-down; (x, y) the top-left corner in pixels from the view's top left. */
    std::vector<std::uint8_t> readPixels(int x, int y, int width, int height) const;
    Rgba pixelAt(int x, int y) const;
    /** Whether the pixel is `expected`, each channel within ±tolerance. */
    ::testing::AssertionResult pixelIs(int x, int y, const Rgba& expected, int tolerance = 0) const;
    static bool near(const Rgba& actual, const Rgba& expected, int tolerance);

    // Input through the view's own entry points: pixels, origin top left.
    void touchDown(std::intptr_t id, float x, float y);
    void touchMove(std::intptr_t id, float x, float y);
    void touchUp(std::intptr_t id, float x, float y);
    void touchCancel(std::intptr_t id, float x, float y);
    /** One onCharacter per code point of the UTF-8 text. */
    void type(const std::string& utf8);
    void key(e2d::ViewKey key);
    void paste(const std::string& utf8);
    /** Cancels every finger still down; teardown does it too. */
    void cancelFingers();
    /** The fingers down now. */
    const std::map<std::intptr_t, std::array<float, 2>>& fingersDown() const { return _fingers; }

private:
    void touch(int phase, std::intptr_t id, float x, float y);
    /** Empties the text-field slot, resigns every responder (the keyboard closes), drops marked
     *  text and moves the view back to portrait at its creation frame. */
    void resetTextInput();

    e2d::VirtualClock _clock;
    TempDir _dataHome;
    ScopedEnv _dataHomeEnv{"XDG_DATA_HOME", _dataHome.path()};
    std::map<std::intptr_t, std::array<float, 2>> _fingers;
};

} // namespace e2d_test
