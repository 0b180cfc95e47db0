#pragma once

#include <functional>
#include <new>
#include <vector>

#include "foundation/base/Macros.h"
#include "foundation/events/EventListener.h"

namespace e2d {

class Touch;

/** Receives, in one call per phase, the touches that no swallowing one-by-one listener took.
 *  Assign the callbacks after `create`. */
class EventListenerTouchAllAtOnce : public EventListener
{
public:
    static const ListenerID LISTENER_ID;

    E2D_CREATE_FUNC(EventListenerTouchAllAtOnce)

    virtual ~EventListenerTouchAllAtOnce();

    /** Needs at least one of the four callbacks. */
    bool checkAvailable() const override;
    EventListenerTouchAllAtOnce* clone() const override;

    bool init();

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
};

} // namespace e2d
