/*
 * Checks StageList, which loads a scenario plist into a PlistRoot reader and offers static
 * accessors for its lines. A reader is created from an act alone, or from a route, act and branch.
 * The file name is built from those, and the file must hold a CONVERSATION dictionary whose
 * entries are arrays of line dictionaries, found by exact key text. getEntry picks a line by
 * index, and the getters read its fields, turning missing, mistyped or null input into fixed
 * defaults. Fixtures are written with FixturePack, and LogLines shows which failures log and which
 * stay silent.
 */
#include <gtest/gtest.h>

#include <string>

#include "StoryTestSupport.h"
#include "foundation/base/Value.h"
#include "story/StageList.h"
#include "support/LogLines.h"
#include "support/game/FixturePack.h"

using e2d::Value;
using e2d::ValueMap;
using e2d::ValueVector;

namespace {

using namespace e2d_test;

/** A scenario whose one conversation "10" holds the given lines. */
Value scenario(const ValueVector& lines)
{
    // Every scenario here holds one conversation keyed "10", so tests reach their lines with
    // getConversation("10").
    ValueMap conversations{{"10", Value(lines)}};
    return Value(ValueMap{{"CONVERSATION", Value(conversations)}, {"TITLE", Value("ignored")}});
}

// Wraps a field map as a Value so it can sit in a ValueVector of lines.
Value line(ValueMap fields)
{
    return Value(fields);
}

class StageListTest : public StoryFixture
{
protected:
    FixturePack pack;
};

TEST_F(StageListTest, FileNames)
{
    // The act-only form gives actN.plist. The route form puts actN, plus "_branch" when the branch
    // is non-empty, in the route's folder: routes 1, 2 and 3 map to the folders shown, and route 7
    // gets an empty folder name.
    EXPECT_EQ(StageList::PlistRoot::fileName(5), "act5.plist");
    EXPECT_EQ(StageList::PlistRoot::fileName(2, 19, "b"), "act_Medjed/act19_b.plist");
    EXPECT_EQ(StageList::PlistRoot::fileName(1, 18, ""), "act_Horus/act18.plist");
    EXPECT_EQ(StageList::PlistRoot::fileName(3, 20, "a"), "act_Anubis/act20_a.plist");
    EXPECT_EQ(StageList::PlistRoot::fileName(7, 18, ""), "act_/act18.plist");
}

TEST_F(StageListTest, EachFormLoadsItsFileAndKeepsActRouteAndBranch)
{
    // Fixtures go under "plist/", the folder the reader loads from.
    pack.writePlist("plist/act5.plist", scenario({line({{"MESSAGE", Value("common")}})}));
    pack.writePlist("plist/act_Medjed/act19_b.plist", scenario({line({{"MESSAGE", Value("medjed b")}})}));
    pack.writePlist("plist/act_Horus/act18.plist", scenario({line({{"MESSAGE", Value("horus")}})}));

    struct Row
    {
        StageList::PlistRoot* reader;
        const char* message;
        int act, route;
        const char* branch;
    };
    // The act-only reader reports route -1 and an empty branch. The route form keeps all three
    // arguments.
    const Row rows[] = {
        {StageList::PlistRoot::create(5), "common", 5, -1, ""},
        {StageList::PlistRoot::create(2, 19, "b"), "medjed b", 19, 2, "b"},
        {StageList::PlistRoot::create(1, 18, ""), "horus", 18, 1, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        ASSERT_NE(row.reader, nullptr);
        e2d::__Dictionary* first = StageList::getEntry(row.reader->getConversation("10"), 0);
        EXPECT_EQ(StageList::getMessage(first), row.message);
        EXPECT_EQ(row.reader->getAct(), row.act);
        EXPECT_EQ(row.reader->getRoute(), row.route);
        EXPECT_EQ(row.reader->getBranch(), row.branch);
    }
}

TEST_F(StageListTest, MissingFilesAndFilesWithoutConversationsGiveNoReader)
{
    pack.writePlist("plist/act3.plist", Value(ValueMap{{"OTHER", Value(ValueMap{})}}));
    pack.writePlist("plist/act4.plist", Value(ValueMap{{"CONVERSATION", Value("text")}}));
    pack.writeFile("plist/act6.plist", "<plist><dict><key>CONVERSATION</key>");
    // The route-7 name has an empty folder, so this file in the route-1 folder is never read in
    // its place.
    pack.writePlist("plist/act_Horus/act18.plist", scenario({}));
    LogLines log;
    EXPECT_EQ(StageList::PlistRoot::create(3), nullptr) << "no CONVERSATION";
    EXPECT_EQ(StageList::PlistRoot::create(4), nullptr) << "CONVERSATION is not a dictionary";
    EXPECT_EQ(StageList::PlistRoot::create(6), nullptr) << "malformed";
    EXPECT_EQ(StageList::PlistRoot::create(9), nullptr) << "missing";
    EXPECT_EQ(StageList::PlistRoot::create(7, 18, ""), nullptr) << "route 7 has no folder";
    // None of these failures writes a log line.
    EXPECT_EQ(log.lines().size(), 0u) << "silent: " << log.joined();
}

TEST_F(StageListTest, BranchesThatWouldLeaveTheFolderAreRefused)
{
    // "a_1" is accepted: underscores and digits are allowed in a branch.
    pack.writePlist("plist/act_Horus/act19_a_1.plist", scenario({}));
    pack.writePlist("plist/x.plist", scenario({}));
    EXPECT_NE(StageList::PlistRoot::create(1, 19, "a_1"), nullptr);
    // Refused: a parent step, a slash, a dot, nine characters, a space and non-ASCII bytes. Each
    // refusal logs exactly one line.
    for (const char* branch : {"../x", "a/b", "a.b", "abcdefghi", "a b", "\xC3\xA9"})
    {
        SCOPED_TRACE(branch);
        LogLines log;
        EXPECT_EQ(StageList::PlistRoot::create(1, 19, branch), nullptr);
        EXPECT_EQ(log.countContaining("StageList: refused the branch"), 1) << log.joined();
    }
    // Eight characters is the longest accepted branch.
    EXPECT_TRUE(StageList::PlistRoot::isValidBranch("abcdefgh"));
    // The embedded NUL is checked through std::string's length of 3, so it cannot cut the branch
    // short.
    EXPECT_FALSE(StageList::PlistRoot::isValidBranch(std::string("a\0b", 3)));
}

/** A reader whose init failed (through its protected life: a subclass reaches it). */
struct ProbeReader : StageList::PlistRoot
{
};

TEST_F(StageListTest, AFailedInitReportsActZeroAndRouteMinusOne)
{
    // Built directly, not through create, so init's false result and the state it leaves can be
    // seen. release() frees it afterwards.
    ProbeReader* reader = new ProbeReader();
    // This test wrote no act_Medjed/act19_b.plist, so init fails. The getters then give act 0,
    // route -1, an empty branch and no conversations.
    EXPECT_FALSE(reader->init(2, 19, "b"));
    EXPECT_EQ(reader->getAct(), 0);
    EXPECT_EQ(reader->getRoute(), -1);
    EXPECT_EQ(reader->getBranch(), "");
    EXPECT_EQ(reader->getConversation("10"), nullptr);
    reader->release();
}

TEST_F(StageListTest, ConversationsAreFoundByPlainDecimalTextOnly)
{
    // Keys are matched as stored text. "010" is found by that text, but "10" finds nothing. "30"
    // holds a dictionary, not a list, so it is refused.
    ValueMap conversations{{"010", Value(ValueVector{line({{"MESSAGE", Value("zero ten")}})})},
                           {"20", Value(ValueVector{line({{"MESSAGE", Value("twenty")}})})},
                           {"30", Value(ValueMap{{"MESSAGE", Value("not a list")}})}};
    // Written at the pack root rather than under "plist/", and still found by create(8).
    pack.writePlist("act8.plist", Value(ValueMap{{"CONVERSATION", Value(conversations)}}));
    StageList::PlistRoot* reader = StageList::PlistRoot::create(8);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getConversation("10"), nullptr);
    EXPECT_NE(reader->getConversation("010"), nullptr);
    EXPECT_NE(reader->getConversation(std::string("20")), nullptr);
    EXPECT_EQ(reader->getConversation("30"), nullptr);
    EXPECT_EQ(reader->getConversation(""), nullptr);
    EXPECT_EQ(reader->getConversation(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(StageListTest, LineFieldsAndTheirDefaults)
{
    // SHADOW reads true from bool true and from any string except "0", "false" and "" (so "no" is
    // true). Image fields take leading decimal digits with an optional sign, so "5 apples" gives
    // 5. They give 0 when no digit starts the string (" 8", "x3", "") or when the number is too
    // large, and -1 when the field is missing or not a scalar.
    const ValueVector lines = {
        line({{"CHARA", Value("主人公")}, {"MESSAGE", Value("*苗字*さん")}, {"SE", Value("SE_Door.mp3")},
              {"SHADOW", Value(true)}, {"IMAGE1", Value(12)}, {"IMAGE3", Value("7")}}),
        line({{"SHADOW", Value("0")}, {"IMAGE1", Value("12")}, {"IMAGE2", Value("x3")}}),
        line({{"SHADOW", Value("false")}, {"IMAGE1", Value("-4")}, {"IMAGE2", Value("")}}),
        line({{"SHADOW", Value("")}, {"IMAGE1", Value("5 apples")}, {"IMAGE2", Value(" 8")}}),
        line({{"SHADOW", Value("1")}, {"IMAGE1", Value("99999999999")}}),
        line({{"SHADOW", Value("true")}, {"CHARA", Value(ValueMap{})}, {"MESSAGE", Value(ValueVector{})},
              {"IMAGE1", Value(ValueMap{})}}),
        line({{"SHADOW", Value(false)}}),
        line({{"SHADOW", Value("no")}}),
    };
    pack.writePlist("plist/act2.plist", scenario(lines));
    StageList::PlistRoot* reader = StageList::PlistRoot::create(2);
    ASSERT_NE(reader, nullptr);
    e2d::__Array* list = reader->getConversation("10");

    struct Row
    {
        std::string chara, message, se;
        bool shadow;
        int image1, image2, image3;
    };
    const Row rows[] = {
        {"主人公", "*苗字*さん", "SE_Door.mp3", true, 12, -1, 7},
        {"", "", "", false, 12, 0, -1},
        {"", "", "", false, -4, 0, -1},
        {"", "", "", false, 5, 0, -1},
        {"", "", "", true, 0, -1, -1},
        {"", "", "", true, -1, -1, -1},
        {"", "", "", false, -1, -1, -1},
        {"", "", "", true, -1, -1, -1},
    };
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(testing::Message() << "line " << i);
        const e2d::__Dictionary* entry = StageList::getEntry(list, i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(StageList::getChara(entry), rows[i].chara);
        EXPECT_EQ(StageList::getMessage(entry), rows[i].message);
        EXPECT_EQ(StageList::getSE(entry), rows[i].se);
        EXPECT_EQ(StageList::getShadow(entry), rows[i].shadow);
        EXPECT_EQ(StageList::getImage1(entry), rows[i].image1);
        EXPECT_EQ(StageList::getImage2(entry), rows[i].image2);
        EXPECT_EQ(StageList::getImage3(entry), rows[i].image3);
    }
    // An empty key matches no field and gives the -1 default.
    EXPECT_EQ(StageList::getImage(StageList::getEntry(list, 0), ""), -1) << "an empty key finds nothing";
}

TEST_F(StageListTest, EntriesOutsideTheListAreNull)
{
    // An empty dictionary is still a valid entry. A string in the list is not.
    pack.writePlist("plist/act1.plist", scenario({line({}), Value("not a line")}));
    StageList::PlistRoot* reader = StageList::PlistRoot::create(1);
    ASSERT_NE(reader, nullptr);
    e2d::__Array* list = reader->getConversation("10");
    EXPECT_NE(StageList::getEntry(list, 0), nullptr);
    EXPECT_EQ(StageList::getEntry(list, 1), nullptr) << "not a dictionary";
    EXPECT_EQ(StageList::getEntry(list, 2), nullptr);
    EXPECT_EQ(StageList::getEntry(list, -1), nullptr);
    EXPECT_EQ(StageList::getEntry(nullptr, 0), nullptr);
    // A null entry gives each getter's default: empty text, false and -1.
    EXPECT_EQ(StageList::getMessage(nullptr), "");
    EXPECT_FALSE(StageList::getShadow(nullptr));
    EXPECT_EQ(StageList::getImage1(nullptr), -1);
}

} // namespace
