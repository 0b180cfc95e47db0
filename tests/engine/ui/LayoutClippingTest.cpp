/*
 * GL pixel tests of layout clipping with the stencil and scissor types. Each test fills a clipping
 * layout with a red layer larger than the clip, renders, and probes pixels just inside and just
 * outside the expected rectangle. The cases cover anchoring, mirroring, scissors nested in
 * scissors, stencils and scroll views, a moving parent, reparenting, stencil layouts mixed with
 * clipping nodes, running out of stencil bits, and restoring stencil state for later draws. The
 * window is 320 × 568.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/base/AutoreleasePool.h"
#include "extension/ScrollView.h"
#include "platform/linux/GL.h"
#include "renderer/CustomCommand.h"
#include "renderer/StencilLayers.h"
#include "scene/ClippingNode.h"
#include "scene/DrawNode.h"
#include "scene/LayerColor.h"
#include "support/LogLines.h"
#include "support/StencilState.h"

#include "UiTestSupport.h"

using namespace e2d;
using namespace e2d::ui;
using e2d_test::kBlack;
using e2d_test::kBlue;
using e2d_test::kGreen;
using e2d_test::kRed;
using e2d_test::LogLines;
using e2d_test::Rgba;
using e2d_test::StencilState;

namespace {

class LayoutClippingTest : public e2d_test::UiFixture
{
protected:
    /** A red layer over the whole window, for a child of a node whose lower left is at `origin`
     *  in the world. */
    static LayerColor* redCover(const Vec2& origin, int z = 0)
    {
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 320, 568);
        // Shifting by -origin puts the layer's lower left at world (0, 0), so it covers the window
        // whatever its parent's position.
        red->setPosition(Vec2(-origin.x, -origin.y));
        red->setLocalZOrder(z);
        return red;
    }

    /** A red layer far larger than the window, so that it covers whatever the clip is. */
    static LayerColor* redEverywhere()
    {
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 2000, 2000);
        // Spans -1000..1000 on both axes, so the red still covers the clip after the layout or its
        // parent moves.
        red->setPosition(Vec2(-1000, -1000));
        return red;
    }

    /** A clipping layout of the type over (x, y, w, h). */
    static Layout* clipping(Layout::ClippingType type, float x, float y, float w, float h)
    {
        Layout* layout = e2d_test::layoutAt(x, y, w, h);
        layout->setClippingType(type);
        layout->setClippingEnabled(true);
        return layout;
    }

    /** A clipping layout of the type over (x, y, w, h), with a red layer over the window. */
    static Layout* clipped(Layout::ClippingType type, float x, float y, float w, float h)
    {
        Layout* layout = clipping(type, x, y, w, h);
        layout->addChild(redCover(Vec2(x, y)));
        return layout;
    }

    /** Red inside (x, y, w, h) and black around it, one pixel in from each edge. */
    void expectRedOnlyIn(int x, int y, int w, int h)
    {
        // Inside probes are 1 pixel in from the lower-left edges and 2 pixels in from the
        // upper-right ones; outside probes mirror that. For (40, 100, 120, 80), red is expected at
        // (41, 101) and (158, 178), and black at (38, 140) and (161, 140).
        EXPECT_TRUE(glPixelIs(x + 1, y + 1, kRed));
        EXPECT_TRUE(glPixelIs(x + w - 2, y + h - 2, kRed));
        EXPECT_TRUE(glPixelIs(x - 2, y + h / 2, kBlack));
        EXPECT_TRUE(glPixelIs(x + w + 1, y + h / 2, kBlack));
        EXPECT_TRUE(glPixelIs(x + w / 2, y - 2, kBlack));
        EXPECT_TRUE(glPixelIs(x + w / 2, y + h + 1, kBlack));
    }

    /** Shows `holder` and finds the red only in `first`; then moves `moved` to `to` and finds it
     *  in `afterMove`; then moves the holder to `holderTo` and finds it in `afterHolder`. */
    void expectTheClipToFollow(Node* holder, Node* moved, const Vec2& to, const Vec2& holderTo,
                               const Rect& first, const Rect& afterMove, const Rect& afterHolder)
    {
        showNode(holder);
        expectRedOnlyIn(first);
        moved->setPosition(to);
        // One frame after each move lets the clip pick up the new transform.
        stepFrames(1);
        expectRedOnlyIn(afterMove);
        holder->setPosition(holderTo);
        stepFrames(1);
        expectRedOnlyIn(afterHolder);
    }

    void expectRedOnlyIn(const Rect& rect)
    {
        // Fractional rectangles are truncated before probing.
        expectRedOnlyIn(static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y),
                        static_cast<int>(rect.size.width), static_cast<int>(rect.size.height));
    }

    static std::string typeName(Layout::ClippingType type)
    {
        return type == Layout::ClippingType::STENCIL ? "stencil" : "scissor";
    }
};

constexpr Layout::ClippingType kBothTypes[] = {Layout::ClippingType::STENCIL,
                                               Layout::ClippingType::SCISSOR};

TEST_F(LayoutClippingTest, ASolidBackgroundLiesUnderTheChildren)
{
    Layout* layout = e2d_test::layoutAt(20, 20, 100, 100);
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    layout->setBackgroundColor(Color3B::BLUE);
    LayerColor* child = LayerColor::create(Color4B(0, 255, 0, 255), 50, 50);
    layout->addChild(child);
    showNode(layout);
    // The 50 × 50 green child covers 20..70. (110, 110) lies inside the 20..120 layout but outside
    // the child, and (150, 150) lies outside both.
    EXPECT_TRUE(glPixelIs(30, 30, kGreen));
    EXPECT_TRUE(glPixelIs(110, 110, kBlue));
    EXPECT_TRUE(glPixelIs(150, 150, kBlack));
}

TEST_F(LayoutClippingTest, BothClippingTypesCutAChildAtTheLayoutsRectangle)
{
    for (Layout::ClippingType type : kBothTypes)
    {
        SCOPED_TRACE(typeName(type));
        showNode(clipped(type, 40, 100, 120, 80));
        expectRedOnlyIn(40, 100, 120, 80);
    }
}

TEST_F(LayoutClippingTest, AnAnchoredLayoutClipsItsOwnRectangleWithEitherType)
{
    // Anchor (0.5, 0.5) at (100, 140): the content spans 40..160 × 100..180.
    for (Layout::ClippingType type : kBothTypes)
    {
        SCOPED_TRACE(typeName(type));
        Layout* layout = clipped(type, 100, 140, 120, 80);
        layout->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The cover added by clipped sits at the unanchored origin. It is replaced by one placed
        // at the anchored content's lower left, (100 - 60, 140 - 40).
        layout->removeAllChildren();
        layout->addChild(redCover(Vec2(40, 100)));
        showNode(layout);
        expectRedOnlyIn(40, 100, 120, 80);
    }
}

TEST_F(LayoutClippingTest, AMirroredScissorLayoutClipsWhereItDraws)
{
    // Scale −1 about the left edge at x = 160: the content covers 40..160.
    Layout* layout = clipped(Layout::ClippingType::SCISSOR, 160, 100, 120, 80);
    layout->setScaleX(-1.0f);
    showNode(layout);
    expectRedOnlyIn(40, 100, 120, 80);
    // glScissor reports a negative width or height as an error, so a mirrored box passed on as-is
    // would show up here.
    GLint error = glGetError();
    EXPECT_EQ(error, GL_NO_ERROR);
}

TEST_F(LayoutClippingTest, WhatANestedScissorLayoutsParentDrawsAfterItIsStillClipped)
{
    // The outer box 40..200 × 100..300; the inner layout 100..260 × 200..260, then a red layer
    // over the window drawn by the outer layout after the inner one.
    Layout* outer = e2d_test::layoutAt(40, 100, 160, 200);
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    outer->setClippingEnabled(true);
    Layout* inner = e2d_test::layoutAt(60, 100, 160, 60);
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    inner->setClippingEnabled(true);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 320, 568);
    // Inner sits at world (100, 200): outer's (40, 100) plus its own (60, 100). This offset puts
    // the green at world (0, 0).
    green->setPosition(Vec2(-100, -200));
    inner->addChild(green);
    outer->addChild(inner, 0);
    // At z 1, the red is drawn by outer after inner, and must still be cut at outer's box.
    outer->addChild(redCover(Vec2(40, 100)), 1);
    showNode(outer);
    expectRedOnlyIn(40, 100, 160, 200);
    EXPECT_TRUE(glPixelIs(150, 230, kRed)) << "drawn over the inner layout's green";
    EXPECT_TRUE(glPixelIs(230, 230, kBlack)) << "the inner box reached beyond the outer";
}

TEST_F(LayoutClippingTest, AScissorLayoutInsideAnotherClipsToTheIntersection)
{
    Layout* outer = e2d_test::layoutAt(40, 100, 160, 200);
    outer->setClippingType(Layout::ClippingType::SCISSOR);
    outer->setClippingEnabled(true);
    outer->addChild(clipped(Layout::ClippingType::SCISSOR, 60, 100, 160, 60));
    // The cover that clipped placed for inner is moved to (-100, -200), inner's world origin
    // negated. Inner's box, 100..260 × 200..260, is then cut by outer's 40..200 to 100..200.
    outer->getChildren().at(0)->getChildren().at(0)->setPosition(Vec2(-100, -200));
    showNode(outer);
    expectRedOnlyIn(100, 200, 100, 60);
}

TEST_F(LayoutClippingTest, AScissorLayoutInsideAStencilLayoutFollowsTheParentsMoves)
{
    Layout* outer = clipping(Layout::ClippingType::STENCIL, 40, 100, 160, 200);
    Layout* inner = clipping(Layout::ClippingType::SCISSOR, 60, 100, 160, 60);
    inner->addChild(redEverywhere());
    outer->addChild(inner);
    Node* holder = Node::create();
    holder->addChild(outer);
    // The outer layout moves, its child with it, cut at the outer edge where it is now; then a
    // move above both.
    expectTheClipToFollow(holder, outer, Vec2(60, 150), Vec2(-40, -100), Rect(100, 200, 100, 60),
                          Rect(120, 250, 100, 60), Rect(80, 150, 100, 60));
}

TEST_F(LayoutClippingTest, AScissorLayoutInsideAScrollViewClipsToBothWindows)
{
    // The view 40..160 × 100..180; the layout 60..260 × 120..150 inside its container.
    extension::ScrollView* view = extension::ScrollView::create(Size(120, 80));
    view->setPosition(Vec2(40, 100));
    view->addChild(clipped(Layout::ClippingType::SCISSOR, 20, 20, 200, 30));
    // The layout's cover is shifted to world (0, 0). The layout spans 60..260 × 120..150, and the
    // view's 40..160 cuts it to 60..160.
    view->getContainer()->getChildren().at(0)->getChildren().at(0)->setPosition(Vec2(-60, -120));
    showNode(view);
    expectRedOnlyIn(60, 120, 100, 30);
    EXPECT_TRUE(glPixelIs(200, 135, kBlack)) << "inside the layout, outside the view";
}

TEST_F(LayoutClippingTest, NestedStencilLayoutsShowTheIntersection)
{
    Layout* outer = e2d_test::layoutAt(0, 0, 160, 568);
    // Outer's left half and inner's bottom half overlap only at the lower left, which is the one
    // red probe.
    outer->setClippingEnabled(true);
    Layout* inner = clipped(Layout::ClippingType::STENCIL, 0, 0, 320, 284);
    outer->addChild(inner);
    showNode(outer);
    EXPECT_TRUE(glPixelIs(80, 140, kRed));
    EXPECT_TRUE(glPixelIs(240, 140, kBlack));
    EXPECT_TRUE(glPixelIs(80, 420, kBlack));
    EXPECT_TRUE(glPixelIs(240, 420, kBlack));
    // After the frame, no stencil layer is left active and the visit depth has returned to zero.
    EXPECT_EQ(StencilLayers::getCurrentLayer(), -1);
    EXPECT_EQ(StencilLayers::getVisitDepth(), 0);
}

TEST_F(LayoutClippingTest, AfterAClippingLayoutTheStateIsAsBeforeAndALaterNodeDrawsWhole)
{
    for (Layout::ClippingType type : kBothTypes)
    {
        SCOPED_TRACE(typeName(type));
        StencilState before;
        StencilState after;
        CustomCommand get;
        // The two custom commands run before and after the clipping layout in draw order, reading
        // the stencil state on each side of it.
        get.func = [&]() { after = StencilState::read(); };
        CustomCommand set;
        set.func = [&]() { before = StencilState::read(); };
        // Each hook re-initialises its command every frame so the renderer runs it again in that
        // frame.
        auto hook = [](CustomCommand* command) {
            return [command](Renderer*, const Mat4&) { command->init(0.0f); };
        };
        Scene* scene = Scene::create();
        scene->addChild(e2d_test::CommandNode::create({&set}, hook(&set)), 0);
        scene->addChild(clipped(type, 40, 100, 120, 80), 1);
        scene->addChild(e2d_test::CommandNode::create({&get}, hook(&get)), 2);
        // A strip along the bottom, drawn after the layout, that must not inherit its clip.
        LayerColor* later = LayerColor::create(Color4B(0, 255, 0, 255), 320, 30);
        scene->addChild(later, 3);
        show(scene);
        EXPECT_TRUE(before == after);
        EXPECT_TRUE(glPixelIs(5, 5, kGreen)) << "drawn whole, outside the clip";
        EXPECT_TRUE(glPixelIs(315, 25, kGreen));
        EXPECT_TRUE(glPixelIs(100, 140, kRed));
    }
}

TEST_F(LayoutClippingTest, TheClipFollowsTheLayoutAndItsParentAfterTheFirstFrame)
{
    for (Layout::ClippingType type : kBothTypes)
    {
        SCOPED_TRACE(typeName(type));
        Node* holder = Node::create();
        Layout* layout = clipping(type, 20, 20, 100, 100);
        layout->addChild(redEverywhere());
        holder->addChild(layout);
        // The layout moves to (70, 70). Then the holder moves by (0, 100), taking the clip to (70,
        // 170).
        expectTheClipToFollow(holder, layout, Vec2(70, 70), Vec2(0, 100), Rect(20, 20, 100, 100),
                              Rect(70, 70, 100, 100), Rect(70, 170, 100, 100));
    }
}

TEST_F(LayoutClippingTest, ALayoutMovedUnderAnotherClippingLayoutClipsToTheNewOne)
{
    Scene* scene = Scene::create();
    Layout* first = clipped(Layout::ClippingType::SCISSOR, 0, 0, 100, 568);
    first->removeAllChildren();
    Layout* inner = clipped(Layout::ClippingType::SCISSOR, 0, 0, 320, 568);
    first->addChild(inner);
    scene->addChild(first);
    show(scene);
    EXPECT_TRUE(glPixelIs(50, 284, kRed));
    EXPECT_TRUE(glPixelIs(150, 284, kBlack));

    // The first parent goes for good; the inner layout moves under another clipping layout.
    inner->retain();
    inner->removeFromParent();
    first->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
    Layout* second = e2d_test::layoutAt(200, 0, 120, 568);
    second->setClippingType(Layout::ClippingType::SCISSOR);
    second->setClippingEnabled(true);
    // Under second at x 200, this keeps the cover at world x 0. Only second's 200..320 box may
    // then show red.
    inner->setPosition(Vec2(-200, 0)); // the red cover still starts at the window's left
    second->addChild(inner);
    inner->release();
    scene->addChild(second);
    stepFrames(2);
    EXPECT_TRUE(glPixelIs(50, 284, kBlack));
    EXPECT_TRUE(glPixelIs(150, 284, kBlack));
    EXPECT_TRUE(glPixelIs(250, 284, kRed));
}

TEST_F(LayoutClippingTest, NineNestedStencilLayoutsOnEightBitsClipByTheEighth)
{
    ASSERT_EQ(StencilLayers::getStencilBits(), 8) << "the headless framebuffer has 8 bits";
    // Older GL errors are cleared so the final check sees only this test's errors.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Captures log lines during the test, so the missing-bit message can be counted.
    LogLines lines;
    Layout* outer = nullptr;
    Layout* parent = nullptr;
    // Level i clips at x >= 10 × (i + 1): the ninth would clip at 90.
    for (int level = 0; level < 9; ++level)
    {
        // Each level is offset 10 into its parent and 10 narrower, so level i spans 10 × (i +
        // 1)..320.
        Layout* layout = e2d_test::layoutAt(10, 0, 310 - 10.0f * level, 568);
        layout->setClippingEnabled(true);
        if (parent)
            parent->addChild(layout);
        else
            outer = layout;
        parent = layout;
    }
    // (90, 0) is the innermost layout's world origin, so the cover spans the window.
    parent->addChild(redCover(Vec2(90, 0)));
    showNode(outer);
    // Level 7 clips at 80 and 75 is left of it. 85 lies between 80 and the ninth level's 90, which
    // takes no bit and so does not clip.
    EXPECT_TRUE(glPixelIs(75, 284, kBlack)) << "the eighth level still clips";
    EXPECT_TRUE(glPixelIs(85, 284, kRed)) << "the ninth has no bit of its own";
    EXPECT_TRUE(glPixelIs(200, 284, kRed));
    EXPECT_EQ(lines.countContaining("Layout: no stencil bit is left for nesting level 8"), 1)
        << lines.joined();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(StencilLayers::getCurrentLayer(), -1);
    EXPECT_EQ(StencilLayers::getVisitDepth(), 0);
}

TEST_F(LayoutClippingTest, StencilLayoutsAndClippingNodesShareTheStencilBits)
{
    for (bool layoutInside : {true, false})
    {
        SCOPED_TRACE(layoutInside ? "layout inside a clipping node"
                                  : "clipping node inside a layout");
        // The left half by a clipping node, the bottom half by a layout.
        DrawNode* left = DrawNode::create();
        const Vec2 half[4] = {Vec2(0, 0), Vec2(160, 0), Vec2(160, 568), Vec2(0, 568)};
        // A filled polygon over x 0..160 is the clipping node's stencil shape.
        left->drawPolygon(half, 4, Color4F(1, 1, 1, 1), 0, Color4F(1, 1, 1, 1));
        ClippingNode* node = ClippingNode::create(left);
        Layout* layout = e2d_test::layoutAt(0, 0, 320, 284);
        layout->setClippingEnabled(true);
        if (layoutInside)
        {
            node->addChild(layout);
            layout->addChild(redCover(Vec2::ZERO));
            showNode(node);
        }
        else
        {
            layout->addChild(node);
            node->addChild(redCover(Vec2::ZERO));
            showNode(layout);
        }
        EXPECT_TRUE(glPixelIs(80, 140, kRed));
        EXPECT_TRUE(glPixelIs(240, 140, kBlack));
        EXPECT_TRUE(glPixelIs(80, 420, kBlack));
        EXPECT_TRUE(glPixelIs(240, 420, kBlack));
    }
}

TEST_F(LayoutClippingTest, ChildrenAndBackgroundsBelowZeroAreClippedToo)
{
    Layout* layout = clipped(Layout::ClippingType::STENCIL, 40, 100, 120, 80);
    layout->removeAllChildren();
    // At z -5, this child is drawn before the background, and must still be clipped.
    layout->addChild(redCover(Vec2(40, 100), -5));
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    layout->setBackgroundColorOpacity(128);
    layout->setBackgroundColor(Color3B::BLUE);
    showNode(layout);
    // Half-opacity blue over opaque red gives about 127 red and 128 blue, within a tolerance of 2.
    EXPECT_TRUE(glPixelIs(100, 140, Rgba{127, 0, 128, 191}, 2)) << "blue at half over red";
    // Outside the layout: black, although the z -5 cover spans the window.
    EXPECT_TRUE(glPixelIs(20, 140, kBlack));
}

} // namespace
