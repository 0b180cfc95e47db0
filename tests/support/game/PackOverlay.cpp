/*
 * Builds a temporary pack root that mirrors a base pack through symbolic links, so tests can
 * change files without touching the base. Top-level entries are linked whole, except the plist,
 * particle and images folders: their directories are created anew and their files linked one by
 * one, so a single file there can be replaced. Every write or removal then purges the file
 * utilities' cached lookups, so later reads see the change.
 */
#include "support/game/PackOverlay.h"

#include <filesystem>
#include <fstream>

#include "foundation/io/FileUtils.h"
#include "foundation/io/Plist.h"

namespace fs = std::filesystem;

namespace e2d_test {

namespace {

/** The folders whose files a test changes: linked file by file, the rest whole. */
bool linkedByFile(const fs::path& relative)
{
    const std::string first = relative.begin() == relative.end() ? "" : relative.begin()->string();
    return first == "plist" || first == "particle" || first == "images";
}

void link(const fs::path& base, const fs::path& overlay, const fs::path& relative)
{
    std::error_code ec;
    const fs::path source = base / relative;
    const fs::path target = overlay / relative;
    // The first segment stays the same at every depth, so folders nested under these three are
    // split file by file too.
    if (fs::is_directory(source, ec) && linkedByFile(relative))
    {
        fs::create_directories(target, ec);
        for (const fs::directory_entry& entry : fs::directory_iterator(source, ec))
            link(base, overlay, relative / entry.path().filename());
        return;
    }
    fs::create_symlink(source, target, ec);
}

} // namespace

PackOverlay::PackOverlay(const std::string& basePack)
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(basePack, ec))
        link(basePack, _dir.path(), entry.path().filename());
}

bool PackOverlay::writeFile(const std::string& relativePath, const std::string& bytes)
{
    const fs::path target = fs::path(_dir.path()) / relativePath;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Removing the link first keeps the stream from following it and overwriting the base pack's
    // file.
    fs::remove(target, ec);
    std::ofstream out(target, std::ios::binary);
    out << bytes;
    out.close();
    // Names found before (or not found) are looked up again.
    if (e2d::FileUtils* files = e2d::FileUtils::getInstance())
        files->purgeCachedEntries();
    // Checked after close, so a failed flush also counts as failure.
    return bool(out);
}

bool PackOverlay::writePlist(const std::string& relativePath, const e2d::Value& contents)
{
    const std::string text = e2d::plist::writeXml(contents);
    return !text.empty() && writeFile(relativePath, text);
}

bool PackOverlay::remove(const std::string& relativePath)
{
    std::error_code ec;
    const bool removed = fs::remove(fs::path(_dir.path()) / relativePath, ec);
    if (e2d::FileUtils* files = e2d::FileUtils::getInstance())
        files->purgeCachedEntries();
    return removed;
}

bool PackOverlay::removeFrames(const std::string& sheetPath, const std::vector<std::string>& frames)
{
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    if (!files)
        return false;
    // The sheet is read from the overlay, so earlier edits to it are kept.
    e2d::ValueMap sheet = files->getValueMapFromFile((fs::path(_dir.path()) / sheetPath).string());
    auto list = sheet.find("frames");
    if (list == sheet.end() || list->second.getType() != e2d::Value::Type::MAP)
        return false;
    e2d::ValueMap& byName = list->second.asValueMap();
    for (const std::string& frame : frames)
    {
        // The first missing name returns before anything is written, leaving the sheet unchanged.
        if (byName.erase(frame) == 0)
            return false;
    }
    return writePlist(sheetPath, e2d::Value(sheet));
}

} // namespace e2d_test
