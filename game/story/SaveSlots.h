#pragma once

#include <functional>
#include <string>

#include "foundation/io/AtomicFile.h"

/**
 * A save slot as a whole: its records (`SaveDataManager`) and its backlog file
 * (`ConversationLogPlist`). Slot 0 is the game in progress; saving copies it to a slot, loading
 * copies a slot to it.
 */
class SaveSlots
{
public:
    /**
     * Copies the slot's records and backlog onto another slot. Everything is read first; then
     * the target's backlog is replaced atomically and the records are written in one batch, both
     * with a new stamp. A source backlog that cannot be read, or that does not belong to the
     * source's records, gives the target a new, empty one. When a write fails the target keeps
     * its old backlog and records (both files as they were), the copy stops and answers false
     * with one log line. A kill at any moment leaves both files whole, the records all old or all
     * new, and the backlog shown with the records always theirs (after a kill between the two
     * writes, an empty one).
     */
    static bool copy(int from, int to);

    /** What `replace` wrote: everything, or nothing because the backlog or the records could
     *  not be written. */
    enum class Written
    {
        All,
        NoBacklog,
        NoRecords,
    };

    /**
     * Gives the slot a new backlog (the text) and new records (those `writeRecords` sets), in
     * this order: the backlog is replaced atomically, then the records are written in one
     * undoing batch. When either write fails both files are put back as they were, memory
     * included, and the answer says which one failed; nothing is logged: `why` gets the reason
     * for the caller's one line. `copy` is this with the source's backlog and records.
     */
    static Written replace(int slot, const std::string& backlog,
                           const std::function<void()>& writeRecords, std::string* why = nullptr);

    /** Test seam: makes the records' batch fail at that step of its atomic write (the backlog's
     *  own write and its restoring are not touched). None turns it off. */
    static void setRecordsCommitFailureForTesting(e2d::AtomicWriteStep step);
};
