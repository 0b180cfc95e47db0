#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace e2d {
namespace audio {

class CDSoundEngine;

/**
 * Which effect file sits in which buffer of the sound engine. Ids are dense from 0 upwards; the
 * id freed last is reused first, and a file that fails to load keeps no id. Paths are compared
 * as exact strings. One thread (the frame thread) only.
 */
class CDBufferManager
{
public:
    /** The engine is not owned and must outlive the manager. */
    explicit CDBufferManager(CDSoundEngine* soundEngine);

    /** The path's buffer id; with `create`, loads a new path into a fresh or recycled id. -1 when
     *  the path is not loaded and `create` is false, or when the load failed. */
    int bufferForFile(const std::string& filePath, bool create);
    /** bufferForFile with `create`, whose load goes to the engine's background loader: the id
     *  is the path's from now on, and the first use of it (bufferForFile, a release) waits for
     *  the load or does it. A file that cannot be read, or an engine that does not work, takes
     *  no id (-1); a load that fails later gives its id back at that first use. */
    int preloadBufferForFile(const std::string& filePath);
    /** Unloads the path's buffer and frees its id; an unknown path does nothing. */
    void releaseBufferForFile(const std::string& filePath);

    /** The next never-used id (for checks). */
    int nextBufferId() const { return _nextBufferId; }

private:
    /** A fresh or recycled id. */
    int takeId();
    /** The path's id once any background load of it has ended; -1 (and the id freed) when that
     *  load failed. */
    int settledId(std::unordered_map<std::string, int>::iterator found);

    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    CDSoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

} // namespace audio
} // namespace e2d
