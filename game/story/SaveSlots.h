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
     * Copies the slot's records and backlog onto another slot (`replace` with the source's
     * backlog and records). A source backlog that cannot be read, or that does not belong to the
     * source's records, gives the target a new, empty one. A copy of slot 0 carries the lines
     * kept in memory that its file could not take (`ConversationLogPlist::copyText`). When a
     * write fails the copy stops and answers false with one log line, which says what the target
     * now is: unchanged, or (when its old backlog could not be put back at once) its records with
     * the old backlog waiting to be put back.
     */
    static bool copy(int from, int to);

    /** What `replace` wrote: everything, or nothing because the backlog or the records could
     *  not be written. `NoRecordsBacklogPending`: the records could not be written, and the old
     *  backlog could not be put back at once either; it waits as the slot's previous backlog,
     *  and the slot's next opening puts it back (the new backlog is not shown meanwhile). */
    enum class Written
    {
        All,
        NoBacklog,
        NoRecords,
        NoRecordsBacklogPending,
    };

    /**
     * Gives the slot a new backlog (the text) and new records (those `writeRecords` sets), both
     * with a new stamp of their own, all or nothing at every instant. The slot's old backlog, when
     * it is the records' own, is first kept as its previous backlog
     * (`PlistRoot::getPreviousFilePath`); then the backlog is replaced atomically and the records
     * are written in one undoing batch; then the previous backlog is removed. A kill at any
     * instant leaves the slot as it was or as the copy made it, backlog included: until the new
     * records are on disk the old ones name the previous backlog, which the slot's next opening
     * puts back. When a write fails the records are put back as they were (memory included) and
     * so is the backlog; the answer says which write failed; nothing is logged but the setting
     * aside of a previous backlog that no backlog can be read from: `why` gets the reason for the
     * caller's one line.
     */
    static Written replace(int slot, const std::string& backlog,
                           const std::function<void()>& writeRecords, std::string* why = nullptr);

    /** Test seam: makes the records' batch fail at that step of its atomic write (the backlog's
     *  own write and its restoring are not touched). None turns it off. */
    static void setRecordsCommitFailureForTesting(e2d::AtomicWriteStep step);
};
