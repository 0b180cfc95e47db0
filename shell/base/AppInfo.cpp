/*
 * Answers string values of the pack's AppInfo.plist, one key per accessor; bundleName cuts the
 * bundle identifier down to its last part.
 */
#include "base/AppInfo.h"

#include "foundation/base/Value.h"
#include "foundation/io/FileUtils.h"

namespace AppInfo {

namespace {

std::string valueOf(const char* key)
{
    // The plist is loaded again on each call; nothing is cached.
    const e2d::ValueMap info = e2d::FileUtils::getInstance()->getValueMapFromFile("AppInfo.plist");
    const auto found = info.find(key);
    if (found == info.end())
        return std::string();
    const e2d::Value::Type type = found->second.getType();
    // Containers and empty values have no single text, so they read as empty, like a missing key.
    if (type == e2d::Value::Type::NONE || type == e2d::Value::Type::VECTOR
        || type == e2d::Value::Type::MAP || type == e2d::Value::Type::INT_KEY_MAP)
        return std::string();
    return found->second.asString();
}

} // namespace

std::string bundleIdentifier()
{
    return valueOf("CFBundleIdentifier");
}

std::string bundleName()
{
    const std::string identifier = bundleIdentifier();
    const std::string::size_type dot = identifier.rfind('.');
    // Example: "a.b.game" gives "game"; with no dot the identifier is returned whole.
    return dot == std::string::npos ? identifier : identifier.substr(dot + 1);
}

std::string shortVersion()
{
    return valueOf("CFBundleShortVersionString");
}

std::string appId()
{
    return valueOf("Velmor_App_ID");
}

} // namespace AppInfo
