/*
 * Maps effect file paths to buffer ids in the sound engine, taking each id from a free list or a
 * counter. A preload reserves an id at once and leaves the loading to the engine's background
 * loader. The first later lookup or release settles that load through finishBackgroundLoad, and a
 * failed load then gives its id back.
 */
#include "audio/CDBufferManager.h"

#include <unistd.h>

#include "audio/CDSoundEngine.h"
#include "audio/CDUtilities.h"

namespace e2d {
namespace audio {

CDBufferManager::CDBufferManager(CDSoundEngine* soundEngine)
    : _soundEngine(soundEngine)
{
    _loadedBuffers.reserve(64);
}

int CDBufferManager::takeId()
{
    // Freed ids come back last-in, first-out: with 3 and then 5 freed, 5 is handed out next.
    if (_freedBuffers.empty())
        return _nextBufferId++;
    const int soundId = _freedBuffers.back();
    _freedBuffers.pop_back();
    return soundId;
}

int CDBufferManager::settledId(std::unordered_map<std::string, int>::iterator found)
{
    const int soundId = found->second;
    // With no engine there is nothing to wait for, so the stored id stands.
    if (_soundEngine == nullptr || _soundEngine->finishBackgroundLoad(soundId))
        return soundId;
    _loadedBuffers.erase(found);
    _freedBuffers.push_back(soundId);
    return -1;
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end())
    {
        const int soundId = settledId(found);
        // A preload that failed leaves nothing behind: a new load tries again (and fails the
        // same way).
        if (soundId != -1 || !create)
            return soundId;
    }
    // A known path whose background load failed reaches here with create set, and is loaded again
    // synchronously into a new id.
    if (!create || !_soundEngine)
        return -1;
    const int soundId = takeId();
    if (_soundEngine->loadBuffer(soundId, filePath))
    {
        _loadedBuffers.emplace(filePath, soundId);
        return soundId;
    }
    _freedBuffers.push_back(soundId);
    return -1;
}

int CDBufferManager::preloadBufferForFile(const std::string& filePath)
{
    auto found = _loadedBuffers.find(filePath);
    // A path that is already known returns its id without waiting for any background load.
    if (found != _loadedBuffers.end())
        return found->second;
    if (!_soundEngine || !_soundEngine->functioning())
        return -1;
    const std::string fullPath = CDUtilities::fullPathFromRelativePath(filePath);
    // The readability check makes an unreadable file fail now, before it takes an id.
    if (fullPath.empty() || ::access(fullPath.c_str(), R_OK) != 0)
        return -1;
    const int soundId = takeId();
    _loadedBuffers.emplace(filePath, soundId);
    _soundEngine->loadBufferInBackground(soundId, filePath);
    return soundId;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath)
{
    auto found = _loadedBuffers.find(filePath);
    if (found == _loadedBuffers.end())
        return;
    // A background load still owns the id until it has ended.
    const int soundId = found->second;
    // The result of the background load is ignored; the buffer is unloaded and the id freed either
    // way.
    _soundEngine->finishBackgroundLoad(soundId);
    _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(found);
    _freedBuffers.push_back(soundId);
}

} // namespace audio
} // namespace e2d
