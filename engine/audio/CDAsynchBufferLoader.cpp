/*
 * Copies the requests' ids and paths when the loader is built. On the worker thread it loads each
 * buffer through the sound engine, advances the engine's progress after each one, and posts
 * completion at the end.
 */
#include "audio/CDAsynchBufferLoader.h"

#include "audio/CDBufferLoadRequest.h"
#include "audio/CDSoundEngine.h"
#include "audio/NotificationCenter.h"

namespace e2d {
namespace audio {

CDAsynchBufferLoader::CDAsynchBufferLoader(const std::vector<CDBufferLoadRequest*>& loadRequests,
                                           CDSoundEngine* soundEngine)
    : _soundEngine(soundEngine)
{
    _loadRequests.reserve(loadRequests.size());
    for (const CDBufferLoadRequest* request : loadRequests)
    {
        // Null requests are dropped, so they count toward neither loading nor progress.
        if (request)
            _loadRequests.push_back(Request{request->soundId(), request->filePath()});
    }
}

void CDAsynchBufferLoader::main()
{
    _soundEngine->setAsynchLoadProgress(0.0f);
    const size_t total = _loadRequests.size();
    if (total > 0)
    {
        // With 4 requests each load adds 0.25. Float sums may not land exactly on 1, which is why
        // progress is set to 1 explicitly afterwards.
        const float step = 1.0f / static_cast<float>(total);
        for (const Request& request : _loadRequests)
        {
            _soundEngine->loadBuffer(request.soundId, request.filePath);
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
        }
    }
    // This also covers an empty list: progress goes straight from 0 to 1, and completion is still
    // posted.
    _soundEngine->setAsynchLoadProgress(1.0f);
    NotificationCenter::getInstance().post(kCDN_AsynchLoadComplete);
}

} // namespace audio
} // namespace e2d
