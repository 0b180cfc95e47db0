#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace contentgen {

class Canvas;

/**
 * Writes the pack's files under one folder and remembers each relative name, so that the index
 * lists exactly what was made. Files get mode 0644 and folders 0755 whatever the umask, so two
 * runs leave the same tree. Safe to call from several threads.
 */
class PackWriter
{
public:
    explicit PackWriter(std::string root);

    const std::string& root() const { return _root; }

    bool write(const std::string& relative, const void* data, std::size_t size);
    bool write(const std::string& relative, const std::string& text);
    bool write(const std::string& relative, const std::vector<std::uint8_t>& bytes);
    /** The canvas as a PNG (no time stamp, fixed compression). */
    bool writePng(const std::string& relative, const Canvas& canvas);
    /** A relative symbolic link to `target` (a name in the same folder). */
    bool link(const std::string& relative, const std::string& target);
    /** Creates the folders of `relative` and answers the absolute path to write. */
    std::string prepare(const std::string& relative);
    /** Records a file that a library wrote itself at prepare()'s path. */
    void recordWritten(const std::string& relative);

    /** Whether the name was written as a link. */
    bool isLink(const std::string& relative) const;
    /** The relative names written so far, sorted by their bytes. */
    std::vector<std::string> files() const;
    /** The first fault, "path: reason"; empty while none happened. */
    std::string error() const;
    bool failed() const;
    void fail(const std::string& reason);

private:
    bool makeFolders(const std::string& relative);

    std::string _root;
    mutable std::mutex _mutex;
    std::vector<std::string> _files;
    std::vector<std::string> _links;
    std::string _error;
};

} // namespace contentgen
