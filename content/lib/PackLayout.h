#pragma once

#include <string>
#include <vector>

#include "PackManifests.h"

namespace content {

/** Where each item of the manifests lies in the pack, relative to its root. The game finds them
 *  by bare name through its search paths; these are the files those names must reach. */
namespace layout {

/** The game's search paths, in the order it installs them. */
const std::vector<std::string>& searchPaths();

std::string scenario(const std::string& file);
std::string plist(const std::string& name);
std::string picture(const PictureSpec& picture);
/** The sheet's list: "images/" + the name the game loads. */
std::string sheetList(const std::string& sheet);
/** The texture name the list's metadata names, relative to the list's own folder. */
std::string sheetTextureName(const std::string& sheet);
std::string sheetTexture(const std::string& sheet);
std::string font(const std::string& file);
/** The page picture of a bitmap font: the .fnt's name with ".png". */
std::string fontPageName(const std::string& fntFile);
std::string particle(const std::string& file);
std::string sound(const std::string& file);
std::string appInfo();
std::string packIndex();

/** The effects the launch preloads that a scenario line may play: all but the crowd loop, which a
 *  chapter stops by its file name and a line's playback would leave running. */
const std::vector<std::string>& lineEffects();

/** The name without its last extension. */
std::string stem(const std::string& name);

} // namespace layout
} // namespace content
