#pragma once

#include "story/RecordingBridge.h"

namespace e2d_test {

/** The recording bridge as the game's backend for the life of the object, starting empty with
 *  the answers of networks that have not started; whatever was installed before comes back. */
class ScopedRecordingBridge
{
public:
    ScopedRecordingBridge();
    ~ScopedRecordingBridge();
    ScopedRecordingBridge(const ScopedRecordingBridge&) = delete;
    ScopedRecordingBridge& operator=(const ScopedRecordingBridge&) = delete;

    RecordingBridge& bridge() { return *RecordingBridge::getDefault(); }

private:
    BridgeBackend* _previous;
};

} // namespace e2d_test
