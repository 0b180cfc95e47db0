#include "foundation/io/FileUtils.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/io/ZipFile.h"

namespace e2d {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
bool FileUtils::s_popupNotify = true;
std::function<void(const std::string&)> FileUtils::s_missObserver;

namespace {

/**
 * Reads a regular file whole. The size comes from fstat: a folder opens on Linux with a
 * meaningless size, and a FIFO or device would block or never end, so anything but a regular
 * file is refused (and checked before opening, so that a FIFO is never opened).
 * With `terminate` one zero byte follows the data (not counted). Null when nothing was opened.
 */
unsigned char* readRegularFile(const std::string& path, const char* mode, bool terminate,
                               size_t* bytesRead)
{
    *bytesRead = 0;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;

    FILE* fp = std::fopen(path.c_str(), mode);
    if (!fp)
        return nullptr;
    // The name may have been replaced between the two looks.
    if (::fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) >= std::numeric_limits<size_t>::max())
    {
        std::fclose(fp);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // One byte at least, so that an empty file still gives a block to free.
    auto* buffer = static_cast<unsigned char*>(std::malloc(size + (terminate ? 1 : 0) + (size == 0)));
    if (!buffer)
    {
        std::fclose(fp);
        return nullptr;
    }
    size_t done = 0;
    while (done < size)
    {
        const size_t n = std::fread(buffer + done, 1, size - done, fp);
        if (n == 0)
            break;
        done += n;
    }
    std::fclose(fp);
    if (terminate)
        buffer[done] = 0;
    *bytesRead = done;
    return buffer;
}

} // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::destroyInstance()
{
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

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

Data FileUtils::getContents(const std::string& filename, bool asText)
{
    Data result;
    if (filename.empty())
        return result;
    const std::string fullPath = fullPathForFilename(filename);
    size_t bytesRead = 0;
    // Text and binary modes are the same on this system; the text flag only adds the terminator.
    unsigned char* buffer = readRegularFile(fullPath, "rb", asText, &bytesRead);
    if (!buffer)
        return result;
    if (bytesRead == 0)
    {
        std::free(buffer);
        return result;
    }
    result.fastSet(buffer, static_cast<int64_t>(bytesRead));
    return result;
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    Data data = getContents(filename, true);
    if (data.isNull())
        return std::string();
    const char* text = reinterpret_cast<const char*>(data.getBytes());
    return std::string(text, strnlen(text, static_cast<size_t>(data.getSize())));
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    return getContents(filename, false);
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size)
{
    if (size)
        *size = 0;
    if (filename.empty() || !mode)
        return nullptr;
    size_t bytesRead = 0;
    unsigned char* buffer = readRegularFile(fullPathForFilename(filename), mode, false, &bytesRead);
    if (buffer && size)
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
    if (!directory.empty() && directory.back() != '/')
        ret += '/';
    ret += filename;
    if (!isFileExistInternal(ret))
        return std::string();
    return ret;
}

std::string FileUtils::searchAndCache(const std::string& filename)
{
    const std::string newFilename = getNewFilename(filename);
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
    return filename;
}

bool FileUtils::isFileExist(const std::string& filename)
{
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);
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
    std::string directory = slash == std::string::npos ? std::string()
                                                        : relativeFile.substr(0, slash + 1);
    return directory + getNewFilename(filename);
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    _fullPathCache.clear();
    if (&filenameLookupDict != &_filenameLookupDict)
        _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return;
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
