#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/base/Data.h"
#include "foundation/base/Value.h"

namespace e2d {

/**
 * The one gateway to files: turns resource names into full paths through search paths and
 * resolution sub-directories (remembering every name it found), reads files whole, reads one zip
 * member, reads and writes property lists and tells where the application may write.
 *
 * One instance exists at a time, made by getInstance() as the platform's subclass. Failures are
 * answered with the name unchanged, false, empty or null results; nothing here logs or throws.
 * Resolution is main-thread work: only absolute names may be passed from other threads, because
 * they return before the full-path cache is touched.
 */
class FileUtils
{
public:
    /** The singleton, created and initialised on first use; null when init fails. */
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    /** Forgets every resolved name. */
    virtual void purgeCachedEntries();

    /** The whole file as text, cut at the first zero byte; empty when it cannot be read. */
    virtual std::string getStringFromFile(const std::string& filename);
    /** The whole file; an empty Data when it cannot be read. Only regular files of at most the
     *  read limit (`readLimit`, 64 MiB) are read. */
    virtual Data getDataFromFile(const std::string& filename);
    /** The whole file in a malloc'ed block the caller frees, its size in *size; null and size 0
     *  when the file cannot be opened, is not a regular file or is over the read limit. The
     *  mode must be given; text and binary read alike. */
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    /** One member of a zip archive (archive path used as passed, member name case-sensitive) in a
     *  malloc'ed block the caller frees; null and size 0 on any failure, a short read or a
     *  checksum mismatch included. */
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath,
                                              const std::string& filename, ssize_t* size);

    /** The full path of a resource name, or the name unchanged when nothing is found. */
    virtual std::string fullPathForFilename(const std::string& filename);

    /** Installs the "filenames" map of a lookup file whose "metadata" has "version" 1. */
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    /** The folder of relativeFile (up to its last '/') followed by the looked-up name. */
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    /** The folder for the application's own files, ending in '/'. */
    virtual std::string getWritablePath() const = 0;

    /** Name exactly as asked for → full path found, for reports. */
    const std::unordered_map<std::string, std::string>& getFullPathCache() const
    {
        return _fullPathCache;
    }

    virtual bool isFileExist(const std::string& filename);

    /** Told each relative name that resolves to no file (fullPathForFilename or isFileExist), so
     *  tests can prove that a screen asks only for what the pack holds. An empty function turns
     *  it off. Main thread, like resolution itself. */
    static void setMissObserver(std::function<void(const std::string& filename)> observer);
    virtual bool isAbsolutePath(const std::string& path) const;

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    /** The property list's root map; empty when unreadable, malformed or of the other kind. */
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    /** Writes the map as a property list at exactly fullPath; false when the write failed. */
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    /** The property list's root array; empty when unreadable, malformed or of the other kind. */
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

protected:
    FileUtils();

    virtual bool init();
    /** The lookup dictionary's replacement for the name, else the name. */
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& path) const = 0;
    /** The full path of one candidate (search path + name's folder + resolution), or "". */
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename);

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    /** Stays empty on desktop: relative search paths are resolved by the platform class. */
    std::string _defaultResRootPath;
    /** Name exactly as passed → full path found. Only hits are stored. */
    std::unordered_map<std::string, std::string> _fullPathCache;

    static FileUtils* s_sharedFileUtils;

private:
    /** The double loop over search paths and resolutions; caches and returns the first hit. */
    std::string searchAndCache(const std::string& filename);
    /** The resolved file read whole as `readRegularFile` reads (a pack's file is bounded like
     *  any other); an empty Data for an empty or unreadable one. */
    Data getContents(const std::string& filename);

    static bool s_popupNotify;
    static std::function<void(const std::string&)> s_missObserver;
};

} // namespace e2d
