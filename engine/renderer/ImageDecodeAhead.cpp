/*
 * Decodes image files ahead of use and keeps the results in one process-wide table keyed by full
 * path, plus a queue of paths that no worker has reached yet. start adds new paths and launches
 * workers. Each worker pops a path under the mutex, decodes it outside the lock and marks its
 * entry Done. take hands over a finished picture, waits for one in progress, or decodes a
 * still-queued one itself, and the entry leaves the table in every case. discard empties the
 * queue, joins the workers and releases pictures nobody took.
 */
#include "renderer/ImageDecodeAhead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "renderer/Image.h"

namespace e2d {

namespace {

struct Entry
{
    // An entry is Queued until a worker pops its path and Decoding while the worker runs outside
    // the lock. It is Done once image is set, and take waits only for that last step.
    enum class State
    {
        Queued,
        Decoding,
        Done
    };
    State state = State::Queued;
    Image* image = nullptr; // when done: the picture, or null when the file does not decode
};

// Returns a new Image whose reference the caller owns. If the file fails to initialise, it
// releases that Image and returns null.
Image* decodeFile(const std::string& fullPath)
{
    auto* image = new Image();
    // A full path: the decoding touches no cache of the file layer.
    if (!image->initWithImageFileThreadSafe(fullPath))
    {
        image->release();
        return nullptr;
    }
    return image;
}

class Ahead
{
public:
    ~Ahead() { discard(); }

    void start(const std::vector<std::string>& fullPaths)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::size_t added = 0;
        for (const std::string& path : fullPaths)
        {
            // A path already in the table is skipped, whether queued, decoding or finished but not
            // taken. So repeating the same start adds nothing and launches no worker.
            if (path.empty() || !_entries.emplace(path, Entry{}).second)
                continue;
            _queue.push_back(path);
            ++added;
        }
        // hardware_concurrency may report 0, and max with 1 keeps at least one worker possible.
        const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t wanted = std::min(processors, _queue.size());
        // Running workers count toward the limit. With 4 processors, 1 busy worker and 10 queued
        // paths, i runs from 1 to 3 and three more threads start.
        for (std::size_t i = _busyWorkers; i < wanted && added > 0; ++i)
        {
            try
            {
                _workers.emplace_back([this] { work(); });
                ++_busyWorkers;
            }
            catch (const std::system_error&)
            {
                break; // no more threads: take() decodes what nobody started
            }
        }
    }

    bool holds(const std::string& fullPath)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _entries.count(fullPath) != 0;
    }

    Image* take(const std::string& fullPath)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        auto it = _entries.find(fullPath);
        if (it == _entries.end())
            return nullptr;
        if (it->second.state == Entry::State::Queued)
        {
            // Not reached by a worker yet: this thread decodes it rather than wait.
            _queue.erase(std::find(_queue.begin(), _queue.end(), fullPath));
            _entries.erase(it);
            lock.unlock();
            return decodeFile(fullPath);
        }
        // The iterator stays valid across the wait because std::map erases only the element named,
        // and the worker fills this entry in place.
        _done.wait(lock, [&] { return it->second.state == Entry::State::Done; });
        Image* image = it->second.image;
        _entries.erase(it);
        return image;
    }

    void discard()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _queue.clear();
            // Joining outside the lock lets each worker take the mutex again to store the path it
            // holds. The cleared queue then ends its loop.
            workers.swap(_workers);
        }
        for (std::thread& worker : workers)
            worker.join();
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto& entry : _entries)
            if (entry.second.image != nullptr)
                entry.second.image->release();
        _entries.clear();
    }

private:
    void work()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The loop ends only when the queue is empty, so a running worker also serves paths that a
        // later start adds.
        while (!_queue.empty())
        {
            const std::string path = _queue.front();
            _queue.pop_front();
            _entries[path].state = Entry::State::Decoding;
            lock.unlock();
            Image* image = decodeFile(path);
            lock.lock();
            Entry& entry = _entries[path];
            entry.image = image;
            entry.state = Entry::State::Done;
            _done.notify_all();
        }
        --_busyWorkers;
    }

    std::mutex _mutex;
    std::condition_variable _done;
    std::map<std::string, Entry> _entries;
    std::deque<std::string> _queue;
    std::vector<std::thread> _workers;
    std::size_t _busyWorkers = 0;
};

Ahead& ahead()
{
    // A function-local static is built on first use and destroyed at exit, when its destructor
    // runs discard.
    static Ahead instance;
    return instance;
}

} // namespace

void ImageDecodeAhead::start(const std::vector<std::string>& fullPaths)
{
    ahead().start(fullPaths);
}

bool ImageDecodeAhead::holds(const std::string& fullPath)
{
    return ahead().holds(fullPath);
}

Image* ImageDecodeAhead::take(const std::string& fullPath)
{
    return ahead().take(fullPath);
}

void ImageDecodeAhead::discard()
{
    ahead().discard();
}

} // namespace e2d
