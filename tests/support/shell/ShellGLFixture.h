#pragma once

#include <memory>

#include "support/RenderFixture.h"
#include "support/shell/ShellTestEnvironment.h"
#include "support/shell/TestShellRoot.h"

namespace e2d {
class Scene;
}

namespace e2d_test {

/**
 * The drawing fixture of the shell's overlays: the GL fixture with an empty scene running, the
 * game's saved data in a temporary folder, a fresh shell whose calendar clock is the fixture's virtual clock (from
 * ShellTestEnvironment::kEpoch), and a test root view controller with its overlay host
 * attached (unless a derived fixture registers a root of its own). Points are screen points: (x, y) from the top left, one pixel each.
 */
class ShellGLFixture : public RenderFixture
{
protected:
    ShellGLFixture() = default;
    /** Without the test root, for fixtures that register a root of their own. */
    explicit ShellGLFixture(bool withTestRoot) : _withTestRoot(withTestRoot) {}

    void SetUp() override;
    void TearDown() override;

    /** Draws `count` frames, each followed by a run-loop turn, as the launcher runs them. */
    void frames(int count = 1);
    /** Draws frames (each with its run-loop turn) until the clock has moved on by `seconds`. */
    void seconds(double seconds);
    /** A finger down and up at the screen point. */
    void tapAt(float x, float y, std::intptr_t id = 1);

    /** Pixels inside the screen rectangle that differ clearly from the background (text,
     *  pictures drawn over a flat colour). */
    int inkIn(const e2d::Rect& screenRect, const Rgba& background) const;

    TestShellRoot& root() { return *_root; }
    OverlayHost* host() { return _root->getOverlayHost(); }
    e2d::Scene* scene() const { return _scene; }
    GameDataHome& data() { return *_data; }

private:
    std::unique_ptr<GameDataHome> _data;
    std::unique_ptr<ShellStateReset> _reset;
    std::unique_ptr<TestShellRoot> _root;
    e2d::Scene* _scene = nullptr;
    bool _withTestRoot = true;
};

} // namespace e2d_test
