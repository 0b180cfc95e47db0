/*
 * Tests plain menu items, image items and toggles on the running-scene fixture. Plain items are
 * driven directly through activate, selected, unselected and setEnabled. Image items are checked
 * two ways: a parameter table checks which of the three images is visible after one operation, and
 * nodes whose lifecycle calls land in the fixture's trace check the order of enter, exit and
 * cleanup when an image is replaced. Toggle tests share a fixture that holds a retained toggle of
 * two sized items and records the selected index its callback sees. Stepping a frame drains the
 * autorelease pool, so anything a test keeps across `step` is retained first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/actions/ActionInterval.h"
#include "core/actions/ActionManager.h"
#include "core/frame/Director.h"
#include "scene/MenuItem.h"
#include "scene/MenuItemSprite.h"
#include "scene/MenuItemToggle.h"
#include "scene/Scene.h"
#include "support/LogLines.h"

#include "LayerTestSupport.h"

namespace {

using namespace e2d;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TracedNode = e2d_test::Traced<Node>;

/** A node of the given size, standing for an image. */
Node* image(float width, float height)
{
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    return node;
}

/** A plain item of the given size. */
MenuItem* sizedItem(float width, float height, const std::function<void(Ref*)>& callback = nullptr)
{
    // A null callback is accepted; activating such an item then runs nothing, as the first test
    // checks.
    MenuItem* item = MenuItem::create(callback);
    item->setContentSize(Size(width, height));
    return item;
}

class MenuItemTest : public e2d_test::SceneFixture
{
};

TEST_F(MenuItemTest, AnItemRunsItsCallbackWithItselfOnlyWhileEnabled)
{
    std::vector<Ref*> senders;
    // The callback keeps every sender, so the test can check that the item passes itself.
    MenuItem* item = MenuItem::create([&](Ref* sender) { senders.push_back(sender); });
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());

    item->activate();
    EXPECT_THAT(senders, ElementsAre(item));
    // Once disabled, activate runs no callback, so the sender list stays at one entry.
    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(senders.size(), 1u);

    item->selected();
    EXPECT_TRUE(item->isSelected());
    item->unselected();
    EXPECT_FALSE(item->isSelected());

    MenuItem* silent = MenuItem::create();
    silent->activate();  // an empty callback does nothing

    item->setTag(7);
    // The description shows the tag, so setting it first makes the expected text fixed.
    EXPECT_EQ(item->getDescription(), "<MenuItem | tag = 7>");
}

TEST_F(MenuItemTest, RectIsTheContentBoxInTheParentIgnoringScale)
{
    MenuItem* item = sizedItem(40, 20);
    item->setPosition(Vec2(100, 50));
    item->setScale(3.0f);
    // Worked numbers: a 40 × 20 box with anchor (0.5, 0.5) at (100, 50) starts at (100 − 20, 50 −
    // 10) = (80, 40); scale 3 does not enlarge it.
    EXPECT_TRUE(item->rect().equals(Rect(80, 40, 40, 20)));
    item->setAnchorPoint(Vec2(0, 1));
    // With anchor (0, 1) the position is the top left corner: x = 100, y = 50 − 20 = 30.
    EXPECT_TRUE(item->rect().equals(Rect(100, 30, 40, 20)));
}

// The image table: 'S' shown, 'H' hidden, '-' no such image, 'U' unchanged. Before the
// operation the images present are set to normal hidden, selected shown, disabled shown, so that
// an unchanged image can be told from a set one.
enum class Operation
{
    // What the test does to the item before reading the three images' visibility.
    SELECTED,
    UNSELECTED,
    UPDATE_ENABLED,
    UPDATE_DISABLED,
};

// One table row: which of the three images exist, the operation, and three letters in the table's
// code, one per image.
struct ImageCase
{
    const char* name;
    bool normal, selected, disabled;
    Operation operation;
    const char* expected;  // normal, selected, disabled
};

/** Its row in test names and messages. */
void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the image test once per row of the table below.
class MenuItemImageTableTest : public MenuItemTest, public ::testing::WithParamInterface<ImageCase>
{
};

TEST_P(MenuItemImageTableTest, TheOperationShowsTheImagesOfItsRow)
{
    const ImageCase& c = GetParam();
    // An image the row lacks is passed as null, so the item is made without it.
    Node* normal = c.normal ? image(10, 10) : nullptr;
    Node* selected = c.selected ? image(10, 10) : nullptr;
    Node* disabled = c.disabled ? image(10, 10) : nullptr;
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
    ASSERT_NE(item, nullptr);
    // The preset differs from what a refresh would set for an enabled, unpressed item, so a 'U'
    // image can be told apart from one the operation set.
    Node* images[3] = {normal, selected, disabled};
    const bool preset[3] = {false, true, true};
    for (int i = 0; i < 3; ++i)
    {
        if (images[i] != nullptr)
            images[i]->setVisible(preset[i]);
    }

    switch (c.operation)
    {
    case Operation::SELECTED:
        item->selected();
        EXPECT_TRUE(item->isSelected());
        break;
    case Operation::UNSELECTED:
        // The item is pressed first, then the preset is put back, so what is seen after unselected
        // comes from unselected alone and not from what selected left.
        item->selected();
        for (int i = 0; i < 3; ++i)
        {
            if (images[i] != nullptr)
                images[i]->setVisible(preset[i]);
        }
        item->unselected();
        EXPECT_FALSE(item->isSelected());
        break;
    case Operation::UPDATE_ENABLED:
        // The item is enabled here, so this is the refresh of an enabled item.
        item->updateImagesVisibility();
        break;
    case Operation::UPDATE_DISABLED:
        // A change from enabled to disabled is what makes setEnabled refresh the images.
        item->setEnabled(false);
        break;
    }

    for (int i = 0; i < 3; ++i)
    {
        // Failures then name the slot: 0 normal, 1 selected, 2 disabled.
        SCOPED_TRACE(i);
        const char want = c.expected[i];
        // '-' only checks that the row left that image out.
        if (want == '-')
        {
            EXPECT_EQ(images[i], nullptr);
            continue;
        }
        // Fatal, so a row that expects an image it did not make stops before the null is read.
        ASSERT_NE(images[i], nullptr);
        const bool visible = images[i]->isVisible();
        if (want == 'U')
            EXPECT_EQ(visible, preset[i]);
        else
            EXPECT_EQ(visible, want == 'S');
    }
}

// Examples: "SelectedWithoutASelectedImage" expects "S-H", so pressing keeps the normal image on
// when there is no pressed one; "SelectedWithoutANormalImage" expects "-UU", so with no normal
// image pressing leaves the other two as preset.
INSTANTIATE_TEST_SUITE_P(
    Rows, MenuItemImageTableTest,
    ::testing::Values(
        ImageCase{"SelectedWithASelectedImage", true, true, true, Operation::SELECTED, "HSH"},
        ImageCase{"SelectedWithoutADisabledImage", true, true, false, Operation::SELECTED, "HS-"},
        ImageCase{"SelectedWithoutASelectedImage", true, false, true, Operation::SELECTED, "S-H"},
        ImageCase{"SelectedWithoutANormalImage", false, true, true, Operation::SELECTED, "-UU"},
        ImageCase{"UnselectedWithANormalImage", true, true, true, Operation::UNSELECTED, "SHH"},
        ImageCase{"UnselectedWithoutANormalImage", false, true, true, Operation::UNSELECTED,
                  "-UU"},
        ImageCase{"UpdateEnabled", true, true, true, Operation::UPDATE_ENABLED, "SHH"},
        ImageCase{"UpdateDisabledWithADisabledImage", true, true, true,
                  Operation::UPDATE_DISABLED, "HHS"},
        ImageCase{"UpdateDisabledWithoutADisabledImage", true, true, false,
                  Operation::UPDATE_DISABLED, "SH-"},
        ImageCase{"OnlyANormalImageStaysOnItWhenPressed", true, false, false,
                  Operation::SELECTED, "S--"},
        ImageCase{"OnlyANormalImageStaysOnItWhenDisabled", true, false, false,
                  Operation::UPDATE_DISABLED, "S--"}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

// The content size comes from the normal image, 40 × 20, not from the 30 × 10 selected or the 50 ×
// 50 disabled one.
TEST_F(MenuItemTest, ImagesLieAtTheOriginAndTheItemTakesTheNormalSize)
{
    Node* normal = image(40, 20);
    Node* selected = image(30, 10);
    selected->setPosition(Vec2(3, 4));
    Node* disabled = image(50, 50);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled, [](Ref*) {});
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size(40, 20)));
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(item->getNormalImage(), normal);
    EXPECT_EQ(item->getSelectedImage(), selected);
    EXPECT_EQ(item->getDisabledImage(), disabled);
    // Each image sits in its own tagged child slot, found through its tag.
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kNormalTag), normal);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kSelectedTag), selected);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kDisabledTag), disabled);
    for (Node* each : {normal, selected, disabled})
    {
        EXPECT_EQ(each->getAnchorPoint(), Vec2(0, 0));
        EXPECT_EQ(each->getLocalZOrder(), 0);
    }
    EXPECT_EQ(selected->getPosition(), Vec2(3, 4)) << "an image keeps its own position";
    EXPECT_TRUE(item->isCascadeColorEnabled());
    EXPECT_TRUE(item->isCascadeOpacityEnabled());

    // The two-image form has no disabled image.
    MenuItemSprite* pair = MenuItemSprite::create(image(8, 8), image(8, 8), [](Ref*) {});
    // The two-image form makes two children and leaves the disabled slot empty.
    EXPECT_EQ(pair->getDisabledImage(), nullptr);
    EXPECT_EQ(pair->getChildrenCount(), 2);
}

TEST_F(MenuItemTest, ANewNormalImageIsAddedBeforeTheOldOneIsCleanedUp)
{
    Scene* scene = runEmptyScene();
    // Set back to zero after the scene starts, so calls before the next step read "f0".
    trace.frame = 0;
    TracedNode* old = TracedNode::create("old", &trace);
    old->setContentSize(Size(10, 10));
    MenuItemSprite* item = MenuItemSprite::create(old, nullptr, nullptr);
    scene->addChild(item);
    TracedNode* replacement = TracedNode::create("new", &trace);
    replacement->setContentSize(Size(64, 32));
    // Cleared so that only the calls made by setNormalImage are checked.
    trace.lines.clear();

    item->setNormalImage(replacement);
    // The new image enters before the old one exits and is cleaned up; the item then takes the new
    // image's 64 × 32 size.
    EXPECT_THAT(trace.lines,
                ElementsAre("f0 new.onEnter", "f0 new.onEnterTransitionDidFinish",
                            "f0 old.onExitTransitionDidStart", "f0 old.onExit", "f0 old.cleanup"));
    EXPECT_TRUE(item->getContentSize().equals(Size(64, 32)));
    EXPECT_EQ(replacement->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kNormalTag), replacement);

    trace.lines.clear();
    item->setNormalImage(replacement);
    EXPECT_THAT(trace.lines, IsEmpty()) << "the same image again changes nothing";

    // Drained frames free the old image; the new one goes with the item.
    step();
    EXPECT_THAT(trace.of("old"), ElementsAre("f1 old.destroyed"));
    // The replacement lives on with the item, so its later destructor must not write into this
    // test's trace.
    replacement->detachTrace();
}

TEST_F(MenuItemTest, ReplacingTheNormalImageByNothingKeepsTheSizeWithALogLine)
{
    Node* normal = image(40, 20);
    Node* selected = image(40, 20);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, nullptr);
    e2d_test::LogLines log;
    item->setNormalImage(nullptr);
    // Exactly one line names the class; the joined log is printed on failure.
    EXPECT_EQ(log.countContaining("MenuItemSprite"), 1) << log.joined();
    EXPECT_EQ(item->getNormalImage(), nullptr);
    EXPECT_EQ(normal->getParent(), nullptr);
    // The item keeps the 40 × 20 size it had from the removed image.
    EXPECT_TRUE(item->getContentSize().equals(Size(40, 20)));
    // Without a normal image pressing changes nothing, and nothing fails.
    item->selected();
    item->unselected();
    item->setEnabled(false);
    EXPECT_FALSE(selected->isVisible());
}

TEST_F(MenuItemTest, SetEnabledRefreshesTheImagesOnlyOnAChange)
{
    Node* normal = image(10, 10);
    Node* disabled = image(10, 10);
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr, disabled);
    // Hidden by hand: setEnabled(true) on an enabled item is no change, so it must not refresh and
    // show it again.
    normal->setVisible(false);
    item->setEnabled(true);
    EXPECT_FALSE(normal->isVisible()) << "no change, no refresh";
    // Disabling shows the disabled image and hides the normal one.
    item->setEnabled(false);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(disabled->isVisible());
    item->setEnabled(true);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(disabled->isVisible());
}

TEST_F(MenuItemTest, SelectedAndDisabledImagesAreReplacedInTheirSlots)
{
    MenuItemSprite* item = MenuItemSprite::create(image(10, 10), image(10, 10), image(10, 10));
    Node* selected = image(99, 99);
    // Replacing the selected image and emptying the disabled slot leaves two children and the 10 ×
    // 10 size.
    item->setSelectedImage(selected);
    item->setDisabledImage(nullptr);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kSelectedTag), selected);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kDisabledTag), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 2);
    EXPECT_TRUE(item->getContentSize().equals(Size(10, 10)));
    // The new selected image starts hidden because the item is not pressed.
    EXPECT_FALSE(selected->isVisible());
}

// Toggles

class MenuItemToggleTest : public MenuItemTest
{
protected:
    void SetUp() override
    {
        MenuItemTest::SetUp();
        // When the base set-up failed, nothing is built on it.
        if (HasFatalFailure())
            return;
        first = sizedItem(40, 20);
        second = sizedItem(60, 30);
        // The list of sub-items ends at the first null; the callback reads the index after the
        // switch.
        toggle = MenuItemToggle::createWithCallback(
            [this](Ref* sender) {
                seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex());
            },
            first, second, nullptr);
        ASSERT_NE(toggle, nullptr);
        // Held for the whole test: tests step frames, which drain the pool.
        toggle->retain();
    }

    void TearDown() override
    {
        // Guarded because set-up may return before the toggle is made.
        if (toggle != nullptr)
            toggle->release();
        MenuItemTest::TearDown();
    }

    MenuItem* first = nullptr;
    MenuItem* second = nullptr;
    MenuItemToggle* toggle = nullptr;
    std::vector<unsigned int> seen;
};

TEST_F(MenuItemToggleTest, TheFirstSubItemIsShownCentredAndActivationsCycle)
{
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    ASSERT_EQ(toggle->getChildrenCount(), 1);
    EXPECT_EQ(toggle->getChildren().at(0), first);
    EXPECT_EQ(first->getTag(), MenuItemToggle::kCurrentItemTag);
    EXPECT_EQ(MenuItemToggle::kCurrentItemTag, static_cast<int>(0xC0C05001u));
    EXPECT_TRUE(toggle->getContentSize().equals(Size(40, 20)));
    // The shown sub-item is centred in the toggle: half of 40 × 20 is (20, 10).
    EXPECT_EQ(first->getPosition(), Vec2(20, 10));
    EXPECT_EQ(toggle->getSubItems().size(), 2);

    toggle->activate();
    toggle->activate();
    toggle->activate();
    // Three activations from index 0 go to 1, 0, 1.
    EXPECT_THAT(seen, ElementsAre(1u, 0u, 1u)) << "the callback sees the new index";
    EXPECT_EQ(toggle->getSelectedItem(), second);
    EXPECT_EQ(toggle->getChildByTag(MenuItemToggle::kCurrentItemTag), second);
    EXPECT_EQ(toggle->getChildrenCount(), 1);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(60, 30)));
    // After the switch the toggle takes 60 × 30, so the second item is centred at (30, 15).
    EXPECT_EQ(second->getPosition(), Vec2(30, 15));

    toggle->setEnabled(false);
    toggle->activate();
    EXPECT_EQ(seen.size(), 3u) << "a disabled toggle does not switch";
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
}

TEST_F(MenuItemToggleTest, TheSameIndexAgainAddsAndRemovesNothing)
{
    Scene* scene = runEmptyScene();
    trace.frame = 0;
    auto* watched = e2d_test::Traced<MenuItem>::create("sub", &trace);
    watched->initWithCallback(nullptr);
    MenuItemToggle* own = MenuItemToggle::createWithCallback(nullptr, watched, second, nullptr);
    scene->addChild(own);
    trace.lines.clear();
    // Index 0 is already shown, so no exit or enter is recorded.
    own->setSelectedIndex(0);
    EXPECT_THAT(trace.lines, IsEmpty());
    own->setSelectedIndex(1);
    // The switch takes the sub-item out of the tree without a cleanup call, which the next test
    // relies on.
    EXPECT_THAT(trace.lines, ElementsAre("f0 sub.onExitTransitionDidStart", "f0 sub.onExit"));
    watched->detachTrace();
}

TEST_F(MenuItemToggleTest, ADetachedSubItemKeepsItsRunningAction)
{
    Scene* scene = runEmptyScene();
    scene->addChild(toggle);
    // The action runs on the first sub-item while it is shown; two steps let it start moving.
    first->runAction(MoveBy::create(10.0f, Vec2(100, 0)));
    step(2);
    toggle->setSelectedIndex(1);
    EXPECT_EQ(first->getParent(), nullptr);
    // Switching away removed the item from the toggle but left its action with the action manager.
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActionsInTarget(first), 1);

    // Switching back centres the item again, then later frames keep moving it right.
    toggle->setSelectedIndex(0);
    // Back in place, it is centred again and moves on from there.
    const float centred = first->getPositionX();
    step(3);
    EXPECT_GT(first->getPositionX(), centred);
}

TEST_F(MenuItemToggleTest, EnabledSelectedAndUnselectedReachTheSubItems)
{
    toggle->setEnabled(false);
    // Enabling and disabling reach both sub-items, not only the shown one.
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    toggle->setEnabled(true);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());

    toggle->selected();
    EXPECT_TRUE(toggle->isSelected());
    // Pressing reaches only the shown sub-item; the second one stays unselected.
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
    toggle->unselected();
    EXPECT_FALSE(toggle->isSelected());
    EXPECT_FALSE(first->isSelected());
}

TEST_F(MenuItemToggleTest, SubItemsAreCleanedUpWithTheToggle)
{
    runEmptyScene();  // frames drain the pool only while the director runs
    auto* hidden = e2d_test::Traced<MenuItem>::create("hidden", &trace);
    hidden->initWithCallback(nullptr);
    // The hidden sub-item is never shown, so only the toggle's own teardown can clean it up and
    // stop this action.
    hidden->runAction(MoveBy::create(10.0f, Vec2(1, 0)));
    // Kept alive past the toggle so its action count can still be read afterwards.
    hidden->retain();
    MenuItemToggle* own = MenuItemToggle::createWithCallback(nullptr, first, hidden, nullptr);
    own->retain();
    step();  // the pool lets go of the toggle's creation
    trace.lines.clear();
    trace.frame = 0;

    own->release();
    // Releasing the last reference to the toggle cleans up the sub-item that was not its child.
    EXPECT_THAT(trace.lines, ElementsAre("f0 hidden.cleanup"));
    // The cleanup stopped the action that was running on it.
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActionsInTarget(hidden), 0);
    hidden->detachTrace();
    hidden->release();
}

TEST_F(MenuItemToggleTest, AnIndexBeyondTheSubItemsChangesNothing)
{
    e2d_test::LogLines log;
    // Both indexes lie beyond the two sub-items (0 and 1), so each is refused with a log line.
    toggle->setSelectedIndex(7);
    toggle->setSelectedIndex(2);
    EXPECT_EQ(log.countContaining("MenuItemToggle: index"), 2) << log.joined();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(MenuItemToggle::kCurrentItemTag), first);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(40, 20)));
}

TEST_F(MenuItemToggleTest, AnEmptyToggleDoesNothing)
{
    int calls = 0;
    // The first sub-item is null, so the toggle is made with no sub-items.
    MenuItemToggle* empty =
        MenuItemToggle::createWithCallback([&](Ref*) { ++calls; }, nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSelectedIndex(), MenuItemToggle::kNoIndex);
    EXPECT_EQ(empty->getSelectedItem(), nullptr);
    empty->activate();
    empty->selected();
    empty->unselected();
    empty->setSelectedIndex(0);
    // With no sub-items, none of these calls runs the callback or adds a child.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(empty->isSelected());
    EXPECT_EQ(empty->getChildrenCount(), 0);
}

} // namespace
