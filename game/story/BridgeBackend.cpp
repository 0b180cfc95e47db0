/*
 * Holds one installed backend. `current` falls back to the recording default, and a backend
 * destroyed while installed uninstalls itself.
 */
#include "story/BridgeBackend.h"

#include "story/RecordingBridge.h"

namespace {

BridgeBackend* s_installed = nullptr;

} // namespace

BridgeBackend::~BridgeBackend()
{
    if (s_installed == this)
        s_installed = nullptr;
}

BridgeBackend* BridgeBackend::current()
{
    return s_installed ? s_installed : RecordingBridge::getDefault();
}

void BridgeBackend::install(BridgeBackend* backend)
{
    s_installed = backend;
}
