/*
 * Thin pass-throughs to the engine's UserDefault singleton. Each getter hands its key and default
 * straight to the store, and each std::string overload forwards its c_str() to the const char*
 * overload. Each setter writes and then flushes. String values go through e2d::plist::storedText
 * before they are stored.
 */
#include "story/UserDefaultAccess.h"

#include "foundation/io/Plist.h"
#include "foundation/io/UserDefault.h"

using e2d::UserDefault;

std::string UserDefaultAccess::getString(const char* key, const std::string& defaultValue)
{
    return UserDefault::getInstance()->getStringForKey(key, defaultValue);
}

std::string UserDefaultAccess::getString(const std::string& key, const std::string& defaultValue)
{
    // Forwarding keeps one path per value type, so a change to how keys reach the store is made
    // once, in the const char* overload.
    return getString(key.c_str(), defaultValue);
}

bool UserDefaultAccess::getBool(const char* key, bool defaultValue)
{
    return UserDefault::getInstance()->getBoolForKey(key, defaultValue);
}

bool UserDefaultAccess::getBool(const std::string& key, bool defaultValue)
{
    return getBool(key.c_str(), defaultValue);
}

int UserDefaultAccess::getInt(const char* key, int defaultValue)
{
    return UserDefault::getInstance()->getIntegerForKey(key, defaultValue);
}

int UserDefaultAccess::getInt(const std::string& key, int defaultValue)
{
    return getInt(key.c_str(), defaultValue);
}

void UserDefaultAccess::setString(const char* key, const std::string& value)
{
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey(key, e2d::plist::storedText(value));
    store->flush();
}

void UserDefaultAccess::setString(const std::string& key, const std::string& value)
{
    setString(key.c_str(), value);
}

void UserDefaultAccess::setBool(const char* key, bool value)
{
    UserDefault* store = UserDefault::getInstance();
    store->setBoolForKey(key, value);
    store->flush();
}

void UserDefaultAccess::setBool(const std::string& key, bool value)
{
    setBool(key.c_str(), value);
}

void UserDefaultAccess::setInt(const char* key, int value)
{
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey(key, value);
    store->flush();
}

void UserDefaultAccess::setInt(const std::string& key, int value)
{
    setInt(key.c_str(), value);
}
