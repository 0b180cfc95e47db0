#pragma once

#include <cstddef>
#include <string>

namespace e2d {

/** Writes the bytes to path atomically: unique temp file in the same folder, fsync, rename over
 *  the target, fsync the folder. On failure: temp removed, target unchanged, false.
 *  A failure of the last step (the folder sync) comes after the rename: the target then already
 *  holds the new bytes, whole, but the call still returns false because their durability is not
 *  known. An existing target's permission bits are kept; a new file gets 0644. */
bool writeFileAtomically(const std::string& path, const void* data, size_t size);
bool writeFileAtomically(const std::string& path, const std::string& contents);

/** Test seam: makes the given step fail on every following call until reset to None. */
enum class AtomicWriteStep { None, Create, Write, Sync, Rename, SyncDir };
void setAtomicWriteFailureForTesting(AtomicWriteStep step);

} // namespace e2d
