/*
 * Turns resource names into full paths and reads the files they name. `fullPathForFilename` and
 * `isFileExist` pass absolute names straight through, then look in `_fullPathCache`, then let
 * `searchAndCache` try each search path and, within it, each resolution folder. Each candidate is
 * checked by the platform's `isFileExistInternal`, and the first hit is cached under the name as
 * asked. Misses are never cached and are reported to the miss observer. The setters of search
 * paths, resolutions and the lookup dictionary clear the cache, because its paths were found under
 * the old settings. Reads go through `readRegularFile`, so its kind and size bounds apply.
 */
#include "foundation/io/FileUtils.h"

#include <cstdlib>
#include <cstring>

#include "foundation/io/AtomicFile.h"
#include "foundation/io/ZipFile.h"

namespace e2d {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
bool FileUtils::s_popupNotify = true;
std::function<void(const std::string&)> FileUtils::s_missObserver;

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::destroyInstance()
{
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

// One search path (the default root) and one resolution ("") give every later search at least one
// candidate: the root, then the name's own folder, then the name.
bool FileUtils::init()
{
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries()
{
    _fullPathCache.clear();
}

Data FileUtils::getContents(const std::string& filename)
{
    Data result;
    if (filename.empty())
        return result;
    unsigned char* buffer = nullptr;
    size_t bytesRead = 0;
    if (readRegularFile(fullPathForFilename(filename), &buffer, &bytesRead) != 0)
        return result;
    // `readRegularFile` gives a block even for an empty file, so it is freed here and an empty
    // file answers like an unreadable one.
    if (bytesRead == 0)
    {
        std::free(buffer);
        return result;
    }
    // The block is not freed here; `fastSet` gives it to `result`.
    result.fastSet(buffer, static_cast<int64_t>(bytesRead));
    return result;
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    Data data = getContents(filename);
    if (data.isNull())
        return std::string();
    const char* text = reinterpret_cast<const char*>(data.getBytes());
    // `strnlen` stops at the first zero byte or at the size, whichever comes first: the bytes
    // "ab\0cd" give "ab".
    return std::string(text, strnlen(text, static_cast<size_t>(data.getSize())));
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    return getContents(filename);
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size)
{
    // Zeroed first so that every early return leaves a size of 0.
    if (size)
        *size = 0;
    if (filename.empty() || !mode)
        return nullptr;
    // Text and binary modes are the same on this system: the mode only has to be given.
    unsigned char* buffer = nullptr;
    size_t bytesRead = 0;
    if (readRegularFile(fullPathForFilename(filename), &buffer, &bytesRead) != 0)
        return nullptr;
    // An empty file gives a non-null block (only the unsized zero byte) with a size of 0.
    if (size)
        *size = static_cast<ssize_t>(bytesRead);
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath,
                                             const std::string& filename, ssize_t* size)
{
    return ZipFile::getFileData(zipFilePath, filename, size);
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end())
        return filename;
    return it->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename,
                                          const std::string& resolutionDirectory,
                                          const std::string& searchPath)
{
    std::string file = filename;
    std::string filePath;
    // Example: "ui/btn.png" with resolution "hd/" and search path "/res/" gives the folder
    // "/res/ui/hd/" and the file "btn.png". The resolution goes after the name's folder, not
    // before it.
    const size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos)
    {
        filePath = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    std::string directory = searchPath;
    directory += filePath;
    directory += resolutionDirectory;
    return getFullPathForDirectoryAndFilename(directory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename)
{
    std::string ret = directory;
    // A '/' is added only when missing. An empty folder leaves the bare name, which the existence
    // check then takes relative to the working folder.
    if (!directory.empty() && directory.back() != '/')
        ret += '/';
    ret += filename;
    if (!isFileExistInternal(ret))
        return std::string();
    return ret;
}

std::string FileUtils::searchAndCache(const std::string& filename)
{
    // The dictionary's replacement is what is searched for, but the cache keys on the name as
    // asked, so a dictionary change must clear the cache.
    const std::string newFilename = getNewFilename(filename);
    // Search paths form the outer loop: any resolution under an earlier search path wins over
    // every resolution under a later one.
    for (const auto& searchPath : _searchPathArray)
    {
        for (const auto& resolution : _searchResolutionsOrderArray)
        {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty())
            {
                _fullPathCache.emplace(filename, fullPath);
                return fullPath;
            }
        }
    }
    return std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& filename)
{
    if (filename.empty())
        return filename;
    // Absolute names return before the cache is touched; only this lets other threads resolve
    // them.
    if (isAbsolutePath(filename))
        return filename;

    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end())
        return cached->second;

    std::string fullPath = searchAndCache(filename);
    if (!fullPath.empty())
        return fullPath;
    if (s_missObserver)
        s_missObserver(filename);
    // An unfound name is returned unchanged and not cached, so each later call searches again and
    // tells the observer again.
    return filename;
}

bool FileUtils::isFileExist(const std::string& filename)
{
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);
    // A cached hit counts as existing even if the file was deleted since, until
    // `purgeCachedEntries`.
    if (_fullPathCache.count(filename))
        return true;
    if (!searchAndCache(filename).empty())
        return true;
    if (s_missObserver)
        s_missObserver(filename);
    return false;
}

void FileUtils::setMissObserver(std::function<void(const std::string& filename)> observer)
{
    s_missObserver = std::move(observer);
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile)
{
    const size_t slash = relativeFile.find_last_of('/');
    // Example: "b.png" beside "ui/a.plist" gives "ui/b.png". No search path is used and nothing is
    // checked for existence.
    std::string directory = slash == std::string::npos ? std::string()
                                                        : relativeFile.substr(0, slash + 1);
    return directory + getNewFilename(filename);
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    _fullPathCache.clear();
    // Passing the member itself only clears the cache.
    if (&filenameLookupDict != &_filenameLookupDict)
        _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return;
    // In this class `getValueMapFromFile` answers an empty map, so only a subclass that reads
    // property lists gets past this point.
    const ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty())
        return;
    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP)
        return;
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1)
        return;
    auto filenames = dict.find("filenames");
    // Valid metadata with no "filenames" entry installs an empty dictionary, so every name then
    // maps to itself.
    if (filenames == dict.end())
    {
        setFilenameLookupDictionary(ValueMap());
        return;
    }
    // A "filenames" entry of another kind reads as the empty map.
    const Value& names = filenames->second;
    setFilenameLookupDictionary(names.getType() == Value::Type::MAP ? names.asValueMap()
                                                                    : ValueMap());
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    bool existDefault = false;
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    // Example: {"hd"} becomes {"hd/", ""}. The empty resolution is added last unless the caller
    // listed it, so the unsuffixed folder is always tried.
    for (const auto& entry : searchResolutionsOrder)
    {
        std::string resolution = entry;
        if (resolution.empty())
            existDefault = true;
        else if (resolution.back() != '/')
            resolution += '/';
        _searchResolutionsOrderArray.push_back(resolution);
    }
    if (!existDefault)
        _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::string resolution = order;
    if (!resolution.empty() && resolution.back() != '/')
        resolution += '/';
    // Duplicates are kept and the empty resolution is not added, unlike in
    // `setSearchResolutionsOrder`.
    if (front)
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), resolution);
    else
        _searchResolutionsOrderArray.push_back(resolution);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    bool existDefaultRootPath = false;
    _fullPathCache.clear();
    _searchPathArray.clear();
    for (const auto& entry : searchPaths)
    {
        // Relative entries are prefixed with the default root. With the empty root, "packs"
        // becomes "packs/", and "" is appended last as the root itself.
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        if (!path.empty() && path.back() != '/')
            path += '/';
        if (path == _defaultResRootPath)
            existDefaultRootPath = true;
        _searchPathArray.push_back(path);
    }
    if (!existDefaultRootPath)
        _searchPathArray.push_back(_defaultResRootPath);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return _searchPathArray;
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

// This class reads and writes no property lists: these three answer empty results or false.
ValueMap FileUtils::getValueMapFromFile(const std::string&)
{
    return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap&, const std::string&)
{
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&)
{
    return ValueVector();
}

} // namespace e2d
