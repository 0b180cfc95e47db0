#pragma once

// The layout check's screens: the game on the generated pack at one frame size, each screen
// looked at as a player sees it and written to a PNG for a reviewer.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/game/GameScreenFixture.h"
#include "support/game/ScreenLayout.h"

namespace e2d {
class Node;
}

namespace e2d_test {

struct FrameSize
{
    int width;
    int height;
};

// Test names and logs show the size, not the struct's bytes.
inline void PrintTo(const FrameSize& size, std::ostream* os)
{
    *os << size.width << "x" << size.height;
}

/** The frame sizes the game's tests use: the design resolution itself, the phone at two
 *  scales, and the nearly square tablet. */
std::vector<FrameSize> testedFrameSizes();
std::string frameSizeName(const ::testing::TestParamInfo<FrameSize>& info);

/** Where the screens' pictures go: $VELMOR_LAYOUT_SCREENS_DIR, else the build's folder. */
std::string layoutScreensFolder();

class LayoutFixture : public GameScreenFixture, public ::testing::WithParamInterface<FrameSize>
{
protected:
    GameWorld::Options options() const override;
    void SetUp() override;
    void TearDown() override;

    /** Draws the screen as it stands, writes it to "<folder>/<W>x<H>/<screen>.png" (and, when it
     *  has faults, a copy with them outlined as "<screen>.faults.png") and fails the test with
     *  every fault of the layout check. */
    void look(const std::string& screen);

    /** A finger down and up on the middle of the node's box on the window, then one frame; fails
     *  the test when there is no such node. */
    void press(e2d::Node* node, const std::string& what);
    /** Presses the node at the path (tags from the running scene). */
    void press(const std::string& path) { press(find<e2d::Node>(path), path); }
    /** Frames pass until the node at the path exists (at most `seconds`). */
    bool waitFor(const std::string& path, float seconds);

    /** Faults found over the whole test, by screen. */
    std::vector<std::pair<std::string, std::vector<LayoutFault>>> found;

private:
    void writePicture(const std::string& screen, const std::vector<LayoutFault>& faults);

    std::unique_ptr<PackPictures> _pictures;
    std::unique_ptr<ScreenLayoutCheck> _check;
    std::string _folder;
};

} // namespace e2d_test
