/*
 * Tests the static SaveDataManager against the persistent UserDefault store that StoryFixture
 * provides, checking stored key names, default values and that values read back after
 * home.restart(). Table-driven cases pair each getter and setter with the raw key it must use, so
 * that a key renamed in one place fails the test. Later cases run whole-slot operations (new game,
 * run reset, copy between slots), checked by reading every slot record into a Slot value and
 * comparing it field by field. The last cases cover large dates, names holding arbitrary bytes,
 * and writes made just before the process is killed.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "StoryTestSupport.h"
#include "foundation/io/UserDefault.h"
#include "story/SaveDataManager.h"

using e2d::UserDefault;
using SDM = SaveDataManager;

namespace {

using namespace e2d_test;

class SaveDataManagerTest : public StoryFixture
{
};

/** One record: how the game reads it, how it writes a value, its stored key and its default. */
struct IntRecord
{
    // Full stored key, including the "Sunmir1_" prefix; it is also passed to SCOPED_TRACE so a
    // failure names the record.
    const char* key;
    // What get() must return before anything is written: 2 for the BGM, SE and text-speed
    // settings, 1 for push notification, 0 for the rest.
    int defaultValue;
    std::function<int()> get;
    std::function<void(int)> set;
};

// Slot-indexed records use fixed indices, including -1, to show that a negative index becomes a
// "-1" suffix in the key rather than being rejected.
std::vector<IntRecord> intRecords()
{
    return {
        {"Sunmir1_Act_0", 0, [] { return SDM::getAct(0); }, [](int v) { SDM::setAct(0, v); }},
        {"Sunmir1_Act_3", 0, [] { return SDM::getAct(3); }, [](int v) { SDM::setAct(3, v); }},
        {"Sunmir1_Act_-1", 0, [] { return SDM::getAct(-1); }, [](int v) { SDM::setAct(-1, v); }},
        {"Sunmir1_ActBranch_2", 0, [] { return SDM::getActBranch(2); },
         [](int v) { SDM::setActBranch(2, v); }},
        {"Sunmir1_ConversationID_1", 0, [] { return SDM::getConversationID(1); },
         [](int v) { SDM::setConversationID(1, v); }},
        {"Sunmir1_ConversationBranchID_0", 0, [] { return SDM::getConversationBranchID(0); },
         [](int v) { SDM::setConversationBranchID(0, v); }},
        {"Sunmir1_AlternativePoint_0_2", 0, [] { return SDM::getAlternativePoint(0, 2); },
         [](int v) { SDM::setAlternativePoint(0, 2, v); }},
        {"Sunmir1_AlternativePoint_3_1", 0, [] { return SDM::getAlternativePoint(3, 1); },
         [](int v) { SDM::setAlternativePoint(3, 1, v); }},
        {"Sunmir1_Setting_Volume_BGM", 2, SDM::getSettingVolumeBGM, SDM::setSettingVolumeBGM},
        {"Sunmir1_Setting_Volume_SE", 2, SDM::getSettingVolumeSE, SDM::setSettingVolumeSE},
        {"Sunmir1_Setting_Text_Speed", 2, SDM::getSettingTextSpeed, SDM::setSettingTextSpeed},
        {"Sunmir1_Setting_Push_Notification", 1, SDM::getSettingPushNotification,
         SDM::setSettingPushNotification},
        {"Sunmir1_Setting_Effect", 0, SDM::getSettingEffect, SDM::setSettingEffect},
        {"Sunmir1_Energy_Item", 0, SDM::getEnergyItem, SDM::setEnergyItem},
        {"Sunmir1_Setting_Text_Auto", 0, SDM::getSettingTextAuto, SDM::setSettingTextAuto},
        {"Sunmir1_Setting_Text_Skip", 0, SDM::getSettingTextSkip, SDM::setSettingTextSkip},
        {"Sunmir1_ClearCount", 0, SDM::getClearCount, SDM::setClearCount},
        {"Sunmir1_GameOverCount", 0, SDM::getGameOverCount, SDM::setGameOverCount},
    };
}

TEST_F(SaveDataManagerTest, EveryIntegerRecordHasItsKeyAndDefault)
{
    for (const IntRecord& record : intRecords())
    {
        SCOPED_TRACE(record.key);
        EXPECT_EQ(record.get(), record.defaultValue);
        // -7 is used because it differs from every default and is negative.
        record.set(-7);
        // The fallback 12345 is not a written value, so this fails if the setter wrote under any
        // key other than record.key.
        EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey(record.key, 12345), -7);
        EXPECT_EQ(record.get(), -7);
        record.set(31);
        // No flush is called between the set and the restart, so the following read shows that the
        // setter alone persisted the value.
        home.restart();
        EXPECT_EQ(record.get(), 31) << "flushed at once";
    }
}

TEST_F(SaveDataManagerTest, TextAndFlagRecordsHaveTheirKeysAndDefaults)
{
    EXPECT_EQ(SDM::getPlayerFirstName(0), "奈奈");
    EXPECT_EQ(SDM::getPlayerLastName(0), "郁田");
    EXPECT_EQ(SDM::getActBranchRoute(0), "");
    // The date of an unwritten slot reads as 0.
    EXPECT_EQ(SDM::getSaveDataDate(2), 0);
    EXPECT_FALSE(SDM::getStillRemoval(1, 4));
    EXPECT_FALSE(SDM::getIsReviewed());
    EXPECT_FALSE(SDM::getClearPopUp());

    SDM::setPlayerFirstName(2, "三");
    SDM::setPlayerLastName(2, "四");
    SDM::setActBranchRoute(1, "b");
    // Partner has no getter checked here; it is verified only through its raw key below.
    SDM::setSaveDataPartner(3, 4);
    SDM::setSaveDataDate(2, 1700000000);
    SDM::setStillRemoval(1, 4, true);
    SDM::setIsReviewed(true);
    SDM::setClearPopUp(true);
    home.restart();

    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("Sunmir1_PlayerFirstName_2", ""), "三");
    EXPECT_EQ(store->getStringForKey("Sunmir1_PlayerLastName_2", ""), "四");
    EXPECT_EQ(store->getStringForKey("Sunmir1_ActBranchRoute_1", ""), "b");
    EXPECT_EQ(store->getIntegerForKey("Sunmir1_SaveData_Partner_3", 0), 4);
    EXPECT_EQ(store->getIntegerForKey("Sunmir1_SaveData_Date_2", 0), 1700000000);
    EXPECT_TRUE(store->getBoolForKey("Sunmir1_Still_Removal_1_4", false));
    EXPECT_TRUE(store->getBoolForKey("Sunmir1_Is_Reviewed", false));
    EXPECT_TRUE(store->getBoolForKey("Sunmir1_ClearPopUp", false));
    EXPECT_EQ(SDM::getPlayerFirstName(2), "三");
    EXPECT_EQ(SDM::getSaveDataDate(2), 1700000000);
    EXPECT_TRUE(SDM::getStillRemoval(1, 4));
    // Indices (4, 1) map to a different key than (1, 4), so argument order matters.
    EXPECT_FALSE(SDM::getStillRemoval(4, 1));
}

TEST_F(SaveDataManagerTest, KeysAreThePrefixAndTheNameWithPlainDecimals)
{
    EXPECT_EQ(SDM::makeKey("ClearCount"), "Sunmir1_ClearCount");
    // makeSlotKey takes a printf-style name; -12 shows a negative index formatted with its minus
    // sign.
    EXPECT_EQ(SDM::makeSlotKey("Act_%d", 3), "Sunmir1_Act_3");
    EXPECT_EQ(SDM::makeSlotKey("Act_%d", -12), "Sunmir1_Act_-12");
    EXPECT_EQ(SDM::makeSlotKey("AlternativePoint_%d_%d", 0, 2), "Sunmir1_AlternativePoint_0_2");
    EXPECT_EQ(SDM::makeSlotKey("Still_Removal_%d_%d", 10, 7), "Sunmir1_Still_Removal_10_7");
}

TEST_F(SaveDataManagerTest, SharedTablesClampTheirIndex)
{
    const char* const keys[] = {"nodata", "allevent", "anubis", "horus", "medjed"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(SDM::getRouteKeyName(i), keys[i]);
    // Out-of-range indices clamp to the nearest end of the five-entry name table: -3 gives the
    // first entry and 9 the last.
    EXPECT_STREQ(SDM::getRouteKeyName(-3), "nodata");
    EXPECT_STREQ(SDM::getRouteKeyName(9), "medjed");

    const float volumes[] = {0.0f, 0.3f, 0.5f, 1.0f};
    // Per-character seconds fall as the step rises, so step 3 is the fastest text.
    const float speeds[] = {0.5f, 0.2f, 0.1f, 0.005f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(SDM::getVolumeForStep(i), volumes[i]);
        EXPECT_FLOAT_EQ(SDM::getSecondsPerCharacter(i), speeds[i]);
    }
    EXPECT_FLOAT_EQ(SDM::getVolumeForStep(-1), 0.0f);
    EXPECT_FLOAT_EQ(SDM::getVolumeForStep(4), 1.0f);
    EXPECT_FLOAT_EQ(SDM::getSecondsPerCharacter(-5), 0.5f);
    EXPECT_FLOAT_EQ(SDM::getSecondsPerCharacter(100), 0.005f);
}

TEST_F(SaveDataManagerTest, RouteOfASlot)
{
    struct Row
    {
        int act, branch, p1, p2, p3;
        int route;
    };
    // Rows as expected here: for acts below 18, the largest alternative point picks the route (p1
    // horus, p2 medjed, p3 anubis; e.g. 1,2,4 gives anubis), and a tie for the top, as in 3,3,1 or
    // 0,0,0, gives all-event. From act 18, branch 1, 2 and 3 pick horus, medjed and anubis
    // whatever the points, while branches -1, 0 and 4 give no-data. Acts 0 and -2 give no-data.
    const Row rows[] = {
        {5, 0, 3, 3, 1, SDM::kRouteKeyAllEvent}, {5, 0, 0, 0, 0, SDM::kRouteKeyAllEvent},
        {5, 0, 2, 5, 1, SDM::kRouteKeyMedjed},   {5, 0, 1, 2, 4, SDM::kRouteKeyAnubis},
        {17, 0, 9, 2, 4, SDM::kRouteKeyHorus},   {1, 0, 4, 4, 4, SDM::kRouteKeyAllEvent},
        {18, -1, 9, 0, 0, SDM::kRouteKeyNoData}, {18, 0, 9, 0, 0, SDM::kRouteKeyNoData},
        {18, 1, 0, 9, 0, SDM::kRouteKeyHorus},   {19, 2, 0, 0, 9, SDM::kRouteKeyMedjed},
        {21, 3, 9, 0, 0, SDM::kRouteKeyAnubis},  {20, 4, 0, 0, 0, SDM::kRouteKeyNoData},
        {0, 1, 9, 0, 0, SDM::kRouteKeyNoData},   {-2, 2, 0, 5, 0, SDM::kRouteKeyNoData},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "act " << row.act << " branch " << row.branch << " points "
                                        << row.p1 << "," << row.p2 << "," << row.p3);
        // Slot 2 and its points are overwritten for every row, so each row's route depends only on
        // that row.
        SDM::setAct(2, row.act);
        SDM::setActBranch(2, row.branch);
        SDM::setAlternativePoint(2, 1, row.p1);
        SDM::setAlternativePoint(2, 2, row.p2);
        SDM::setAlternativePoint(2, 3, row.p3);
        EXPECT_EQ(SDM::getRoute(2), row.route);
    }
}

TEST_F(SaveDataManagerTest, ClearPopUpShowsOnceAfterTheFirstGoodEnding)
{
    // The pop-up is expected only once the clear count is at least 1 and the pop-up flag is still
    // false.
    EXPECT_FALSE(SDM::shouldShowClearPopUp());
    SDM::setClearCount(1);
    EXPECT_TRUE(SDM::shouldShowClearPopUp());
    SDM::setClearPopUp(true);
    EXPECT_FALSE(SDM::shouldShowClearPopUp());
}

/** Every record of a slot, for comparisons. */
struct Slot
{
    std::string first, last;
    std::int64_t date;
    int act, branch;
    std::string letter;
    int conversation, line, p1, p2, p3;

    // The initializer follows field declaration order, so reordering the fields or the getter
    // calls here would mismatch them.
    static Slot read(int slot)
    {
        return {SDM::getPlayerFirstName(slot),    SDM::getPlayerLastName(slot),
                SDM::getSaveDataDate(slot),       SDM::getAct(slot),
                SDM::getActBranch(slot),          SDM::getActBranchRoute(slot),
                SDM::getConversationID(slot),     SDM::getConversationBranchID(slot),
                SDM::getAlternativePoint(slot, 1), SDM::getAlternativePoint(slot, 2),
                SDM::getAlternativePoint(slot, 3)};
    }
    // Compared with EXPECT_TRUE because Slot has no printer, so a failure does not show which
    // field differed.
    bool operator==(const Slot& o) const
    {
        return first == o.first && last == o.last && date == o.date && act == o.act &&
               branch == o.branch && letter == o.letter && conversation == o.conversation &&
               line == o.line && p1 == o.p1 && p2 == o.p2 && p3 == o.p3;
    }
};

// Writes a non-default value to every slot record so that later checks can tell which records an
// operation kept or reset.
void writeMidStory(int slot)
{
    SDM::setPlayerFirstName(slot, "花子");
    SDM::setPlayerLastName(slot, "山田");
    SDM::setSaveDataDate(slot, 1600000000);
    SDM::setAct(slot, 18);
    SDM::setActBranch(slot, 2);
    SDM::setActBranchRoute(slot, "a");
    SDM::setConversationID(slot, 1030);
    SDM::setConversationBranchID(slot, 4);
    SDM::setAlternativePoint(slot, 1, 11);
    SDM::setAlternativePoint(slot, 2, 210);
    SDM::setAlternativePoint(slot, 3, 33);
}

TEST_F(SaveDataManagerTest, NewGameWritesSlotZeroWhole)
{
    writeMidStory(0);
    SDM::setSaveDataPartner(0, 4);
    // The clock is advanced so that the date written by writeNewGame, kTestEpoch + 500, differs
    // from both the fixture's start time and the date written before it.
    wallClock.advance(500);
    ASSERT_TRUE(SDM::writeNewGame("太郎", "鈴木"));
    home.restart();
    // A new game keeps only the given names: act becomes 1, branch -1, route letter empty, and the
    // conversation and point records 0.
    const Slot expected{"太郎", "鈴木", kTestEpoch + 500, 1, -1, "", 0, 0, 0, 0, 0};
    EXPECT_TRUE(Slot::read(0) == expected);
    // The partner set to 4 just before is expected to read as 1 afterwards.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("Sunmir1_SaveData_Partner_0", 0), 1);
}

TEST_F(SaveDataManagerTest, RunResetKeepsNamesDateAndLineIndex)
{
    writeMidStory(0);
    ASSERT_TRUE(SDM::resetRun());
    home.restart();
    // A run reset keeps the names, the date and the conversation branch ID (4), but sets act to 0,
    // branch to -1 and clears the route letter, conversation ID and points.
    const Slot expected{"花子", "山田", 1600000000, 0, -1, "", 0, 4, 0, 0, 0};
    EXPECT_TRUE(Slot::read(0) == expected);
}

TEST_F(SaveDataManagerTest, ConversationPositionIsOnePairOfWrites)
{
    ASSERT_TRUE(SDM::setConversationPosition(0, 2040, 6));
    home.restart();
    EXPECT_EQ(SDM::getConversationID(0), 2040);
    EXPECT_EQ(SDM::getConversationBranchID(0), 6);
}

TEST_F(SaveDataManagerTest, CopyingRecordsTakesRouteAsPartnerAndNowFromSlotZero)
{
    writeMidStory(0);
    wallClock.advance(77);
    // Copying takes the current clock as the target's date and stores the source's route as the
    // target's partner; slot 0 is at act 18, branch 2, which gives medjed.
    ASSERT_TRUE(SDM::copySlotRecords(0, 2));
    home.restart();
    Slot expected = Slot::read(0);
    expected.date = kTestEpoch + 77;
    EXPECT_TRUE(Slot::read(2) == expected);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("Sunmir1_SaveData_Partner_2", 0),
              SDM::kRouteKeyMedjed);

    // Loading keeps the slot's own date.
    ASSERT_TRUE(SDM::copySlotRecords(2, 0));
    EXPECT_EQ(SDM::getSaveDataDate(0), kTestEpoch + 77);
}

TEST_F(SaveDataManagerTest, DatesAfter2038RoundTrip)
{
    // The values run from 0 through INT32_MAX to the largest unsigned 32-bit value, so dates
    // beyond signed 32-bit range must also survive a restart.
    const std::int64_t dates[] = {0, 1, 2147483647, 2208988800 /* 2040-01-01 */,
                                  4294967295 /* 2106-02-07 */};
    for (const std::int64_t date : dates)
    {
        SCOPED_TRACE(date);
        SDM::setSaveDataDate(1, date);
        home.restart();
        EXPECT_EQ(SDM::getSaveDataDate(1), date);
    }
    // A date of today is stored as the same 32-bit integer as ever.
    SDM::setSaveDataDate(1, 1700000000);
    // Read back as a plain integer key to show that dates within int range keep their existing
    // stored form.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("Sunmir1_SaveData_Date_1", 0), 1700000000);
}

TEST_F(SaveDataManagerTest, NamesOfAnyBytesReadTheSameAfterARestart)
{
    struct Row
    {
        std::string written;
        std::string read;
    };
    // Rows cover markup characters, a 4-byte UTF-8 character, invalid bytes (0xFF and a lone 0xC3,
    // each read back as EF BF BD), an embedded NUL that cuts the name at "cut", and whitespace
    // kept unchanged.
    const Row rows[] = {
        {"<&>\"'", "<&>\"'"},
        {"\xF0\x9F\x98\x80 smile", "\xF0\x9F\x98\x80 smile"},
        {"a\xFF" "b\xC3", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        {std::string("cut\0here", 8), "cut"},
        {"  \t\r\n ", "  \t\r\n "},
        {"]]></string><string>", "]]></string><string>"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.read);
        SDM::setPlayerFirstName(0, row.written);
        // Checked before the restart too, so the cleaned value is what the game sees straight
        // away, not only after a reload.
        EXPECT_EQ(SDM::getPlayerFirstName(0), row.read) << "before the restart";
        home.restart();
        EXPECT_EQ(SDM::getPlayerFirstName(0), row.read) << "after the restart";
    }
}

TEST_F(SaveDataManagerTest, AValueSetRightBeforeAKillIsKept)
{
    // SIGKILL cannot be caught, so the child runs no exit handlers or destructors; runInChild is
    // expected to return false for a killed child.
    ASSERT_FALSE(runInChild([] {
        SDM::setAct(0, 9);
        SDM::setPlayerLastName(0, "最後");
        ::raise(SIGKILL);
    })) << "the child dies of the kill";
    home.restart();
    // Both values must already be in the store when the kill happens, because nothing ran after
    // the setters.
    EXPECT_EQ(SDM::getAct(0), 9);
    EXPECT_EQ(SDM::getPlayerLastName(0), "最後");
}

} // namespace
