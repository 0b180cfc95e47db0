/*
 * Checks clipping by rendering each scene with show and reading framebuffer pixels back: a
 * full-screen red child shows red wherever clipping lets it through and black where it is cut. The
 * probe points sit inside the disc, in a corner of the disc's square, and outside the square.
 * Draw-call counts, lifecycle logs, GL stencil-state snapshots and the StencilLayers counters
 * cover the rest. Some tests swap GL entry points through GLCallRecorder or capture log lines with
 * LogLines. These must restore the shared StencilLayers state themselves before the next test
 * runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionManager.h"
#include "renderer/CustomCommand.h"
#include "renderer/StencilLayers.h"
#include "scene/ClippingNode.h"
#include "support/GLCallRecorder.h"
#include "support/StencilState.h"

#include "EffectTestSupport.h"
#include "SceneTestSupport.h"

using namespace e2d;
using e2d_test::kBlack;
using e2d_test::kGreen;
using e2d_test::kRed;
using e2d_test::LogLines;
using e2d_test::Rgba;
using e2d_test::StencilState;

namespace {

// Side in pixels of the square disc picture, so with kDiscOrigin the square spans 100 pixels each
// way.
constexpr int kDisc = 100;
// The disc's square spans 110..210 × 234..334; its centre is (160, 284).
const Vec2 kDiscOrigin(110.0f, 234.0f);
constexpr int kInsideX = 160, kInsideY = 284;   // the disc's centre
// Four pixels in from the square's lower-left corner, so about 4.6 × √2 × 10 ≈ 65 pixels from the
// centre, which is farther than half the 100-pixel side.
constexpr int kCornerX = 114, kCornerY = 238;   // inside the square, outside the disc
constexpr int kOutsideX = 20, kOutsideY = 20;   // outside the square

class ClippingNodeTest : public e2d_test::EffectFixture
{
protected:
    Sprite* disc()
    {
        // A disc picture of kDisc × kDisc pixels with its lower-left corner at kDiscOrigin.
        return pictureSprite("disc", kDisc, kDisc, e2d_test::discPixels(kDisc), kDiscOrigin);
    }

    /** A sprite of one opaque colour covering the rectangle. */
    Sprite* block(const std::string& key, float x, float y, int w, int h)
    {
        // Every texel is opaque, so any alpha threshold keeps the whole rectangle and the stencil
        // is exactly the block.
        const auto white = [](int, int) { return e2d_test::kWhite; };
        return pictureSprite(key, w, h, e2d_test::picturePixels(w, h, white), Vec2(x, y));
    }

    /** A clipping node over a full-screen red child. */
    ClippingNode* clipOverRed(Node* stencil, bool inverted, float threshold)
    {
        // Red covers the whole screen, so each probe reads red where the clip passes and the black
        // clear colour where it cuts.
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setInverted(inverted);
        clip->setAlphaThreshold(threshold);
        clip->addChild(fullScreen(kRed));
        return clip;
    }
};

// Expected colours at the three probe points for one inverted/threshold pair.
struct ClipCase
{
    bool inverted;
    float threshold;
    Rgba inside, corner, outside;
};

TEST_F(ClippingNodeTest, DiscStencilClipsByRectangleOrByAlphaNormalOrInverted)
{
    // At threshold 1.0 the corner passes like the centre, while at 0.5 or 0.1 it is cut, because
    // its texels lie outside the disc. Inverting swaps red and black at every probe.
    const ClipCase cases[] = {
        {false, 1.0f, kRed, kRed, kBlack},   // the sprite's rectangle
        {false, 0.5f, kRed, kBlack, kBlack}, // its opaque texels only
        {true, 1.0f, kBlack, kBlack, kRed},
        {true, 0.5f, kBlack, kRed, kRed},
        {true, 0.1f, kBlack, kRed, kRed}, // the story's spotlight
    };
    for (const ClipCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.inverted ? "inverted" : "normal") + " threshold " +
                     std::to_string(c.threshold));
        Scene* scene = Scene::create();
        scene->addChild(clipOverRed(disc(), c.inverted, c.threshold));
        show(scene);
        EXPECT_TRUE(glPixelIs(kInsideX, kInsideY, c.inside, 2));
        EXPECT_TRUE(glPixelIs(kCornerX, kCornerY, c.corner, 2));
        EXPECT_TRUE(glPixelIs(kOutsideX, kOutsideY, c.outside, 2));
        // The far corner of the 320 × 568 view, which must match the outside probe.
        EXPECT_TRUE(glPixelIs(319, 567, c.outside, 2));
        // One level: the bit's clear, the stencil, the child; nothing merges across the group.
        EXPECT_EQ(drawCalls(), 3);
    }
}

TEST_F(ClippingNodeTest, NestedNodesShowOnlyTheIntersection)
{
    Scene* scene = Scene::create();
    // The outer clip keeps the left half (x < 160) and the inner clip keeps the bottom half (y <
    // 284). Only (80, 140) lies in both.
    ClippingNode* outer = ClippingNode::create(block("left", 0, 0, 160, 568));
    ClippingNode* inner = ClippingNode::create(block("bottom", 0, 0, 320, 284));
    inner->addChild(fullScreen(kRed));
    outer->addChild(inner);
    scene->addChild(outer);
    show(scene);
    EXPECT_TRUE(glPixelIs(80, 140, kRed, 2));
    EXPECT_TRUE(glPixelIs(240, 140, kBlack));
    EXPECT_TRUE(glPixelIs(80, 420, kBlack));
    EXPECT_TRUE(glPixelIs(240, 420, kBlack));
    // Back at −1 and depth 0 only if every nested level undid its own push.
    EXPECT_EQ(StencilLayers::getCurrentLayer(), -1) << "the layer is back at rest after the frame";
    EXPECT_EQ(StencilLayers::getVisitDepth(), 0);
}

TEST_F(ClippingNodeTest, ChildrenBelowZeroAreClippedToo)
{
    Scene* scene = Scene::create();
    ClippingNode* clip = ClippingNode::create(block("left", 0, 0, 160, 568));
    // Z −1 puts this child before the stencil in child order, yet it must still be clipped.
    clip->addChild(fullScreen(kRed, -1));
    clip->addChild(fullScreen(Rgba{0, 255, 0, 128}, 1));
    scene->addChild(clip);
    show(scene);
    // Green at half over red inside; nothing outside.
    EXPECT_TRUE(glPixelIs(80, 284, Rgba{127, 128, 0, 191}, 2));
    EXPECT_TRUE(glPixelIs(240, 284, kBlack));
}

TEST_F(ClippingNodeTest, AnInvisibleNodeDrawsNeitherStencilNorChildren)
{
    Scene* scene = Scene::create();
    ClippingNode* clip = clipOverRed(block("left", 0, 0, 160, 568), true, 1.0f);
    clip->setVisible(false);
    scene->addChild(clip);
    show(scene);
    EXPECT_TRUE(glPixelIs(80, 284, kBlack));
    EXPECT_TRUE(glPixelIs(240, 284, kBlack));
    // Zero means even the stencil clear is skipped, not just the child.
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(ClippingNodeTest, AStencilRunningAnActionMovesTheHole)
{
    Scene* scene = Scene::create();
    Sprite* stencil = disc();
    // Inverted at 0.1, the disc is a black hole in the red. The move shifts it 100 pixels right
    // over 0.5 s.
    stencil->runAction(MoveBy::create(0.5f, Vec2(100.0f, 0.0f)));
    scene->addChild(clipOverRed(stencil, true, 0.1f));
    show(scene);
    EXPECT_TRUE(glPixelIs(kInsideX, kInsideY, kBlack, 2));
    EXPECT_TRUE(glPixelIs(kInsideX + 100, kInsideY, kRed, 2));
    // The test relies on 40 frames covering at least the 0.5 s of the move.
    stepFrames(40);
    EXPECT_TRUE(glPixelIs(kInsideX, kInsideY, kRed, 2));
    EXPECT_TRUE(glPixelIs(kInsideX + 100, kInsideY, kBlack, 2));
}

TEST_F(ClippingNodeTest, TheStencilEntersAfterTheNodeAndLeavesBeforeIt)
{
    std::vector<std::string> log;
    auto* stencil = e2d_test::RecordingNode::create("stencil", &log);
    auto* child = e2d_test::RecordingNode::create("child", &log);
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->addChild(child);
    showInScene(clip);
    std::vector<std::string> lifecycle;
    // Keeps only the lifecycle callbacks, dropping any other entries the recording nodes make
    // while drawing.
    for (const std::string& entry : log)
        if (entry.find(":on") != std::string::npos)
            lifecycle.push_back(entry);
    EXPECT_EQ(lifecycle, (std::vector<std::string>{"child:onEnter", "stencil:onEnter",
                                                   "child:onEnterTransitionDidFinish",
                                                   "stencil:onEnterTransitionDidFinish"}));
    log.clear();
    clip->removeFromParent();
    // The removal log is compared whole: only the child gets a cleanup entry, and the stencil's
    // exit callbacks come before the child's.
    EXPECT_EQ(log, (std::vector<std::string>{"stencil:onExitTransitionDidStart",
                                             "child:onExitTransitionDidStart", "stencil:onExit",
                                             "child:onExit", "child:cleanup"}));
}

TEST_F(ClippingNodeTest, DestructionStopsTheStencilsActions)
{
    Node* stencil = Node::create();
    // The test's own retain keeps the stencil alive past the clip node, so its action count can be
    // read afterwards.
    stencil->retain();
    ActionManager* actions = stencil->getActionManager();
    {
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->retain();
        stencil->runAction(MoveBy::create(5.0f, Vec2(10.0f, 0.0f)));
        EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(stencil), 1);
        // Draining the pool drops create's autorelease, so the release below is the clip node's
        // last reference and destroys it.
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        clip->release();
    }
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(stencil), 0);
    // Only the test's retain is left once the clip node has let go of the stencil.
    EXPECT_EQ(stencil->getReferenceCount(), 1u);
    stencil->release();
}

TEST_F(ClippingNodeTest, EveryStencilValueTheTestFlagAndTheDepthMaskAreRestored)
{
    // Run with the stencil test both enabled and disabled beforehand, since the clip node must
    // restore either state.
    for (bool enabled : {false, true})
    {
        SCOPED_TRACE(enabled ? "stencil test on before" : "stencil test off before");
        StencilState before;
        StencilState after;
        CustomCommand set;
        // Runs at render time, just before the clip node (z 0 against its z 1), and sets every
        // stencil value to something unusual.
        set.func = [&]() {
            if (enabled)
                glEnable(GL_STENCIL_TEST);
            else
                glDisable(GL_STENCIL_TEST);
            glStencilMask(0x3C);
            glStencilFunc(GL_GEQUAL, 0x55, 0xC3);
            glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
            glDepthMask(GL_FALSE);
            before = StencilState::read();
        };
        CustomCommand get;
        get.func = [&]() {
            // Reads the state just after the clip node (z 2), then resets the defaults so later
            // frames start from them.
            after = StencilState::read();
            // Back to what the director expects for the frames after.
            glDisable(GL_STENCIL_TEST);
            glStencilMask(0xFF);
            glStencilFunc(GL_ALWAYS, 0, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glDepthMask(GL_TRUE);
        };
        auto hook = [](CustomCommand* command) {
            // Each time the command node draws, this re-initialises the command so it is queued
            // that frame.
            return [command](Renderer*, const Mat4&) { command->init(0.0f); };
        };
        Scene* scene = Scene::create();
        scene->addChild(e2d_test::CommandNode::create({&set}, hook(&set)), 0);
        scene->addChild(clipOverRed(disc(), true, 0.5f), 1);
        scene->addChild(e2d_test::CommandNode::create({&get}, hook(&get)), 2);
        show(scene);
        EXPECT_EQ(before.enabled, enabled ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(before.values[1], GL_GEQUAL) << "the setter ran";
        // Equal snapshots mean the clip node put back every stencil value, the test flag and the
        // depth mask exactly as it found them.
        EXPECT_TRUE(before == after);
        EXPECT_EQ(after.depthMask, GL_FALSE);
    }
}

TEST_F(ClippingNodeTest, WithoutStencilNoChildShowsAndInvertedEveryChildShows)
{
    for (bool inverted : {false, true})
    {
        SCOPED_TRACE(inverted ? "inverted" : "normal");
        Scene* scene = Scene::create();
        // With no stencil there is nothing to draw into the bit: normal mode hides every child,
        // and inverted mode shows every child everywhere.
        scene->addChild(clipOverRed(nullptr, inverted, 0.5f));
        show(scene);
        const Rgba expected = inverted ? kRed : kBlack;
        EXPECT_TRUE(glPixelIs(kInsideX, kInsideY, expected));
        EXPECT_TRUE(glPixelIs(kOutsideX, kOutsideY, expected));
    }
}

TEST_F(ClippingNodeTest, NineNestedLevelsOnEightBitsSkipTheNinthStencilOnce)
{
    ASSERT_EQ(StencilLayers::getStencilBits(), 8) << "the headless framebuffer has 8 bits";
    LogLines lines;
    Scene* scene = Scene::create();
    Node* parent = scene;
    // Level i lets through x >= 10 × (i + 1): the ninth would cut at 90.
    for (int level = 0; level < 9; ++level)
    {
        // Level i keeps x ≥ 10 × (i + 1): the eighth level (i = 7) cuts at 80 and the ninth at 90.
        const float left = 10.0f * static_cast<float>(level + 1);
        ClippingNode* clip = ClippingNode::create(
            block("level" + std::to_string(level), left, 0, 320 - static_cast<int>(left), 568));
        parent->addChild(clip);
        parent = clip;
    }
    parent->addChild(fullScreen(kRed));
    show(scene);
    // 75 < 80, so the eighth level's bit still cuts here.
    EXPECT_TRUE(glPixelIs(75, 284, kBlack)) << "the eighth level still clips";
    // 85 would be cut by the ninth level at 90, but with all eight bits in use that level draws no
    // stencil and lets its children through.
    EXPECT_TRUE(glPixelIs(85, 284, kRed)) << "the ninth has no bit: its stencil is not drawn";
    EXPECT_TRUE(glPixelIs(200, 284, kRed));
    // The warning is logged once for the frame, not once per child or per draw.
    EXPECT_EQ(lines.countContaining("no stencil bit is left for nesting level 8"), 1)
        << lines.joined();
    EXPECT_EQ(StencilLayers::getCurrentLayer(), -1);
    EXPECT_EQ(StencilLayers::getVisitDepth(), 0);
}

TEST_F(ClippingNodeTest, WithoutStencilBufferChildrenAreDrawnUnclipped)
{
    e2d::gl::load();
    // Static, so the capture-less replacement lambda can reach the real entry point.
    static auto realGetIntegerv = e2d::gl::entries.GetIntegerv;
    e2d_test::GLCallRecorder recorder;
    // A framebuffer without stencil bits; every other query is GL's.
    recorder.calls().GetIntegerv.replacement = [](GLenum name, GLint* value) {
        if (name == GL_STENCIL_BITS)
            *value = 0;
        else
            realGetIntegerv(name, value);
    };
    // Forces StencilLayers to query the bit count again, now through the replacement that answers
    // 0. The reset at the end makes later tests query the real buffer.
    StencilLayers::reset();
    LogLines lines;
    Scene* scene = Scene::create();
    scene->addChild(clipOverRed(block("left", 0, 0, 160, 568), false, 1.0f));
    show(scene);
    EXPECT_EQ(StencilLayers::getStencilBits(), 0);
    EXPECT_TRUE(glPixelIs(80, 284, kRed));
    EXPECT_TRUE(glPixelIs(240, 284, kRed)) << "no stencil: nothing clips";
    // With no bits, no stencil function is set at all, not even a pass-all one.
    EXPECT_EQ(recorder.calls().StencilFunc.count, 0);
    EXPECT_EQ(lines.countContaining("no stencil bit is left for nesting level 0"), 1)
        << lines.joined();
    StencilLayers::reset();
}

TEST_F(ClippingNodeTest, TwoThresholdsInOneFrameEachClipAtTheirOwn)
{
    // Alpha grows from 0 at the left edge to 1 at the right edge of each 160-wide stencil.
    const e2d_test::Bytes ramp = e2d_test::picturePixels(160, 64, [](int x, int) {
        // Integer division maps x = 0 to alpha 0 and x = 159 to 255. For example, x = 20 gives
        // 5100/159 = 32, about 0.13, and x = 150 gives 240, about 0.94.
        const auto a = static_cast<std::uint8_t>((x * 255) / 159);
        return Rgba{a, a, a, a};
    });
    Scene* scene = Scene::create();
    ClippingNode* low =
        clipOverRed(pictureSprite("rampA", 160, 64, ramp, Vec2(0, 200)), false, 0.2f);
    ClippingNode* high =
        clipOverRed(pictureSprite("rampB", 160, 64, ramp, Vec2(160, 200)), false, 0.8f);
    scene->addChild(low);
    scene->addChild(high);
    show(scene);
    EXPECT_TRUE(glPixelIs(20, 230, kBlack)) << "alpha 0.13 is at or below 0.2";
    EXPECT_TRUE(glPixelIs(50, 230, kRed)) << "alpha 0.31 passes 0.2";
    // The second ramp starts at x = 160, so screen x 210 reads ramp column 50 (alpha about 0.31)
    // against the higher threshold.
    EXPECT_TRUE(glPixelIs(160 + 50, 230, kBlack)) << "alpha 0.31 is at or below 0.8";
    EXPECT_TRUE(glPixelIs(160 + 150, 230, kRed)) << "alpha 0.94 passes 0.8";
}

} // namespace
