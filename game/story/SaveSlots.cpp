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

    // The target's backlog and records get a stamp of their own: after a kill between their
    // two writes the backlog no longer matches the records, and is not shown with them.
    const std::string stamp = PlistRoot::newStamp();
    // Read everything before the first write. Opening takes the source's backlog only when it
    // belongs to the source's records; a missing or unreadable one becomes a new backlog.
    std::string backlog;
    if (PlistRoot* source = PlistRoot::open(from))
    {
        backlog = source->getText(stamp);
        source->release();
    }
    else
    {
        backlog = PlistRoot::newFileText(stamp);
    }

    std::string why;
    const Written written = replace(to, backlog, [from, to, &stamp]() {
        SaveDataManager::copySlotRecords(from, to);
        SaveDataManager::setConversationLogStamp(to, stamp);
    }, &why);
    if (written == Written::All)
        return true;
    e2d::log("SaveSlots: slot %d was not copied to slot %d: its %s could not be written (%s); "
             "slot %d is unchanged",
             from, to, written == Written::NoBacklog ? "backlog" : "records", why.c_str(), to);
    return false;
}

SaveSlots::Written SaveSlots::replace(int slot, const std::string& backlog,
                                      const std::function<void()>& writeRecords, std::string* why)
{
    using ConversationLogPlist::PlistRoot;

    const std::string path = PlistRoot::getFilePath(slot);
    if (path.empty())
    {
        if (why)
            *why = "there is no writable folder";
        return Written::NoBacklog;
    }
    const FileState old = readState(path);

    // A failed write leaves the old file as it was.
    if (!PlistRoot::replaceFile(slot, backlog))
    {
        if (why)
            *why = path + ": " + ConversationLogPlist::writeFailureReason(errno);
        return Written::NoBacklog;
    }

    bool written = false;
    {
        // An undoing batch: when the store cannot write, the records go back to what they were,
        // in memory as on disk, so that no later flush writes them without their backlog.
        e2d::UserDefault::Batch batch(e2d::UserDefault::Batch::OnFailure::Undo);
        writeRecords();
        written = commitRecords(batch);
    }
    if (!written)
    {
        if (why)
            *why = e2d::UserDefault::getInstance()->lastWriteFailure();
        restore(path, old);
        return Written::NoRecords;
    }
    return Written::All;
}

void SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep step)
{
    s_recordsCommitFailure = step;
}
