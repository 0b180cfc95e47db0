/*
 * Writes the pack's files and symbolic links under one root folder, creating the folders on a
 * name's path as it goes and recording every relative name written. Each write first calls
 * prepare(), which creates the folders while holding the mutex, then does its file work without
 * the lock, and takes the lock again only to record the name. The first fault is kept and later
 * ones are dropped, so worker threads can poll failed() and stop early. Modes are set with
 * chmod/fchmod after creation, so the umask does not change the result.
 */
#include "PackWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Canvas.h"
#include "platform/linux/PngWriter.h"

namespace contentgen {

PackWriter::PackWriter(std::string root) : _root(std::move(root)) {}

// Creates one folder for each '/' in the name. For example, "a/b/c.png" creates root/a and then
// root/a/b, but not c.png. The caller must hold _mutex: this method sets _error itself, because
// calling fail() would try to lock the same non-recursive mutex again and deadlock.
bool PackWriter::makeFolders(const std::string& relative)
{
    size_t slash = relative.find('/');
    while (slash != std::string::npos)
    {
        const std::string folder = _root + "/" + relative.substr(0, slash);
        // EEXIST is accepted, so a second run, or another thread that made the same folder first,
        // does not count as a fault.
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        {
            // Called under the lock: record the fault directly.
            if (_error.empty())
                _error = folder + ": " + std::strerror(errno);
            return false;
        }
        ::chmod(folder.c_str(), 0755);
        slash = relative.find('/', slash + 1);
    }
    return true;
}

std::string PackWriter::prepare(const std::string& relative)
{
    std::lock_guard<std::mutex> lock(_mutex);
    makeFolders(relative);
    return _root + "/" + relative;
}

void PackWriter::recordWritten(const std::string& relative)
{
    std::lock_guard<std::mutex> lock(_mutex);
    ::chmod((_root + "/" + relative).c_str(), 0644);
    _files.push_back(relative);
}

bool PackWriter::write(const std::string& relative, const void* data, std::size_t size)
{
    const std::string path = prepare(relative);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        fail(path + ": " + std::strerror(errno));
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    // ::write may write only part of the buffer. The loop keeps going from the offset already
    // written, and retries when a signal interrupts the call.
    while (done < size)
    {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            fail(path + ": " + std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += std::size_t(n);
    }
    ::fchmod(fd, 0644);
    if (::close(fd) != 0)
    {
        fail(path + ": " + std::strerror(errno));
        return false;
    }
    // The name is recorded only after close succeeds, so files() never lists a file whose write
    // failed.
    std::lock_guard<std::mutex> lock(_mutex);
    _files.push_back(relative);
    return true;
}

bool PackWriter::write(const std::string& relative, const std::string& text)
{
    return write(relative, text.data(), text.size());
}

bool PackWriter::write(const std::string& relative, const std::vector<std::uint8_t>& bytes)
{
    return write(relative, bytes.data(), bytes.size());
}

bool PackWriter::writePng(const std::string& relative, const Canvas& canvas)
{
    std::string reason;
    const std::vector<std::uint8_t> png = e2d::PngWriter::encode(
        canvas.width(), canvas.height(), canvas.pixels().data(), canvas.pixels().size(), &reason);
    // An empty result means the encoder failed, and `reason` holds its explanation.
    if (png.empty())
    {
        fail(relative + ": " + reason);
        return false;
    }
    return write(relative, png);
}

bool PackWriter::link(const std::string& relative, const std::string& target)
{
    const std::string path = prepare(relative);
    if (::symlink(target.c_str(), path.c_str()) != 0)
    {
        fail(path + ": " + std::strerror(errno));
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    // A link is recorded in both lists: it appears in files() like any other name, and isLink()
    // can tell it apart.
    _files.push_back(relative);
    _links.push_back(relative);
    return true;
}

bool PackWriter::isLink(const std::string& relative) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return std::find(_links.begin(), _links.end(), relative) != _links.end();
}

std::vector<std::string> PackWriter::files() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // The copy is sorted, so the listing does not depend on which thread finished first.
    std::vector<std::string> sorted = _files;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::string PackWriter::error() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _error;
}

bool PackWriter::failed() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return !_error.empty();
}

void PackWriter::fail(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Only the first reason is kept. Later faults, often caused by the first one, do not replace
    // it.
    if (_error.empty())
        _error = reason;
}

} // namespace contentgen
