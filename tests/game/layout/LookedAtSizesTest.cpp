// The window sizes the layout check looks at, each for the kind of window it stands for. A size
// dropped from the list would leave its kind of window unlooked at with every look still passing,
// so each is pinned here with its reason, and every look of the real screens and the launch's
// window must run at it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

using namespace e2d_test;

struct Intended
{
    FrameSize size;
    const char* why;
};

std::string nameOf(const FrameSize& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

const std::vector<Intended>& intendedSizes()
{
    static const std::vector<Intended> sizes = {
        {{640, 1136}, "the phone the canvas is drawn for, two pixels a point"},
        {{480, 852}, "the phone at one and a half pixels a point, the canvas's own proportion"},
        {{768, 1024}, "the nearly square tablet"},
        {{320, 568}, "the design resolution itself, a pixel a point"},
        {{1280, 720}, "a desktop window wider than tall"},
        {{1920, 1080}, "a full HD desktop window"},
        {{852, 480}, "the phone turned on its side"},
        {{900, 960}, "a nearly square desktop window"},
        {{360, 800}, "a tall, narrow phone: the canvas whole with bars above and below"},
        {{300, 900}, "a window far narrower than the canvas, under a pixel a point"},
    };
    return sizes;
}

/** The names of the tests of the suite (without their size), and the sizes each runs at. */
std::map<std::string, std::set<std::string>> sizesOfSuite(const std::string& suite)
{
    std::map<std::string, std::set<std::string>> tests;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const ::testing::TestSuite& s = *unit.GetTestSuite(i);
        if (suite != s.name())
            continue;
        for (int j = 0; j < s.total_test_count(); ++j)
        {
            const std::string name = s.GetTestInfo(j)->name();
            const size_t slash = name.rfind('/');
            if (slash != std::string::npos)
                tests[name.substr(0, slash)].insert(name.substr(slash + 1));
        }
    }
    return tests;
}

TEST(LookedAtSizes, AreTheIntendedSizesEachWithItsReason)
{
    std::set<std::string> tested;
    for (const FrameSize& size : testedFrameSizes())
        tested.insert(nameOf(size));
    std::set<std::string> intended;
    for (const Intended& i : intendedSizes())
    {
        intended.insert(nameOf(i.size));
        EXPECT_TRUE(tested.count(nameOf(i.size)))
            << "the layout check no longer looks at " << nameOf(i.size) << ": " << i.why;
    }
    for (const std::string& size : tested)
        EXPECT_TRUE(intended.count(size)) << "the layout check looks at " << size
                                          << ", which is not pinned here with the kind of window it stands for";
}

TEST(LookedAtSizes, EveryLookOfTheRealScreensAndTheLaunchsWindowRunsAtEachSize)
{
    for (const char* suite : {"Frames/ScreensFit", "Frames/LookWindow"})
    {
        SCOPED_TRACE(suite);
        const std::map<std::string, std::set<std::string>> tests = sizesOfSuite(suite);
        ASSERT_FALSE(tests.empty()) << "no test of " << suite << " is instantiated at any size";
        for (const auto& test : tests)
        {
            for (const Intended& i : intendedSizes())
                EXPECT_TRUE(test.second.count(nameOf(i.size)))
                    << suite << "." << test.first << " does not run at " << nameOf(i.size) << ": " << i.why;
        }
    }
}

} // namespace
