/*
 * Keeps a process-wide list of named handlers tagged with an owner pointer. Entries are shared
 * pointers, so `post` copies the matching ones under the lock and calls the handlers with the lock
 * released, which lets a handler add or remove observers. Each entry lists the threads posting
 * through it. Removal marks entries, unlinks them and then waits on `_callsFinished` until no
 * other thread is inside them. So once `removeObserver` returns, no handler of that owner runs on
 * another thread.
 */
#include "audio/NotificationCenter.h"

#include <algorithm>

namespace e2d {
namespace audio {

// `removed` is set under the lock when the entry is unlinked, so a post still holding a copy can
// skip it.
struct NotificationCenter::Entry
{
    const void* owner;
    std::string name;
    Handler handler;
    bool removed = false;
    // Threads that took this entry for a post in progress and have not passed it yet.
    std::vector<std::thread::id> callers;
};

NotificationCenter& NotificationCenter::getInstance()
{
    // A function-local static is made on first use, and C++ makes that initialisation thread-safe.
    static NotificationCenter centre;
    return centre;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler)
{
    // Duplicates are not checked: the same owner and name added twice are both called on each
    // post.
    if (name.empty() || !handler)
        return;
    auto entry = std::make_shared<Entry>();
    entry->owner = owner;
    entry->name = name;
    entry->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(const void* owner)
{
    removeWhere([owner](const Entry& entry) { return entry.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name)
{
    removeWhere(
        [owner, &name](const Entry& entry) { return entry.owner == owner && entry.name == name; });
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& match)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(_mutex);
    std::vector<std::shared_ptr<Entry>> removed;
    for (auto it = _entries.begin(); it != _entries.end();)
    {
        // Every match is removed, so `removeObserver(owner)` drops all of that owner's names.
        if (match(**it))
        {
            (*it)->removed = true;
            removed.push_back(std::move(*it));
            it = _entries.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // A handler running on another thread may still use its owner; wait until it has returned.
    // A call on this thread is the caller itself removing from inside a handler.
    _callsFinished.wait(lock, [&removed, self] {
        for (const auto& entry : removed)
        {
            for (std::thread::id caller : entry->callers)
            {
                if (caller != self)
                    return false;
            }
        }
        return true;
    });
}

void NotificationCenter::post(const std::string& name, Ref* object)
{
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const auto& entry : _entries)
        {
            if (entry->name == name)
            {
                // The thread is recorded before the lock is released, so a remover that unlinks
                // the entry afterwards waits for this post. A nested post on the same thread adds
                // it again, and each pass erases one copy.
                entry->callers.push_back(self);
                targets.push_back(entry);
            }
        }
    }
    for (const auto& entry : targets)
    {
        bool call;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // The flag is read under the lock so it cannot change between a removal and this
            // check.
            call = !entry->removed;
        }
        // A handler earlier in this post may have removed this one; it is then skipped.
        if (call)
            entry->handler(name, object);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            auto it = std::find(entry->callers.begin(), entry->callers.end(), self);
            if (it != entry->callers.end())
                entry->callers.erase(it);
        }
        // Wakes removers after each entry, not at the end of the post, so they wait only for the
        // entries they removed.
        _callsFinished.notify_all();
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Removed entries are already unlinked, so they are never counted, even while a post still
    // runs them.
    return static_cast<std::size_t>(std::count_if(
        _entries.begin(), _entries.end(),
        [&name](const std::shared_ptr<Entry>& entry) { return entry->name == name; }));
}

} // namespace audio
} // namespace e2d
