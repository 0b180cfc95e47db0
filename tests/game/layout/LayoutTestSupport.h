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
 *  scales, the nearly square tablet, and windows wider than tall or nearly square, where the
 *  upright canvas stands centred with the spare width beside it. */
std::vector<FrameSize> testedFrameSizes();
std::string frameSizeName(const ::testing::TestParamInfo<FrameSize>& info);

/** Where the screens' pictures go: $VELMOR_LAYOUT_SCREENS_DIR, else the build's folder. */
std::string layoutScreensFolder();

/**
 * What a look expects of its screen, written as a short list:
 *     Expect("202/23").texts({"设定"}).buttons({"main_btn_decide.png", "main_setting_btn_share.png"})
 * The screen is a path of tags, names or classes from the running scene (as GameWorld finds
 * nodes), or a node of the shell's overlays.
 */
class Expect
{
public:
    explicit Expect(std::string path) : _path(std::move(path)) {}
    Expect(e2d::Node* node, std::string name) : _node(node), _path(std::move(name)), _given(true) {}

    Expect& texts(const std::vector<std::string>& words) { return add(_expected.texts, words); }
    Expect& buttons(const std::vector<std::string>& names) { return add(_expected.buttons, names); }
    Expect& pictures(const std::vector<std::string>& frames) { return add(_expected.pictures, frames); }
    Expect& throughDim(const std::vector<std::string>& words) { return add(_expected.throughDim, words); }
    Expect& hidesOpener()
    {
        _expected.hidesOpener = true;
        return *this;
    }
    /** The node gives a picture its frame, which the pictures drawn in it fill. */
    Expect& fills(e2d::Node* frame, const std::string& name)
    {
        _expected.framed.push_back(ScreenExpectation::Framed{frame, name});
        return *this;
    }

    /** The expectation with the screen's node found in the world. */
    ScreenExpectation in(const GameWorld& world) const;

private:
    Expect& add(std::vector<std::string>& list, const std::vector<std::string>& more)
    {
        list.insert(list.end(), more.begin(), more.end());
        return *this;
    }

    ScreenExpectation _expected;
    e2d::Node* _node = nullptr;
    std::string _path;
    bool _given = false;
};

class LayoutFixture : public GameScreenFixture, public ::testing::WithParamInterface<FrameSize>
{
public:
    /** The world every look is drawn in at the size: the generated pack in a desktop window
     *  of that size, its view scaled as the desktop's launch scales it. */
    static GameWorld::Options lookOptions(const FrameSize& size);

protected:
    GameWorld::Options options() const override;
    void SetUp() override;
    void TearDown() override;

    /** Draws the screen as it stands, writes it to "<folder>/<W>x<H>/<screen>.png" (and, when it
     *  has faults, a copy with them outlined as "<screen>.faults.png") and fails the test with
     *  every fault of the layout check, held to what `expect` says the screen is for. */
    void look(const std::string& screen, const Expect& expect);
    /** The faults the layout check finds on the screen as it stands, drawn but not written. */
    std::vector<LayoutFault> faultsOf(const std::string& screen, const Expect& expect);

    /** A finger down and up on the middle of the node's box on the window, then one frame; fails
     *  the test, pressing nothing, when there is no such node or a finger could not press it:
     *  off the window, or too small (see ScreenLayoutCheck::whyNotPressable). */
    void press(e2d::Node* node, const std::string& what);
    /** Presses the node at the path (tags from the running scene). */
    void press(const std::string& path) { press(find<e2d::Node>(path), path); }
    /** The same for the fixture's taps on a node at a path: what a player could not press is not
     *  tapped. */
    void tap(const std::string& path);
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
