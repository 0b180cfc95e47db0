/*
 * Tests the shared controller connection handler. Callbacks given to observerConnection hear
 * connect and disconnect notices, and a missing callback is skipped. After destroyInstance,
 * notices reach nobody until a new handler observes again. The last test drives
 * JoystickMonitor::onJoystick, which reports a disconnection with the record stored when that slot
 * connected. TearDown destroys the handler so that no callback capturing a finished test's state
 * lives on.
 */
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>
#include <vector>

#include "platform/GCControllerConnectionEventHandler.h"
#include "platform/linux/JoystickMonitor.h"

namespace {

using e2d::GameController;
using e2d::GCControllerConnectionEventHandler;

class ControllerTest : public ::testing::Test
{
protected:
    void TearDown() override { GCControllerConnectionEventHandler::destroyInstance(); }

    /** Observes through the shared handler, writing "+name" and "-name". */
    void observe()
    {
        // Both callbacks capture the fixture, which is why TearDown must destroy the handler
        // before the fixture goes away.
        GCControllerConnectionEventHandler::getInstance()->observerConnection(
            [this](const GameController& c) { seen.push_back("+" + c.name); },
            [this](const GameController& c) { seen.push_back("-" + c.name); });
    }

    std::vector<std::string> seen;
};

TEST_F(ControllerTest, ConnectionAfterObservingCallsTheCallbackOnceWithTheController)
{
    GameController pad;
    pad.id = 2;
    pad.name = "Pad";
    pad.gamepad = true;

    // Nothing hears notices before observerConnection.
    GCControllerConnectionEventHandler::getInstance();
    // Posted after the handler exists but before anything observes, so it is not heard and
    // connected ends with one entry.
    GCControllerConnectionEventHandler::postControllerDidConnect(pad);

    std::vector<GameController> connected;
    GCControllerConnectionEventHandler::getInstance()->observerConnection(
        [&connected](const GameController& c) { connected.push_back(c); }, {});
    GCControllerConnectionEventHandler::postControllerDidConnect(pad);
    // No disconnection callback: skipped.
    GCControllerConnectionEventHandler::postControllerDidDisconnect(pad);

    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].id, 2);
    EXPECT_EQ(connected[0].name, "Pad");
    EXPECT_TRUE(connected[0].gamepad);
}

TEST_F(ControllerTest, CallbacksCanBeReplacedAndTheDestroyedHandlerHearsNothing)
{
    observe();
    GameController stick;
    stick.name = "Stick";
    GCControllerConnectionEventHandler::postControllerDidConnect(stick);
    GCControllerConnectionEventHandler::postControllerDidDisconnect(stick);
    EXPECT_EQ(seen, (std::vector<std::string>{"+Stick", "-Stick"}));

    // Only the disconnection callback changes; the connection callback set by observe() stays, as
    // the next check confirms.
    GCControllerConnectionEventHandler::getInstance()->setDisconnectionBlock(
        [this](const GameController& c) { seen.push_back("gone " + c.name); });
    GCControllerConnectionEventHandler::postControllerDidDisconnect(stick);
    EXPECT_EQ(seen.back(), "gone Stick");
    EXPECT_TRUE(GCControllerConnectionEventHandler::getInstance()->connectionBlock());

    // After destruction a post reaches nobody, and getInstance makes a fresh handler with no
    // callbacks.
    GCControllerConnectionEventHandler::destroyInstance();
    seen.clear();
    GCControllerConnectionEventHandler::postControllerDidConnect(stick);
    EXPECT_TRUE(seen.empty());
    // A new handler starts without callbacks and without listening.
    GCControllerConnectionEventHandler::getInstance();
    GCControllerConnectionEventHandler::postControllerDidConnect(stick);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ControllerTest, JoystickDisconnectionReportsTheRecordOfItsConnection)
{
    std::vector<GameController> events;
    GCControllerConnectionEventHandler::getInstance()->observerConnection(
        [&events](const GameController& c) { events.push_back(c); },
        [&events](const GameController& c) { events.push_back(c); });

    // Without GLFW running the joystick has no name; the slot number is what identifies it.
    e2d::JoystickMonitor::onJoystick(3, GLFW_CONNECTED);
    // Slot 3 reports the id and name recorded when it connected. Slot 7 never connected, so its
    // disconnection still arrives, with id 7 and an empty name.
    e2d::JoystickMonitor::onJoystick(3, GLFW_DISCONNECTED);
    e2d::JoystickMonitor::onJoystick(7, GLFW_DISCONNECTED);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, 3);
    EXPECT_EQ(events[1].id, 3);
    EXPECT_EQ(events[1].name, events[0].name);
    EXPECT_EQ(events[2].id, 7);
    EXPECT_EQ(events[2].name, "");
}

} // namespace
