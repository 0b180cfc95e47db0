/*
 * Dispatches an engine custom event by name through the director's event dispatcher. When there is
 * no director, or the director has no dispatcher, it logs and dispatches nothing.
 */
#include "services/ShellEvents.h"

#include "foundation/base/Log.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "director/Director.h"

namespace ShellEvents {

void dispatch(const char* name)
{
    e2d::Director* director = e2d::Director::peekInstance();
    e2d::EventDispatcher* dispatcher = director != nullptr ? director->getEventDispatcher() : nullptr;
    if (dispatcher == nullptr)
    {
        e2d::log("shell: no director; \"%s\" is not dispatched", name);
        return;
    }
    e2d::EventCustom event(name);
    dispatcher->dispatchEvent(&event);
}

} // namespace ShellEvents
