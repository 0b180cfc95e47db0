/*
 * Checks the plain event value classes and Touch without any dispatcher: each event kind's type
 * number and starting state, the sticky stop flag, the custom payload, touch storage, keyboard
 * phase, acceleration copying and focus argument order. The Touch tests follow how setTouchInfo
 * moves points into the previous and start slots, and how the process-wide location converter
 * affects only the GL-space getters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/events/Acceleration.h"
#include "foundation/events/EventAcceleration.h"
#include "foundation/events/EventCustom.h"
#include "foundation/events/EventFocus.h"
#include "foundation/events/EventKeyboard.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"

using namespace e2d;

namespace {

// Compares each coordinate with gtest's float equality, which allows a few units in the last
// place.
void expectPoint(const Vec2& actual, float x, float y)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

// The type numbers are pinned as ints for each kind that is built. MOUSE and GAME_CONTROLLER have
// no event built here, so their values are checked on the enum directly.
TEST(EventTest, EachKindHasItsTypeAndStartsUnstoppedWithoutTarget)
{
    EventTouch touch;
    EventKeyboard keyboard(EventKeyboard::KeyCode::KEY_ESCAPE, true);
    EventAcceleration acceleration{Acceleration()};
    // A focus event can be built with both widgets null.
    EventFocus focus(nullptr, nullptr);
    EventCustom custom("director_after_draw");
    struct Case
    {
        Event* event;
        int type;
    };
    const std::vector<Case> cases = {
        {&touch, 0}, {&keyboard, 1}, {&acceleration, 2}, {&focus, 4}, {&custom, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(static_cast<int>(c.event->getType()), c.type);
        EXPECT_FALSE(c.event->isStopped());
        EXPECT_EQ(c.event->getCurrentTarget(), nullptr);
    }
    EXPECT_EQ(static_cast<int>(Event::Type::MOUSE), 3);
    EXPECT_EQ(static_cast<int>(Event::Type::GAME_CONTROLLER), 5);
}

// The stop flag and the current target are independent: changing the target does not reset the
// flag.
TEST(EventTest, StopAndTargetStayUntilChanged)
{
    EventCustom event("ReviewPoint");
    int dummy = 0;
    // The pointer is only stored and compared, never used as a Node.
    auto* node = reinterpret_cast<Node*>(&dummy);
    event.setCurrentTarget(node);
    event.stopPropagation();
    EXPECT_TRUE(event.isStopped());
    EXPECT_EQ(event.getCurrentTarget(), node);
    // Nothing clears the flag: a re-posted event stays stopped.
    event.setCurrentTarget(nullptr);
    EXPECT_TRUE(event.isStopped());
}

TEST(EventTest, CustomEventCarriesNameAndPayload)
{
    EventCustom event("AlternativeAnswer");
    EXPECT_EQ(event.getEventName(), "AlternativeAnswer");
    EXPECT_EQ(event.getUserData(), nullptr);
    std::string payload = "answer";
    event.setUserData(&payload);
    EXPECT_EQ(event.getUserData(), &payload);
}

// The event reserves room for MAX_TOUCHES up front. An unchanged data() pointer after the fifth
// add shows the vector never reallocated.
TEST(EventTest, TouchEventHoldsTouchesInOrderWithRoomForFive)
{
    EventTouch event;
    EXPECT_TRUE(event.getTouches().empty());
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::BEGAN);
    ASSERT_GE(event.getTouches().capacity(), static_cast<size_t>(EventTouch::MAX_TOUCHES));

    Touch touches[EventTouch::MAX_TOUCHES];
    event.addTouch(&touches[0]);
    // The address is taken after the first add, so the check below covers the four later adds.
    const Touch* const* storage = event.getTouches().data();
    for (int i = 1; i < EventTouch::MAX_TOUCHES; ++i)
        event.addTouch(&touches[i]);
    EXPECT_EQ(event.getTouches().data(), storage);
    ASSERT_EQ(event.getTouches().size(), 5u);
    for (int i = 0; i < EventTouch::MAX_TOUCHES; ++i)
        EXPECT_EQ(event.getTouches()[i], &touches[i]);

    event.setEventCode(EventTouch::EventCode::CANCELLED);
    // CANCELLED is pinned as 3.
    EXPECT_EQ(static_cast<int>(event.getEventCode()), 3);
    // setTouches replaces the whole list and keeps the given order, here the fifth touch then the
    // third.
    event.setTouches({&touches[4], &touches[2]});
    EXPECT_EQ(event.getTouches(), (std::vector<Touch*>{&touches[4], &touches[2]}));
}

TEST(EventTest, KeyboardEventKeepsKeyAndPhase)
{
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    EXPECT_EQ(released.getKeyCode(), EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_FALSE(released.isPressed());
    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_ENTER, true);
    EXPECT_TRUE(pressed.isPressed());
}

// The constructor copies the sample into an object the event owns, so changing x on the local
// afterwards does not show through. That held object has a reference count of 1.
TEST(EventTest, AccelerationEventKeepsItsOwnCopyOfTheSample)
{
    Acceleration sample;
    sample.x = 1.0;
    sample.y = 2.0;
    sample.z = 3.0;
    sample.timestamp = 4.0;
    EventAcceleration event(sample);
    sample.x = 100.0;
    const Acceleration* held = event.getAcceleration();
    EXPECT_NE(held, &sample);
    EXPECT_DOUBLE_EQ(held->x, 1.0);
    EXPECT_DOUBLE_EQ(held->y, 2.0);
    EXPECT_DOUBLE_EQ(held->z, 3.0);
    EXPECT_DOUBLE_EQ(held->timestamp, 4.0);
    EXPECT_EQ(held->getReferenceCount(), 1u);
}

TEST(EventTest, FocusEventTakesLosingWidgetFirst)
{
    int a = 0;
    int b = 0;
    auto* widgetA = reinterpret_cast<ui::Widget*>(&a);
    auto* widgetB = reinterpret_cast<ui::Widget*>(&b);
    // The constructor takes the widget losing focus first and the one gaining it second; the
    // getters are checked against that order.
    EventFocus event(widgetA, widgetB);
    EXPECT_EQ(event.getWidgetGettingFocus(), widgetB);
    EXPECT_EQ(event.getWidgetLosingFocus(), widgetA);
}

TEST(TouchTest, NewTouchIsAtTheOrigin)
{
    Touch touch;
    EXPECT_EQ(touch.getID(), 0);
    expectPoint(touch.getLocationInView(), 0, 0);
    expectPoint(touch.getPreviousLocationInView(), 0, 0);
    expectPoint(touch.getStartLocationInView(), 0, 0);
}

// Each setTouchInfo call moves the current point to previous and stores the new one. The start
// point comes from the first call and is kept even when the ID changes from 3 to 4.
TEST(TouchTest, SetTouchInfoTwiceMovesPreviousAndKeepsStart)
{
    Touch touch;
    touch.setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch.getID(), 3);
    expectPoint(touch.getLocationInView(), 10, 20);
    expectPoint(touch.getStartLocationInView(), 10, 20);
    // The first update copies the untouched point, not the start point.
    expectPoint(touch.getPreviousLocationInView(), 0, 0);

    touch.setTouchInfo(4, 15, 25);
    EXPECT_EQ(touch.getID(), 4);
    expectPoint(touch.getLocationInView(), 15, 25);
    expectPoint(touch.getPreviousLocationInView(), 10, 20);
    expectPoint(touch.getStartLocationInView(), 10, 20);

    touch.setTouchInfo(4, -1.5f, 7);
    expectPoint(touch.getPreviousLocationInView(), 15, 25);
    expectPoint(touch.getStartLocationInView(), 10, 20);
}

// Mirrors y within a height of 568; for example, 40 becomes 568 - 40 = 528.
Vec2 flipInto568(const Vec2& p)
{
    return Vec2(p.x, 568.0f - p.y);
}

// The GL-space getters run the stored view points through the static converter when one is set,
// and return them unchanged when it is null. The converter is global, so the test sets it back to
// null before it ends.
TEST(TouchTest, GLLocationsGoThroughTheInstalledConverter)
{
    Touch touch;
    touch.setTouchInfo(0, 10, 20);
    touch.setTouchInfo(0, 30, 40);

    ASSERT_EQ(Touch::getLocationConverter(), nullptr);
    expectPoint(touch.getLocation(), 30, 40);
    expectPoint(touch.getPreviousLocation(), 10, 20);
    expectPoint(touch.getStartLocation(), 10, 20);

    Touch::setLocationConverter(&flipInto568);
    EXPECT_EQ(Touch::getLocationConverter(), &flipInto568);
    // View (30,40) gives (30, 568-40) = (30,528); the previous and start point (10,20) gives
    // (10,548).
    expectPoint(touch.getLocation(), 30, 528);
    expectPoint(touch.getPreviousLocation(), 10, 548);
    expectPoint(touch.getStartLocation(), 10, 548);
    // The stored points stay in view space.
    expectPoint(touch.getLocationInView(), 30, 40);

    Touch::setLocationConverter(nullptr);
    expectPoint(touch.getLocation(), 30, 40);
}

} // namespace
