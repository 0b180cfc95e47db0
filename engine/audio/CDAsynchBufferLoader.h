#pragma once

#include <string>
#include <vector>

namespace e2d {
namespace audio {

class CDBufferLoadRequest;
class CDSoundEngine;

/**
 * The work of one asynchronous buffer load: the requests' ids and paths, copied on the calling
 * thread so that the worker touches no shared reference counts. The engine runs `main` on a
 * thread it joins, so the engine outlives the loader.
 */
class CDAsynchBufferLoader
{
public:
    CDAsynchBufferLoader(const std::vector<CDBufferLoadRequest*>& loadRequests,
                         CDSoundEngine* soundEngine);

    /** Loads every request in order, moving the engine's progress from 0 to 1 in equal steps,
     *  then posts kCDN_AsynchLoadComplete on this thread. */
    void main();

private:
    struct Request
    {
        int soundId;
        std::string filePath;
    };
    std::vector<Request> _loadRequests;
    CDSoundEngine* _soundEngine;
};

} // namespace audio
} // namespace e2d
