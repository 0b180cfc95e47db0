#pragma once

#include "foundation/base/Value.h"
#include "foundation/io/AtomicFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace e2d {

/** The persistent key-value store: one XML property-list file, "UserDefaults.plist", in the
 *  user's data folder. It is loaded at the first read or write (which also removes the temporary
 *  files that writes into the data folder left when a kill interrupted them); reads come from
 *  memory, and `flush` replaces the file atomically, and only when something changed. A write
 *  that keeps failing is logged once, and once more when writing works again. A store that has
 *  grown past the read limit is not written (the file keeps its last records, which the next
 *  start reads); its changes stay in memory and every flush fails.
 *
 *  Keys of the engine's older store, "UserDefault.xml" in the cache folder, move over one by one:
 *  the store reads that file once, and while it holds keys every read and write first looks the
 *  key up among them. A key taken over (read or set) lives in the store's memory from then on;
 *  it leaves the old file only when the store holds it on disk, at the store's next write that
 *  works (every such key in one rewrite of the old file), so that a write that fails, or a kill
 *  before it, leaves the value in the old file for the next start to take over again. A key the
 *  store holds on disk wins over the old file (whose rewrite failed, or was cut short by a kill):
 *  it is let go at the start, never taken over again. A rewrite that fails is said once, with
 *  its reason, and tried again at the store's next writes. The old file is deleted once every
 *  key has left it. A file that cannot be read as XML is set aside once, with a log line.
 *
 *  Main thread only. */
class UserDefault
{
public:
    /** Fixes the legacy path, then makes the store on first use. */
    static UserDefault* getInstance();
    /** Writes pending changes (unless a batch is open), then deletes the store. */
    static void destroyInstance();

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    /** Setters change memory only; `flush` writes. */
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);

    /** Writes the store when it changed since the last write. Inside a batch it only defers:
     *  the outermost `commitBatch` writes. A failed write keeps the changes for the next try. */
    void flush();

    /** Whether memory holds changes that the last write could not put on disk (a full disk, a
     *  folder that cannot be written, a store refused for its size): the file is behind until a
     *  write works again. A file that must never be newer than the store (a backlog carrying the
     *  stamp of the records) waits for it. */
    bool isBehind() const { return _dirty && _writes.isFailing(); }

    /** Batches nest; nothing reaches the file until the outermost commit, which writes every
     *  change at once, so the file holds all of a batch or none of it. */
    void beginBatch();
    /** False without an open batch, or when the outermost commit's write failed. */
    bool commitBatch();

    /** Opens a batch for its lifetime; commits at the end of the scope unless `commit` ran. */
    class Batch
    {
    public:
        /** What the outermost batch does with its changes when its write fails. */
        enum class OnFailure
        {
            /** They stay in memory for the next flush (the store's rule for every write). */
            Keep,
            /** Memory goes back to what it held when the batch opened (and the file too, when
             *  the failed write had already replaced it): for writers whose records must match
             *  another file (nested inside another batch, the outer one decides). The store
             *  logs nothing of it: the writer says the failure in its own words, once, with
             *  `lastWriteFailure` for why. */
            Undo
        };

        explicit Batch(OnFailure onFailure = OnFailure::Keep);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        /** Commits now. False when the write failed, when this guard already committed, or when
         *  the store it opened the batch on was destroyed since. */
        bool commit();

    private:
        uint64_t _generation;
        bool _open;
    };

    /** Why the store's last failed write failed, in the words of a log line: "<path>: <reason>"
     *  (the reason as `unwritableReason` gives it), "no data folder", or "<path> is unreadable
     *  and was kept". Empty before any write failed. */
    const std::string& lastWriteFailure() const { return _lastFailure; }

    /** True when the legacy file opens for reading. */
    static bool isXMLFileExist();
    /** Fixes the legacy path once per process: the cache folder plus "UserDefault.xml". */
    static void initXMLFilePath();
    static const std::string& getXMLFilePath();

    /** Test seam: forgets the legacy path, so that the next use fixes it again from the
     *  environment of the moment. */
    static void resetXMLFilePathForTesting();
    /** Test seam: makes setting an unreadable file aside fail (EIO), as
     *  `e2d::setSetAsideFailureForTesting` does. */
    static void setSetAsideFailureForTesting(bool fail);

private:
    struct Legacy;

    UserDefault();
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    void load();
    const Value* find(const char* key);
    void put(const char* key, Value&& value);
    /** Writes the store; the log hears a run of failures when it starts (unless the caller
     *  says the failure itself: `sayFailure` false) and when it ends. */
    bool write(bool sayFailure = true);
    /** The write itself, without a log line; on failure `_lastFailure` says why. */
    bool writeOut();
    /** Remembers the contents for an undoing batch that is the outermost one. */
    void keepUndo();
    /** Puts the remembered contents back (the failed write left the file as it was). */
    void undo();
    /** Lets the legacy file drop the keys the store took over, when memory is what the file
     *  holds; tries a failed rewrite of it again. */
    void settleLegacy();

    /** The legacy file, read and indexed at the first look of this store; null without one. */
    Legacy* legacy();
    /** When the legacy file holds the key with a value, hands its text to `adopt` (which
     *  converts and stores it) and flushes; once the store has it on disk, the key leaves the
     *  legacy file. An empty element is removed and counts as absent. */
    template <typename Adopt>
    bool migrateLegacyKey(const char* key, Adopt adopt);
    /** A setter's key is no longer looked up in the legacy file; it leaves the file once the
     *  store holds the new value on disk. */
    void takeLegacyKey(const char* key);

    Value _root;
    /** The key of the last lookup: reusing its buffer keeps reads free of allocations. */
    std::string _lookupKey;
    Value _undo;
    bool _hasUndo = false;
    /** Whether memory held changes the file did not when the undoing batch opened. */
    bool _undoDirty = false;
    std::string _path;
    bool _loaded = false;
    bool _dirty = false;
    /** Set when an unreadable file could not be moved aside: it must not be overwritten. */
    bool _writeBlocked = false;
    /** Set when the last write was refused for the read limit: the same contents are not
     *  written out again (each try costs a whole serialisation, at every flush) until a value
     *  changes. */
    bool _tooLarge = false;
    /** Whether the last write failed, so that a run of failures is logged once. */
    WriteFailureState _writes;
    std::string _lastFailure;
    std::unique_ptr<Legacy> _legacy;
    bool _legacyRead = false;
    int _batchDepth = 0;
};

} // namespace e2d
