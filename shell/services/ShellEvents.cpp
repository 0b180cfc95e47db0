#include "services/ShellEvents.h"

#include "core/base/Log.h"
#include "core/events/EventCustom.h"
#include "core/events/EventDispatcher.h"
#include "core/frame/Director.h"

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
