/*
 * Checks the act-keyed alternatives plist reader against a fixture file written in SetUp. The
 * file's act3 dictionary maps question keys to lists of choice dictionaries, with malformed
 * entries beside good ones, and its act5 entry is not a dictionary. Each test creates a PlistRoot
 * for an act, finds a question array by its exact string key, then reads choices by index through
 * the static getters. Those getters fall back to empty text and -1 points. The last test rewrites
 * the file to show that each create reads it again.
 */
#include <gtest/gtest.h>

#include <string>

#include "StoryTestSupport.h"
#include "foundation/base/Value.h"
#include "story/AlternativeList.h"
#include "support/game/FixturePack.h"

using e2d::Value;
using e2d::ValueMap;
using e2d::ValueVector;

namespace {

using namespace e2d_test;

class AlternativeListTest : public StoryFixture
{
protected:
    void SetUp() override
    {
        // Four choices cover the cases AnswerFields reads: a string POINT "3", an integer POINT 3,
        // a POINT "12abc" with no text or character, and a TEXT that holds a dictionary instead of
        // a string.
        const ValueVector question1 = {
            Value(ValueMap{{"TEXT", Value("是")}, {"CHARACTER", Value("荷鲁斯")}, {"POINT", Value("3")}}),
            Value(ValueMap{{"TEXT", Value("否")}, {"CHARACTER", Value("梅杰德")}, {"POINT", Value(3)}}),
            Value(ValueMap{{"POINT", Value("12abc")}}),
            Value(ValueMap{{"TEXT", Value(ValueMap{})}}),
        };
        const ValueVector question2 = {Value(ValueMap{{"TEXT", Value("二")}})};
        // Keys are matched as exact strings, so "02" is not found as "2" and "1" is not found as
        // "01". Key "4" holds a string instead of a list, so it must yield no question.
        const ValueMap act3{{"1", Value(question1)}, {"02", Value(question2)}, {"4", Value("not a list")}};
        pack.writePlist("plist/alternative.plist",
                        Value(ValueMap{{"act3", Value(act3)}, {"act5", Value("not a dictionary")}}));
    }

    // SetUp writes the alternatives plist through this pack, and the test bodies then expect
    // PlistRoot::create to read that file.
    FixturePack pack;
};

TEST_F(AlternativeListTest, AReaderNeedsItsActsEntry)
{
    AlternativeList::PlistRoot* reader = AlternativeList::PlistRoot::create(3);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getAct(), 3);
    EXPECT_NE(reader->getActDictionary(), nullptr);
    EXPECT_EQ(AlternativeList::PlistRoot::create(4), nullptr) << "no entry";
    EXPECT_EQ(AlternativeList::PlistRoot::create(5), nullptr) << "not a dictionary";
}

TEST_F(AlternativeListTest, AMissingFileGivesNoReader)
{
    // The test expects create to see this empty pack, not the file SetUp wrote, so creation gives
    // null.
    FixturePack empty;
    EXPECT_EQ(AlternativeList::PlistRoot::create(3), nullptr);
}

TEST_F(AlternativeListTest, QuestionsAreFoundByTheirTextKey)
{
    AlternativeList::PlistRoot* reader = AlternativeList::PlistRoot::create(3);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(reader->getQuestion("1"), nullptr);
    EXPECT_EQ(reader->getQuestion("01"), nullptr);
    EXPECT_EQ(reader->getQuestion("2"), nullptr) << "stored as \"02\"";
    EXPECT_NE(reader->getQuestion("02"), nullptr);
    EXPECT_EQ(reader->getQuestion("4"), nullptr) << "not a list";
    EXPECT_EQ(reader->getQuestion(""), nullptr);
    EXPECT_EQ(reader->getQuestion("9"), nullptr);
}

TEST_F(AlternativeListTest, AnswerFields)
{
    AlternativeList::PlistRoot* reader = AlternativeList::PlistRoot::create(3);
    ASSERT_NE(reader, nullptr);
    e2d::__Array* question = reader->getQuestion("1");

    struct Row
    {
        std::string text, character;
        int point;
    };
    // Expected values by index. "12abc" reads as its leading 12. A dictionary TEXT, a missing TEXT
    // and a missing CHARACTER all read as empty strings. A missing POINT gives -1.
    const Row rows[] = {{"是", "荷鲁斯", 3}, {"否", "梅杰德", 3}, {"", "", 12}, {"", "", -1}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const e2d::__Dictionary* choice = AlternativeList::getChoice(question, i);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(AlternativeList::getText(choice), rows[i].text);
        EXPECT_EQ(AlternativeList::getCharacter(choice), rows[i].character);
        EXPECT_EQ(AlternativeList::getPoint(choice), rows[i].point);
    }
    // Indices outside 0..3 and a null question give null instead of failing. getPoint on null
    // gives the same -1 as a missing POINT.
    EXPECT_EQ(AlternativeList::getChoice(question, 4), nullptr) << "past the end";
    EXPECT_EQ(AlternativeList::getChoice(question, -1), nullptr);
    EXPECT_EQ(AlternativeList::getChoice(nullptr, 0), nullptr);
    EXPECT_EQ(AlternativeList::getPoint(nullptr), -1);
}

TEST_F(AlternativeListTest, EachCreationReadsTheFileAgain)
{
    // Replacing the file between creations drops act3, so a reader created afterwards sees only
    // act7.
    pack.writePlist("plist/alternative.plist", Value(ValueMap{{"act7", Value(ValueMap{})}}));
    EXPECT_EQ(AlternativeList::PlistRoot::create(3), nullptr);
    EXPECT_NE(AlternativeList::PlistRoot::create(7), nullptr);
}

} // namespace
