/*
 * Checks where the linear and relative layout managers put widgets inside a layout, using a probe
 * whose anchor and a margin different on every side make each term of a position visible. Each
 * test builds a layout with the fixture helpers, gives widgets parameters made by linear or
 * relative, runs a manager's doLayout and compares positions or boundaries. Tables give the
 * expected point for each gravity or alignment value, so a change in how margins, anchors or
 * sibling lookups combine shows up as a failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiTestSupport.h"

using namespace e2d;
using namespace e2d::ui;

namespace {

using LayoutManagerTest = e2d_test::UiFixture;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

const Margin kMargin(3, 4, 5, 6); // left, top, right, bottom: every side different

::testing::AssertionResult at(Node* node, float x, float y)
{
    // Allows 1e-3 on each coordinate and prints the actual position on failure.
    const Vec2& p = node->getPosition();
    if (std::fabs(p.x - x) < 1e-3f && std::fabs(p.y - y) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << p.x << ", " << p.y << "), expected (" << x << ", " << y << ")";
}

/** A 40 × 20 widget anchored at (0.25, 0.75), the margin above. */
Widget* probe()
{
    // With this anchor, the position is the left edge plus 10 and the top edge minus 5, so x 13
    // reads as left margin 3 and y 91 as top 100 − 4.
    Widget* widget = Widget::create();
    widget->setContentSize(Size(40, 20));
    widget->setAnchorPoint(Vec2(0.25f, 0.75f));
    return widget;
}

LinearLayoutParameter* linear(Gravity gravity, const Margin& margin)
{
    LinearLayoutParameter* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

// With the defaults, the parameter has no margin and empty names.
RelativeLayoutParameter* relative(Align align, const Margin& margin = Margin::ZERO,
                                  const std::string& name = "",
                                  const std::string& relativeTo = "")
{
    RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(align);
    parameter->setMargin(margin);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(relativeTo);
    return parameter;
}

TEST_F(LayoutManagerTest, HorizontalRowStartsAtTheLeftEdgeAfterEachMargin)
{
    Layout* layout = e2d_test::layoutAt(0, 0, 300, 100);
    std::vector<Widget*> widgets;
    for (int i = 0; i < 3; ++i)
    {
        // Each widget is 50 wide, with margins of 10 on the left and 5 on the right.
        Widget* widget = e2d_test::widgetAt(0, 0, 50, 30);
        widget->setLayoutParameter(linear(Gravity::NONE, Margin(10, 0, 5, 0)));
        layout->addChild(widget);
        widgets.push_back(widget);
    }
    LinearHorizontalLayoutManager::create()->doLayout(layout);
    // The left edges are 10, then 10 + 50 + 5 + 10 = 75, then 75 + 65 = 140.
    EXPECT_FLOAT_EQ(widgets[0]->getLeftBoundary(), 10);
    EXPECT_FLOAT_EQ(widgets[1]->getLeftBoundary(), 75);
    EXPECT_FLOAT_EQ(widgets[2]->getLeftBoundary(), 140);
    EXPECT_FLOAT_EQ(widgets[0]->getTopBoundary(), 100) << "gravity NONE: the top edge";
}

TEST_F(LayoutManagerTest, VerticalColumnStartsAtTheTopEdgeAfterEachMargin)
{
    Layout* layout = e2d_test::layoutAt(0, 0, 100, 300);
    std::vector<Widget*> widgets;
    for (int i = 0; i < 3; ++i)
    {
        Widget* widget = e2d_test::widgetAt(0, 0, 30, 40);
        widget->setLayoutParameter(linear(Gravity::NONE, Margin(0, 5, 0, 5)));
        layout->addChild(widget);
        widgets.push_back(widget);
    }
    LinearVerticalLayoutManager::create()->doLayout(layout);
    // The top edges are 300 − 5 = 295, then each 40 + 5 + 5 lower: 245 and 195.
    EXPECT_FLOAT_EQ(widgets[0]->getTopBoundary(), 295);
    EXPECT_FLOAT_EQ(widgets[1]->getTopBoundary(), 245);
    EXPECT_FLOAT_EQ(widgets[2]->getTopBoundary(), 195);
    EXPECT_FLOAT_EQ(widgets[0]->getLeftBoundary(), 0) << "gravity NONE: the left edge";
}

struct GravityCase
{
    Gravity gravity;
    float rowY;       // horizontal manager, in a 200 × 100 layout
    float columnX;    // vertical manager
};

TEST_F(LayoutManagerTest, EveryGravityInBothManagers)
{
    // The probe: x = left + margin in a row, y = top − margin in a column.
    const GravityCase cases[] = {
        {Gravity::NONE, 91, 13},
        {Gravity::LEFT, 91, 13},
        {Gravity::TOP, 91, 13},
        {Gravity::RIGHT, 91, 173},
        {Gravity::BOTTOM, 11, 13},
        {Gravity::CENTER_VERTICAL, 51, 13},
        {Gravity::CENTER_HORIZONTAL, 91, 93},
    };
    for (const GravityCase& c : cases)
    {
        SCOPED_TRACE("gravity " + std::to_string(static_cast<int>(c.gravity)));
        Layout* layout = e2d_test::layoutAt(0, 0, 200, 100);
        Widget* widget = probe();
        widget->setLayoutParameter(linear(c.gravity, kMargin));
        layout->addChild(widget);
        LinearHorizontalLayoutManager::create()->doLayout(layout);
        // In a row, x is 3 + 0.25 · 40 = 13; in a column, y is 100 − 4 − 5 = 91. The column pass
        // runs on the same widget and replaces what the row pass set.
        EXPECT_TRUE(at(widget, 13, c.rowY));
        LinearVerticalLayoutManager::create()->doLayout(layout);
        EXPECT_TRUE(at(widget, c.columnX, 91));
    }
}

struct AlignCase
{
    int align;
    float x, y;
};

TEST_F(LayoutManagerTest, EveryAlignmentWithItsMarginAgainstTheParentAndTheSibling)
{
    // The sibling (30 × 10, centred in the 200 × 100 layout) spans 85..115 × 45..55.
    const AlignCase cases[] = {
        {0, 13, 91},   {1, 13, 91},   {2, 90, 91},   {3, 165, 91},  {4, 13, 55},
        {5, 90, 55},   {6, 165, 55},  {7, 13, 21},   {8, 90, 21},   {9, 165, 21},
        {10, 98, 76},  {11, 90, 76},  {12, 80, 76},  {13, 50, 46},  {14, 50, 55},
        {15, 50, 66},  {16, 128, 46}, {17, 128, 55}, {18, 128, 66}, {19, 98, 36},
        {20, 90, 36},  {21, 80, 36},  {22, 0, 0},    {-1, 0, 0},
    };
    // Values 0 to 9 place the probe against the parent: x 13 = 3 + 10, x 165 = 200 − 5 − 30, y 91
    // = 100 − 4 − 5 and y 21 = 6 + 15, while the centred values 90 and 55 ignore the margin.
    for (const AlignCase& c : cases)
    {
        SCOPED_TRACE("alignment " + std::to_string(c.align));
        Layout* layout = e2d_test::layoutAt(0, 0, 200, 100);
        Widget* sibling = e2d_test::widgetAt(0, 0, 30, 10);
        sibling->setLayoutParameter(relative(Align::CENTER_IN_PARENT, kMargin, "anchor"));
        Widget* widget = probe();
        widget->setLayoutParameter(
            relative(static_cast<Align>(c.align), kMargin, "probe", "anchor"));
        layout->addChild(widget); // before its sibling: placed in the second pass
        layout->addChild(sibling);
        RelativeLayoutManager::create()->doLayout(layout);
        EXPECT_TRUE(at(sibling, 85, 45)) << "centred, margin ignored";
        // Against the sibling, above gives a bottom edge of 55 + 6 (y 76), below gives a top edge
        // of 45 − 4 (y 36), left of gives a right edge of 85 − 5 (x 50), and right of gives a left
        // edge of 115 + 3 (x 128). Values 22 and −1 are out of range and leave the probe at (0,
        // 0).
        EXPECT_TRUE(at(widget, c.x, c.y));
    }
}

TEST_F(LayoutManagerTest, SiblingAlignmentsWithoutASiblingStartAtTheOrigin)
{
    const AlignCase cases[] = {
        {10, 3, 6}, {13, -5, -4}, {17, 3, 0}, {20, 0, -4},
    };
    for (const AlignCase& c : cases)
    {
        SCOPED_TRACE("alignment " + std::to_string(c.align));
        Layout* layout = e2d_test::layoutAt(0, 0, 200, 100);
        Widget* widget = probe();
        // The preset (50, 50) is not kept: with no sibling found, each result is measured from the
        // origin with the margins applied.
        widget->setPosition(Vec2(50, 50));
        widget->setLayoutParameter(
            relative(static_cast<Align>(c.align), kMargin, "probe", "nobody"));
        layout->addChild(widget);
        RelativeLayoutManager::create()->doLayout(layout);
        EXPECT_TRUE(at(widget, c.x, c.y));
    }
}

TEST_F(LayoutManagerTest, SiblingNamesAreComparedExactly)
{
    Layout* layout = e2d_test::layoutAt(0, 0, 200, 100);
    Widget* sibling = e2d_test::widgetAt(0, 0, 30, 10);
    sibling->setLayoutParameter(relative(Align::PARENT_LEFT_BOTTOM, Margin::ZERO, "Anchor"));
    Widget* widget = e2d_test::widgetAt(0, 0, 10, 10);
    // Had the names matched, right of the sibling at (0, 0) would put the widget at x 30.
    widget->setLayoutParameter(relative(Align::LOCATION_RIGHT_OF_BOTTOMALIGN, Margin::ZERO,
                                        "w", "anchor"));
    layout->addChild(sibling);
    layout->addChild(widget);
    RelativeLayoutManager::create()->doLayout(layout);
    EXPECT_TRUE(at(widget, 0, 0)) << "\"anchor\" is not \"Anchor\"";
}

TEST_F(LayoutManagerTest, ACycleOfSiblingsKeepsItsPositions)
{
    Layout* layout = e2d_test::layoutAt(0, 0, 200, 100);
    Widget* a = e2d_test::widgetAt(11, 12, 10, 10);
    Widget* b = e2d_test::widgetAt(21, 22, 10, 10);
    Widget* free = e2d_test::widgetAt(0, 0, 10, 10);
    a->setLayoutParameter(relative(Align::LOCATION_BELOW_LEFTALIGN, kMargin, "a", "b"));
    b->setLayoutParameter(relative(Align::LOCATION_ABOVE_CENTER, kMargin, "b", "a"));
    free->setLayoutParameter(relative(Align::PARENT_RIGHT_BOTTOM));
    layout->addChild(a);
    layout->addChild(b);
    layout->addChild(free);
    // Neither member of the cycle moves from where widgetAt put it.
    RelativeLayoutManager::create()->doLayout(layout);
    EXPECT_TRUE(at(a, 11, 12));
    EXPECT_TRUE(at(b, 21, 22));
    // The free widget lands at 200 − 10 = 190 on the bottom edge.
    EXPECT_TRUE(at(free, 190, 0)) << "the others are still placed";
}

TEST_F(LayoutManagerTest, NonWidgetsAndOtherParameterKindsAreSkippedAndTakeNoSpace)
{
    Layout* layout = e2d_test::layoutAt(0, 0, 300, 100);
    Widget* first = e2d_test::widgetAt(0, 0, 50, 30);
    Node* plain = Node::create();
    plain->setPosition(Vec2(7, 7));
    Widget* other = e2d_test::widgetAt(33, 33, 50, 30);
    Widget* last = e2d_test::widgetAt(0, 0, 50, 30);
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    layout->addChild(first);
    layout->addChild(plain);
    layout->addChild(other);
    layout->addChild(last);
    // The relative parameter makes the linear pass skip this widget.
    other->setLayoutParameter(relative(Align::PARENT_TOP_LEFT, Margin::ZERO, "other"));
    LinearHorizontalLayoutManager::create()->doLayout(layout);
    EXPECT_FLOAT_EQ(first->getLeftBoundary(), 0);
    // The left edge is 0 + 50: neither the plain node nor the relatively placed widget takes space
    // in the row.
    EXPECT_FLOAT_EQ(last->getLeftBoundary(), 50) << "right after the first";
    EXPECT_TRUE(at(other, 33, 33));
    EXPECT_TRUE(at(plain, 7, 7));

    // In a relative pass a linear child is neither placed nor found as a sibling.
    last->setLayoutParameter(relative(Align::LOCATION_RIGHT_OF_TOPALIGN, Margin::ZERO, "last",
                                      "first"));
    RelativeLayoutManager::create()->doLayout(layout);
    // y 70 is the row's top, 100, minus the widget's height of 30.
    EXPECT_TRUE(at(first, 0, 70)) << "still where the row put it";
    EXPECT_TRUE(at(last, 0, 0)) << "\"first\" names nobody";
    // Top-left in the relative pass gives y 100 − 30 = 70.
    EXPECT_TRUE(at(other, 0, 70)) << "top left";
}

} // namespace
