#pragma once

#include <string>

#include "foundation/events/Event.h"

namespace e2d {

/** A named event; its name is also the id of the listeners that receive it. The user data belongs
 *  to the poster, which keeps it alive while the event is being dispatched. */
class EventCustom : public Event
{
public:
    explicit EventCustom(const std::string& eventName);
    virtual ~EventCustom();

    const std::string& getEventName() const { return _eventName; }

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

protected:
    void* _userData = nullptr;
    std::string _eventName;
};

} // namespace e2d
