/*
 * Checks how VelmorUserInfo makes, stores and reads back the user id: a QKV-prefixed, upper-case,
 * version 4 UUID. The id is kept in user defaults under user_info as a property list whose
 * user_uuid entry is the base64 of the scrambled id. Each test gets a fresh ShellTestEnvironment,
 * and restarting its data shows the id is kept. Damaged records must give a new saved id and one
 * log line. The xor helper, the UUID generator and the configured hosts with their reachability
 * probes are covered too.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/ShellSettings.h"
#include "foundation/base/Base64.h"
#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"
#include "services/VelmorUserInfo.h"
#include "story/UserDefaultAccess.h"
#include "support/LogLines.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;

// QKV, 8 hex digits, three groups of 4 and one group of 12, upper case only: 3+8+15+13 = 39
// characters.
const std::regex kIdPattern("QKV[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}");

std::string recordWithUuidText(const std::string& text)
{
    e2d::ValueMap map;
    map["user_uuid"] = e2d::Value(text);
    return e2d::plist::writeXml(e2d::Value(map));
}

std::string base64(const std::string& bytes)
{
    return e2d::base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

class VelmorUserInfoTest : public ::testing::Test
{
protected:
    ShellTestEnvironment env;
};

TEST_F(VelmorUserInfoTest, TheFirstIdIsMadeOnceAndKept)
{
    const std::string id = VelmorUserInfo::velmorUserInfo()->userUUID();
    EXPECT_TRUE(std::regex_match(id, kIdPattern)) << id;
    EXPECT_EQ(id.size(), 39u);
    // Index 17 opens the third group (3+8+1+4+1 = 17); index 22 opens the fourth.
    EXPECT_EQ(id[17], '4'); // version 4
    EXPECT_NE(std::string("89AB").find(id[22]), std::string::npos); // the RFC variant
    EXPECT_EQ(VelmorUserInfo::velmorUserInfo()->userUUID(), id);
    // After the restart the id must come back from storage unchanged.
    env.data().restart();
    EXPECT_EQ(VelmorUserInfo::velmorUserInfo()->userUUID(), id);
}

TEST_F(VelmorUserInfoTest, TheStoredRecordNeverHoldsTheIdInPlainText)
{
    const std::string id = VelmorUserInfo::velmorUserInfo()->userUUID();
    const std::string record = UserDefaultAccess::getString("user_info", "");
    ASSERT_FALSE(record.empty());
    // Neither the whole id, the id without its prefix, nor its first eight hex digits may appear
    // in the record or in the stored bytes.
    EXPECT_EQ(record.find(id), std::string::npos);
    EXPECT_EQ(record.find(id.substr(3)), std::string::npos);
    EXPECT_EQ(storeBytes(env.data()).find(id.substr(3, 8)), std::string::npos);
    // The record is a property list with the scrambled bytes in base64.
    const e2d::ValueMap map = e2d::plist::readMap(record.data(), record.size());
    ASSERT_EQ(map.count("user_uuid"), 1u);
    EXPECT_EQ(map.at("user_uuid").asString(), base64(encryptedString(id)));
    std::string read;
    ASSERT_TRUE(VelmorUserInfo::unarchive(VelmorUserInfo::archive(id), &read));
    EXPECT_EQ(read, id);
}

TEST_F(VelmorUserInfoTest, XorString)
{
    // Empty and null inputs give an empty string. Only the key's low byte counts, so 0x20 flips
    // letter case. Applying a key twice restores any bytes, NUL included, and keeps the length.
    EXPECT_EQ(xorString(0x1234, ""), "");
    EXPECT_EQ(xorString(0x1234, static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(xorString(0x0100, "abc"), "abc"); // only the low byte counts
    EXPECT_EQ(xorString(0x20, "aB"), "Ab");
    const std::string bytes("\x00\x7F\x80\xFF text", 9);
    EXPECT_EQ(xorString(0xA7, xorString(0xA7, bytes)), bytes);
    EXPECT_EQ(xorString(0xA7, bytes).size(), bytes.size());
    EXPECT_EQ(stringWidthEncryptedData(encryptedString("QKV-x")), "QKV-x");
}

TEST_F(VelmorUserInfoTest, DamagedRecordsGiveANewSavedIdAndOneLine)
{
    const std::string validId = "QKV01234567-89AB-4CDE-8F01-23456789ABCD";
    const std::string notUtf8("\xC3\x28\xFF", 3);
    const struct
    {
        const char* name;
        std::string record;
    } cases[] = {
        {"not a property list", "garbage"},
        {"no uuid entry", e2d::plist::writeXml(e2d::Value(e2d::ValueMap{{"other", e2d::Value(1)}}))},
        {"not base64", recordWithUuidText("!!!!")},
        {"not UTF-8", recordWithUuidText(base64(encryptedString(notUtf8)))},
        {"not an id", recordWithUuidText(base64(encryptedString("hello")))},
        {"lower-case id", recordWithUuidText(base64(encryptedString("QKV01234567-89ab-4cde-8f01-23456789abcd")))},
        {"id without scramble", recordWithUuidText(base64(validId))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UserDefaultAccess::setString("user_info", c.record);
        LogLines log;
        const std::string id = VelmorUserInfo::velmorUserInfo()->userUUID();
        EXPECT_TRUE(std::regex_match(id, kIdPattern)) << id;
        EXPECT_EQ(log.countContaining("stored user id cannot be read"), 1) << log.joined();
        // The replacement id is saved, so a second read returns the same one.
        EXPECT_EQ(VelmorUserInfo::velmorUserInfo()->userUUID(), id);
    }
    // A good record is read as it is.
    UserDefaultAccess::setString("user_info", VelmorUserInfo::archive(validId));
    EXPECT_EQ(VelmorUserInfo::velmorUserInfo()->userUUID(), validId);
}

TEST_F(VelmorUserInfoTest, UUIDsAreFreshUpperCaseVersion4)
{
    // UUID() gives the bare UUID without the prefix, and two calls differ.
    const std::string a = UUID();
    const std::string b = UUID();
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::regex_match("QKV" + a, kIdPattern));
    EXPECT_EQ(VelmorUserInfo::applicationPrefix(), "QKV");
}

TEST_F(VelmorUserInfoTest, HostsAndTheirProbes)
{
    ShellSettings::get().setConfigHost("config.example.com:8443");
    auto info = VelmorUserInfo::velmorUserInfo();
    EXPECT_EQ(info->velmorFmsHost(), "config.example.com:8443");
    EXPECT_TRUE(info->velmorFmsReachability().isReachable());
    // With no API host set, the host reads empty and its probe is unreachable.
    EXPECT_EQ(info->velmorAPIHost(), "");
    EXPECT_FALSE(info->velmorAPIReachability().isReachable());
    // The probe is made once and kept.
    ShellSettings::get().setConfigHost("");
    EXPECT_TRUE(info->velmorFmsReachability().isReachable());
}

} // namespace
