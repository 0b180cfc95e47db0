/*
 * Maps manifest items to their paths inside the pack by putting the folder for each kind in front
 * of the name. It derives texture and font page names by replacing the last extension with ".png".
 * The two lists are function-local statics built on the first call and returned by reference, so
 * callers may keep the reference.
 */
#include "PackLayout.h"

namespace content { namespace layout {

const std::vector<std::string>& searchPaths()
{
    static const std::vector<std::string> paths = {
        "fonts",  "particle", "sounds", "images", "images/main_back", "images/main_chara",
        "images/main_still", "plist", "plist/act_Anubis", "plist/act_Horus", "plist/act_Medjed"};
    return paths;
}

const std::vector<std::string>& lineEffects()
{
    static const std::vector<std::string> effects = {
        "SE_Enter.mp3",      "SE_Bell.mp3",         "SE_Camera.mp3",          "SE_Chime.mp3",
        "SE_ChurchBell.mp3", "SE_Door.mp3",         "SE_Dustbox.mp3",         "SE_F1.mp3",
        "SE_Fall_Money.mp3", "SE_Fireworks.mp3",    "SE_Foot.mp3",            "SE_FootStep_a.mp3",
        "SE_FootStep_b.mp3", "SE_Lazer_Loop.mp3",   "SE_Run_Loop.mp3",        "SE_SchoolChime.mp3",
        "SE_Underwater_Loop.mp3", "SE_Water_Splash.mp3", "SE_crash.mp3",      "SE_handclap.mp3"};
    return effects;
}

std::string stem(const std::string& name)
{
    // Only a dot after the last slash counts as an extension: "dir/x.plist" gives "dir/x", while
    // "a.b/c" stays unchanged.
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name;
    return name.substr(0, dot);
}

std::string scenario(const std::string& file)
{
    return "plist/" + file;
}

std::string plist(const std::string& name)
{
    return "plist/" + name;
}

// Backgrounds, stills, and characters or overlays have their own image subfolders; any other kind,
// such as blank, share or close, goes directly in "images/".
std::string picture(const PictureSpec& picture)
{
    if (picture.kind == "background")
        return "images/main_back/" + picture.file;
    if (picture.kind == "still")
        return "images/main_still/" + picture.file;
    if (picture.kind == "character" || picture.kind == "overlay")
        return "images/main_chara/" + picture.file;
    return "images/" + picture.file;
}

std::string sheetList(const std::string& sheet)
{
    return "images/" + sheet;
}

// Keeps only the last path part, because the name is relative to the list's own folder:
// "act/sheet.plist" gives "sheet.png".
std::string sheetTextureName(const std::string& sheet)
{
    const std::string base = stem(sheet);
    const size_t slash = base.rfind('/');
    return (slash == std::string::npos ? base : base.substr(slash + 1)) + ".png";
}

// Keeps the sheet's subfolders, so "act/sheet.plist" gives "images/act/sheet.png", next to its
// list.
std::string sheetTexture(const std::string& sheet)
{
    return "images/" + stem(sheet) + ".png";
}

std::string font(const std::string& file)
{
    return "fonts/" + file;
}

// For example, "title.fnt" gives "title.png", with no folder in front, because the page sits
// beside the .fnt.
std::string fontPageName(const std::string& fntFile)
{
    return stem(fntFile) + ".png";
}

std::string particle(const std::string& file)
{
    return "particle/" + file;
}

std::string sound(const std::string& file)
{
    return "sounds/" + file;
}

std::string appInfo()
{
    return "AppInfo.plist";
}

std::string packIndex()
{
    return "pack-index.txt";
}

}} // namespace content::layout
