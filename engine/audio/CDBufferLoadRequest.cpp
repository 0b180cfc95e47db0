/*
 * Holds one path and one buffer id for a background load. create builds it with nothrow new and
 * returns it autoreleased, or null when allocation fails.
 */
#include "audio/CDBufferLoadRequest.h"

#include <new>

namespace e2d {
namespace audio {

CDBufferLoadRequest* CDBufferLoadRequest::create(int soundId, const std::string& filePath)
{
    CDBufferLoadRequest* request = new (std::nothrow) CDBufferLoadRequest(soundId, filePath);
    if (request)
        request->autorelease();
    return request;
}

CDBufferLoadRequest::CDBufferLoadRequest(int soundId, const std::string& filePath)
    : _filePath(filePath)
    , _soundId(soundId)
{
}

} // namespace audio
} // namespace e2d
