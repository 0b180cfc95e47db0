#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/Ref.h"
#include "story/DictionaryObject.h"

namespace e2d {
class __Array;
class __String;
} // namespace e2d

/**
 * The backlog: the lines the player has read and the answers chosen, one property-list file
 * "conversationLog_%d.plist" per save slot in the writable folder. The root's "LOG" holds the
 * entries, oldest first; every value of an entry is text, numbers in plain decimal:
 * "KIND" ("0" placeholder, "1" line, "2" answer), "MESSAGE_TEXT", "CHARACTER", "CONVERSATIONID",
 * "MESSAGEID", "ALTERNATIVE_ID" and "STATUS" (always "0"). A new file holds one placeholder.
 *
 * Objects are short-lived: open a slot, read or change entries, let it go. Every write replaces
 * the file atomically; an object writes on release only when its entries changed, so an object
 * that only read never overwrites what another wrote since.
 *
 * A slot's backlog and its records are two files, and a kill can fall between their writes. So
 * that the backlog shown always belongs to the game the records hold, a copy into a slot gives
 * both a new stamp: the root's "STAMP" text and the slot's "ConversationLogStamp" record. A file
 * whose stamp is not its slot's (no stamp counts as "") is left for a new, empty backlog when the
 * slot is opened, with one log line. Older files carry no stamp, and older readers pass it by.
 * The end of an act gives slot 0's records a new stamp in the batch that names the next act, so
 * the act's backlog never stands beside the next act's records as theirs.
 *
 * A copy into a slot keeps the slot's old backlog as "conversationLog_%d.plist.previous" until
 * the new records are on disk (`SaveSlots::replace`). Opening the slot settles a previous file
 * left by a copy that did not finish (a kill, or a failed write that could not put it back):
 * while the records still carry its stamp it is put back in the backlog's place, otherwise it is
 * removed. One that cannot be read this time stays, and the backlog stays closed until an
 * opening reads it (lines go to memory meanwhile, see `logLine`).
 */
namespace ConversationLogPlist {

/** The entry dictionary of one backlog line or answer. Entries read back from a file are plain
 *  dictionaries: every operation here takes any dictionary (null included: getters give null,
 *  setters do nothing). */
class LogArrayData : public DictionaryObject
{
public:
    /** "KIND" 0, "MESSAGE_TEXT" and "CHARACTER" empty, "ALTERNATIVE_ID", "CONVERSATIONID",
     *  "STATUS" and "MESSAGEID" 0. */
    static LogArrayData* createEmpty();
    static LogArrayData* createMessage(int kind, int conversationId, int messageId,
                                       const std::string& character, const std::string& text);
    static LogArrayData* createAlternative(int kind, int alternativeId, const std::string& text);

    static void setKind(e2d::__Dictionary* entry, int kind);
    static void setConversationId(e2d::__Dictionary* entry, int conversationId);
    static void setMessageId(e2d::__Dictionary* entry, int messageId);
    static void setStatus(e2d::__Dictionary* entry, int status);
    static void setAlternativeId(e2d::__Dictionary* entry, int alternativeId);
    /** Texts are kept in the form the file gives back (valid UTF-8, up to a U+0000). */
    static void setCharacter(e2d::__Dictionary* entry, const std::string& character);
    static void setMessageText(e2d::__Dictionary* entry, const std::string& text);

    /** The key's text, or null when it is missing or not text. */
    static e2d::__String* getKind(const e2d::__Dictionary* entry);
    static e2d::__String* getConversationId(const e2d::__Dictionary* entry);
    static e2d::__String* getMessageId(const e2d::__Dictionary* entry);
    static e2d::__String* getCharacter(const e2d::__Dictionary* entry);
    static e2d::__String* getMessageText(const e2d::__Dictionary* entry);

    /** The text's leading decimal number; 0 for none and for null. */
    static int toInt(const e2d::__String* text);
    /** A copy of the characters; "" for null. */
    static std::string toText(const e2d::__String* text);

protected:
    LogArrayData() = default;
};

class PlistRoot : public e2d::Ref
{
public:
    /** The slot's backlog, autoreleased, or null when it cannot be read or made. */
    static PlistRoot* create(int slot);
    /** The same, not autoreleased: the caller releases it (and so decides when it saves). */
    static PlistRoot* open(int slot);

    /** A new stamp for a backlog and its slot's records, unlike any other. */
    static std::string newStamp();

    /** Full path of the slot's file; "" without a writable folder. */
    static std::string getFilePath(int slot);
    /** The property-list text of a new backlog file: one placeholder entry, and the stamp when
     *  one is given. */
    static std::string newFileText(const std::string& stamp = std::string());
    /** The slot's file exactly as it is on disk, when it is a backlog (a dictionary holding a
     *  "LOG" array); false when it is missing, unreadable or of another shape. */
    static bool readFileText(int slot, std::string& text);
    /** Replaces the slot's file with the text (a backlog's) atomically; false, with the old
     *  file kept, when it cannot be written, errno telling why (EFBIG for a text over the read
     *  limit, which no reader would take). A backlog is never written while the store holds
     *  records it could not write (`UserDefault::isBehind`, after one more try to flush them):
     *  it carries their stamp, and would stand on disk beside records of another state. */
    static bool replaceFile(int slot, const std::string& text);
    /** Deletes the slot's file; true when none is left. */
    static bool removeFile(int slot);

    /** Full path of the slot's previous backlog, which a copy into the slot keeps until the new
     *  records are written; "" without a writable folder. */
    static std::string getPreviousFilePath(int slot);
    /** Whether the text is a backlog carrying the stamp of the slot's records: the one opening
     *  the slot shows. */
    static bool belongsToRecords(int slot, const std::string& text);
    /** The backlog text with another stamp ("" for none); a text that is not a backlog is given
     *  back as it is. */
    static std::string withStamp(const std::string& text, const std::string& stamp);
    /** Settles the slot's previous backlog, if any: put back in the backlog's place while the
     *  records carry its stamp, then removed; removed only once it was read whole. What cannot
     *  hold a backlog (a folder, a FIFO, a loop of links, a file over the read limit) is set
     *  aside as "<name>.unreadable-<time>", with one log line. True when none is left, or when
     *  one the records no longer name could not be removed or set aside (it is never put back).
     *  False when one they name could not be put back or removed, or when it could not be read
     *  this time (it may be theirs): the backlog is then not to be opened, lest lines go to a
     *  file the next settling replaces; a later call settles it. Without `why` a put-back is
     *  logged, and a failure once; with it only a setting aside is logged and `why` gets the
     *  failure's reason. */
    static bool settlePrevious(int slot, std::string* why = nullptr);

    /** Opens the slot's file, its previous backlog settled first (false when it cannot be). A
     *  missing file is written as a new one. A file that is not a
     *  dictionary holding a "LOG" array, or that no backlog can be read from (a folder, a FIFO,
     *  a file over the read limit), is set aside as "<name>.unreadable-<time>" (one log line)
     *  and a new one takes its place; so does, without being set aside, a file whose stamp is not
     *  the slot's. A file not read this time (an I/O error, no descriptor free, no permission)
     *  is left as it is and the backlog not opened. A new file carries the slot's stamp. False
     *  when no file could be read or
     *  written; a file that could not be set aside or replaced is then kept byte for byte. A
     *  file that keeps failing so is logged once, when it starts failing. */
    virtual bool init(int slot);
    virtual e2d::__Dictionary* getRoot() const { return _root; }
    virtual int getSlot() const { return _slot; }
    /** The slot that later saves write to (the release's save included). */
    virtual void setSlot(int slot);

    /** Writes the entries to the object's slot; false (the old file kept) when the write
     *  failed. A file's run of failed writes is logged once, and once more when it ends. */
    bool save();
    /** Writes the entries to another slot's file, replacing it whole; the object stays bound
     *  to its own slot. */
    bool saveAs(int slot);
    /** Whether the entries differ from the object's file as last read or written. */
    bool isChanged() const;
    /** The property-list text of the entries as they are now ("" without a root). */
    std::string getText() const;
    /** The same text with another stamp ("" for none): the entries as a copy takes them. */
    std::string getText(const std::string& stamp) const;

    /** The "LOG" array, or null without a root. */
    e2d::__Array* getLogArray() const;

    /** The entry at the index, or null outside the array (or not a dictionary). */
    static e2d::__Dictionary* getEntry(e2d::__Array* log, int index);
    /** The last entry, or null for an empty array. */
    static e2d::__Dictionary* getLastEntry(e2d::__Array* log);
    static void appendMessage(e2d::__Array* log, int kind, int conversationId, int messageId,
                              const std::string& character, const std::string& text);
    static void appendAlternative(e2d::__Array* log, int kind, int alternativeId,
                                  const std::string& text);

protected:
    PlistRoot() = default;
    /** Saves when the entries changed, then lets the root go. */
    ~PlistRoot() override;

private:
    /** A new root holding one placeholder entry and the stamp, if any (one reference, not
     *  autoreleased). */
    static e2d::__Dictionary* newRoot(const std::string& stamp = std::string());
    /** A fingerprint of the entries as they are now: telling a change costs a walk, not a
     *  rewrite of the text. */
    std::uint64_t contentHash() const;
    bool writeText(int slot, const std::string& text) const;

    e2d::__Dictionary* _root = nullptr;
    int _slot = 0;
    /** The fingerprint of what the object's file holds, as far as the object knows. */
    std::uint64_t _savedHash = 0;
    bool _savedKnown = false;
    /** The fingerprint of the entries of the last `save` that failed. */
    std::uint64_t _failedHash = 0;
    bool _failedKnown = false;
};

/** One entry as a screen shows it: its kind ("KIND", 0 when missing), speaker and text. */
struct LogEntry
{
    int kind = 0;
    std::string character;
    std::string text;
};

/** Copies every entry of the slot's backlog, oldest first, and lets the file go at once: a
 *  screen that lives on with the copy never writes the file again. Slot 0's entries that this
 *  run could not write (see `logLine`) are part of the copy. False (one log line, the list
 *  empty) when the backlog cannot be opened and holds nothing of this run. */
bool copyEntries(int slot, std::vector<LogEntry>& entries);

/** The slot's backlog text as a copy of the slot takes it (`SaveSlots::copy`): the file's, opened
 *  as `PlistRoot::open` does, or a new backlog's when it cannot be opened. Slot 0's entries that
 *  this run could not write are part of it, as in `copyEntries`; they are first written to slot
 *  0's own file, when it takes them now (the first write that works writes them). */
std::string copyText(int slot);

/** What a log line says of a backlog write that failed with the errno (`PlistRoot::replaceFile`):
 *  that the records it belongs to could not be written, or `e2d::unwritableReason`. */
std::string writeFailureReason(int err);

/** Whether the slot's file holds a line or an answer (a new backlog holds only its placeholder).
 *  The file is only read: unlike opening the slot, nothing is written or set aside, whatever
 *  state the file is in. False when it is missing or not a backlog. */
bool holdsEntries(int slot);

/** Logs a line the player has left into slot 0's backlog: nothing when the last entry (unless it
 *  is an answer) is this very line; the placeholder becomes the line; else the line is appended.
 *  True when the file holds the line afterwards. A line the file cannot take (a read-only
 *  folder, a full disk, records that could not be written) is kept in memory for this run, for
 *  the game slot 0 holds (its records' stamp and its file as they stand): the backlog screen
 *  shows it, and the first write that works writes it too. Nothing else is written meanwhile. */
bool logLine(int conversationId, int messageIndex, const std::string& speaker,
             const std::string& text);
/** Test seam: forgets the entries kept in memory, as a restart does. */
void forgetUnsavedForTesting();

/** Logs a chosen answer into slot 0's backlog: the placeholder becomes the answer, else the
 *  answer is appended. False when the backlog could not be opened or written; the answer is
 *  then kept in memory as a line is. */
bool logAnswer(int subIndex, const std::string& text);

} // namespace ConversationLogPlist
