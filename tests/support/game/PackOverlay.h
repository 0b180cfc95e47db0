#pragma once

#include <string>
#include <vector>

#include "foundation/base/Value.h"
#include "support/TempDir.h"

namespace e2d_test {

/**
 * A content pack that is another pack with a few files changed: a temporary root whose entries
 * link to the base pack's, file by file under "plist/", "particle/" and "images/", so that a test
 * can write its own scenario, character table or choice list, take a file or a sheet's frame
 * away, without touching the base. Plain class: no test framework is needed.
 */
class PackOverlay
{
public:
    explicit PackOverlay(const std::string& basePack);
    PackOverlay(const PackOverlay&) = delete;
    PackOverlay& operator=(const PackOverlay&) = delete;

    const std::string& root() const { return _dir.path(); }

    /** Writes the value (a map or a vector) as an XML property list at the path inside the
     *  root, in place of the base's file; false when it cannot be written. */
    bool writePlist(const std::string& relativePath, const e2d::Value& contents);
    /** Writes the bytes as they are. */
    bool writeFile(const std::string& relativePath, const std::string& bytes);
    /** Takes the file away; false when there was none. */
    bool remove(const std::string& relativePath);
    /** Writes the sheet's frame list (e.g. "images/main_gameimage2.plist") again without the
     *  named frames; its picture stays the base's. False when the list cannot be read, a name
     *  is not in it, or it cannot be written. */
    bool removeFrames(const std::string& sheetPath, const std::vector<std::string>& frames);

private:
    TempDir _dir;
};

} // namespace e2d_test
