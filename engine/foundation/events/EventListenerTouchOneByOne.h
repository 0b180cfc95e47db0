#pragma once

#include <functional>
#include <new>
#include <vector>

#include "foundation/base/Macros.h"
#include "foundation/events/EventListener.h"

namespace e2d {

class Touch;

/** Receives touches one at a time. A listener claims a touch by answering true to
 *  `onTouchBegan` and then gets its moves and its end; a swallowing one keeps the touches it
 *  claims from the listeners behind it. Assign the callbacks after `create`. */
class EventListenerTouchOneByOne : public EventListener
{
public:
    static const ListenerID LISTENER_ID;

    E2D_CREATE_FUNC(EventListenerTouchOneByOne)

    virtual ~EventListenerTouchOneByOne();

    /** Needs `onTouchBegan`: without it nothing is ever claimed. */
    bool checkAvailable() const override;
    /** Also copies the claimed touches and the swallow flag. */
    EventListenerTouchOneByOne* clone() const override;

    bool init();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    /** The touches this listener claimed and whose end it has not had yet. Not retained; written
     *  by the touch delivery. */
    std::vector<Touch*>& getClaimedTouches() { return _claimedTouches; }
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne();

    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

} // namespace e2d
