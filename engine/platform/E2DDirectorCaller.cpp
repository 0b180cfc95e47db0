#include "platform/E2DDirectorCaller.h"

#include <climits>

#include "foundation/time/Clock.h"
#include "platform/PlatformDirector.h"
#include "platform/E2DEAGLView.h"
#include "platform/GLView.h"

namespace e2d {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr int kRefreshesPerSecond = 60;

E2DDirectorCaller* s_sharedDirectorCaller = nullptr;

} // namespace

E2DDirectorCaller* E2DDirectorCaller::sharedDirectorCaller()
{
    if (s_sharedDirectorCaller == nullptr)
        s_sharedDirectorCaller = new E2DDirectorCaller();
    return s_sharedDirectorCaller;
}

E2DDirectorCaller* E2DDirectorCaller::peekDirectorCaller()
{
    return s_sharedDirectorCaller;
}

void E2DDirectorCaller::destroy()
{
    E2DDirectorCaller* caller = s_sharedDirectorCaller;
    if (caller == nullptr)
        return;
    s_sharedDirectorCaller = nullptr;
    caller->stopMainLoop();
    // The purge that ends the pump runs inside one of its ticks: it goes once the tick is over.
    if (caller->_ticking)
        caller->_destroyPending = true;
    else
        delete caller;
}

void E2DDirectorCaller::startMainLoop()
{
    stopMainLoop();
    _running = true;
    _count = 1;
    // A failed read leaves the grid to be placed by the first pump that can read the time.
    _hasBase = Clock::now(&_base);
}

void E2DDirectorCaller::stopMainLoop()
{
    _running = false;
}

void E2DDirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    const double refreshes = seconds * kRefreshesPerSecond;
    // Truncated like the display link's frame interval; less than one refresh (or nonsense)
    // would stall the link, so it counts as every refresh.
    if (refreshes >= 1.0 && refreshes < static_cast<double>(INT_MAX))
        _interval = static_cast<int>(refreshes);
    else if (refreshes >= static_cast<double>(INT_MAX))
        _interval = INT_MAX;
    else
        _interval = 1;
    startMainLoop();
}

void E2DDirectorCaller::setInterval(int interval)
{
    _interval = interval < 1 ? 1 : interval;
}

void E2DDirectorCaller::doCaller()
{
    PlatformDirector* director = PlatformDirector::getInstance();
    if (GLView* glView = director->getOpenGLView())
    {
        if (E2DEAGLView* eaglView = glView->getEAGLView())
            eaglView->makeCurrent();
    }
    director->mainLoop();
}

std::int64_t E2DDirectorCaller::tickTime(std::int64_t count) const
{
    return _base + count * _interval * kMicrosecondsPerSecond / kRefreshesPerSecond;
}

bool E2DDirectorCaller::nextTickTime(std::int64_t* microseconds) const
{
    if (!_running || !_hasBase || microseconds == nullptr)
        return false;
    *microseconds = tickTime(_count);
    return true;
}

std::int64_t E2DDirectorCaller::microsecondsUntilNextTick() const
{
    std::int64_t now = 0;
    if (!_running || !Clock::now(&now))
        return -1;
    if (!_hasBase)
        return 0;
    const std::int64_t due = tickTime(_count);
    return due > now ? due - now : 0;
}

bool E2DDirectorCaller::pump()
{
    std::int64_t now = 0;
    if (!_running || !Clock::now(&now))
        return false;
    if (!_hasBase)
    {
        _base = now;
        _count = 1;
        _hasBase = true;
        return false;
    }
    if (now < tickTime(_count))
        return false;

    ++_count;
    if (tickTime(_count) <= now)
    {
        // A stall: more than a whole interval was missed. Start the grid again from now rather
        // than catching up with a burst of ticks.
        _base = now;
        _count = 1;
    }

    _ticking = true;
    doCaller();
    _ticking = false;
    if (_destroyPending)
        delete this;
    return true;
}

} // namespace e2d
