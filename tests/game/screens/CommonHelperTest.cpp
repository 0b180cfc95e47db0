#include <gtest/gtest.h>

#include <string>

#include "screens/CommonHelper.h"

namespace {

TEST(CommonHelperTest, ReplaceAll)
{
    struct Row
    {
        std::string text, pattern, replacement, result;
    };
    const Row rows[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"aaa", "a", "aa", "aaaaaa"},        // the replacement holds the pattern: one pass
        {"aaaa", "aa", "b", "bb"},           // matches do not overlap
        {"abc", "", "x", "abc"},             // an empty pattern changes nothing
        {"", "a", "b", ""},
        {"abc", "abcd", "x", "abc"},         // longer than the text
        {"xyx", "x", "", "y"},
        {"你好你好", "你", "您", "您好您好"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text + " / " + row.pattern);
        EXPECT_EQ(CommonHelper::replaceAll(row.text, row.pattern, row.replacement), row.result);
    }
}

TEST(CommonHelperTest, NamePlaceholders)
{
    struct Row
    {
        std::string text, surname, given, result;
    };
    const Row rows[] = {
        {"*苗字**名前*", "郁田", "奈奈", "郁田奈奈"},
        {"没有名字。", "郁田", "奈奈", "没有名字。"},
        {"*名前*，*苗字*同学，*名前*！", "山", "花", "花，山同学，花！"},
        // The surname goes first, so a surname that looks like the other placeholder is filled.
        {"*苗字*", "*名前*", "奈奈", "奈奈"},
        {"*名前*", "郁田", "*苗字*", "*苗字*"},
        {"*苗字", "郁田", "奈奈", "*苗字"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CommonHelper::replaceNamePlaceholders(row.text, row.surname, row.given), row.result);
    }
}

} // namespace
