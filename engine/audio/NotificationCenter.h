#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2d {

class Ref;

namespace audio {

/** Announced when an effect fails to start and no OpenAL context is current. */
constexpr const char* kCDN_BadAlContext = "kCDN_BadAlContext";
/** Announced, on the loader's thread, when an asynchronous buffer load has finished. */
constexpr const char* kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
/** Announced when the audio manager singleton has been made. */
constexpr const char* kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

/** The application's own life-cycle events; the window posts them on minimise, restore and
 *  close. */
constexpr const char* kApplicationWillResignActive = "e2d_application_will_resign_active";
constexpr const char* kApplicationDidBecomeActive = "e2d_application_did_become_active";
constexpr const char* kApplicationWillTerminate = "e2d_application_will_terminate";

/**
 * The in-process notification centre of the audio engine: observers register a handler for a
 * name, and `post` calls them synchronously, on the posting thread, in the order they were added.
 *
 * Any thread may post or change the observers. Handlers run outside the centre's lock, so a
 * handler may post, add or remove observers. Once `removeObserver` returns, the removed handlers
 * are not running on any other thread and will not be called again (a handler removing itself
 * from inside its own call is allowed).
 */
class NotificationCenter
{
public:
    /** The name posted and the object posted with it (may be null). */
    using Handler = std::function<void(const std::string& name, Ref* object)>;

    static NotificationCenter& getInstance();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /** `owner` is only a key for removal. An empty handler or name is ignored. */
    void addObserver(const void* owner, const std::string& name, Handler handler);
    /** Every handler of the owner. */
    void removeObserver(const void* owner);
    /** The owner's handlers for that name. */
    void removeObserver(const void* owner, const std::string& name);

    void post(const std::string& name, Ref* object = nullptr);

    /** How many handlers are registered for the name (for checks). */
    std::size_t observerCount(const std::string& name) const;

private:
    struct Entry;

    void removeWhere(const std::function<bool(const Entry&)>& match);

    mutable std::mutex _mutex;
    std::condition_variable _callsFinished;
    std::vector<std::shared_ptr<Entry>> _entries;
};

} // namespace audio
} // namespace e2d
