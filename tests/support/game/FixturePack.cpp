/*
 * Sets up a temporary resource folder for game tests. The constructor points the Linux file
 * layer's resource root and search paths at its directory, saving the old ones, and the destructor
 * puts them back. Write helpers place property lists, raw files, sprite sheets, single-colour PNGs
 * and copied fonts in it. The file layer's lookup cache is purged after each write, so new files
 * are found.
 */
#include "support/game/FixturePack.h"

#include <gtest/gtest.h>

#include "foundation/io/FileUtils.h"
#include "foundation/io/Plist.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/FileHelpers.h"
#include "support/ImageWriters.h"
#include "support/SheetWriter.h"
#include "support/TestFonts.h"
#include "PackLayout.h"

namespace e2d_test {

namespace {

// One RGBA value is repeated width × height times; a 2 × 3 frame gives 24 bytes. A zero width or
// height gives no bytes.
Bytes flatPixels(const FlatFrame& picture)
{
    const std::uint8_t rgba[4] = {picture.colour.r, picture.colour.g, picture.colour.b,
                                  picture.colour.a};
    Bytes pixels;
    pixels.reserve(static_cast<size_t>(picture.width * picture.height * 4));
    for (int i = 0; i < picture.width * picture.height; ++i)
        pixels.insert(pixels.end(), rgba, rgba + 4);
    return pixels;
}

} // namespace

FixturePack::FixturePack(std::vector<std::string> searchPaths)
    : _previousRoot(e2d::FileUtilsLinux::getResourceRoot())
{
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    // The old search paths are saved before they are replaced, so the destructor can restore them.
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
    // Only an expectation fails; the file is still written, even if empty.
    EXPECT_FALSE(text.empty()) << "a property list must hold a map or a vector: " << relativePath;
    return writeFile(relativePath, text);
}

std::string FixturePack::writeFile(const std::string& relativePath, const std::string& bytes)
{
    const std::string path = _dir.file(relativePath);
    // Qualified to reach the free helper, not this member of the same name.
    e2d_test::writeFile(path, bytes);
    // Names found before (or not found) are looked up again.
    e2d::FileUtils::getInstance()->purgeCachedEntries();
    return path;
}

std::string FixturePack::writeSheet(const std::string& sheet, const std::vector<FlatFrame>& frames)
{
    std::vector<SheetPicture> pictures;
    for (const FlatFrame& frame : frames)
    {
        SheetPicture picture;
        picture.name = frame.name;
        picture.width = frame.width;
        picture.height = frame.height;
        picture.rgba = flatPixels(frame);
        pictures.push_back(picture);
    }
    return writeSheet(sheet, pictures);
}

std::string FixturePack::writeSheet(const std::string& sheet, const std::vector<SheetPicture>& pictures)
{
    SheetWriter writer;
    writer.setTrimming(false);
    for (const SheetPicture& picture : pictures)
        writer.add(picture);
    const std::string list = _dir.file(content::layout::sheetList(sheet));
    // A failed write records a test failure, but the list path is still returned.
    EXPECT_TRUE(writer.write(list, _dir.file(content::layout::sheetTexture(sheet)), 2,
                             content::layout::sheetTextureName(sheet)))
        << "the sheet " << sheet << " cannot be written";
    // The writer puts its files on disk directly, not through writeFile, so the cache is purged
    // here as well.
    e2d::FileUtils::getInstance()->purgeCachedEntries();
    return list;
}

std::string FixturePack::writePicture(const std::string& relativePath, const FlatFrame& picture)
{
    // Four channels, matching the RGBA bytes of flatPixels.
    const Bytes png = writePng(picture.width, picture.height, 4, flatPixels(picture));
    return writeFile(relativePath, std::string(png.begin(), png.end()));
}

const std::vector<std::string>& FixturePack::gameFontNames()
{
    // These are font file names that copyFonts can be given.
    static const std::vector<std::string> names = {"M+1P+IPAG.ttf", "Velmor_Basic.ttf",
                                                   "dfleigasostdw9.ttf", "dflgs9.ttf"};
    return names;
}

bool FixturePack::copyFonts(const std::vector<std::string>& names)
{
    // Every name receives the same bytes from one installed font. When that font is missing or
    // unreadable, a failure is added and nothing is written.
    const std::string source = testFontPath(TestFont::WenQuanYiMicroHei);
    if (source.empty())
    {
        ADD_FAILURE() << "the font \"" << testFontFamily(TestFont::WenQuanYiMicroHei)
                      << "\" is not installed (Debian package "
                      << testFontPackage(TestFont::WenQuanYiMicroHei) << ")";
        return false;
    }
    const std::string bytes = readFile(source);
    if (bytes.empty())
    {
        ADD_FAILURE() << source << " cannot be read";
        return false;
    }
    for (const std::string& name : names)
        writeFile(content::layout::font(name), bytes);
    return true;
}

} // namespace e2d_test
