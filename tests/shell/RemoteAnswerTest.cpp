/*
 * Checks RemoteAnswer::parse and its readers. text() writes each value in text form, number()
 * reduces it to a truncated and clamped int, and has() tells whether a field is present. Reals
 * must read the same under a comma-decimal locale. Parse must refuse bodies that are malformed,
 * not objects, too deep, or that give known fields the wrong kind or size of value, and it must
 * give a reason each time.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/RemoteAnswer.h"
#include "support/LocaleGuard.h"

namespace {

// Parses a body that must be accepted, printing parse's reason if it is not.
RemoteAnswer parsed(const std::string& body)
{
    RemoteAnswer answer;
    std::string reason;
    EXPECT_TRUE(RemoteAnswer::parse(body.data(), body.size(), &answer, &reason)) << reason;
    return answer;
}

TEST(RemoteAnswerTest, ReadingRules)
{
    const RemoteAnswer answer = parsed(
        R"({"s":"N","i":42,"neg":-7,"r":1.5,"tiny":0.1,"big":1e21,"t":true,"f":false,)"
        R"("n":null,"num":"12","lead":" 34abc","word":"abc","trunc":-2.9,"empty":"",)"
        R"("nested":{"x":[1]}})");
    struct Case
    {
        const char* field;
        const char* text;
        int number;
    };
    // Strings read as given; true and false read as "1" and "0"; null, missing and nested values
    // read as "(null)". number() truncates toward zero (1.5 → 1, -2.9 → -2) and clamps 1e21 to
    // INT_MAX. From a string it reads a leading integer after spaces (" 34abc" → 34), and gives 0
    // when there is none.
    const Case cases[] = {
        {"s", "N", 0},          {"i", "42", 42},        {"neg", "-7", -7},
        {"r", "1.5", 1},        {"tiny", "0.1", 0},     {"big", "1e+21", 2147483647},
        {"t", "1", 1},          {"f", "0", 0},          {"n", "(null)", 0},
        {"missing", "(null)", 0}, {"num", "12", 12},    {"lead", " 34abc", 34},
        {"word", "abc", 0},     {"trunc", "-2.9", -2},  {"empty", "", 0},
        {"nested", "(null)", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(answer.text(c.field), c.text);
        EXPECT_EQ(answer.number(c.field), c.number);
    }
    // has() is true for an explicit null, and false both for an absent field and for a nested
    // object.
    EXPECT_TRUE(answer.has("n"));
    EXPECT_FALSE(answer.has("missing"));
    EXPECT_FALSE(answer.has("nested"));
}

TEST(RemoteAnswerTest, RealsReadTheSameUnderAGermanLocale)
{
    E2D_REQUIRE_COMMA_LOCALE(german);
    // "3,5" reads as 3: the comma ends the number and is not taken as a decimal point.
    const RemoteAnswer answer = parsed(R"({"r":2.25,"s":"3,5"})");
    EXPECT_EQ(answer.text("r"), "2.25");
    EXPECT_EQ(answer.number("s"), 3);
}

TEST(RemoteAnswerTest, RefusedBodies)
{
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    // Refused: non-JSON, empty, and non-object tops; an array or object in a known field; known
    // fields beyond int range (2^40, -3e9, 1e12); invalid UTF-8; a duplicate key; and text after
    // the object.
    const char* bodies[] = {
        "not json",
        "",
        "[1,2]",
        "\"text\"",
        "42",
        R"({"splashFrequency":[1]})",
        R"({"bannerType":{}})",
        R"({"splashFrequency":1099511627776})",
        R"({"incentiveRateA":-3000000000})",
        R"({"videoFrequency":1e12})",
        "{\"newsType\":\"\xC3\x28\"}",
        R"({"flg":"1","flg":"0"})",
        R"({"flg":"1"} trailing)",
    };
    for (const char* body : bodies)
    {
        SCOPED_TRACE(body);
        RemoteAnswer answer;
        std::string reason;
        EXPECT_FALSE(RemoteAnswer::parse(body, std::string(body).size(), &answer, &reason));
        EXPECT_FALSE(reason.empty());
    }
    RemoteAnswer answer;
    std::string reason;
    // 10000 nested arrays must also be refused. Only the refusal is checked here, not the reason.
    EXPECT_FALSE(RemoteAnswer::parse(deep.data(), deep.size(), &answer, &reason));
}

// Unknown fields may hold arrays, objects and out-of-range numbers. Such a field still reads as
// text, and its number is clamped to INT_MAX.
TEST(RemoteAnswerTest, UnknownFieldsOfAnyKindDoNotRefuseTheAnswer)
{
    const RemoteAnswer answer =
        parsed(R"({"flg":"1","extra":[1,2,{"a":1099511627776}],"huge":1099511627776})");
    EXPECT_EQ(answer.text("flg"), "1");
    EXPECT_EQ(answer.text("huge"), "1099511627776");
    EXPECT_EQ(answer.number("huge"), 2147483647);
}

} // namespace
