/*
 * Collects, under one mutex, the relative names the file layer reports as unresolved and the log
 * lines that read as loader failures. The constructor installs both observers and the destructor
 * clears them. Both observer lambdas capture this, so the object must outlive every call into
 * either slot. The accessors copy the lists under the lock, so they may be read while observers
 * still fire.
 */
#include "support/ResourceWatch.h"

#include "foundation/base/Log.h"
#include "foundation/io/FileUtils.h"

namespace e2d_test {

ResourceWatch::ResourceWatch()
{
    e2d::FileUtils::setMissObserver([this](const std::string& name) {
        std::lock_guard<std::mutex> lock(_mutex);
        _misses.push_back(name);
    });
    e2d::setLogLineObserver([this](const char* line) {
        std::string text(line);
        // Trailing newline and carriage return characters are stripped before matching and
        // storing, so "a\r\n" is kept as "a".
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (!isLoadFailure(text))
            return;
        std::lock_guard<std::mutex> lock(_mutex);
        _failures.push_back(text);
    });
}

ResourceWatch::~ResourceWatch()
{
    // Both slots are set to null so that neither keeps calling a lambda that holds this after
    // destruction.
    e2d::setLogLineObserver(nullptr);
    e2d::FileUtils::setMissObserver(nullptr);
}

bool ResourceWatch::isLoadFailure(const std::string& line)
{
    // The loaders' own words: "Image: <file>: <reason>" (warnings aside), "audio: cannot load ...",
    // and the could-not-load lines of the caches.
    if (line.find("Image: ") != std::string::npos && line.find("warning") == std::string::npos)
        return true;
    // These are plain, case-sensitive substring checks, with both spellings of "could not load"
    // listed. For example, "font: file not found" counts as a failure.
    for (const char* words : {"cannot load", "could not load", "Could not load", "can't load", "not found"})
    {
        if (line.find(words) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<std::string> ResourceWatch::misses() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _misses;
}

std::vector<std::string> ResourceWatch::loadFailures() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _failures;
}

bool ResourceWatch::clean() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _misses.empty() && _failures.empty();
}

std::string ResourceWatch::describe() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::string out;
    for (const std::string& miss : _misses)
        out += "  not found: " + miss + "\n";
    for (const std::string& failure : _failures)
        out += "  could not load: " + failure + "\n";
    return out;
}

} // namespace e2d_test
