#include "support/game/FixturePack.h"

#include <gtest/gtest.h>

#include "core/io/FileUtils.h"
#include "core/io/Plist.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/FileHelpers.h"

namespace e2d_test {

FixturePack::FixturePack(std::vector<std::string> searchPaths)
    : _previousRoot(e2d::FileUtilsLinux::getResourceRoot())
{
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    _previousSearchPaths = files->getSearchPaths();
    e2d::FileUtilsLinux::setResourceRoot(_dir.path());
    files->setSearchPaths(searchPaths);
}

FixturePack::~FixturePack()
{
    e2d::FileUtilsLinux::setResourceRoot(_previousRoot);
    if (e2d::FileUtils* files = e2d::FileUtils::getInstance())
        files->setSearchPaths(_previousSearchPaths);
}

std::string FixturePack::writePlist(const std::string& relativePath, const e2d::Value& contents)
{
    const std::string text = e2d::plist::writeXml(contents);
    EXPECT_FALSE(text.empty()) << "a property list must hold a map or a vector: " << relativePath;
    return writeFile(relativePath, text);
}

std::string FixturePack::writeFile(const std::string& relativePath, const std::string& bytes)
{
    const std::string path = _dir.file(relativePath);
    e2d_test::writeFile(path, bytes);
    // Names found before (or not found) are looked up again.
    e2d::FileUtils::getInstance()->purgeCachedEntries();
    return path;
}

} // namespace e2d_test
