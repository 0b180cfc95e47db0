#pragma once

#include <string>

/**
 * The application information list, "AppInfo.plist" at the root of the content pack: the bundle
 * identifier, the short version string and the application id ("Velmor_App_ID"). Read through
 * the file layer on every call, so a test's pack is seen at once; a missing key reads as empty.
 */
namespace AppInfo {

std::string bundleIdentifier();
/** The last "."-separated part of the bundle identifier. */
std::string bundleName();
std::string shortVersion();
std::string appId();

} // namespace AppInfo
