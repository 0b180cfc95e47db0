#pragma once

#include <string>

namespace e2d { namespace xdg {

/** $XDG_DATA_HOME/velmor/ (trailing '/'), read on every call; unset, empty or relative variable
 *  falls back to $HOME/.local/share, without HOME to the password database's home. The folder is
 *  created (mode 0700, parents too) when missing, unless this process holds it (`FolderClaim`):
 *  a held folder that went away is not made again. A folder that cannot be made is said on
 *  standard error once, when it starts failing (and again after it has worked since). */
std::string dataDirectory();

/** The same for $XDG_CACHE_HOME/velmor/ with fallback $HOME/.cache. */
std::string cacheDirectory();

}} // namespace e2d::xdg
