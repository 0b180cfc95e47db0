/*
 * Destroys the script-engine manager and then the autorelease pools when the application object
 * goes away.
 */
#include "platform/ApplicationProtocol.h"

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/ScriptEngineManager.h"

namespace e2d {

ApplicationProtocol::~ApplicationProtocol()
{
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

} // namespace e2d
