/*
 * Tests of moving keyboard focus among widgets in layouts. A test-only listener is filed under the
 * focus listener id and turns each focus event into a "lost>got" string in the fixture's event
 * list. The fixture clears any widget still focused, and it builds linear rows of named 40 × 40
 * widgets under a plain node and runs them. The tests cover stepping, wrapping and skipping within
 * a row, passing focus into nested layouts, nearest and farthest child searches, the order of
 * focus notifications, moves that must end, and a layout's accumulated size.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/events/EventDispatcher.h"
#include "core/events/EventFocus.h"
#include "core/events/EventListener.h"

#include "UiTestSupport.h"

using namespace e2d;
using namespace e2d::ui;

namespace {

using Direction = Widget::FocusDirection;

/** A listener filed under the focus id, as nothing in the engine files one. */
class FocusListener : public EventListener
{
public:
    static FocusListener* create(std::function<void(EventFocus*)> callback)
    {
        // The callback is stored before init so the dispatch lambda can call it. The lambda
        // captures the listener's own raw pointer, so it lives exactly as long as the listener.
        auto* listener = new (std::nothrow) FocusListener();
        listener->_focusCallback = std::move(callback);
        // The event is cast to EventFocus only after its type is checked to be FOCUS.
        listener->init(Type::CUSTOM, FOCUS_LISTENER_ID, [listener](Event* event) {
            if (event->getType() == Event::Type::FOCUS)
                listener->_focusCallback(static_cast<EventFocus*>(event));
        });
        listener->autorelease();
        return listener;
    }
    // A listener made from an empty callback reports itself unavailable.
    bool checkAvailable() const override { return static_cast<bool>(_focusCallback); }
    // The clone is a new autoreleased listener that shares the same callback.
    EventListener* clone() const override { return create(_focusCallback); }

private:
    std::function<void(EventFocus*)> _focusCallback;
};

class FocusTest : public e2d_test::UiFixture
{
protected:
    void SetUp() override
    {
        e2d_test::UiFixture::SetUp();
        // The focused widget is held globally across tests. If one were left from an earlier test,
        // it would appear as the losing widget in this test's events.
        if (Widget* focused = Widget::getCurrentFocusedWidget())
            focused->setFocused(false);
    }

    /** A linear layout of `count` 40 × 40 widgets named w0, w1, ..., laid out and running,
     *  its parent a plain node. */
    Layout* row(Layout::Type type, int count)
    {
        // The widgets are all created at (0, 0). The layout type alone decides where they end up
        // once shown.
        Layout* layout = e2d_test::layoutAt(20, 20, 280, 280);
        layout->setLayoutType(type);
        for (int i = 0; i < count; ++i)
        {
            Widget* widget = e2d_test::widgetAt(0, 0, 40, 40);
            widget->setName("w" + std::to_string(i));
            layout->addChild(widget);
        }
        // The plain holder keeps the layout's parent from being a layout, so a search that climbs
        // past the row's edge stops there.
        Node* holder = Node::create();
        holder->addChild(layout);
        showNode(holder);
        return layout;
    }

    static Widget* child(Layout* layout, int i)
    {
        // Children keep insertion order, so index i is the widget named "wi". The cast assumes the
        // child is a widget.
        return static_cast<Widget*>(layout->getChildren().at(i));
    }

    /** Files a listener under the focus id that writes "lost>got" names. */
    void listen()
    {
        // A null widget on either side is written as "null", so moves from nothing can be checked.
        FocusListener* listener = FocusListener::create([this](EventFocus* event) {
            const Widget* lost = event->getWidgetLosingFocus();
            const Widget* got = event->getWidgetGettingFocus();
            events.push_back((lost ? lost->getName() : std::string("null")) + ">" +
                             (got ? got->getName() : std::string("null")));
        });
        // The listener is tied to the running scene, so it is registered for as long as that scene
        // runs.
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            listener, director()->getRunningScene());
    }

    std::vector<std::string> events;
};

TEST_F(FocusTest, RightFromTheLastChildStaysWithoutLoopAndWrapsWithIt)
{
    Layout* layout = row(Layout::Type::HORIZONTAL, 3);
    Widget* last = child(layout, 2);
    last->setFocused(true);
    listen();
    // Without loop focus, a move past the last child returns that child, and nothing is
    // dispatched.
    EXPECT_EQ(last->findNextFocusedWidget(Direction::RIGHT, last), last);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), last);
    EXPECT_TRUE(events.empty());

    layout->setLoopFocus(true);
    // With w0 disabled, the wrap skips it. The move goes w2 to w1 and dispatches exactly one
    // event.
    child(layout, 0)->setFocusEnabled(false);
    EXPECT_EQ(last->findNextFocusedWidget(Direction::RIGHT, last), child(layout, 1))
        << "the first focus-enabled child";
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), child(layout, 1));
    EXPECT_TRUE(child(layout, 1)->isFocused());
    EXPECT_FALSE(last->isFocused());
    EXPECT_EQ(events, std::vector<std::string>{"w2>w1"});
}

struct SkipCase
{
    Layout::Type type;
    Direction forward;
    Direction backward;
};

TEST_F(FocusTest, NextAndPreviousSkipFocusDisabledChildrenInBothLinearTypes)
{
    const SkipCase cases[] = {
        {Layout::Type::HORIZONTAL, Direction::RIGHT, Direction::LEFT},
        {Layout::Type::VERTICAL, Direction::DOWN, Direction::UP},
    };
    for (const SkipCase& c : cases)
    {
        SCOPED_TRACE(c.type == Layout::Type::HORIZONTAL ? "horizontal" : "vertical");
        Layout* layout = row(c.type, 4);
        // The middle two of four children are disabled, so each step jumps straight between the
        // ends.
        child(layout, 1)->setFocusEnabled(false);
        child(layout, 2)->setFocusEnabled(false);
        Widget* first = child(layout, 0);
        Widget* last = child(layout, 3);
        first->setFocused(true);
        EXPECT_EQ(first->findNextFocusedWidget(c.forward, first), last);
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), last);
        EXPECT_EQ(last->findNextFocusedWidget(c.backward, last), first);
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), first);
        // Across the line, at the layout's edge: the focus stays.
        const Direction across =
            c.type == Layout::Type::HORIZONTAL ? Direction::DOWN : Direction::RIGHT;
        EXPECT_EQ(first->findNextFocusedWidget(across, first), first);
        // Focus is cleared so the next case, built on a fresh row, starts with nothing focused.
        first->setFocused(false);
    }
}

TEST_F(FocusTest, FocusPassedIntoALayoutGoesToTheNearestChildTheEarlierOfEquals)
{
    // A row of [source, box]; the box's children are above and below the source's line at the
    // same distance, the nearer pair first.
    Layout* outer = e2d_test::layoutAt(0, 0, 320, 400);
    outer->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* source = e2d_test::widgetAt(0, 0, 40, 40);
    source->setName("source");
    outer->addChild(source);
    Layout* box = e2d_test::layoutAt(0, 0, 200, 400);
    box->setName("box");
    outer->addChild(box);
    Node* holder = Node::create();
    holder->addChild(outer);
    showNode(holder); // the row places the source at the top left, the box after it
    // Each spot is measured from this y. "up" and "down" are both 50 from it at x 150, which makes
    // them equally near.
    const float sourceY = source->getPosition().y; // the source's lower edge in the outer layout
    const Vec2 spots[] = {Vec2(300, sourceY + 100), Vec2(150, sourceY + 50),
                          Vec2(150, sourceY - 50), Vec2(250, sourceY)};
    const char* names[] = {"far", "up", "down", "farther"};
    for (int i = 0; i < 4; ++i)
    {
        // The box's own coordinates: the box starts at x = 40 in the outer layout.
        Widget* widget = e2d_test::widgetAt(spots[i].x - 40, spots[i].y, 40, 40);
        widget->setName(names[i]);
        box->addChild(widget);
    }
    // One frame lays out the box's new children before the search reads their positions.
    stepFrames(1);
    source->setFocused(true);
    listen();
    Widget* got = source->findNextFocusedWidget(Direction::RIGHT, source);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getName(), "up") << "\"up\" and \"down\" are equally near; \"up\" is first";
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), got);
    EXPECT_EQ(events, std::vector<std::string>{"source>up"});
}

struct SearchCase
{
    Direction direction;
    float baseX, baseY; // the base widget's lower left, world
    int expected;       // child index: 0 nearest to the left, 2 farthest
};

TEST_F(FocusTest, TheSearchFollowsWhereFocusComesFrom)
{
    // Children at x = 40, 120, 200 on one line (y = 100); the first non-layout widget is the
    // one at 40. A base beyond the first child in the direction of the move takes the nearest,
    // one before it the farthest.
    const SearchCase cases[] = {
        {Direction::LEFT, 280, 100, 2},   // coming from the right, moving left: nearest
        {Direction::LEFT, 0, 100, 2},     // from the left of the first child: farthest
        {Direction::RIGHT, 0, 100, 0},    // nearest
        {Direction::RIGHT, 280, 100, 0},  // farthest from the right: the first child
        {Direction::UP, 40, 0, 0},        // below the children, moving up: nearest
        {Direction::DOWN, 40, 0, 2},      // below, moving down: farthest
    };
    for (const SearchCase& c : cases)
    {
        SCOPED_TRACE("direction " + std::to_string(static_cast<int>(c.direction)) + " from " +
                     std::to_string(c.baseX));
        Layout* layout = e2d_test::layoutAt(0, 0, 320, 300);
        for (float x : {40.0f, 120.0f, 200.0f})
            layout->addChild(e2d_test::widgetAt(x, 100, 20, 20));
        Widget* base = e2d_test::widgetAt(c.baseX, c.baseY, 20, 20);
        Node* holder = Node::create();
        holder->addChild(layout);
        holder->addChild(base);
        showNode(holder);
        // This must come first: it chooses which search onPassFocusToChild uses, from where the
        // base lies relative to the layout. Each case builds a fresh layout and base.
        layout->findProperSearchingFunctor(c.direction, base);
        EXPECT_EQ(layout->onPassFocusToChild(c.direction, base), c.expected);
    }
}

TEST_F(FocusTest, TheFarthestSearchKeepsTheEarlierOfEquals)
{
    Layout* layout = e2d_test::layoutAt(0, 0, 320, 300);
    // Children at y 200, 0 and 110 against a base at y 100. Indices 0 and 1 are both 100 away, and
    // index 2 is 10 away.
    layout->addChild(e2d_test::widgetAt(100, 200, 20, 20));
    layout->addChild(e2d_test::widgetAt(100, 0, 20, 20));
    layout->addChild(e2d_test::widgetAt(100, 110, 20, 20));
    Widget* base = e2d_test::widgetAt(100, 100, 20, 20);
    Node* holder = Node::create();
    holder->addChild(layout);
    holder->addChild(base);
    showNode(holder);
    // The farthest search keeps index 0 over the equally far index 1. The nearest search picks
    // index 2 at distance 10.
    EXPECT_EQ(layout->findFarthestChildWidgetIndex(Direction::UP, base), 0);
    EXPECT_EQ(layout->findNearestChildWidgetIndex(Direction::UP, base), 2);
    EXPECT_EQ(layout->findNearestChildWidgetIndex(Direction::UP, layout), 0)
        << "the layout itself: the first focus-enabled child";
}

TEST_F(FocusTest, DispatchingToTheSameWidgetDoesNothing)
{
    Layout* layout = row(Layout::Type::HORIZONTAL, 2);
    Widget* w = child(layout, 0);
    w->setFocused(true);
    listen();
    int told = 0;
    // Counts how often w hears of a focus change. It must stay zero for a move from w to w.
    w->onFocusChanged = [&told](Widget*, Widget*) { ++told; };
    w->dispatchFocusEvent(w, w);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(events.empty());
    // A lost widget that is not focused stands for the current one: here, the same.
    Widget* other = child(layout, 1);
    other->dispatchFocusEvent(other, w);
    EXPECT_TRUE(events.empty());
}

TEST_F(FocusTest, TheFocusListenerHearsLostThenGot)
{
    Layout* layout = row(Layout::Type::HORIZONTAL, 2);
    Widget* a = child(layout, 0);
    Widget* b = child(layout, 1);
    a->setFocused(true);
    std::vector<std::string> order;
    // Each callback records its turn and forwards to onFocusChange, so the focus flags still
    // change and the final checks hold.
    a->onFocusChanged = [&order, a](Widget* lost, Widget* got) {
        order.push_back("a told");
        a->onFocusChange(lost, got);
    };
    b->onFocusChanged = [&order, b](Widget* lost, Widget* got) {
        order.push_back("b told");
        b->onFocusChange(lost, got);
    };
    listen();
    a->dispatchFocusEvent(a, b);
    EXPECT_EQ(order, (std::vector<std::string>{"b told", "a told"})) << "got first, then lost";
    EXPECT_EQ(events, std::vector<std::string>{"w0>w1"});
    EXPECT_TRUE(b->isFocused());
    EXPECT_FALSE(a->isFocused());
}

TEST_F(FocusTest, FocusPassedBeforeAnythingHadFocusGoesToTheFirstEnabledChild)
{
    Layout* layout = row(Layout::Type::HORIZONTAL, 3);
    child(layout, 0)->setFocusEnabled(false);
    // Nothing may be focused, or the event would not start with "null".
    ASSERT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    listen();
    // With w0 disabled, focus handed in from nothing lands on w1.
    EXPECT_EQ(layout->passFocusToChild(Direction::RIGHT, nullptr), child(layout, 1));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), child(layout, 1));
    EXPECT_EQ(events, std::vector<std::string>{"null>w1"});
}

TEST_F(FocusTest, AMoveFromNothingFindsNothing)
{
    Layout* layout = row(Layout::Type::HORIZONTAL, 3);
    // With no current widget, the search returns null and focuses nothing.
    EXPECT_EQ(layout->findNextFocusedWidget(Direction::RIGHT, nullptr), nullptr);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
}

TEST_F(FocusTest, ADirectionOutsideTheTableKeepsTheCurrentWidget)
{
    Layout* layout = row(Layout::Type::HORIZONTAL, 3);
    Widget* w = child(layout, 1);
    w->setFocused(true);
    // 4 is not a direction the search handles. The widget returns itself and keeps focus.
    EXPECT_EQ(w->findNextFocusedWidget(static_cast<Direction>(4), w), w);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), w);
}

TEST_F(FocusTest, TheOwnersCallbackPicksTheNextWidget)
{
    Layout* layout = row(Layout::Type::HORIZONTAL, 3);
    Widget* from = child(layout, 0);
    Widget* to = child(layout, 2);
    from->setFocused(true);
    int asked = 0;
    from->onNextFocusedWidget = [&asked, to](Direction) {
        ++asked;
        return to;
    };
    EXPECT_EQ(from->findNextFocusedWidget(Direction::LEFT, from), to);
    // Pins how many times one move consults the owner's callback. The callback's answer is taken
    // as the next widget.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), to);
}

TEST_F(FocusTest, AWalkOverChildrenThatNeverTakeFocusEnds)
{
    // Disabled widgets and a trailing plain node: the search for the next widget comes round
    // to the first one again and again.
    Layout* layout = e2d_test::layoutAt(0, 0, 300, 100);
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* a = e2d_test::widgetAt(0, 0, 20, 20);
    Widget* b = e2d_test::widgetAt(0, 0, 20, 20);
    a->setFocusEnabled(false);
    b->setFocusEnabled(false);
    layout->addChild(a);
    layout->addChild(b);
    layout->addChild(Node::create());
    showNode(layout);
    // Both searches must return null instead of circling through the children forever.
    EXPECT_EQ(layout->getNextFocusedWidget(Direction::RIGHT, b), nullptr);
    EXPECT_EQ(layout->getPreviousFocusedWidget(Direction::LEFT, a), nullptr);
}

struct PanelCase
{
    const char* name;
    /** Fills the panel that stands between the focused widget and the rest of the row. */
    std::function<void(Layout* panel)> fill;
};

TEST_F(FocusTest, AMoveIntoAPanelWithNothingFocusableGoesBeyondItOrStays)
{
    // Four kinds of panel, each with and without a widget after it: eight cases, each on a fresh
    // one-widget row.
    const PanelCase panels[] = {
        {"an empty panel", [](Layout*) {}},
        {"a panel of a widget that takes no focus",
         [](Layout* panel) {
             Widget* widget = e2d_test::widgetAt(0, 0, 20, 20);
             widget->setFocusEnabled(false);
             panel->addChild(widget);
         }},
        {"a panel holding an empty panel",
         [](Layout* panel) { panel->addChild(e2d_test::layoutAt(0, 0, 20, 20)); }},
        {"a panel holding a plain node", [](Layout* panel) { panel->addChild(Node::create()); }},
    };
    for (const PanelCase& c : panels)
    {
        for (bool beyond : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (beyond ? ", a widget beyond it" : ", at the end"));
            Layout* layout = row(Layout::Type::HORIZONTAL, 1);
            Widget* from = child(layout, 0);
            Layout* panel = e2d_test::layoutAt(0, 0, 60, 60);
            c.fill(panel);
            layout->addChild(panel);
            Widget* next = nullptr;
            if (beyond)
            {
                next = e2d_test::widgetAt(0, 0, 40, 40);
                next->setName("next");
                layout->addChild(next);
            }
            // One frame lays out the added panel and widget before focus is moved.
            stepFrames(1);
            from->setFocused(true);
            // Events from setting up this case are dropped, so only the move is checked.
            events.clear();
            listen();

            Widget* got = from->findNextFocusedWidget(Direction::RIGHT, from);
            Widget* expected = beyond ? next : from;
            EXPECT_EQ(got, expected);
            EXPECT_EQ(Widget::getCurrentFocusedWidget(), expected);
            EXPECT_EQ(events, beyond ? std::vector<std::string>{"w0>next"}
                                     : std::vector<std::string>{});
            // And back: the panel is passed over the same way.
            if (beyond)
            {
                EXPECT_EQ(next->findNextFocusedWidget(Direction::LEFT, next), from);
                EXPECT_EQ(Widget::getCurrentFocusedWidget(), from);
            }
            // Focus handed to the row from nothing skips the panel too.
            Widget::getCurrentFocusedWidget()->setFocused(false);
            // With w0 removed, the panel is the row's first child, so the hand-in from nothing
            // must pass over it. With nothing beyond, the layout itself is returned.
            layout->removeChild(from);
            EXPECT_EQ(layout->passFocusToChild(Direction::RIGHT, nullptr), beyond ? next : layout);
            if (Widget* focused = Widget::getCurrentFocusedWidget())
                focused->setFocused(false);
        }
    }
}

TEST_F(FocusTest, ALayoutThatHandsFocusBackToItsParentEndsTheMove)
{
    // The inner layout keeps focus from its child and hands the move back up; its parent's
    // search picks it again and again.
    Layout* row = e2d_test::layoutAt(0, 0, 300, 100);
    row->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* from = e2d_test::widgetAt(0, 0, 40, 40);
    row->addChild(from);
    Layout* outer = e2d_test::layoutAt(0, 0, 100, 100);
    Layout* inner = e2d_test::layoutAt(0, 0, 60, 60);
    // Because inner does not pass focus down, its own child can never be reached.
    inner->setPassFocusToChild(false);
    inner->addChild(e2d_test::widgetAt(10, 10, 20, 20));
    outer->addChild(inner);
    row->addChild(outer);
    Node* holder = Node::create();
    holder->addChild(row);
    showNode(holder);
    from->setFocused(true);

    // The move gives up and keeps focus on the source instead of searching forever.
    EXPECT_EQ(from->findNextFocusedWidget(Direction::RIGHT, from), from);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), from);
    // The layouts are ready for the next move.
    EXPECT_EQ(from->findNextFocusedWidget(Direction::RIGHT, from), from);
}

TEST_F(FocusTest, AccumulatedSizesAverageAcrossTheLine)
{
    Layout* layout = e2d_test::layoutAt(0, 0, 300, 100);
    // An empty layout must yield zero, not a value divided by a zero child count.
    EXPECT_TRUE(layout->getLayoutAccumulatedSize().equals(Size::ZERO)) << "no child, no NaN";
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    Widget* a = e2d_test::widgetAt(0, 0, 20, 10);
    Widget* b = e2d_test::widgetAt(0, 0, 40, 30);
    layout->addChild(a);
    layout->addChild(b);
    auto* margin = static_cast<LinearLayoutParameter*>(b->getLayoutParameter());
    // With the margin's (5, 5), b counts as 45 × 35. Widths add along the row to 20 + 45 = 65, and
    // heights average to (10 + 35) / 2.
    margin->setMargin(Margin(4, 2, 6, 8)); // adds (5, 5)
    const Size size = layout->getLayoutAccumulatedSize();
    EXPECT_FLOAT_EQ(size.width, 65);
    EXPECT_FLOAT_EQ(size.height, 22.5f) << "the average of 10 and 35";
}

} // namespace
