/*
 * Resets the recording bridge on entry and exit, and reinstalls whatever backend was current
 * before.
 */
#include "support/game/ScopedRecordingBridge.h"

namespace e2d_test {

ScopedRecordingBridge::ScopedRecordingBridge() : _previous(BridgeBackend::current())
{
    RecordingBridge::getDefault()->reset();
    BridgeBackend::install(nullptr);
}

ScopedRecordingBridge::~ScopedRecordingBridge()
{
    RecordingBridge::getDefault()->reset();
    // If that earlier backend was the recording bridge itself, nullptr goes back instead.
    BridgeBackend::install(_previous == RecordingBridge::getDefault() ? nullptr : _previous);
}

} // namespace e2d_test
