/*
 * Checks ControlButton from the outside. The tests cover how the title and background are laid out
 * with margins or a preferred size, and how per-state titles, colours, labels and backgrounds fall
 * back to the normal state. They also cover the events a touch sequence produces, when touches are
 * refused, the press zoom, the default system-font labels, and the null results for missing parts.
 * Each test builds its button through makeButton, which puts it in the fixture's scene and routes
 * every event bit below 0x200 to the EventLog member, so helpers such as down, move, up and tap at
 * (160, 284) hit it and each event lands in log.events as a number.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/actions/ActionManager.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/Scale9Sprite.h"
#include "text/Label.h"
#include "text/LabelProtocol.h"
#include "support/LogLines.h"

#include "ExtensionTestSupport.h"

namespace {

using namespace e2d;
using e2d::extension::Control;
using e2d::extension::ControlButton;
using e2d::extension::Scale9Sprite;
using ::testing::ElementsAre;
using EventType = Control::EventType;
using State = Control::State;

/** A title of a fixed size, whatever its text: the layout's arithmetic in round numbers. */
class FixedLabel : public Node, public LabelProtocol
{
public:
    // Calls init before setting the size, so the 100 × 20 default set afterwards is the size every
    // layout check starts from; autorelease leaves ownership with whatever adds the label as a
    // child.
    static FixedLabel* create(const std::string& text, const Size& size = Size(100, 20))
    {
        auto* label = new FixedLabel();
        label->init();
        label->setContentSize(size);
        label->_text = text;
        label->autorelease();
        return label;
    }
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

/** Writes every event it hears, as its number. */
class EventLog : public Ref
{
public:
    // Stores the event as an int so a test can compare the whole sequence against a plain vector
    // of numbers.
    void heard(Ref*, EventType event) { events.push_back(static_cast<int>(event)); }
    std::vector<int> events;
};

// Every test here needs the scene and touch helpers of ExtensionFixture, plus the log member that
// collects the button's events.
class ControlButtonTest : public e2d_test::ExtensionFixture
{
protected:
    /** A button of a 100 × 20 title "Go" over an empty nine-slice sprite, centred at (160, 284)
     *  in the scene, every event going to `log`. */
    ControlButton* makeButton()
    {
        // The title must implement LabelProtocol; create returns null for a bare Node (see
        // MissingPartsGiveNoButton), so FixedLabel derives from both.
        ControlButton* button =
            ControlButton::create(FixedLabel::create("Go"), Scale9Sprite::create());
        button->setPosition(Vec2(160, 284));
        // 0x1FF sets the nine lowest bits, which covers every event in use here, since ControlTest
        // shows 512 is already beyond the known events.
        button->addTargetWithActionForControlEvents(
            &log, E2D_CONTROL_SELECTOR(EventLog::heard), static_cast<EventType>(0x1FF));
        scene->addChild(button);
        return button;
    }

    std::string shownTitle(ControlButton* button) const
    {
        // The title label is held as a Node, so the text is read through LabelProtocol; this works
        // for FixedLabel and for the engine's Label alike.
        return dynamic_cast<LabelProtocol*>(button->getTitleLabel())->getString();
    }

    // The log is a fixture member, so its address stays valid as a target for the whole test.
    EventLog log;
};

TEST_F(ControlButtonTest, TheBackgroundFollowsTheTitleWithItsMargins)
{
    ControlButton* button = makeButton();
    // Default margins 8 and 2 around the 100 × 20 title give 100 + 2·8 = 116 by 20 + 2·2 = 24, and
    // the background takes that size.
    EXPECT_TRUE(button->getBackgroundSprite()->getContentSize().equals(Size(116, 24)));
    EXPECT_TRUE(button->getContentSize().equals(Size(116, 24)));
    // Title and background both sit at the middle of the 116 × 24 box, (58, 12).
    EXPECT_EQ(button->getTitleLabel()->getPosition(), Vec2(58, 12));
    EXPECT_EQ(button->getBackgroundSprite()->getPosition(), Vec2(58, 12));
    EXPECT_TRUE(button->getTitleLabel()->isVisible());
    // Z order 1 keeps the title drawn above the background.
    EXPECT_EQ(button->getTitleLabel()->getLocalZOrder(), 1);
    EXPECT_EQ(button->getHorizontalMargin(), 8);
    EXPECT_EQ(button->getVerticalMargin(), 2);

    button->setMargins(10, 5);
    // With margins 10 and 5 the box becomes 100 + 20 = 120 by 20 + 10 = 30.
    EXPECT_TRUE(button->getContentSize().equals(Size(120, 30)));

    // A title wider than its background: the button is the union of both boxes.
    button->setPreferredSize(Size(60, 50));
    // A preferred size overrides the margins: the background is exactly 60 × 50, and only the
    // title's 100 width makes the button wider.
    EXPECT_TRUE(button->getBackgroundSprite()->getContentSize().equals(Size(60, 50)));
    EXPECT_TRUE(button->getContentSize().equals(Size(100, 50)));
}

TEST_F(ControlButtonTest, APreferredSizeGoesToEveryBackgroundUntilItIsZeroAgain)
{
    ControlButton* button = makeButton();
    Scale9Sprite* pressed = Scale9Sprite::create();
    // The pressed background is set before the preferred size, so this checks that the size
    // reaches a non-current background too.
    button->setBackgroundSpriteForState(pressed, State::HIGH_LIGHTED);
    button->setPreferredSize(Size(120, 40));
    // Any non-zero preferred size switches background adjustment off; 120 × 40 already exceeds the
    // 116 × 24 the margins would give.
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(button->getBackgroundSprite()->getPreferredSize().equals(Size(120, 40)));
    EXPECT_TRUE(pressed->getPreferredSize().equals(Size(120, 40)));
    EXPECT_TRUE(button->getContentSize().equals(Size(120, 40)));

    // A background set later gets the size as well.
    Scale9Sprite* disabled = Scale9Sprite::create();
    button->setBackgroundSpriteForState(disabled, State::DISABLED);
    // A sprite set after the preferred size is resized at once, since adjustment stays off.
    EXPECT_TRUE(disabled->getContentSize().equals(Size(120, 40)));

    // Size::ZERO turns adjustment back on, and the box returns to title plus default margins, 116
    // × 24.
    button->setPreferredSize(Size::ZERO);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(button->getContentSize().equals(Size(116, 24)));
}

TEST_F(ControlButtonTest, ATitleForThePressedStateShowsOnlyWhilePressed)
{
    ControlButton* button = makeButton();
    button->setTitleForState("OK", State::HIGH_LIGHTED);
    // A title for a state that is not current is stored but not shown.
    EXPECT_EQ(shownTitle(button), "Go");
    EXPECT_EQ(button->getTitleForState(State::HIGH_LIGHTED), "OK");
    EXPECT_EQ(button->getTitleForState(State::SELECTED), "Go"); // falls back to normal

    // Pressing makes HIGH_LIGHTED the current state, and the layout swaps in that state's title.
    down(160, 284);
    EXPECT_EQ(button->getState(), State::HIGH_LIGHTED);
    EXPECT_EQ(shownTitle(button), "OK");
    EXPECT_EQ(button->getCurrentTitle(), "OK");
    up(160, 284);
    EXPECT_EQ(shownTitle(button), "Go");

    // An empty title only removes the entry.
    button->setTitleForState("", State::HIGH_LIGHTED);
    // After removal the highlighted state falls back to the normal title "Go".
    EXPECT_EQ(button->getTitleForState(State::HIGH_LIGHTED), "Go");
}

TEST_F(ControlButtonTest, ColoursLabelsAndBackgroundsFallBackToTheNormalState)
{
    ControlButton* button = makeButton();
    // Setting the normal colour also recolours the visible title, because normal is the current
    // state.
    button->setTitleColorForState(Color3B(1, 2, 3), State::NORMAL);
    EXPECT_EQ(button->getTitleColorForState(State::SELECTED), Color3B(1, 2, 3));
    EXPECT_EQ(button->getTitleLabel()->getColor(), Color3B(1, 2, 3));
    button->setTitleColorForState(Color3B(9, 9, 9), State::HIGH_LIGHTED);
    EXPECT_EQ(button->getTitleColorForState(State::HIGH_LIGHTED), Color3B(9, 9, 9));
    // No label or sprite was set for DISABLED, so both getters return the normal state's objects.
    EXPECT_EQ(button->getTitleLabelForState(State::DISABLED), button->getTitleLabel());
    EXPECT_EQ(button->getBackgroundSpriteForState(State::DISABLED),
              button->getBackgroundSprite());

    // Nothing at all (an uninitialised button): the defaults.
    auto* bare = new ControlButton();
    EXPECT_EQ(bare->getTitleColorForState(State::SELECTED), Color3B::WHITE);
    EXPECT_EQ(bare->getTitleForState(State::NORMAL), "");
    EXPECT_EQ(bare->getTitleLabelForState(State::NORMAL), nullptr);
    EXPECT_EQ(bare->getBackgroundSpriteForState(State::NORMAL), nullptr);
    bare->release();
}

TEST_F(ControlButtonTest, ALabelPerStateReplacesTheOldOneAndShowsWhenItsStateIsCurrent)
{
    ControlButton* button = makeButton();
    FixedLabel* pressedLabel = FixedLabel::create("Pressed", Size(40, 10));
    button->setTitleLabelForState(pressedLabel, State::HIGH_LIGHTED);
    // A label for an inactive state is added as a child at once but stays hidden until its state
    // becomes current.
    EXPECT_FALSE(pressedLabel->isVisible());
    EXPECT_EQ(pressedLabel->getParent(), button);
    down(160, 284);
    EXPECT_EQ(button->getTitleLabel(), pressedLabel);
    EXPECT_TRUE(pressedLabel->isVisible());
    up(160, 284);

    FixedLabel* another = FixedLabel::create("Another");
    button->setTitleLabelForState(another, State::HIGH_LIGHTED);
    // A second label for the same state detaches the first from the button.
    EXPECT_EQ(pressedLabel->getParent(), nullptr);
    EXPECT_EQ(button->getTitleLabelForState(State::HIGH_LIGHTED), another);
}

TEST_F(ControlButtonTest, TouchesBecomeTheButtonsEvents)
{
    // Press at the centre, then moves that cross the edge: each move reports a number that depends
    // on whether the touch left, stayed out, came back or stayed in, and a release outside gives
    // 64 rather than the 32 of a release inside.
    makeButton();
    down(160, 284);
    move(160, 350); // out
    move(160, 360); // still out
    move(165, 284); // in
    move(166, 284); // still in
    move(160, 350); // out
    up(160, 350);
    EXPECT_EQ(log.events, (std::vector<int>{1, 16, 4, 8, 2, 16, 64}));

    log.events.clear();
    // A tap inside reports only a press and a release inside, with no drag event.
    tap(160, 284);
    EXPECT_EQ(log.events, (std::vector<int>{1, 32}));

    log.events.clear();
    down(160, 284);
    // A cancelled touch ends with 128 instead of either release event.
    cancel(160, 284);
    EXPECT_EQ(log.events, (std::vector<int>{1, 128}));
}

TEST_F(ControlButtonTest, ADisabledButtonOrOneUnderAHiddenParentRefusesTouches)
{
    ControlButton* button = makeButton();
    Node* parent = Node::create();
    scene->addChild(parent);
    // removeFromParent drops the scene's reference, so retain keeps the button alive until the new
    // parent holds it.
    button->retain();
    button->removeFromParent();
    parent->addChild(button);
    button->release();
    parent->setVisible(false);
    tap(160, 284);
    // The button is still enabled; the hidden parent alone makes it refuse the tap.
    EXPECT_TRUE(log.events.empty());

    parent->setVisible(true);
    button->setEnabled(false);
    tap(160, 284);
    EXPECT_TRUE(log.events.empty());
    // setEnabled(false) moves the state to DISABLED, and the tap produces no events at all.
    EXPECT_EQ(button->getState(), State::DISABLED);

    button->setEnabled(true);
    tap(160, 284);
    EXPECT_EQ(log.events, (std::vector<int>{1, 32}));
}

TEST_F(ControlButtonTest, PressingZoomsToTheRatioAndReleasingBack)
{
    ControlButton* button = makeButton();
    // The action manager is fetched to count the zoom actions running on the button.
    ActionManager* actions = director()->getActionManager();
    down(160, 284);
    step(4);
    // Four steps are enough for the press zoom to reach its ratio of 1.1.
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    up(160, 284);
    step(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    // A second press while the first zoom runs stops that zoom before its own starts.
    down(160, 284);
    step();
    up(160, 284);
    down(160, 284);
    // Exactly one running action shows the release zoom was stopped before the new press zoom
    // started.
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(button), 1);
    EXPECT_NE(button->getActionByTag(ControlButton::kZoomActionTag), nullptr);
    step(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    up(160, 284);

    // Selected or without zoom: no growth.
    button->setSelected(true);
    step(4);
    down(160, 284);
    step(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    up(160, 284);
    button->setSelected(false);
    // With zoom on touch down off, a press leaves the scale at 1.0 as well.
    button->setZoomOnTouchDown(false);
    down(160, 284);
    step(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    up(160, 284);
}

TEST_F(ControlButtonTest, TheDefaultLabelsAreSystemFontLabels)
{
    ControlButton* plain = ControlButton::create();
    ASSERT_NE(plain, nullptr);
    // create() with no arguments uses Helvetica at size 12 for its default label.
    EXPECT_EQ(plain->getTitleTTFForState(State::NORMAL), "Helvetica");
    EXPECT_EQ(plain->getTitleTTFSizeForState(State::NORMAL), 12);

    ControlButton* framed = ControlButton::create(Scale9Sprite::create());
    ASSERT_NE(framed, nullptr);
    // create with only a background uses Arial at size 30, for every state through the fallback.
    EXPECT_EQ(framed->getTitleTTFForState(State::HIGH_LIGHTED), "Arial");
    EXPECT_EQ(framed->getTitleTTFSizeForState(State::NORMAL), 30);

    ControlButton* titled = ControlButton::create("Start", "Arial", 20);
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->getCurrentTitle(), "Start");
    // Changing one state's font or size rebuilds only that state's label, and it keeps the text
    // "Start".
    titled->setTitleTTFForState("Helvetica", State::HIGH_LIGHTED);
    EXPECT_EQ(titled->getTitleTTFForState(State::HIGH_LIGHTED), "Helvetica");
    titled->setTitleTTFSizeForState(18, State::HIGH_LIGHTED);
    EXPECT_EQ(titled->getTitleTTFSizeForState(State::HIGH_LIGHTED), 18);
    EXPECT_EQ(dynamic_cast<Label*>(titled->getTitleLabelForState(State::HIGH_LIGHTED))->getString(),
              "Start");
    // A TTF-only button has no bitmap font name, so the getter gives an empty string.
    EXPECT_EQ(titled->getTitleBMFontForState(State::NORMAL), "");
}

TEST_F(ControlButtonTest, MissingPartsGiveNoButton)
{
    e2d_test::LogLines lines;
    // Null title, null background, and a title that is not a LabelProtocol each give null and each
    // write one log line that names ControlButton.
    EXPECT_EQ(ControlButton::create(nullptr, Scale9Sprite::create()), nullptr);
    EXPECT_EQ(ControlButton::create(FixedLabel::create("x"), nullptr), nullptr);
    EXPECT_EQ(ControlButton::create(Node::create(), Scale9Sprite::create()), nullptr);
    EXPECT_EQ(lines.countContaining("ControlButton"), 3);

    ControlButton* button = makeButton();
    // Null label or sprite for a state is ignored, so the normal title and background stay in
    // place.
    button->setTitleLabelForState(nullptr, State::NORMAL);
    button->setBackgroundSpriteForState(nullptr, State::NORMAL);
    EXPECT_NE(button->getTitleLabel(), nullptr);
    EXPECT_NE(button->getBackgroundSprite(), nullptr);
}

} // namespace
