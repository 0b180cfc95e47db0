#pragma once

#include "foundation/base/Value.h"

#include <cstdint>
#include <string>

namespace e2d {

/** The persistent key-value store: one XML property-list file, "UserDefaults.plist", in the
 *  user's data folder. It is loaded at the first read or write; reads come from memory, and
 *  `flush` replaces the file atomically, and only when something changed.
 *
 *  Keys of the engine's older store, "UserDefault.xml" in the cache folder, move over one by one:
 *  while that file exists, every read and write first looks the key up there.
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
            /** Memory goes back to what it held when the batch opened, and that is written
             *  again: for writers whose records must match another file (nested inside another
             *  batch, the outer one decides). */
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

    /** True when the legacy file opens for reading. */
    static bool isXMLFileExist();
    /** Fixes the legacy path once per process: the cache folder plus "UserDefault.xml". */
    static void initXMLFilePath();
    static const std::string& getXMLFilePath();

    /** Test seam: forgets the legacy path, so that the next use fixes it again from the
     *  environment of the moment. */
    static void resetXMLFilePathForTesting();
    /** Test seam: makes setting an unreadable store file aside fail. */
    static void setSetAsideFailureForTesting(bool fail);

private:
    UserDefault() = default;
    ~UserDefault() = default;
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    void load();
    const Value* find(const char* key);
    void put(const char* key, Value&& value);
    bool write();
    /** Remembers the contents for an undoing batch that is the outermost one. */
    void keepUndo();
    /** Puts the remembered contents back and writes them. */
    void undo();

    Value _root;
    /** The key of the last lookup: reusing its buffer keeps reads free of allocations. */
    std::string _lookupKey;
    Value _undo;
    bool _hasUndo = false;
    std::string _path;
    bool _loaded = false;
    bool _dirty = false;
    /** Set when an unreadable file could not be moved aside: it must not be overwritten. */
    bool _writeBlocked = false;
    int _batchDepth = 0;
};

} // namespace e2d
