// The node tests' pack: fonts under the game's names, found the way the game finds them.
#include <gtest/gtest.h>

#include "foundation/io/FileUtils.h"
#include "support/FileHelpers.h"
#include "support/TestFonts.h"
#include "support/game/ScreenFixture.h"

namespace {

using namespace e2d_test;

using FixturePackTest = ScreenFixture;

TEST_F(FixturePackTest, TheGameFontsAreFoundByTheirBareNames)
{
    ASSERT_TRUE(pack.copyFonts());
    const std::string source = readFile(testFontPath(TestFont::WenQuanYiMicroHei));
    ASSERT_FALSE(source.empty());
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    for (const std::string& name : FixturePack::gameFontNames())
    {
        SCOPED_TRACE(name);
        const std::string path = files->fullPathForFilename(name);
        EXPECT_EQ(path, pack.root() + "/fonts/" + name);
        EXPECT_TRUE(readFile(path) == source) << "a copy of the installed font";
    }
}

} // namespace
