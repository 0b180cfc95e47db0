#pragma once

#include <string>
#include <vector>

#include "core/base/Value.h"
#include "support/TempDir.h"

namespace e2d_test {

/**
 * A content pack of the test's own making: a temporary resource root, with the file layer's
 * search paths set as the game sets them for its lists, and writers of property lists from
 * values (integers, booleans and texts stay of their kind in the file). The previous root and
 * search paths come back afterwards. (Sprite sheets and fonts join the writers with the nodes.)
 */
class FixturePack
{
public:
    /** Search paths inside the root; the default finds "x.plist" and "plist/x.plist". */
    explicit FixturePack(std::vector<std::string> searchPaths = {"", "plist"});
    ~FixturePack();
    FixturePack(const FixturePack&) = delete;
    FixturePack& operator=(const FixturePack&) = delete;

    const std::string& root() const { return _dir.path(); }

    /** Writes the value (a map or a vector) as an XML property list at the path inside the
     *  root, making folders; returns the full path. */
    std::string writePlist(const std::string& relativePath, const e2d::Value& contents);
    /** Writes the bytes as they are. */
    std::string writeFile(const std::string& relativePath, const std::string& bytes);

private:
    TempDir _dir;
    std::string _previousRoot;
    std::vector<std::string> _previousSearchPaths;
};

} // namespace e2d_test
