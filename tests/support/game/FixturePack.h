#pragma once

#include <string>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/math/Color.h"
#include "support/SheetWriter.h"
#include "support/TempDir.h"

namespace e2d_test {

/** One picture of a fixture sheet: a rectangle of one colour. */
struct FlatFrame
{
    std::string name;
    int width = 0;
    int height = 0;
    e2d::Color4B colour = e2d::Color4B::WHITE;
};

/**
 * A content pack of the test's own making: a temporary resource root, with the file layer's
 * search paths set as the game sets them for its lists, and writers of property lists from
 * values (integers, booleans and texts stay of their kind in the file), sprite sheets of
 * flat-colour frames and the game's TrueType fonts, all where the game's pack puts them. The
 * previous root and search paths come back afterwards.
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

    /** Writes a sheet as the pack lays one out: the frame list "images/<sheet>" (format 2,
     *  untrimmed, frames side by side) and its picture "images/<sheet without extension>.png".
     *  Returns the list's path; fails the test when a file cannot be written. Loading it (into
     *  the sprite-frame cache, by the bare name) needs a GL context. */
    std::string writeSheet(const std::string& sheet, const std::vector<FlatFrame>& frames);
    /** The same with pictures of any content. */
    std::string writeSheet(const std::string& sheet, const std::vector<SheetPicture>& pictures);

    /** Writes a PNG of one colour at the path inside the root; returns the full path. */
    std::string writePicture(const std::string& relativePath, const FlatFrame& picture);

    /** The TrueType font names the game asks for. */
    static const std::vector<std::string>& gameFontNames();
    /** Copies the font file of WenQuanYi Micro Hei (its first face is the one loaded, as in the
     *  game's pack) into "fonts/" under each name. False, failing the test with the Debian
     *  package to install, when the font is missing. */
    bool copyFonts(const std::vector<std::string>& names = gameFontNames());

private:
    TempDir _dir;
    std::string _previousRoot;
    std::vector<std::string> _previousSearchPaths;
};

} // namespace e2d_test
