#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace content {

/** Renames a file or folder; the file system's by default, a test's stand-in otherwise. */
using RenameFunction = std::function<void(const std::filesystem::path& from,
                                          const std::filesystem::path& to, std::error_code& error)>;

/**
 * Puts the finished pack `staged` in the place of `output`: the old pack (if any) moves aside to
 * `output` + ".old" first, so that a reader sees one pack or the other, and is removed once the
 * new one stands. When the new pack cannot be moved in, the old one is moved back and the staged
 * one removed. False with the reason in `error`.
 */
bool swapPackIntoPlace(const std::string& staged, const std::string& output, std::string* error,
                       const RenameFunction& rename = {});

} // namespace content
