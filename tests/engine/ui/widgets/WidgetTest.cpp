/*
 * Tests ui::Widget and basic Layout behaviour on the drawing fixture: defaults after init, size
 * and position percents against the parent (including zero-size parents and non-finite input
 * refused with a log line), boundaries from anchor and size, storage of one layout parameter per
 * kind, copying of parameters and clones, clearing of the current focused widget on destruction,
 * and onExit unscheduling updates. sizeIs and vecIs compare floats within 1e-4 and report both the
 * actual and expected values on failure, so results such as 30 / 200 = 0.15 can be checked even
 * with rounding in the percent arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "support/LogLines.h"

#include "UiTestSupport.h"

using namespace e2d;
using namespace e2d::ui;
using e2d_test::LogLines;

namespace {

using WidgetTest = e2d_test::UiFixture;

::testing::AssertionResult sizeIs(const Size& actual, float w, float h)
{
    // Both components must lie within 1e-4 for the check to pass.
    if (std::fabs(actual.width - w) < 1e-4f && std::fabs(actual.height - h) < 1e-4f)
        return ::testing::AssertionSuccess();
    // The failure message shows the actual size next to the expected one.
    return ::testing::AssertionFailure()
           << actual.width << " x " << actual.height << ", expected " << w << " x " << h;
}

::testing::AssertionResult vecIs(const Vec2& actual, float x, float y)
{
    if (std::fabs(actual.x - x) < 1e-4f && std::fabs(actual.y - y) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << "), expected (" << x << ", " << y << ")";
}

TEST_F(WidgetTest, InitGivesTheDocumentedDefaults)
{
    Widget* widget = Widget::create();
    EXPECT_EQ(widget->getDescription(), "Widget");
    EXPECT_TRUE(widget->isEnabled());
    EXPECT_TRUE(widget->isBright());
    EXPECT_EQ(widget->getBrightStyle(), Widget::BrightStyle::NORMAL);
    EXPECT_FALSE(widget->isTouchEnabled());
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    // A plain widget is anchored at its centre, while a layout is anchored at its lower left.
    EXPECT_TRUE(widget->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(widget->isCascadeColorEnabled());
    EXPECT_TRUE(widget->isCascadeOpacityEnabled());
    // The focus-changed callback is set by init, while the next-focused callback stays empty.
    EXPECT_TRUE(static_cast<bool>(widget->onFocusChanged));
    EXPECT_FALSE(static_cast<bool>(widget->onNextFocusedWidget));
    EXPECT_TRUE(widget->isFocusEnabled());
    EXPECT_FALSE(widget->isFocused());
    // A plain widget acts as its own virtual renderer.
    EXPECT_EQ(widget->getVirtualRenderer(), widget);

    Layout* layout = Layout::create();
    EXPECT_EQ(layout->getDescription(), "Layout");
    // Unlike a plain widget, a layout does not ignore its custom size.
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(layout->getAnchorPoint().equals(Vec2::ZERO));
    EXPECT_TRUE(sizeIs(layout->getContentSize(), 0, 0));
    EXPECT_EQ(layout->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::STENCIL);
    EXPECT_TRUE(static_cast<bool>(layout->onPassFocusToChild));
}

TEST_F(WidgetTest, SizePercentInARunning200By100Parent)
{
    Layout* parent = e2d_test::layoutAt(0, 0, 200, 100);
    Layout* boxed = Layout::create(); // size not ignored
    Widget* plain = e2d_test::widgetAt(0, 0, 30, 30); // size follows the renderer
    parent->addChild(boxed);
    parent->addChild(plain);
    showNode(parent);

    // Against 200 × 100: 0.5 × 200 = 100 wide, 0.25 × 100 = 25 high.
    boxed->setSizePercent(Vec2(0.5f, 0.25f));
    EXPECT_TRUE(sizeIs(boxed->getContentSize(), 100, 25));
    EXPECT_TRUE(sizeIs(boxed->getCustomSize(), 100, 25));
    EXPECT_TRUE(vecIs(boxed->getSizePercent(), 0.5f, 0.25f));

    plain->setSizePercent(Vec2(0.5f, 0.25f));
    // The plain widget ignores its custom size, so it keeps 30 × 30 while the custom size still
    // records 100 × 25.
    EXPECT_TRUE(sizeIs(plain->getContentSize(), 30, 30)) << "the renderer's size";
    EXPECT_TRUE(sizeIs(plain->getCustomSize(), 100, 25));
    EXPECT_TRUE(vecIs(plain->getSizePercent(), 0.5f, 0.25f));
    // Once the custom size is no longer ignored, the stored 100 × 25 is applied.
    plain->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(sizeIs(plain->getContentSize(), 100, 25)) << "the custom size was kept";
}

TEST_F(WidgetTest, PositionAndSizeOfARunningWidgetRecordTheirPercents)
{
    Layout* parent = e2d_test::layoutAt(0, 0, 200, 100);
    Layout* child = Layout::create();
    parent->addChild(child);
    showNode(parent);
    // A running widget records percents from its parent: 50 / 200 = 0.25 and 50 / 100 = 0.5.
    child->setPosition(Vec2(50, 50));
    EXPECT_TRUE(vecIs(child->getPositionPercent(), 0.25f, 0.5f));
    child->setContentSize(Size(40, 10));
    // 40 / 200 = 0.2 and 10 / 100 = 0.1.
    EXPECT_TRUE(vecIs(child->getSizePercent(), 0.2f, 0.1f));

    // A parent of zero size gives percents of 0, with no division.
    parent->setContentSize(Size(0, 100));
    child->setPosition(Vec2(30, 30));
    // With the parent's width at zero, the position percent comes out (0, 0) even though the
    // height of 100 could divide.
    EXPECT_TRUE(vecIs(child->getPositionPercent(), 0, 0));
    child->setContentSize(Size(40, 10));
    // The size percent keeps the height's share: 0 for the width, 10 / 100 = 0.1 for the height.
    EXPECT_TRUE(vecIs(child->getSizePercent(), 0, 0.1f));
}

TEST_F(WidgetTest, PercentTypesFollowAParentResizedBeforeEntering)
{
    Layout* parent = e2d_test::layoutAt(0, 0, 200, 100);
    Layout* child = Layout::create();
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.5f));
    child->setPositionPercent(Vec2(0.25f, 0.75f));
    parent->addChild(child);
    // The parent is not running, so the child is placed only when it enters, against the 300 × 200
    // size.
    parent->setContentSize(Size(300, 200)); // not running: the child is placed when it enters
    showNode(parent);
    // 0.5 × 300 = 150, 0.5 × 200 = 100; the position is 0.25 × 300 = 75, 0.75 × 200 = 150.
    EXPECT_TRUE(sizeIs(child->getContentSize(), 150, 100));
    EXPECT_TRUE(vecIs(child->getPosition(), 75, 150));

    // A running parent's resize reaches its widget children at once.
    parent->setContentSize(Size(100, 40));
    EXPECT_TRUE(sizeIs(child->getContentSize(), 50, 20));
    EXPECT_TRUE(vecIs(child->getPosition(), 25, 30));
}

TEST_F(WidgetTest, APercentAskedInAParentOfZeroSizeIsKeptForWhenItGrows)
{
    Layout* parent = e2d_test::layoutAt(0, 0, 0, 0);
    Layout* child = Layout::create();
    child->setSizeType(Widget::SizeType::PERCENT);
    parent->addChild(child);
    showNode(parent);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    // 0.5 × 0 = 0, yet the percent asked for is still stored.
    EXPECT_TRUE(sizeIs(child->getContentSize(), 0, 0));
    EXPECT_TRUE(vecIs(child->getSizePercent(), 0.5f, 0.25f));
    parent->setContentSize(Size(200, 100));
    // When the parent grows to 200 × 100, the stored percent gives 100 × 25.
    EXPECT_TRUE(sizeIs(child->getContentSize(), 100, 25));
}

TEST_F(WidgetTest, ValuesThatAreNotFiniteAreIgnoredWithOneLineEach)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Layout* parent = e2d_test::layoutAt(0, 0, 200, 100);
    Layout* child = e2d_test::layoutAt(10, 20, 30, 40);
    parent->addChild(child);
    showNode(parent);
    LogLines lines;
    child->setContentSize(Size(nan, 5));
    child->setSizePercent(Vec2(0.5f, inf));
    child->setPosition(Vec2(inf, 0));
    child->setPositionPercent(Vec2(nan, nan));
    // Each of the four calls has a NaN or infinite component, and each is refused with one line.
    EXPECT_EQ(lines.lines().size(), 4u) << lines.joined();
    EXPECT_TRUE(sizeIs(child->getContentSize(), 30, 40));
    EXPECT_TRUE(vecIs(child->getPosition(), 10, 20));
    // The whole vector with the infinity is refused, including its finite 0.5, so the size percent
    // still reflects 30 × 40 in 200 × 100: 0.15 and 0.4.
    EXPECT_TRUE(vecIs(child->getSizePercent(), 0.15f, 0.4f));
}

TEST_F(WidgetTest, BoundariesFollowAnchorAndSize)
{
    Widget* widget = Widget::create();
    widget->setContentSize(Size(40, 20));
    widget->setPosition(Vec2(100, 50));
    // With the centre anchor, left = 100 − 40 / 2 = 80 and right = 120; bottom = 50 − 20 / 2 = 40
    // and top = 60.
    EXPECT_FLOAT_EQ(widget->getLeftBoundary(), 80);
    EXPECT_FLOAT_EQ(widget->getRightBoundary(), 120);
    EXPECT_FLOAT_EQ(widget->getBottomBoundary(), 40);
    EXPECT_FLOAT_EQ(widget->getTopBoundary(), 60);
}

TEST_F(WidgetTest, LayoutParametersOnePerTypeTheLastSetCurrent)
{
    std::vector<std::string> released;
    Widget* widget = Widget::create();
    // Setting null on a widget with no parameters leaves none.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);

    LinearLayoutParameter* first = LinearLayoutParameter::create();
    first->retain();
    widget->setLayoutParameter(first);
    // create's autorelease entry counts one, the retain here another, and the widget's hold a
    // third.
    EXPECT_EQ(first->getReferenceCount(), 2u + 1u) << "ours, the pool's and the widget's";
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    widget->setLayoutParameter(relative);
    EXPECT_EQ(widget->getLayoutParameter(), relative) << "the last set is current";
    // Setting null neither clears nor changes the current parameter.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), relative);

    LinearLayoutParameter* second = LinearLayoutParameter::create();
    widget->setLayoutParameter(second);
    EXPECT_EQ(widget->getLayoutParameter(), second);
    // A second linear parameter replaces the first under the same kind, and the first drops to 2.
    EXPECT_EQ(first->getReferenceCount(), 2u) << "the replaced one was released";
    // The relative parameter stays stored under its own kind.
    EXPECT_EQ(widget->getLayoutParameter(LayoutParameter::Type::RELATIVE), relative);
    // Balances the retain above.
    first->release();
}

TEST_F(WidgetTest, AClonesParametersAreNewObjectsWithEqualValues)
{
    Widget* model = Widget::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setMargin(Margin(1, 2, 3, 4));
    relative->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_CENTER);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("them");
    relative->setPlaced(true);
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(5, 6, 7, 8));
    linear->setGravity(LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);
    model->setLayoutParameter(linear);
    // The relative parameter is set last, so it is the model's current one.
    model->setLayoutParameter(relative);

    Widget* copy = model->clone();
    auto* copiedRelative = dynamic_cast<RelativeLayoutParameter*>(
        copy->getLayoutParameter(LayoutParameter::Type::RELATIVE));
    auto* copiedLinear = dynamic_cast<LinearLayoutParameter*>(
        copy->getLayoutParameter(LayoutParameter::Type::LINEAR));
    ASSERT_NE(copiedRelative, nullptr);
    ASSERT_NE(copiedLinear, nullptr);
    EXPECT_NE(copiedRelative, relative);
    EXPECT_NE(copiedLinear, linear);
    EXPECT_EQ(copiedRelative->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_EQ(copiedRelative->getAlign(), RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_CENTER);
    EXPECT_EQ(copiedRelative->getRelativeName(), "me");
    EXPECT_EQ(copiedRelative->getRelativeToWidgetName(), "them");
    // The placed flag is not part of a copy.
    EXPECT_FALSE(copiedRelative->isPlaced()) << "a pass's mark is not copied";
    EXPECT_EQ(copiedLinear->getMargin(), Margin(5, 6, 7, 8));
    EXPECT_EQ(copiedLinear->getGravity(), LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);

    // The copy reads the kind the model reads, whichever way the map orders its entries.
    EXPECT_EQ(copy->getLayoutParameter(), copiedRelative);
    // After the linear parameter is set again, the model's clone reads linear as current.
    model->setLayoutParameter(linear);
    EXPECT_EQ(model->clone()->getLayoutParameter()->getLayoutType(), LayoutParameter::Type::LINEAR);
}

TEST_F(WidgetTest, ParameterCopiesTakeOnlyWhatTheKindsShare)
{
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(LinearLayoutParameter::LinearGravity::BOTTOM);
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setMargin(Margin(9, 9, 9, 9));
    relative->setAlign(RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
    // Copying from a relative parameter takes only the margin the two kinds share; the linear
    // gravity stays BOTTOM.
    linear->copyProperties(relative);
    EXPECT_EQ(linear->getMargin(), Margin(9, 9, 9, 9));
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::LinearGravity::BOTTOM);

    LogLines lines;
    // 7 lies outside the gravity values: it is refused with one log line, and BOTTOM stays.
    linear->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(7));
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::LinearGravity::BOTTOM);
    EXPECT_EQ(lines.lines().size(), 1u);
}

TEST_F(WidgetTest, ACloneCopiesThePropertiesAndTheWidgetChildren)
{
    Layout* model = e2d_test::layoutAt(12, 34, 120, 60);
    model->setTag(7);
    model->setName("box");
    model->setActionTag(99);
    model->setEnabled(false);
    model->setTouchEnabled(true);
    model->setLocalZOrder(3);
    model->setScaleX(2.0f);
    model->setRotation(15.0f);
    model->setColor(Color3B(10, 20, 30));
    model->setOpacity(128);
    model->setFlippedX(true);
    model->setSizeType(Widget::SizeType::PERCENT);
    model->setFocusEnabled(false);
    model->setLayoutType(Layout::Type::HORIZONTAL);
    model->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    model->setBackgroundColor(Color3B(1, 2, 3));
    model->setLoopFocus(true);
    model->addChild(e2d_test::widgetAt(0, 0, 10, 10));
    Layout* inner = e2d_test::layoutAt(0, 0, 20, 20);
    inner->addChild(e2d_test::widgetAt(1, 1, 5, 5));
    model->addChild(inner);
    // A plain Node is not cloned, so the copy ends up with two children.
    model->addChild(Node::create()); // not a widget: not cloned

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getName(), "box");
    EXPECT_EQ(copy->getActionTag(), 99);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_EQ(copy->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getRotation(), 15.0f);
    EXPECT_TRUE(copy->getColor() == Color3B(10, 20, 30));
    EXPECT_EQ(copy->getOpacity(), 128);
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getSizeType(), Widget::SizeType::PERCENT);
    EXPECT_FALSE(copy->isFocusEnabled());
    EXPECT_TRUE(sizeIs(copy->getContentSize(), 120, 60));
    EXPECT_TRUE(vecIs(copy->getPosition(), 12, 34));
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(copy->getBackgroundColorType(), Layout::BackgroundColorType::SOLID);
    EXPECT_TRUE(copy->getBackgroundColor() == Color3B(1, 2, 3));
    EXPECT_TRUE(copy->isLoopFocus());
    ASSERT_EQ(copy->getChildrenCount(), 2);
    // Index 1 is the inner layout because it was added second.
    auto* copiedInner = dynamic_cast<Layout*>(copy->getChildren().at(1));
    ASSERT_NE(copiedInner, nullptr);
    EXPECT_NE(copiedInner, inner);
    ASSERT_EQ(copiedInner->getChildrenCount(), 1);
    // The inner layout's own widget child is cloned too, keeping its position (1, 1).
    EXPECT_TRUE(vecIs(copiedInner->getChildren().at(0)->getPosition(), 1, 1));
    // The first child of the horizontal clone carries a linear parameter.
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(
                  static_cast<Widget*>(copy->getChildren().at(0))->getLayoutParameter()),
              nullptr);
}

TEST_F(WidgetTest, DestroyingTheFocusedWidgetClearsTheCurrentOne)
{
    Widget* widget = Widget::create();
    // Retained so clearing the pool does not destroy the widget before the release below.
    widget->retain();
    widget->setFocused(true);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), widget);
    // Clearing the pool drops its reference, and the release drops the last one, which destroys
    // the widget.
    PoolManager::getInstance()->getCurrentPool()->clear();
    widget->release();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

// A layout that counts its update calls.
class UpdateCounter : public Layout
{
public:
    int updates = 0;
    void update(float) override { ++updates; }
};

TEST_F(WidgetTest, OnExitUnschedulesTheUpdateForGood)
{
    Layout* parent = e2d_test::layoutAt(0, 0, 10, 10);
    auto* child = e2d_test::makeNode<UpdateCounter>();
    parent->addChild(child);
    showNode(parent);
    // The update is scheduled only once the child is running.
    child->scheduleUpdate();
    stepFrames(2);
    EXPECT_EQ(child->updates, 2);
    // Retained so the child survives removal; after it is re-added, the parent's reference takes
    // over.
    child->retain();
    child->removeFromParent();
    parent->addChild(child);
    child->release();
    stepFrames(2);
    // Entering the scene again does not schedule the update again, so the count stays at 2.
    EXPECT_EQ(child->updates, 2) << "back on screen, but no longer updated";
}

} // namespace
