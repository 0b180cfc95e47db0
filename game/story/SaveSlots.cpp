#include "story/SaveSlots.h"

#include <cerrno>
#include <string>

#include "foundation/base/Log.h"
#include "foundation/io/UserDefault.h"
#include "story/ConversationLogPlist.h"
#include "story/SaveDataManager.h"

namespace {

e2d::AtomicWriteStep s_recordsCommitFailure = e2d::AtomicWriteStep::None;

/** A file's state: whether it exists and its bytes; `known` is false when it could not be read. */
struct FileState
{
    bool known = false;
    bool exists = false;
    std::string bytes;
};

FileState readState(const std::string& path)
{
    FileState state;
    // A backlog over the read limit goes aside unread: the copy then finds no old one to keep.
    std::string note;
    const int err = e2d::readOrSetAside(path, state.bytes, note);
    if (!note.empty())
        e2d::log("SaveSlots: %s", note.c_str());
    state.known = err == 0 || err == ENOENT;
    state.exists = err == 0;
    return state;
}

/** Puts the target's backlog back as it was before the copy wrote it. */
void restore(const std::string& path, const FileState& old)
{
    if (!old.known)
    {
        e2d::log("SaveSlots: the old backlog %s was unreadable and stays replaced", path.c_str());
        return;
    }
    if (!(old.exists ? e2d::writeFileAtomically(path, old.bytes) : e2d::removeFile(path)))
        e2d::log("SaveSlots: could not put the old backlog %s back", path.c_str());
}

bool commitRecords(e2d::UserDefault::Batch& batch)
{
    if (s_recordsCommitFailure != e2d::AtomicWriteStep::None)
        e2d::setAtomicWriteFailureForTesting(s_recordsCommitFailure);
    const bool written = batch.commit();
    if (s_recordsCommitFailure != e2d::AtomicWriteStep::None)
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    return written;
}

} // namespace

bool SaveSlots::copy(int from, int to)
{
    using ConversationLogPlist::PlistRoot;

    if (PlistRoot::getFilePath(to).empty())
    {
        e2d::log("SaveSlots: slot %d was not copied to slot %d: there is no writable folder", from,
                 to);
        return false;
    }

    // Read before the target is written. Opening takes the source's backlog only when it
    // belongs to the source's records; a missing or unreadable one becomes a new backlog. The
    // lines of the game in progress that its file could not take yet go with it.
    const std::string backlog = ConversationLogPlist::copyText(from);

    std::string why;
    const Written written = replace(to, backlog, [from, to]() {
        SaveDataManager::copySlotRecords(from, to);
    }, &why);
    if (written == Written::All)
        return true;
    if (written == Written::NoRecordsBacklogPending)
    {
        e2d::log("SaveSlots: slot %d was not copied to slot %d: its records could not be written "
                 "(%s); slot %d keeps its records, and its old backlog waits as %s until the slot "
                 "is next opened",
                 from, to, why.c_str(), to, PlistRoot::getPreviousFilePath(to).c_str());
        return false;
    }
    e2d::log("SaveSlots: slot %d was not copied to slot %d: its %s could not be written (%s); "
             "slot %d is unchanged",
             from, to, written == Written::NoBacklog ? "backlog" : "records", why.c_str(), to);
    return false;
}

SaveSlots::Written SaveSlots::replace(int slot, const std::string& backlog,
                                      const std::function<void()>& writeRecords, std::string* why)
{
    using ConversationLogPlist::PlistRoot;

    auto fail = [why](Written written, const std::string& reason) {
        if (why)
            *why = reason;
        return written;
    };
    const std::string path = PlistRoot::getFilePath(slot);
    if (path.empty())
        return fail(Written::NoBacklog, "there is no writable folder");
    // A copy before this one that did not finish leaves the slot's backlog as its previous one.
    std::string unsettled;
    if (!PlistRoot::settlePrevious(slot, &unsettled))
        return fail(Written::NoBacklog, unsettled);
    const FileState old = readState(path);

    // The old backlog, while it is what the slot shows, stays on disk under another name until
    // the new records are: a kill before then leaves records that name it, and the next opening
    // puts it back.
    const std::string previous = PlistRoot::getPreviousFilePath(slot);
    const bool keep = old.exists && PlistRoot::belongsToRecords(slot, old.bytes);
    if (keep && !e2d::writeFileAtomically(previous, old.bytes))
        return fail(Written::NoBacklog, previous + ": " + e2d::unwritableReason(errno));

    // The backlog and the records get a stamp of their own: the old records never name the new
    // backlog, nor the new records the old one.
    const std::string stamp = PlistRoot::newStamp();
    // A failed write leaves the old file as it was.
    if (!PlistRoot::replaceFile(slot, PlistRoot::withStamp(backlog, stamp)))
    {
        const std::string reason = path + ": " + ConversationLogPlist::writeFailureReason(errno);
        if (keep)
            e2d::removeFile(previous);
        return fail(Written::NoBacklog, reason);
    }

    bool written = false;
    {
        // An undoing batch: when the store cannot write, the records go back to what they were,
        // in memory as on disk, so that no later flush writes them without their backlog.
        e2d::UserDefault::Batch batch(e2d::UserDefault::Batch::OnFailure::Undo);
        writeRecords();
        SaveDataManager::setConversationLogStamp(slot, stamp);
        written = commitRecords(batch);
    }
    if (!written)
    {
        const std::string reason = e2d::UserDefault::getInstance()->lastWriteFailure();
        if (!keep)
        {
            restore(path, old);
            return fail(Written::NoRecords, reason);
        }
        // The records are the old ones again, and name the previous backlog.
        std::string notBack;
        if (PlistRoot::settlePrevious(slot, &notBack))
            return fail(Written::NoRecords, reason);
        return fail(Written::NoRecordsBacklogPending, reason + "; " + notBack);
    }
    // The new records name the new backlog: the previous one is no longer the slot's, and the
    // next opening removes it if this cannot.
    if (keep)
        e2d::removeFile(previous);
    return Written::All;
}

void SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep step)
{
    s_recordsCommitFailure = step;
}
