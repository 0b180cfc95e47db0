// A system-font label whose text has nothing to draw: edit fields and empty titles show such
// texts all the time.

#include <gtest/gtest.h>

#include <string>

#include "LabelTestSupport.h"
#include "support/LogLines.h"
#include "text/Label.h"

namespace {

using e2d::Label;
using e2d::Size;

class LabelBlankTextTest : public e2d_test::LabelFixture
{
};

TEST_F(LabelBlankTextTest, AnEmptyOrBlankTextShowsNothingWithoutALogLineAndAnEmptyBox)
{
    e2d_test::LogLines log;
    Label* label = Label::createWithSystemFont("word", "", 16);
    ASSERT_GT(label->getContentSize().width, 0.0f);
    for (const char* blank : {"", " ", "   ", "\xE3\x80\x80"}) // the last one U+3000
    {
        label->setString(blank);
        EXPECT_TRUE(label->getContentSize().equals(Size::ZERO)) << '"' << blank << '"';
        EXPECT_EQ(label->getTextSprite(), nullptr);
    }
    EXPECT_TRUE(log.lines().empty());

    // With dimensions the box keeps them.
    Label* boxed = Label::createWithSystemFont(" ", "", 16, Size(50, 20));
    EXPECT_TRUE(boxed->getContentSize().equals(Size(50, 20)));
    boxed->setString("x");
    EXPECT_TRUE(boxed->getContentSize().equals(Size(50, 20)));
    EXPECT_NE(boxed->getTextSprite(), nullptr);
}

} // namespace
