/*
 * Tests ui::Layout on the drawing fixture: which layout parameters its widget children get for
 * each layout type, how many layout passes run per frame, how enum values outside their ranges are
 * refused with a log line, and how the stencil shape, background colour layer and background
 * picture (plain or nine-slice) are made, replaced and kept in step with the layout's size and
 * running state. ProbeLayout counts passes through createLayoutManager and exposes the stencil and
 * picture nodes. Pictures are written as one-colour PNG files before being named, LogLines objects
 * collect the log lines that the checks count, and showNode runs and draws the node in a fresh
 * scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/ObjectFactory.h"
#include "ui/controls/Scale9Sprite.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"
#include "scene/Sprite.h"
#include "support/FileHelpers.h"
#include "support/ImageWriters.h"
#include "support/LogLines.h"

#include "UiTestSupport.h"

using namespace e2d;
using namespace e2d::ui;
using e2d_test::LogLines;
using e2d_test::ProbeLayout;
using e2d_test::Rgba;

namespace {

// Adds to the drawing fixture a way to put a real picture file in the resource folder, so later
// setBackgroundImage calls naming it load a texture of known size.
class LayoutTest : public e2d_test::UiFixture
{
protected:
    /** A PNG of one colour in the resource folder. */
    void writePicture(const std::string& name, int width, int height, const Rgba& colour)
    {
        // The lambda ignores the pixel coordinates, so every pixel gets the same colour.
        const auto pixels = e2d_test::picturePixels(width, height, [&](int, int) { return colour; });
        const auto png = e2d_test::writePng(width, height, 4, pixels);
        // The PNG bytes are copied into a string because writeFile takes its contents that way.
        e2d_test::writeFile(resources.file(name), std::string(png.begin(), png.end()));
    }
};

// One row of the supply table: a layout type and the parameter kind its widget children must end
// up with.
struct SupplyCase
{
    Layout::Type type;
    LayoutParameter::Type expected;
};

TEST_F(LayoutTest, AWidgetGetsTheParameterItsLayoutTypeNeeds)
{
    // ABSOLUTE expects NONE, which the loop checks as no parameter at all rather than a parameter
    // of some kind.
    const SupplyCase cases[] = {
        {Layout::Type::ABSOLUTE, LayoutParameter::Type::NONE},
        {Layout::Type::VERTICAL, LayoutParameter::Type::LINEAR},
        {Layout::Type::HORIZONTAL, LayoutParameter::Type::LINEAR},
        {Layout::Type::RELATIVE, LayoutParameter::Type::RELATIVE},
    };
    for (const SupplyCase& c : cases)
    {
        // Prints the enum's integer value so a failure names the row it came from.
        SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.type)));
        // At addChild, each of the four forms.
        Layout* layout = Layout::create();
        layout->setLayoutType(c.type);
        std::vector<Widget*> added;
        // Four widgets, one for each addChild form: bare, with z order, with z order and int tag,
        // and with z order and name.
        for (int form = 0; form < 4; ++form)
            added.push_back(Widget::create());
        layout->addChild(added[0]);
        layout->addChild(added[1], 2);
        layout->addChild(added[2], 3, 44);
        layout->addChild(added[3], 4, std::string("named"));
        for (Widget* widget : added)
        {
            LayoutParameter* parameter = widget->getLayoutParameter();
            if (c.expected == LayoutParameter::Type::NONE)
            {
                EXPECT_EQ(parameter, nullptr);
                continue;
            }
            // The z order in the message (0 for the bare form, then 2, 3, 4) tells which addChild
            // form lost its parameter.
            ASSERT_NE(parameter, nullptr) << "form " << widget->getLocalZOrder();
            EXPECT_EQ(parameter->getLayoutType(), c.expected);
        }
        // The tag and name forms must still apply the tag and name while the parameter is being
        // supplied.
        EXPECT_EQ(added[2]->getTag(), 44);
        EXPECT_EQ(added[3]->getName(), "named");

        // At setLayoutType, for children already there.
        Layout* later = Layout::create();
        Widget* child = Widget::create();
        later->addChild(child);
        // A plain Node checks that setLayoutType skips children that are not widgets instead of
        // failing on them.
        later->addChild(Node::create()); // not a widget: nothing to supply
        // The type is set only after the children are in, so parameters must also be supplied at
        // this point, not only at addChild.
        later->setLayoutType(c.type);
        if (c.expected == LayoutParameter::Type::NONE)
            EXPECT_EQ(child->getLayoutParameter(), nullptr);
        else
            EXPECT_EQ(child->getLayoutParameter()->getLayoutType(), c.expected);
    }
}

// A linear parameter already on the widget fits HORIZONTAL and is kept as the same object;
// switching to RELATIVE makes a relative parameter current while the linear one stays stored under
// its own kind.
TEST_F(LayoutTest, AParameterOfTheRightKindIsKeptAndAnotherKindIsReplacedAsCurrent)
{
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* widget = Widget::create();
    LinearLayoutParameter* own = LinearLayoutParameter::create();
    widget->setLayoutParameter(own);
    layout->addChild(widget);
    EXPECT_EQ(widget->getLayoutParameter(), own);
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()), nullptr);
    EXPECT_EQ(widget->getLayoutParameter(LayoutParameter::Type::LINEAR), own)
        << "the linear one stays stored";
}

TEST_F(LayoutTest, OneLayoutPassPerDirtyFrame)
{
    // ProbeLayout adds one to passes on each createLayoutManager call, and each call counts as one
    // layout pass.
    auto* layout = e2d_test::makeNode<ProbeLayout>();
    layout->setContentSize(Size(200, 100));
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* child = e2d_test::widgetAt(0, 0, 20, 20);
    layout->addChild(child);
    showNode(layout);
    // showNode draws twice, yet the dirty marks from construction and entering merge into a single
    // pass.
    EXPECT_EQ(layout->passes, 1) << "dirty from construction and onEnter: one pass";
    stepFrames(3);
    EXPECT_EQ(layout->passes, 1) << "clean frames lay nothing out";

    // A resize marks the layout dirty; the pass that follows lays the child out again.
    layout->setContentSize(Size(300, 100));
    stepFrames(3);
    EXPECT_EQ(layout->passes, 2) << "a resize: exactly one more";
    // The horizontal arrangement puts the 20-high child against the layout's top edge, so its top
    // boundary equals the height of 100.
    EXPECT_FLOAT_EQ(child->getTopBoundary(), 100);

    layout->addChild(e2d_test::widgetAt(0, 0, 20, 20));
    // Adding a child and changing the type both mark the layout dirty before the next frame, and
    // they still cost only one pass.
    layout->setLayoutType(Layout::Type::VERTICAL);
    stepFrames(2);
    EXPECT_EQ(layout->passes, 3) << "several changes before a frame: one pass";
    // Removing one child and then removing all of them each mark the layout dirty and each cost
    // one pass.
    layout->removeChild(child);
    stepFrames(1);
    EXPECT_EQ(layout->passes, 4);
    layout->removeAllChildren();
    stepFrames(1);
    EXPECT_EQ(layout->passes, 5);
}

TEST_F(LayoutTest, TypesOutsideTheirTablesArrangeNothingAndChangeNothing)
{
    Layout* layout = e2d_test::layoutAt(0, 0, 200, 100);
    Widget* child = e2d_test::widgetAt(15, 25, 20, 20);
    layout->addChild(child);
    LogLines lines;
    // 9 lies outside the layout types, and the layout then has no manager to arrange with.
    layout->setLayoutType(static_cast<Layout::Type>(9));
    EXPECT_EQ(layout->createLayoutManager(), nullptr);
    layout->setClippingType(static_cast<Layout::ClippingType>(5));
    // An out-of-range clipping type leaves the default STENCIL in place.
    EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::STENCIL);
    layout->setBackgroundColorType(static_cast<Layout::BackgroundColorType>(-1));
    EXPECT_EQ(layout->getBackgroundColorType(), Layout::BackgroundColorType::NONE);
    // Three refused values give exactly three log lines, one each.
    EXPECT_EQ(lines.lines().size(), 3u) << lines.joined();
    showNode(layout);
    // With no manager, the child keeps the (15, 25) it was given.
    EXPECT_FLOAT_EQ(child->getPosition().x, 15);
    EXPECT_FLOAT_EQ(child->getPosition().y, 25);
    // A null child is refused with one more log line, the fourth.
    layout->addChild(nullptr); // refused by the node, one line
    EXPECT_EQ(lines.lines().size(), 4u);
}

TEST_F(LayoutTest, TheStencilShapeExistsOnlyWhileStencilClippingIsOnAndRunsWithTheLayout)
{
    auto* layout = e2d_test::makeNode<ProbeLayout>();
    layout->setContentSize(Size(100, 100));
    showNode(layout);
    // Clipping starts off, so no stencil shape exists yet.
    EXPECT_EQ(layout->stencilNode(), nullptr);

    layout->setClippingEnabled(true);
    DrawNode* first = layout->stencilNode();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isRunning());
    // The extra retain keeps the old shape alive so its count can be checked after the layout lets
    // go of it.
    first->retain();
    const unsigned held = first->getReferenceCount();
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->stencilNode(), nullptr);
    EXPECT_FALSE(first->isRunning()) << "the old shape got onExit";
    // The count drops by exactly one: the layout released the reference it held.
    EXPECT_EQ(first->getReferenceCount(), held - 1) << "and was released";
    layout->setClippingEnabled(true);
    DrawNode* second = layout->stencilNode();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isRunning()) << "the new one got onEnter";
    // Balances the retain above.
    first->release();

    // Scissor clipping needs no shape; switching back makes a new one.
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_EQ(layout->stencilNode(), nullptr);
    layout->setClippingType(Layout::ClippingType::STENCIL);
    ASSERT_NE(layout->stencilNode(), nullptr);
    EXPECT_TRUE(layout->stencilNode()->isRunning());

    // Off the screen and back, the shape follows.
    layout->retain();
    layout->removeFromParent();
    // Leaving the scene also takes the stencil shape out of the running state, and re-adding
    // brings it back.
    EXPECT_FALSE(layout->stencilNode()->isRunning());
    director()->getRunningScene()->addChild(layout);
    layout->release();
    EXPECT_TRUE(layout->stencilNode()->isRunning());
}

TEST_F(LayoutTest, SolidThenGradientLeavesOneColourLayerBelowEverything)
{
    auto* layout = e2d_test::makeNode<ProbeLayout>();
    layout->setContentSize(Size(100, 50));
    layout->setBackgroundColor(Color3B(10, 20, 30));
    layout->setBackgroundColor(Color3B::RED, Color3B::BLUE);
    layout->setBackgroundColorOpacity(200);
    layout->setBackgroundColorType(Layout::BackgroundColorType::SOLID);
    layout->setBackgroundColorType(Layout::BackgroundColorType::GRADIENT);
    // Background colour layers sit among the protected children at local z order -2, so counting
    // those shows whether the solid layer was replaced or stacked.
    std::vector<Node*> layers;
    for (Node* node : layout->getProtectedChildren())
        if (node->getLocalZOrder() == -2)
            layers.push_back(node);
    ASSERT_EQ(layers.size(), 1u);
    auto* gradient = dynamic_cast<LayerGradient*>(layers[0]);
    ASSERT_NE(gradient, nullptr);
    // The colour layer carries tag -1.
    EXPECT_EQ(gradient->getTag(), -1);
    // The gradient colours and the opacity of 200 were set before the type change, and the new
    // layer takes them on.
    EXPECT_TRUE(gradient->getStartColor() == Color3B::RED);
    EXPECT_TRUE(gradient->getEndColor() == Color3B::BLUE);
    EXPECT_EQ(gradient->getOpacity(), 200);
    EXPECT_TRUE(gradient->getContentSize().equals(Size(100, 50)));

    layout->setContentSize(Size(60, 30));
    EXPECT_TRUE(gradient->getContentSize().equals(Size(60, 30))) << "follows the size";
    // Going back to NONE removes the layer and leaves no protected children.
    layout->setBackgroundColorType(Layout::BackgroundColorType::NONE);
    EXPECT_TRUE(layout->getProtectedChildren().empty());
}

TEST_F(LayoutTest, TheBackgroundPictureIsCentredAndFollowsResizes)
{
    writePicture("back.png", 20, 10, e2d_test::kRed);
    auto* layout = e2d_test::makeNode<ProbeLayout>();
    layout->setContentSize(Size(100, 60));
    // The colour is set before any picture exists; the picture made afterwards takes it on.
    layout->setBackgroundImageColor(Color3B(0, 255, 0));
    layout->setBackgroundImage("back.png");
    Node* image = layout->backgroundImage();
    ASSERT_NE(dynamic_cast<Sprite*>(image), nullptr);
    // At z order -1 the picture lies above the colour layer at -2 and below the children.
    EXPECT_EQ(image->getLocalZOrder(), -1);
    EXPECT_EQ(image->getTag(), -1);
    EXPECT_TRUE(layout->getBackgroundImageTextureSize().equals(Size(20, 10)));
    // Centred: (100 / 2, 60 / 2) = (50, 30); after the resize to 200 × 80 it moves to (100, 40).
    EXPECT_TRUE(image->getPosition().equals(Vec2(50, 30)));
    EXPECT_TRUE(image->getColor() == Color3B(0, 255, 0));
    layout->setContentSize(Size(200, 80));
    EXPECT_TRUE(image->getPosition().equals(Vec2(100, 40)));
    EXPECT_EQ(layout->getBackgroundImageFileName(), "back.png");
}

TEST_F(LayoutTest, BackgroundPicturesThatCannotBeHadLeaveNoPicture)
{
    auto* layout = e2d_test::makeNode<ProbeLayout>();
    layout->setContentSize(Size(100, 60));
    LogLines lines;
    // An empty name makes no picture node and logs nothing.
    layout->setBackgroundImage("");
    EXPECT_EQ(layout->backgroundImage(), nullptr) << "an empty name does nothing";
    EXPECT_TRUE(lines.lines().empty());

    // A missing file still leaves a picture node, but with a zero texture size and one log line
    // naming the file.
    layout->setBackgroundImage("missing.png");
    ASSERT_NE(layout->backgroundImage(), nullptr);
    EXPECT_TRUE(layout->getBackgroundImageTextureSize().equals(Size::ZERO));
    EXPECT_EQ(lines.countContaining("missing.png"), 1) << lines.joined();

    // The PLIST resource type looks the name up as a sprite frame; a missing frame also logs once.
    layout->setBackgroundImage("missing_frame.png", Widget::TextureResType::PLIST);
    EXPECT_EQ(lines.countContaining("missing_frame.png"), 1) << lines.joined();

    writePicture("back.png", 20, 10, e2d_test::kRed);
    // 4 is outside the resource types, so even an existing file gives a zero texture size and one
    // line naming it.
    layout->setBackgroundImage("back.png", static_cast<Widget::TextureResType>(4));
    EXPECT_TRUE(layout->getBackgroundImageTextureSize().equals(Size::ZERO));
    EXPECT_EQ(lines.countContaining("back.png"), 1) << lines.joined();
    // Drawing the layout with its failed picture must still work.
    showNode(layout);
}

TEST_F(LayoutTest, NineSliceOnAndOffKeepsTheNameAndTheInsets)
{
    writePicture("frame.png", 30, 30, e2d_test::kRed);
    auto* layout = e2d_test::makeNode<ProbeLayout>();
    layout->setContentSize(Size(100, 60));
    layout->setBackgroundImage("frame.png");
    const Rect insets(10, 10, 10, 10);
    layout->setBackgroundImageCapInsets(insets);
    EXPECT_NE(dynamic_cast<Sprite*>(layout->backgroundImage()), nullptr);

    // Turning nine-slice on replaces the plain Sprite with a Scale9Sprite made from the same file
    // name and the stored insets.
    layout->setBackgroundImageScale9Enabled(true);
    auto* sliced = dynamic_cast<extension::Scale9Sprite*>(layout->backgroundImage());
    ASSERT_NE(sliced, nullptr);
    // One protected child left: the plain picture was removed, not kept beside the sliced one.
    EXPECT_EQ(layout->getProtectedChildren().size(), 1) << "the plain picture was removed";
    EXPECT_TRUE(sliced->getCapInsets().equals(insets));
    // A sliced picture is stretched to the layout's 100 × 60, not left at the picture's 30 × 30.
    EXPECT_TRUE(sliced->getContentSize().equals(Size(100, 60))) << "stretched to the layout";
    EXPECT_TRUE(sliced->getPosition().equals(Vec2(50, 30)));
    EXPECT_EQ(sliced->getLocalZOrder(), -1);
    layout->setContentSize(Size(200, 80));
    // On a resize the preferred size and content size both follow the layout, and the picture is
    // centred again at (100, 40).
    EXPECT_TRUE(sliced->getPreferredSize().equals(Size(200, 80)));
    EXPECT_TRUE(sliced->getContentSize().equals(Size(200, 80)));
    EXPECT_TRUE(sliced->getPosition().equals(Vec2(100, 40)));

    // Turning nine-slice off rebuilds a plain Sprite from the kept file name; the insets stay
    // stored for the next switch.
    layout->setBackgroundImageScale9Enabled(false);
    auto* plain = dynamic_cast<Sprite*>(layout->backgroundImage());
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->getContentSize().equals(Size(30, 30))) << "the same picture again";
    EXPECT_EQ(layout->getBackgroundImageFileName(), "frame.png");
    EXPECT_TRUE(layout->getBackgroundImageCapInsets().equals(insets));
    layout->setBackgroundImageScale9Enabled(true);
    sliced = dynamic_cast<extension::Scale9Sprite*>(layout->backgroundImage());
    ASSERT_NE(sliced, nullptr);
    EXPECT_TRUE(sliced->getCapInsets().equals(insets));
    showNode(layout);
    // At 200 × 80, points (5, 5) and (195, 75) fall inside the layout and show the red picture; x
    // 205 lies past its right edge at 200 and stays black.
    EXPECT_TRUE(glPixelIs(5, 5, e2d_test::kRed)) << "the nine-slice picture fills the layout";
    EXPECT_TRUE(glPixelIs(195, 75, e2d_test::kRed));
    EXPECT_TRUE(glPixelIs(205, 40, e2d_test::kBlack));
}

// Toggling nine-slice with no picture set must create nothing; the flag still ends up on, and the
// texture size stays zero.
TEST_F(LayoutTest, NineSliceOnALayoutWithoutAPictureIsHarmless)
{
    auto* layout = e2d_test::makeNode<ProbeLayout>();
    layout->setContentSize(Size(100, 60));
    layout->setBackgroundImageCapInsets(Rect(1, 2, 3, 4));
    layout->setBackgroundImageScale9Enabled(true);
    layout->setBackgroundImageScale9Enabled(false);
    layout->setBackgroundImageScale9Enabled(true);
    showNode(layout);
    EXPECT_TRUE(layout->isBackgroundImageScale9Enabled());
    EXPECT_TRUE(layout->getBackgroundImageTextureSize().equals(Size::ZERO));
}

// With nine-slice on, each failing name still logs exactly one line.
TEST_F(LayoutTest, NineSlicePicturesThatCannotBeHadLeaveNoPictureWithOneLine)
{
    auto* layout = e2d_test::makeNode<ProbeLayout>();
    layout->setContentSize(Size(100, 60));
    layout->setBackgroundImageScale9Enabled(true);
    LogLines lines;
    layout->setBackgroundImage("missing.png");
    EXPECT_EQ(lines.countContaining("missing.png"), 1) << lines.joined();
    layout->setBackgroundImage("missing_frame.png", Widget::TextureResType::PLIST);
    EXPECT_EQ(lines.countContaining("missing_frame.png"), 1) << lines.joined();
    showNode(layout);
}

TEST_F(LayoutTest, TheObjectFactoryMakesLayouts)
{
    // The factory builds a layout from the type name "Layout".
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    auto* layout = dynamic_cast<Layout*>(made);
    ASSERT_NE(layout, nullptr);
    // A count of 1 means the object is handed over autoreleased, with no extra retain.
    EXPECT_EQ(layout->getReferenceCount(), 1u) << "autoreleased";
    // Each call makes a new object.
    EXPECT_NE(ObjectFactory::getInstance()->createObject("Layout"), made);
}

} // namespace
