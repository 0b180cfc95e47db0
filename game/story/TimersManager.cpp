#include "story/TimersManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <new>

#include "core/base/Log.h"
#include "core/io/UserDefault.h"
#include "story/LogText.h"
#include "story/UserDefaultAccess.h"
#include "story/WallClock.h"

namespace {

TimersManager* s_instance = nullptr;

/** Room for "TimersManager_" + a name + "_" + a field: keys are made on the stack, as the
 *  energy panel asks every frame. */
constexpr size_t kKeySize = 96;

struct Key
{
    char text[kKeySize];
    bool valid;
};

Key makeKey(const std::string& name, const char* field)
{
    Key key;
    const int n = std::snprintf(key.text, sizeof(key.text), "TimersManager_%s_%s", name.c_str(), field);
    // A name that does not fit (or holds a U+0000) names no timer.
    key.valid = n > 0 && static_cast<size_t>(n) < sizeof(key.text) && name.find('\0') == std::string::npos;
    return key;
}

/** Whether the text is a decimal number, and that number. */
bool readSeconds(const std::string& text, std::int64_t* value)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, *value);
    return r.ec == std::errc() && r.ptr == end && !text.empty();
}

/** The decimal text as a number; `fallback` when it is not one. */
std::int64_t parseSeconds(const std::string& text, std::int64_t fallback)
{
    std::int64_t value = 0;
    return readSeconds(text, &value) ? value : fallback;
}

/** What a missing record reads as: the store never gives back a control character. */
const char* const kAbsent = "\x01";

std::string secondsText(std::int64_t seconds)
{
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), seconds);
    return std::string(buf, r.ptr);
}

/** The four entries of one timer, read at once. */
struct TimerState
{
    Key slotsKey, maxKey, periodKey, startKey;
    int slots = 0;
    int maxSlots = 0;
    std::int64_t period = 0;
    std::int64_t start = 0;
};

bool readState(const std::string& name, TimerState& state)
{
    state.slotsKey = makeKey(name, "slots");
    state.maxKey = makeKey(name, "max_slots");
    state.periodKey = makeKey(name, "elapsed_seconds");
    state.startKey = makeKey(name, "seconds");
    if (!state.slotsKey.valid || !state.maxKey.valid || !state.periodKey.valid || !state.startKey.valid)
        return false;
    state.slots = UserDefaultAccess::getInt(state.slotsKey.text, 0);
    state.maxSlots = UserDefaultAccess::getInt(state.maxKey.text, 0);
    state.period = parseSeconds(UserDefaultAccess::getString(state.periodKey.text, "0"), 0);
    state.start = parseSeconds(UserDefaultAccess::getString(state.startKey.text, "0"), 0);
    return true;
}

/** The stored start as it stands after a refresh (refreshState writes what it changes). */
void refreshState(TimerState& state, std::int64_t now)
{
    if (state.slots < 0)
    {
        // A count below zero (the records are outside input) would keep the clock stopped for
        // good: it counts from none, and the clock runs.
        e2d::log("TimersManager: %s held %d; it counts from 0 and refills", state.slotsKey.text,
                 state.slots);
        state.slots = 0;
        UserDefaultAccess::setInt(state.slotsKey.text, 0);
        if (state.start == 0 && state.maxSlots > 0)
        {
            state.start = now;
            UserDefaultAccess::setString(state.startKey.text, secondsText(now));
        }
    }
    if (state.start != 0 && state.start > now)
    {
        // The clock was set back: the period runs from now instead of from the future.
        state.start = now;
        UserDefaultAccess::setString(state.startKey.text, secondsText(now));
    }
    if (state.period <= 0 || state.start == 0 || state.slots >= state.maxSlots)
        return;

    // The number of whole periods with start + k * period < now, as a loop of one period at a
    // time would count them, and no more than the slots still missing. Wide enough for any
    // stored start.
    const __int128 span = static_cast<__int128>(now) - state.start;
    if (span <= 0)
        return;
    const __int128 missing = static_cast<__int128>(state.maxSlots) - state.slots;
    const __int128 periods = std::min<__int128>((span - 1) / state.period, missing);
    if (periods <= 0)
        return;

    // At most the maximum, so the sum fits.
    state.slots = static_cast<int>(state.slots + periods);
    state.start = static_cast<std::int64_t>(state.start + periods * state.period);
    UserDefaultAccess::setInt(state.slotsKey.text, state.slots);
    UserDefaultAccess::setString(state.startKey.text,
                                 state.slots < state.maxSlots ? secondsText(state.start) : "0");
    if (state.slots >= state.maxSlots)
        state.start = 0;
}

struct TimerDefinition
{
    const char* name;
    bool startsNow;
    std::int64_t period;
    int slots;
};

const TimerDefinition kTimers[] = {
    {"hearts", false, 3600, 5},
    {"reward_movie", true, 86400, 2},
    {"reward_tweet", true, 86400, 1},
};

} // namespace

const char* const TimersManager::kHearts = "hearts";
const char* const TimersManager::kRewardMovie = "reward_movie";
const char* const TimersManager::kRewardTweet = "reward_tweet";

TimersManager* TimersManager::getInstance()
{
    if (!s_instance)
    {
        s_instance = new (std::nothrow) TimersManager();
        if (s_instance)
            s_instance->initTimers();
    }
    return s_instance;
}

void TimersManager::forgetInstanceForTesting()
{
    if (s_instance)
        s_instance->release();
    s_instance = nullptr;
}

TimersManager::~TimersManager() = default;

bool TimersManager::initTimers()
{
    for (const TimerDefinition& timer : kTimers)
    {
        const Key start = makeKey(timer.name, "seconds");
        const std::string stored = UserDefaultAccess::getString(start.text, kAbsent);
        std::int64_t seconds = 0;
        if (readSeconds(stored, &seconds))
            continue;
        e2d::UserDefault::Batch batch;
        if (stored != kAbsent)
        {
            // Made anew it would be full: a free refill. The clock restarts with the count kept.
            const int slots = UserDefaultAccess::getInt(makeKey(timer.name, "slots").text, 0);
            const int maxSlots = UserDefaultAccess::getInt(makeKey(timer.name, "max_slots").text, 0);
            const std::int64_t now = WallClock::now();
            e2d::log("TimersManager: %s holds no time (%s); its clock restarts now", start.text,
                     LogText::quoted(stored).c_str());
            UserDefaultAccess::setString(start.text, secondsText(slots < maxSlots ? now : 0));
            continue;
        }
        UserDefaultAccess::setString(start.text, secondsText(timer.startsNow ? WallClock::now() : 0));
        UserDefaultAccess::setString(makeKey(timer.name, "elapsed_seconds").text,
                                     secondsText(timer.period));
        UserDefaultAccess::setInt(makeKey(timer.name, "slots").text, timer.slots);
        UserDefaultAccess::setInt(makeKey(timer.name, "max_slots").text, timer.slots);
    }
    return true;
}

int TimersManager::refreshSlots(const std::string& name)
{
    TimerState state;
    if (!readState(name, state))
        return 0;
    e2d::UserDefault::Batch batch;
    refreshState(state, WallClock::now());
    return state.slots;
}

int TimersManager::getSlots(const std::string& name)
{
    return refreshSlots(name);
}

bool TimersManager::hasSlot(const std::string& name)
{
    return getSlots(name) > 0;
}

int TimersManager::getMaxSlots(const std::string& name)
{
    const Key key = makeKey(name, "max_slots");
    return key.valid ? UserDefaultAccess::getInt(key.text, 0) : 0;
}

std::int64_t TimersManager::getSecondsToNextSlot(const std::string& name)
{
    TimerState state;
    if (!readState(name, state))
        return 0;
    const std::int64_t now = WallClock::now();
    {
        e2d::UserDefault::Batch batch;
        refreshState(state, now);
    }
    if (state.slots >= state.maxSlots || state.start == 0 || state.period <= 0)
        return 0;
    std::int64_t due = 0;
    std::int64_t left = 0;
    if (__builtin_add_overflow(state.start, state.period, &due) || __builtin_sub_overflow(due, now, &left))
        return INT64_MAX;
    return left;
}

std::int64_t TimersManager::getSecondsToFull(const std::string& name)
{
    const int maxSlots = getMaxSlots(name);
    const int slots = refreshSlots(name);
    TimerState state;
    if (slots >= maxSlots || !readState(name, state) || state.start == 0 || state.period <= 0)
        return 0;
    const std::int64_t missing = static_cast<std::int64_t>(maxSlots) - refreshSlots(name);
    std::int64_t whole = 0;
    if (missing >= 2 && __builtin_mul_overflow(missing - 1, state.period, &whole))
        return INT64_MAX;
    // Formed in single precision, as the panel has always shown it.
    const float total = static_cast<float>(whole) + static_cast<float>(getSecondsToNextSlot(name));
    if (!(total < 9.2e18f))
        return INT64_MAX;
    return total > 0.0f ? static_cast<std::int64_t>(total) : 0;
}

bool TimersManager::useSlot(const std::string& name)
{
    TimerState state;
    if (!readState(name, state))
        return false;
    e2d::UserDefault::Batch batch;
    const std::int64_t now = WallClock::now();
    refreshState(state, now);
    if (state.slots <= 0)
        return false;
    UserDefaultAccess::setInt(state.slotsKey.text, state.slots - 1);
    if (getSecondsToNextSlot(name) == 0)
        UserDefaultAccess::setString(state.startKey.text, secondsText(now));
    return true;
}

void TimersManager::addSlots(const std::string& name, int count)
{
    TimerState state;
    if (!readState(name, state))
        return;
    e2d::UserDefault::Batch batch;
    refreshState(state, WallClock::now());
    int sum = 0;
    if (__builtin_add_overflow(state.slots, count, &sum))
        sum = count > 0 ? INT_MAX : INT_MIN;
    UserDefaultAccess::setInt(state.slotsKey.text, sum);
    if (getSlots(name) >= state.maxSlots)
        UserDefaultAccess::setString(state.startKey.text, "0");
}

void TimersManager::rewardShare()
{
    e2d::UserDefault::Batch batch;
    addSlots(kHearts, 1);
    useSlot(kRewardTweet);
}
