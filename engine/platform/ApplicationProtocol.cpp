#include "platform/ApplicationProtocol.h"

#include "core/base/AutoreleasePool.h"
#include "core/base/ScriptEngineManager.h"

namespace e2d {

ApplicationProtocol::~ApplicationProtocol()
{
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

} // namespace e2d
