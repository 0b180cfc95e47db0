#pragma once

#include <string>

/**
 * The game's access to the engine's key-value store, under exactly the key given (no prefix).
 * Every set is flushed at once, so a kill right after it keeps the value; inside an open batch
 * the flush waits for the batch's commit. Texts are stored in the form the store's file gives
 * back (see e2d::plist::storedText), so a value reads the same before and after a restart.
 */
class UserDefaultAccess
{
public:
    static std::string getString(const char* key, const std::string& defaultValue);
    static std::string getString(const std::string& key, const std::string& defaultValue);
    static bool getBool(const char* key, bool defaultValue);
    static bool getBool(const std::string& key, bool defaultValue);
    static int getInt(const char* key, int defaultValue);
    static int getInt(const std::string& key, int defaultValue);

    /** Store, then flush. A flush that cannot write is logged by the store, and the value stays
     *  in memory for the next one. */
    static void setString(const char* key, const std::string& value);
    static void setString(const std::string& key, const std::string& value);
    static void setBool(const char* key, bool value);
    static void setBool(const std::string& key, bool value);
    static void setInt(const char* key, int value);
    static void setInt(const std::string& key, int value);
};
