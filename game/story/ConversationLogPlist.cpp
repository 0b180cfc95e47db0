#include "story/ConversationLogPlist.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/base/Log.h"
#include "foundation/base/StringUtils.h"
#include "foundation/base/Value.h"
#include "foundation/base/__Array.h"
#include "foundation/base/__String.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/HeldFolder.h"
#include "foundation/io/Plist.h"
#include "foundation/io/UserDefault.h"
#include "story/PlistLookup.h"
#include "story/SaveDataManager.h"

namespace ConversationLogPlist {

namespace {

const char* const kLog = "LOG";
const char* const kKind = "KIND";
const char* const kMessageText = "MESSAGE_TEXT";
const char* const kCharacter = "CHARACTER";
const char* const kAlternativeId = "ALTERNATIVE_ID";
const char* const kConversationId = "CONVERSATIONID";
const char* const kStatus = "STATUS";
const char* const kMessageId = "MESSAGEID";
const char* const kStamp = "STAMP";
/** What the name of a slot's previous backlog adds to the backlog's name. */
const char* const kPreviousSuffix = ".previous";

enum Kind
{
    kKindEmpty = 0,
    kKindLine = 1,
    kKindAnswer = 2,
};

void setText(e2d::__Dictionary* entry, const char* key, const std::string& text)
{
    if (!entry)
        return;
    e2d::__String* value = new (std::nothrow) e2d::__String(text);
    if (!value)
        return;
    entry->setObject(value, key);
    value->release();
}

void setNumber(e2d::__Dictionary* entry, const char* key, int number)
{
    setText(entry, key, e2d::StringUtils::toString(number));
}

int kindOf(const e2d::__Dictionary* entry)
{
    return LogArrayData::toInt(LogArrayData::getKind(entry));
}

/** A dictionary holding a "LOG" array: the only shape the backlog takes. */
bool isBacklog(const e2d::Value& contents)
{
    if (contents.getType() != e2d::Value::Type::MAP)
        return false;
    const e2d::ValueMap& map = contents.asValueMap();
    const auto log = map.find(kLog);
    return log != map.end() && log->second.getType() == e2d::Value::Type::VECTOR;
}

/** The backlog's stamp; "" when it has none (a file of an older version) or not as text. */
std::string stampOf(const e2d::Value& contents)
{
    const e2d::ValueMap& map = contents.asValueMap();
    const auto stamp = map.find(kStamp);
    return stamp != map.end() && stamp->second.getType() == e2d::Value::Type::STRING
               ? stamp->second.asString()
               : std::string();
}

/** The errno of a backlog write refused while the store is behind. */
constexpr int kRecordsBehind = EAGAIN;

/** Whether the read of the path failed for what stands there, so that no backlog will ever be
 *  read from it: a folder, another kind of file (a FIFO, a socket), a loop of links, a file over
 *  the read limit, or anything but a regular file that could not be opened (a folder or FIFO of
 *  mode 000, another user's folder, a link to a file this user may not read). Any other failure
 *  (an I/O error, no descriptor free, a regular file this user may not read) may pass, and the
 *  file may well be whole: it is kept until an opening reads it. */
bool readFailsForGood(const std::string& path, int err)
{
    if (err == EACCES)
    {
        // Looked at where it was read: in the claimed folder, wherever that went.
        const e2d::HeldPath at(path);
        struct stat st;
        return at.reachable() == 0 &&
               ::fstatat(at.dir(), at.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               !S_ISREG(st.st_mode);
    }
    return err == EISDIR || err == EINVAL || err == ENXIO || err == ELOOP || err == EFBIG;
}

/** Which file a path names: a file is replaced, never changed in place, so the same identity
 *  means the same bytes. */
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;

    bool operator==(const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified == o.modified;
    }
};

bool identityOf(const std::string& path, FileIdentity& identity)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity = {st.st_dev, st.st_ino, st.st_size,
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

/** The backlog files this process wrote, as they were right after the write: one of them that
 *  has not been replaced since is known to be whole without reading it through the parser. */
std::map<std::string, FileIdentity>& writtenFiles()
{
    static std::map<std::string, FileIdentity> files;
    return files;
}

void rememberWritten(const std::string& path)
{
    FileIdentity identity;
    if (identityOf(path, identity))
        writtenFiles()[path] = identity;
    else
        writtenFiles().erase(path);
}

bool isAsWritten(const std::string& path)
{
    const auto known = writtenFiles().find(path);
    FileIdentity identity;
    return known != writtenFiles().end() && identityOf(path, identity) && identity == known->second;
}

/** FNV-1a over the bytes. */
void mix(std::uint64_t& hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
}

void mixObject(std::uint64_t& hash, const e2d::Ref* object)
{
    if (const auto* text = dynamic_cast<const e2d::__String*>(object))
    {
        const std::uint64_t size = text->_string.size();
        mix(hash, "S", 1);
        mix(hash, &size, sizeof(size));
        mix(hash, text->_string.data(), text->_string.size());
    }
    else if (const auto* dictionary = dynamic_cast<const e2d::__Dictionary*>(object))
    {
        mix(hash, "D", 1);
        for (const e2d::DictElement* e = dictionary->getFirstElement(); e; e = e->next())
        {
            const std::string_view key = e->getStrKey();
            const std::uint64_t size = key.size();
            mix(hash, &size, sizeof(size));
            mix(hash, key.data(), key.size());
            mixObject(hash, e->getObject());
        }
        mix(hash, "d", 1);
    }
    else if (const auto* array = dynamic_cast<const e2d::__Array*>(object))
    {
        mix(hash, "A", 1);
        for (std::int64_t i = 0; i < array->count(); ++i)
            mixObject(hash, array->getObjectAtIndex(i));
        mix(hash, "a", 1);
    }
    else
    {
        mix(hash, "O", 1);
    }
}

/** Slot 0's entries as this run has them while its file cannot take them (a read-only folder,
 *  a full disk, the next act's records refused): the lines read are kept here and shown, never
 *  written elsewhere, and go to the file with the first write that works. They belong to the
 *  records' stamp and to the file as it stood when they were kept: a new game, a load or an
 *  act's end changes one or the other, and the entries of the game before are let go. */
struct Unsaved
{
    /** Retained; null when nothing is kept. */
    e2d::__Array* entries = nullptr;
    /** Whether they hold the file's entries too, or only those this run added (the file could
     *  not be read). */
    bool whole = false;
    std::string stamp;
    std::string path;
    bool filePresent = false;
    FileIdentity file;
};

Unsaved& unsaved()
{
    static Unsaved kept;
    return kept;
}

void dropUnsaved()
{
    Unsaved& kept = unsaved();
    if (kept.entries)
        kept.entries->release();
    kept = Unsaved();
}

/** Whether entries are kept for the game slot 0 holds now; those of another game go. */
bool unsavedHolds()
{
    Unsaved& kept = unsaved();
    if (!kept.entries)
        return false;
    FileIdentity file;
    const bool present = identityOf(kept.path, file);
    if (kept.stamp == SaveDataManager::getConversationLogStamp(0) &&
        kept.path == PlistRoot::getFilePath(0) && present == kept.filePresent &&
        (!present || file == kept.file))
        return true;
    dropUnsaved();
    return false;
}

/** Keeps a copy of the entries as slot 0's, beside its file as it stands now. */
void keepUnsaved(const e2d::__Array* entries, bool whole)
{
    e2d::__Array* copy = entries ? entries->clone() : nullptr;
    if (!copy)
        return;
    copy->retain();
    dropUnsaved();
    Unsaved& kept = unsaved();
    kept.entries = copy;
    kept.whole = whole;
    kept.stamp = SaveDataManager::getConversationLogStamp(0);
    kept.path = PlistRoot::getFilePath(0);
    kept.filePresent = identityOf(kept.path, kept.file);
}

/** Puts the kept entries into the file's root: in place of the file's when they hold them,
 *  else after them as lines are added (the placeholder taking the first). */
void foldUnsavedInto(e2d::__Dictionary* root)
{
    const Unsaved& kept = unsaved();
    e2d::__Array* entries = getArrayForKey(root, kLog);
    if (!entries || !kept.entries)
        return;
    if (kept.whole)
    {
        if (e2d::__Array* copy = kept.entries->clone())
            root->setObject(copy, kLog);
        return;
    }
    for (std::int64_t i = 0; i < kept.entries->count(); ++i)
    {
        const auto* entry =
            dynamic_cast<const e2d::__Dictionary*>(kept.entries->getObjectAtIndex(i));
        if (!entry || kindOf(entry) == kKindEmpty)
            continue;
        auto* last = dynamic_cast<e2d::__Dictionary*>(
            entries->getObjectAtIndex(entries->count() - 1));
        if (last && kindOf(last) == kKindEmpty)
        {
            // Every value of an entry is text.
            for (const e2d::DictElement* e = entry->getFirstElement(); e; e = e->next())
            {
                if (const auto* text = dynamic_cast<const e2d::__String*>(e->getObject()))
                    setText(last, e->getStrKey(), text->_string);
            }
        }
        else if (e2d::__Dictionary* copy = entry->clone())
        {
            entries->addObject(copy);
        }
    }
}

/** A new autoreleased entry; the factories below fill it. */
template <typename Fill>
LogArrayData* makeEntry(LogArrayData* entry, Fill fill)
{
    if (!entry)
        return nullptr;
    entry->autorelease();
    fill(entry);
    return entry;
}

} // namespace

LogArrayData* LogArrayData::createEmpty()
{
    return makeEntry(new (std::nothrow) LogArrayData(), [](LogArrayData* entry) {
        setKind(entry, kKindEmpty);
        setMessageText(entry, std::string());
        setCharacter(entry, std::string());
        setAlternativeId(entry, 0);
        setConversationId(entry, 0);
        setStatus(entry, 0);
        setMessageId(entry, 0);
    });
}

LogArrayData* LogArrayData::createMessage(int kind, int conversationId, int messageId,
                                          const std::string& character, const std::string& text)
{
    return makeEntry(new (std::nothrow) LogArrayData(), [&](LogArrayData* entry) {
        setKind(entry, kind);
        setConversationId(entry, conversationId);
        setMessageId(entry, messageId);
        setCharacter(entry, character);
        setMessageText(entry, text);
    });
}

LogArrayData* LogArrayData::createAlternative(int kind, int alternativeId, const std::string& text)
{
    return makeEntry(new (std::nothrow) LogArrayData(), [&](LogArrayData* entry) {
        setKind(entry, kind);
        setAlternativeId(entry, alternativeId);
        setMessageText(entry, text);
    });
}

void LogArrayData::setKind(e2d::__Dictionary* entry, int kind)
{
    setNumber(entry, kKind, kind);
}

void LogArrayData::setConversationId(e2d::__Dictionary* entry, int conversationId)
{
    setNumber(entry, kConversationId, conversationId);
}

void LogArrayData::setMessageId(e2d::__Dictionary* entry, int messageId)
{
    setNumber(entry, kMessageId, messageId);
}

void LogArrayData::setStatus(e2d::__Dictionary* entry, int status)
{
    setNumber(entry, kStatus, status);
}

void LogArrayData::setAlternativeId(e2d::__Dictionary* entry, int alternativeId)
{
    setNumber(entry, kAlternativeId, alternativeId);
}

void LogArrayData::setCharacter(e2d::__Dictionary* entry, const std::string& character)
{
    setText(entry, kCharacter, e2d::plist::storedText(character));
}

void LogArrayData::setMessageText(e2d::__Dictionary* entry, const std::string& text)
{
    setText(entry, kMessageText, e2d::plist::storedText(text));
}

e2d::__String* LogArrayData::getKind(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kKind);
}

e2d::__String* LogArrayData::getConversationId(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kConversationId);
}

e2d::__String* LogArrayData::getMessageId(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kMessageId);
}

e2d::__String* LogArrayData::getCharacter(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kCharacter);
}

e2d::__String* LogArrayData::getMessageText(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kMessageText);
}

int LogArrayData::toInt(const e2d::__String* text)
{
    return text ? text->intValue() : 0;
}

std::string LogArrayData::toText(const e2d::__String* text)
{
    return text ? text->_string : std::string();
}

// ---- PlistRoot ----

PlistRoot* PlistRoot::open(int slot)
{
    PlistRoot* log = new (std::nothrow) PlistRoot();
    if (!log)
        return nullptr;
    if (!log->init(slot))
    {
        log->release();
        return nullptr;
    }
    return log;
}

PlistRoot* PlistRoot::create(int slot)
{
    PlistRoot* log = open(slot);
    if (log)
        log->autorelease();
    return log;
}

PlistRoot::~PlistRoot()
{
    if (!_root)
        return;
    const std::uint64_t hash = contentHash();
    // A write of these very entries that just failed is not tried (and logged) a second time.
    const bool saved = _savedKnown && hash == _savedHash;
    const bool failed = _failedKnown && hash == _failedHash;
    if (!saved && !failed)
        save();
    _root->release();
    _root = nullptr;
}

std::string PlistRoot::getFilePath(int slot)
{
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    const std::string folder = files ? files->getWritablePath() : std::string();
    if (folder.empty())
        return std::string();
    return folder + "conversationLog_" + e2d::StringUtils::toString(slot) + ".plist";
}

bool PlistRoot::removeFile(int slot)
{
    const std::string path = getFilePath(slot);
    if (path.empty())
        return true;
    if (e2d::removeFile(path))
        return true;
    e2d::log("ConversationLogPlist: could not delete %s: %s", path.c_str(),
             e2d::unwritableReason(errno).c_str());
    return false;
}

std::string PlistRoot::getPreviousFilePath(int slot)
{
    const std::string path = getFilePath(slot);
    return path.empty() ? path : path + kPreviousSuffix;
}

bool PlistRoot::belongsToRecords(int slot, const std::string& text)
{
    const e2d::Value contents = e2d::plist::read(text.data(), text.size());
    return isBacklog(contents) &&
           stampOf(contents) == SaveDataManager::getConversationLogStamp(slot);
}

std::string PlistRoot::withStamp(const std::string& text, const std::string& stamp)
{
    e2d::Value contents = e2d::plist::read(text.data(), text.size());
    if (!isBacklog(contents))
        return text;
    e2d::ValueMap& root = contents.asValueMap();
    if (stamp.empty())
        root.erase(kStamp);
    else
        root[kStamp] = e2d::Value(stamp);
    return e2d::plist::writeXml(contents);
}

bool PlistRoot::settlePrevious(int slot, std::string* why)
{
    const std::string previous = getPreviousFilePath(slot);
    std::string bytes;
    const int err = previous.empty() ? ENOENT : e2d::readRegularFile(previous, bytes);
    if (err == ENOENT)
        return true;
    bool theirs = false;
    // Whether what is left keeps the backlog closed: a previous file the records may name.
    bool closes = false;
    std::string failure;
    if (readFailsForGood(previous, err))
    {
        // Nothing a backlog can be read from (a folder, another kind of file, a loop of links,
        // one over the read limit, anything but a file that cannot be opened), and the next
        // copy's previous file could not take its place:
        // set aside as an unreadable backlog is.
        std::string note;
        if (e2d::setAsideUnreadable(previous, err, note))
            e2d::log("ConversationLogPlist: %s", note.c_str());
        else
            failure = note;
    }
    else if (err != 0)
    {
        // Not read this time (an I/O error, no descriptor free, no permission): it may be the
        // game's only copy of its backlog, so it waits for an opening that reads it.
        failure = "could not read " + previous + " (" + std::strerror(err) + ")";
        closes = true;
    }
    else
    {
        // The records still name it: the copy that kept it stopped before they were written, so
        // it is the slot's backlog, whatever stands in the backlog's place.
        theirs = belongsToRecords(slot, bytes);
        closes = theirs;
        if (theirs && !replaceFile(slot, bytes))
            failure = "could not put the backlog of slot " + std::to_string(slot) + " back from " +
                      previous + ": " + writeFailureReason(errno);
        else if (!e2d::removeFile(previous))
            failure = "could not delete " + previous + " (" + e2d::unwritableReason(errno) + ")";
    }
    // A caller that asks why says it all in its own line.
    if (failure.empty())
    {
        if (theirs && !why)
            e2d::log("ConversationLogPlist: the backlog of slot %d is put back from %s: a copy "
                     "into the slot stopped before its records were written",
                     slot, previous.c_str());
        if (e2d::writeSucceededFor(previous) && !why)
            e2d::log("ConversationLogPlist: %s is settled", previous.c_str());
        return true;
    }
    if (why)
        *why = failure;
    else if (e2d::writeFailedFor(previous))
        e2d::log("ConversationLogPlist: %s; %s", failure.c_str(),
                 closes ? "the backlog is not opened until it is settled" : "it is never shown");
    // One the records no longer name is never put back: the backlog may be opened beside it.
    return !closes;
}

bool PlistRoot::init(int slot)
{
    _slot = slot;
    const std::string path = getFilePath(slot);
    if (path.empty())
    {
        e2d::log("ConversationLogPlist: no writable folder; the backlog of slot %d is not kept", slot);
        return false;
    }
    if (!settlePrevious(slot))
        return false;

    const std::string stamp = SaveDataManager::getConversationLogStamp(slot);
    std::string bytes;
    const int err = e2d::readRegularFile(path, bytes);
    bool stale = false;
    if (err == 0)
    {
        const e2d::Value contents = e2d::plist::read(bytes.data(), bytes.size());
        if (isBacklog(contents) && stampOf(contents) == stamp)
        {
            _root = e2d::__Dictionary::createFromValueMap(contents.asValueMap());
            if (!_root)
                return false;
            _savedHash = contentHash();
            _savedKnown = true;
            return true;
        }
        // A whole backlog of another state of the slot: a kill fell between the backlog's
        // write and the records' write of a save or a load.
        stale = isBacklog(contents);
    }
    // What the log says of the file found, once its fate is known: a file that keeps failing is
    // said when it starts failing (every line read opens the backlog), and says what happened.
    std::string found;
    if (stale)
    {
        found = "the backlog of slot " + std::to_string(slot) +
                " belongs to another state of the slot (a save, load or act's end that a kill or a failed "
                "write kept from its records)";
    }
    else if (err != 0 && err != ENOENT && !readFailsForGood(path, err))
    {
        // Not read this time: the slot's own backlog may be whole, and a new one in its place
        // would empty 记录 for good. It stays closed (the lines read go to memory) until an
        // opening reads it.
        if (e2d::writeFailedFor(path))
            e2d::log("ConversationLogPlist: could not read %s (%s); the backlog is not opened "
                     "until it is read",
                     path.c_str(), std::strerror(err));
        return false;
    }
    else if (err != ENOENT)
    {
        // Damaged, or not a backlog file at all and so never read: kept aside for the user.
        if (!e2d::setAsideUnreadable(path, err, found))
        {
            if (e2d::writeFailedFor(path))
                e2d::log("ConversationLogPlist: %s; it is kept and the backlog is not opened",
                         found.c_str());
            return false;
        }
    }

    _root = newRoot(stamp);
    if (!_root)
        return false;
    if (!replaceFile(slot, getText()))
    {
        const int writeErr = errno;
        if (e2d::writeFailedFor(path))
            e2d::log("ConversationLogPlist: %s%scould not write a new backlog of slot %d to %s: %s; %s",
                     found.c_str(), found.empty() ? "" : "; ", slot, path.c_str(),
                     writeFailureReason(writeErr).c_str(),
                     stale ? "the file is kept as it is" : "the backlog is not opened");
        // Nothing was opened: the release must not try the write again.
        _root->release();
        _root = nullptr;
        return false;
    }
    if (!found.empty())
        e2d::log("ConversationLogPlist: %s; %s takes its place", found.c_str(),
                 stale ? "an empty one" : "a new backlog");
    if (e2d::writeSucceededFor(path))
        e2d::log("ConversationLogPlist: the backlog of slot %d is written again", slot);
    _savedHash = contentHash();
    _savedKnown = true;
    return true;
}

e2d::__Dictionary* PlistRoot::newRoot(const std::string& stamp)
{
    DictionaryObject* root = DictionaryObject::create();
    e2d::__Array* entries = e2d::__Array::create();
    LogArrayData* placeholder = LogArrayData::createEmpty();
    if (!root || !entries || !placeholder)
        return nullptr;
    entries->addObject(placeholder);
    root->setObject(entries, kLog);
    if (!stamp.empty())
        setText(root, kStamp, stamp);
    root->retain();
    return root;
}

std::string PlistRoot::newStamp()
{
    // A count, so that two stamps of one process differ; random bits, so that those of two runs
    // (or two processes on one folder) differ all but surely. A process forked from this one
    // starts with the same bits: it draws new ones, so that its stamps are its own too.
    static std::mt19937_64 bits;
    static pid_t seededFor = 0;
    static std::uint64_t count = 0;
    if (seededFor != ::getpid())
    {
        seededFor = ::getpid();
        bits.seed(std::random_device{}() ^
                  static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  (static_cast<std::uint64_t>(seededFor) << 32));
    }
    char text[40];
    std::snprintf(text, sizeof(text), "%016llx%llx", static_cast<unsigned long long>(bits()),
                  static_cast<unsigned long long>(++count));
    return text;
}

std::string PlistRoot::newFileText(const std::string& stamp)
{
    e2d::__Dictionary* root = newRoot(stamp);
    if (!root)
        return std::string();
    const std::string text = e2d::plist::writeXml(e2d::Value(root->toValueMap()));
    root->release();
    return text;
}

void PlistRoot::setSlot(int slot)
{
    if (slot == _slot)
        return;
    _slot = slot;
    // Nothing is known of the new slot's file: the release writes this object's entries there.
    _savedKnown = false;
}

std::uint64_t PlistRoot::contentHash() const
{
    std::uint64_t hash = 14695981039346656037ull;
    mixObject(hash, _root);
    return hash;
}

bool PlistRoot::readFileText(int slot, std::string& text)
{
    const std::string path = getFilePath(slot);
    if (path.empty())
        return false;
    const bool known = isAsWritten(path);
    if (e2d::readRegularFile(path, text) != 0)
        return false;
    // A file this process wrote and nobody replaced since needs no second parse.
    if (known && isAsWritten(path))
        return true;
    return isBacklog(e2d::plist::read(text.data(), text.size()));
}

bool PlistRoot::replaceFile(int slot, const std::string& text)
{
    const std::string path = getFilePath(slot);
    if (path.empty() || text.empty())
    {
        errno = EINVAL;
        return false;
    }
    // A backlog carries the stamp of the records in memory: written while those records are not
    // on disk, it would stand there beside records of another state (the act before the one it
    // holds, after a full disk refused the next act). It waits until the store writes again.
    e2d::UserDefault* store = e2d::UserDefault::getInstance();
    if (store->isBehind())
        store->flush();
    if (store->isBehind())
    {
        errno = kRecordsBehind;
        return false;
    }
    if (!e2d::writeFileAtomically(path, text))
        return false;
    rememberWritten(path);
    return true;
}

std::string PlistRoot::getText() const
{
    return _root ? e2d::plist::writeXml(e2d::Value(_root->toValueMap())) : std::string();
}

std::string PlistRoot::getText(const std::string& stamp) const
{
    if (!_root)
        return std::string();
    e2d::ValueMap root = _root->toValueMap();
    if (stamp.empty())
        root.erase(kStamp);
    else
        root[kStamp] = e2d::Value(stamp);
    return e2d::plist::writeXml(e2d::Value(std::move(root)));
}

bool PlistRoot::writeText(int slot, const std::string& text) const
{
    const std::string path = getFilePath(slot);
    if (!replaceFile(slot, text))
    {
        // Every line read is a write: one that keeps failing (a backlog grown to the read
        // limit, a full disk) is said when it starts, not at every line.
        const int err = errno;
        if (e2d::writeFailedFor(path))
            e2d::log("ConversationLogPlist: could not write the backlog of slot %d%s%s: %s; the "
                     "old file is kept",
                     slot, path.empty() ? "" : " to ", path.c_str(), writeFailureReason(err).c_str());
        return false;
    }
    if (e2d::writeSucceededFor(path))
        e2d::log("ConversationLogPlist: the backlog of slot %d is written again", slot);
    return true;
}

bool PlistRoot::save()
{
    if (!_root)
        return false;
    const std::uint64_t hash = contentHash();
    if (!writeText(_slot, getText()))
    {
        _failedHash = hash;
        _failedKnown = true;
        return false;
    }
    _savedHash = hash;
    _savedKnown = true;
    return true;
}

bool PlistRoot::saveAs(int slot)
{
    if (!_root)
        return false;
    if (!writeText(slot, getText()))
        return false;
    if (slot == _slot)
    {
        _savedHash = contentHash();
        _savedKnown = true;
    }
    return true;
}

bool PlistRoot::isChanged() const
{
    return _root && !(_savedKnown && contentHash() == _savedHash);
}

e2d::__Array* PlistRoot::getLogArray() const
{
    return getArrayForKey(_root, kLog);
}

e2d::__Dictionary* PlistRoot::getEntry(e2d::__Array* log, int index)
{
    if (!log || index < 0 || index >= log->count())
        return nullptr;
    return dynamic_cast<e2d::__Dictionary*>(log->getObjectAtIndex(index));
}

e2d::__Dictionary* PlistRoot::getLastEntry(e2d::__Array* log)
{
    return log ? getEntry(log, static_cast<int>(log->count() - 1)) : nullptr;
}

void PlistRoot::appendMessage(e2d::__Array* log, int kind, int conversationId, int messageId,
                              const std::string& character, const std::string& text)
{
    if (log)
        log->addObject(LogArrayData::createMessage(kind, conversationId, messageId, character, text));
}

void PlistRoot::appendAlternative(e2d::__Array* log, int kind, int alternativeId,
                                  const std::string& text)
{
    if (log)
        log->addObject(LogArrayData::createAlternative(kind, alternativeId, text));
}

// ---- The game layer's two write rules ----

namespace {

/** The line's rule (see `logLine`) over the entries: whether they changed. */
bool addLine(e2d::__Array* entries, int conversationId, int messageIndex,
             const std::string& speaker, const std::string& text)
{
    e2d::__Dictionary* last = PlistRoot::getLastEntry(entries);
    // Already the last entry: a resumed line is shown again but logged once.
    if (last && kindOf(last) != kKindAnswer &&
        LogArrayData::toInt(LogArrayData::getConversationId(last)) == conversationId &&
        LogArrayData::toInt(LogArrayData::getMessageId(last)) == messageIndex)
        return false;
    if (last && kindOf(last) == kKindEmpty)
    {
        LogArrayData::setKind(last, kKindLine);
        LogArrayData::setConversationId(last, conversationId);
        LogArrayData::setMessageId(last, messageIndex);
        LogArrayData::setCharacter(last, speaker);
        LogArrayData::setMessageText(last, text);
    }
    else
    {
        PlistRoot::appendMessage(entries, kKindLine, conversationId, messageIndex, speaker, text);
    }
    return true;
}

/** The answer's rule (see `logAnswer`) over the entries. */
bool addAnswer(e2d::__Array* entries, int subIndex, const std::string& text)
{
    e2d::__Dictionary* last = PlistRoot::getLastEntry(entries);
    if (last && kindOf(last) == kKindEmpty)
    {
        LogArrayData::setKind(last, kKindAnswer);
        LogArrayData::setAlternativeId(last, subIndex);
        LogArrayData::setMessageText(last, text);
    }
    else
    {
        PlistRoot::appendAlternative(entries, kKindAnswer, subIndex, text);
    }
    return true;
}

/** Changes slot 0's backlog by the rule and writes it. What the file cannot take is kept in
 *  memory, so that the backlog screen still shows what this run read; it is written with the
 *  first change that can be. True when the file holds every entry afterwards. */
bool changeSlotZero(const std::function<bool(e2d::__Array*)>& change)
{
    // Asked before opening: opening may put a new file in the old one's place.
    const bool kept = unsavedHolds();
    PlistRoot* log = PlistRoot::open(0);
    if (!log)
    {
        if (!kept)
        {
            e2d::__Array* placeholder = e2d::__Array::create();
            if (placeholder)
                placeholder->addObject(LogArrayData::createEmpty());
            keepUnsaved(placeholder, false);
        }
        if (e2d::__Array* entries = unsaved().entries)
        {
            change(entries);
            // Opening may have set the file aside: they are kept beside what stands there now.
            keepUnsaved(entries, unsaved().whole);
        }
        return false;
    }
    if (kept)
        foldUnsavedInto(log->getRoot());
    const bool changed = change(log->getLogArray()) || kept;
    const bool saved = !changed || log->save();
    if (saved)
        dropUnsaved();
    else
        keepUnsaved(log->getLogArray(), true);
    log->release();
    return saved;
}

} // namespace

void forgetUnsavedForTesting()
{
    dropUnsaved();
}

bool logLine(int conversationId, int messageIndex, const std::string& speaker,
             const std::string& text)
{
    return changeSlotZero([&](e2d::__Array* entries) {
        return addLine(entries, conversationId, messageIndex, speaker, text);
    });
}

bool logAnswer(int subIndex, const std::string& text)
{
    return changeSlotZero(
        [&](e2d::__Array* entries) { return addAnswer(entries, subIndex, text); });
}

bool copyEntries(int slot, std::vector<LogEntry>& entries)
{
    entries.clear();
    // Slot 0's entries that this run could not write are shown: a player who plays on unsaved
    // still finds the lines read. Nothing is written here.
    const bool kept = slot == 0 && unsavedHolds();
    PlistRoot* log = nullptr;
    if (!kept || !unsaved().whole)
    {
        log = PlistRoot::open(slot);
        if (!log && !kept)
        {
            e2d::log("ConversationLogPlist: the backlog of slot %d cannot be read; it shows empty",
                     slot);
            return false;
        }
        if (!log)
        {
            e2d::log("ConversationLogPlist: the backlog of slot %d cannot be read; it shows the "
                     "entries of this run, which are not saved",
                     slot);
            keepUnsaved(unsaved().entries, false);
        }
        else if (kept)
        {
            // The file reads again: the entries kept from now on hold its own too.
            e2d::__Dictionary* root = log->getRoot()->clone();
            if (root)
            {
                foldUnsavedInto(root);
                keepUnsaved(getArrayForKey(root, kLog), true);
            }
        }
    }
    e2d::__Array* array = kept ? unsaved().entries : log->getLogArray();
    const int count = array ? static_cast<int>(array->count()) : 0;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const e2d::__Dictionary* entry = PlistRoot::getEntry(array, i);
        LogEntry copy;
        copy.kind = kindOf(entry);
        copy.character = LogArrayData::toText(LogArrayData::getCharacter(entry));
        copy.text = LogArrayData::toText(LogArrayData::getMessageText(entry));
        entries.push_back(std::move(copy));
    }
    if (log)
        log->release();
    return true;
}

std::string copyText(int slot)
{
    // What slot 0's file cannot take even now goes with the copy as the backlog screen shows it.
    if (slot == 0 && unsavedHolds() && !changeSlotZero([](e2d::__Array*) { return false; }) &&
        unsavedHolds())
    {
        DictionaryObject* root = DictionaryObject::create();
        if (root)
        {
            root->setObject(unsaved().entries, kLog);
            return e2d::plist::writeXml(e2d::Value(root->toValueMap()));
        }
    }
    std::string text;
    if (PlistRoot* log = PlistRoot::open(slot))
    {
        text = log->getText();
        log->release();
    }
    else
    {
        text = PlistRoot::newFileText();
    }
    return text;
}

std::string writeFailureReason(int err)
{
    return err == kRecordsBehind ? "the records it belongs to could not be written"
                                 : e2d::unwritableReason(err);
}

bool holdsEntries(int slot)
{
    std::string text;
    if (!PlistRoot::readFileText(slot, text))
        return false;
    const e2d::Value contents = e2d::plist::read(text.data(), text.size());
    if (!isBacklog(contents))
        return false;
    e2d::__Dictionary* root = e2d::__Dictionary::createFromValueMap(contents.asValueMap());
    if (!root)
        return false;
    e2d::__Array* log = getArrayForKey(root, kLog);
    bool holds = false;
    for (int i = 0; log && !holds && i < static_cast<int>(log->count()); ++i)
        holds = kindOf(PlistRoot::getEntry(log, i)) != kKindEmpty;
    root->release();
    return holds;
}

} // namespace ConversationLogPlist
