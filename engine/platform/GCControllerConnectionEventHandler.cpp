/*
 * Keeps one process-wide connection handler, made lazily, and forwards controller connect and
 * disconnect notices to its stored callbacks. The static post functions do nothing until
 * getInstance has made the handler and observerConnection has set it observing. Notices before
 * that, or after destroyInstance, are dropped.
 */
#include "platform/GCControllerConnectionEventHandler.h"

namespace e2d {

namespace {

GCControllerConnectionEventHandler* s_sharedHandler = nullptr;

} // namespace

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance()
{
    if (s_sharedHandler == nullptr)
        s_sharedHandler = new GCControllerConnectionEventHandler();
    return s_sharedHandler;
}

void GCControllerConnectionEventHandler::destroyInstance()
{
    delete s_sharedHandler;
    // Cleared after the delete so that the post functions and a later getInstance see no handler
    // rather than a freed one.
    s_sharedHandler = nullptr;
}

void GCControllerConnectionEventHandler::observerConnection(ControllerCallback connection,
                                                            ControllerCallback disconnection)
{
    _connectionBlock = std::move(connection);
    _disconnectionBlock = std::move(disconnection);
    // Setting callbacks through the setters alone never turns this on.
    _observing = true;
}

void GCControllerConnectionEventHandler::onControllerConnected(const GameController& controller)
{
    if (_connectionBlock)
        _connectionBlock(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(const GameController& controller)
{
    if (_disconnectionBlock)
        _disconnectionBlock(controller);
}

void GCControllerConnectionEventHandler::postControllerDidConnect(const GameController& controller)
{
    if (s_sharedHandler != nullptr && s_sharedHandler->_observing)
        s_sharedHandler->onControllerConnected(controller);
}

void GCControllerConnectionEventHandler::postControllerDidDisconnect(
    const GameController& controller)
{
    if (s_sharedHandler != nullptr && s_sharedHandler->_observing)
        s_sharedHandler->onControllerDisconnected(controller);
}

} // namespace e2d
