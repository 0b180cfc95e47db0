/*
 * Tests how a touch-enabled widget, nested under two ProbeLayouts and a plain node, claims and
 * reports touches. Each test calls build() first. build() makes a new tree, adds a callback that
 * writes "callback <type>" to the shared log, and clears the log. The ProbeLayouts and
 * LegacyTarget write to the same log, so a test can compare the order of everything heard.
 * callbacks() filters the log down to the widget's own events. The finger helpers down, move, up
 * and cancel come from the fixture. The tests then check the claim rules, the hit-test edges, the
 * event sequences, the listener order, the look-hook counts, removal during a callback and
 * switching touch off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiTestSupport.h"

using namespace e2d;
using namespace e2d::ui;
using e2d_test::LookWidget;
using e2d_test::ProbeLayout;

namespace {

using TouchType = Widget::TouchEventType;

// Turns a touch type into the label used in log lines; "?" covers any value outside the four named
// cases.
std::string typeName(TouchType type)
{
    switch (type)
    {
    case TouchType::BEGAN: return "BEGAN";
    case TouchType::MOVED: return "MOVED";
    case TouchType::ENDED: return "ENDED";
    case TouchType::CANCELED: return "CANCELED";
    }
    return "?";
}

/** Touch locations pass through the view's conversion: equal within float rounding. */
bool closeTo(const Vec2& a, const Vec2& b)
{
    // Each axis may differ by less than 0.001, so (110, 234) matches (110.0004, 233.9996).
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

/** The legacy listener: a member function of a Ref subclass. */
class LegacyTarget : public Ref
{
public:
    // The log is not owned and must outlive the target; each call to onTouch appends "legacy
    // <type>".
    explicit LegacyTarget(std::vector<std::string>* log) : _log(log) {}
    void onTouch(Ref*, Widget::TouchEventType type) { _log->push_back("legacy " + typeName(type)); }

private:
    std::vector<std::string>* _log;
};

/** scene > plain node > grandparent layout > parent layout > widget (110, 234)-(210, 334). */
class WidgetTouchTest : public e2d_test::UiFixture
{
protected:
    // Builds the tree named in the class comment. The anchor point is zero and the size is 100, so
    // the content spans (110, 234) to (210, 334). The callback also checks that the sender is the
    // widget itself.
    void build()
    {
        holder = Node::create();
        grandparent = e2d_test::makeNode<ProbeLayout>();
        grandparent->setContentSize(Size(320, 568));
        grandparent->name = "grandparent";
        grandparent->log = &log;
        parent = e2d_test::makeNode<ProbeLayout>();
        parent->setContentSize(Size(320, 568));
        parent->name = "parent";
        parent->log = &log;
        widget = e2d_test::makeNode<LookWidget>();
        widget->setName("button");
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setContentSize(Size(100, 100));
        widget->setPosition(Vec2(110, 234));
        widget->setTouchEnabled(true);
        widget->addTouchEventListener(
            [this](Ref* sender, TouchType type) {
                EXPECT_EQ(sender, widget);
                log.push_back("callback " + typeName(type));
            });
        parent->addChild(widget);
        grandparent->addChild(parent);
        holder->addChild(grandparent);
        showNode(holder);
        // Clearing here keeps any entries logged while the tree was built and shown out of every
        // comparison.
        log.clear();
    }

    // Keeps only the lines that begin with "callback " and strips that 9-character prefix, so
    // "callback BEGAN" becomes "BEGAN" and "parent sees 0 of button" is dropped.
    std::vector<std::string> callbacks() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind("callback ", 0) == 0)
                out.push_back(line.substr(9));
        return out;
    }

    // Shared by the widget's callback, both ProbeLayouts and any LegacyTarget, so the entries show
    // their relative order.
    std::vector<std::string> log;
    Node* holder = nullptr;
    ProbeLayout* grandparent = nullptr;
    ProbeLayout* parent = nullptr;
    LookWidget* widget = nullptr;
};

// arrange changes the freshly built tree before the finger goes down at point; claimed is whether
// the widget should take that touch.
struct ClaimCase
{
    const char* name;
    void (*arrange)(WidgetTouchTest*, Node*, Layout*, Layout*);
    Vec2 point;
    bool claimed;
};

TEST_F(WidgetTouchTest, ATouchIsClaimedOnlyByAReachableWidgetUnderIt)
{
    const ClaimCase cases[] = {
        {"enabled and visible", [](WidgetTouchTest*, Node*, Layout*, Layout*) {}, Vec2(160, 284),
         true},
        {"disabled widget grandparent",
         [](WidgetTouchTest*, Node*, Layout* grand, Layout*) { grand->setEnabled(false); },
         Vec2(160, 284), false},
        {"invisible node ancestor",
         [](WidgetTouchTest*, Node* holder, Layout*, Layout*) { holder->setVisible(false); },
         Vec2(160, 284), false},
        {"inside the widget, outside the clipping layout above it",
         [](WidgetTouchTest*, Node*, Layout*, Layout* parent) {
             // The parent now clips to x 0..150 while the widget spans 110..210, so x 180 lies
             // outside the clip and x 140 lies inside it.
             parent->setContentSize(Size(150, 568));
             parent->setClippingEnabled(true);
         },
         Vec2(180, 284), false},
        {"inside the widget and the clipping layout",
         [](WidgetTouchTest*, Node*, Layout*, Layout* parent) {
             parent->setContentSize(Size(150, 568));
             parent->setClippingEnabled(true);
         },
         Vec2(140, 284), true},
        {"on the content's lower left corner", [](WidgetTouchTest*, Node*, Layout*, Layout*) {},
         Vec2(110, 234), true},
        {"just outside", [](WidgetTouchTest*, Node*, Layout*, Layout*) {}, Vec2(211, 284),
         false},
    };
    for (const ClaimCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a newly built tree, so the changes made by an earlier arrange are
        // not carried over.
        build();
        c.arrange(this, holder, grandparent, parent);
        down(c.point);
        EXPECT_EQ(widget->isHitted(), c.claimed);
        EXPECT_EQ(widget->isHighlighted(), c.claimed);
        EXPECT_EQ(callbacks(), c.claimed ? std::vector<std::string>{"BEGAN"}
                                         : std::vector<std::string>{});
        if (c.claimed)
        {
            EXPECT_TRUE(closeTo(widget->getTouchBeganPosition(), c.point));
        }
        // Lifting and cancelling every finger leaves no touch in progress for the next case.
        up(c.point);
        cancelFingers();
    }
}

TEST_F(WidgetTouchTest, TheHitTestTakesTheEdgesOfTheContent)
{
    build();
    const Vec2 on[] = {Vec2(110, 234), Vec2(210, 234), Vec2(210, 334), Vec2(110, 334),
                       Vec2(160, 334)};
    for (const Vec2& p : on)
        EXPECT_TRUE(widget->hitTest(p)) << p.x << ", " << p.y;
    const Vec2 off[] = {Vec2(109.99f, 284), Vec2(210.01f, 284), Vec2(160, 233.99f),
                        Vec2(160, 334.01f)};
    for (const Vec2& p : off)
        EXPECT_FALSE(widget->hitTest(p)) << p.x << ", " << p.y;
}

TEST_F(WidgetTouchTest, SlidingOutDropsTheHighlightAndLiftingOutsideCancels)
{
    build();
    down(Vec2(150, 280));
    move(Vec2(170, 290));
    EXPECT_TRUE(widget->isHighlighted());
    // x 260 is beyond the right edge at 210, so this move leaves the widget.
    move(Vec2(260, 290));
    EXPECT_FALSE(widget->isHighlighted()) << "slid out";
    EXPECT_TRUE(closeTo(widget->getTouchMovePosition(), Vec2(260, 290)));
    up(Vec2(260, 290));
    // Both moves are reported even though the second is outside, and a lift outside reports
    // CANCELED instead of ENDED.
    EXPECT_EQ(callbacks(), (std::vector<std::string>{"BEGAN", "MOVED", "MOVED", "CANCELED"}));
    EXPECT_TRUE(closeTo(widget->getTouchEndPosition(), Vec2(260, 290)));
    EXPECT_FALSE(widget->isHighlighted());
}

TEST_F(WidgetTouchTest, LiftingInsideEndsAndACancelCancels)
{
    build();
    down(Vec2(150, 280));
    move(Vec2(260, 290));
    // The finger returns inside before lifting, so the lift reports ENDED even though it left in
    // between.
    move(Vec2(160, 290)); // back in
    up(Vec2(160, 290));
    EXPECT_EQ(callbacks(), (std::vector<std::string>{"BEGAN", "MOVED", "MOVED", "ENDED"}));

    log.clear();
    down(Vec2(150, 280));
    // A system cancel while the finger is down reports CANCELED and turns off the highlight.
    cancel(Vec2(150, 280));
    EXPECT_EQ(callbacks(), (std::vector<std::string>{"BEGAN", "CANCELED"}));
    EXPECT_FALSE(widget->isHighlighted());
}

TEST_F(WidgetTouchTest, TheCallbackHearsFirstThenTheLegacyListener)
{
    build();
    // Created with new and released at the end of the test, after the widget has stopped using it.
    auto* target = new LegacyTarget(&log);
    widget->addTouchEventListener(target,
                                  static_cast<Widget::SEL_TouchEvent>(&LegacyTarget::onTouch));
    down(Vec2(150, 280));
    up(Vec2(150, 280));
    std::vector<std::string> events;
    // Drops the ProbeLayout lines, which all contain " sees ", so only the two listeners' entries
    // are compared.
    for (const std::string& line : log)
        if (line.find(" sees ") == std::string::npos)
            events.push_back(line);
    EXPECT_EQ(events, (std::vector<std::string>{"callback BEGAN", "legacy BEGAN",
                                                "callback ENDED", "legacy ENDED"}));
    target->release();
}

TEST_F(WidgetTouchTest, EveryWidgetAncestorSeesTheTouchesOfItsDescendants)
{
    build();
    down(Vec2(150, 280));
    move(Vec2(151, 280));
    up(Vec2(151, 280));
    // For each event, the parent and then the grandparent see it before the widget's own callback;
    // the number counts the events of the touch: 0 down, 1 move, 2 up.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "parent sees 0 of button", "grandparent sees 0 of button",
                       "callback BEGAN", "parent sees 1 of button",
                       "grandparent sees 1 of button", "callback MOVED",
                       "parent sees 2 of button", "grandparent sees 2 of button",
                       "callback ENDED"}));
}

TEST_F(WidgetTouchTest, TheLookHooksRunOncePerChangeOfLook)
{
    build();
    // normal may already have run while the tree was built, so only its change is counted.
    const int normalAtStart = widget->normal;
    down(Vec2(150, 280));
    move(Vec2(152, 280)); // still highlighted: nothing changes
    // Hooks by step: down runs pressed, 152 changes nothing, 260 slides out and runs normal, 262
    // stays out, 150 returns and runs pressed, and the lift runs normal, giving 2 and 2.
    move(Vec2(260, 280));
    move(Vec2(262, 280));
    move(Vec2(150, 280));
    up(Vec2(150, 280));
    EXPECT_EQ(widget->pressed, 2);
    EXPECT_EQ(widget->normal - normalAtStart, 2);
    EXPECT_EQ(widget->disabled, 0);

    // Not bright: every highlight change shows the disabled look; setBright runs its hook each
    // time.
    widget->setBright(false);
    // While not bright, each change of highlight shows the disabled look: 1 from setBright, then 2
    // more from the two changes, making 3.
    EXPECT_EQ(widget->disabled, 1);
    widget->setHighlighted(true);
    widget->setHighlighted(false);
    EXPECT_EQ(widget->disabled, 3);
    EXPECT_EQ(widget->pressed, 2);
    const int normalBefore = widget->normal;
    widget->setBright(true);
    widget->setBright(true);
    // Calling setBright(true) twice runs normal twice, so the hook does not skip a repeated value.
    EXPECT_EQ(widget->normal - normalBefore, 2);
    EXPECT_EQ(widget->getBrightStyle(), Widget::BrightStyle::NORMAL);
}

TEST_F(WidgetTouchTest, ACallbackMayRemoveTheWidgetItHears)
{
    build();
    // Removes the widget from its parent while ENDED is still being handled, before the line is
    // logged.
    widget->addTouchEventListener([this](Ref*, TouchType type) {
        if (type == TouchType::ENDED)
            widget->removeFromParent();
        log.push_back("callback " + typeName(type));
    });
    auto* target = new LegacyTarget(&log);
    widget->addTouchEventListener(target,
                                  static_cast<Widget::SEL_TouchEvent>(&LegacyTarget::onTouch));
    down(Vec2(150, 280));
    up(Vec2(150, 280));
    // The legacy listener still hears ENDED after the removal, which shows the widget was not
    // destroyed mid-dispatch.
    EXPECT_EQ(log.back(), "legacy ENDED") << "the widget lived until both were told";
    EXPECT_EQ(parent->getChildrenCount(), 0);
    target->release();
}

TEST_F(WidgetTouchTest, TouchesOffRemovesTheListener)
{
    build();
    // With touch off, no events reach the widget; turning it back on restores the BEGAN, ENDED
    // pair.
    widget->setTouchEnabled(false);
    EXPECT_FALSE(widget->isTouchEnabled());
    down(Vec2(150, 280));
    up(Vec2(150, 280));
    EXPECT_TRUE(callbacks().empty());
    widget->setTouchEnabled(true);
    down(Vec2(150, 280));
    up(Vec2(150, 280));
    EXPECT_EQ(callbacks(), (std::vector<std::string>{"BEGAN", "ENDED"}));
}

} // namespace
