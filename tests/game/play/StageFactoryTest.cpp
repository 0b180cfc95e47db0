// The stage factory: which chapter the saved act, route and letter name, and chapters made only
// through their class's creator.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "story/StageFactory.h"
#include "support/LogLines.h"
#include "support/game/ScriptedTestStage.h"
#include "StageTestSupport.h"

namespace {

using namespace e2d_test;

// One table row: the saved route, act and letter handed to stageKeyFor, and the chapter key the
// factory must answer for them.
struct KeyCase
{
    int route;
    int act;
    const char* letter;
    const char* key; // null: no chapter
};

/** Its row in test names and messages. */
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << "route " << c.route << ", act " << c.act << ", branch \"" << c.letter << "\"";
}

// Holds no state of its own; the test below runs once for each KeyCase row, and PrintTo names that
// row in the output.
class StageKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(StageKeyTest, TheSavedProgressNamesOneChapterOrNone)
{
    const KeyCase c = GetParam();
    const char* key = StageFactory::stageKeyFor(c.route, c.act, c.letter);
    // A null expectation is checked by pointer, so the streamed key only reaches the failure
    // message when the factory answered a string it should not have.
    if (!c.key)
        EXPECT_EQ(key, nullptr) << key;
    else
        EXPECT_STREQ(key, c.key);
}

// By these rows, acts 7 and 17 answer a plain key even with route -1 or the letter "b", while acts
// 18 to 21 answer a key qualified by a name only for some route and letter pairs. Acts 0 and 22,
// route 0 at act 18, route 4, an upper-case "A" and an empty letter at act 19 all give no chapter.
INSTANTIATE_TEST_SUITE_P(
    Progress, StageKeyTest,
    ::testing::Values(KeyCase{1, 0, "a", nullptr}, KeyCase{1, 22, "a", nullptr},
                      KeyCase{-1, 7, "", "Stage7Layer"}, KeyCase{3, 17, "b", "Stage17Layer"},
                      KeyCase{0, 18, "", nullptr}, KeyCase{2, 18, "b", "act_Medjed::Stage18Layer"},
                      KeyCase{2, 19, "A", nullptr}, KeyCase{2, 19, "", nullptr},
                      KeyCase{3, 19, "b", "act_Anubis::Stage19bLayer"},
                      KeyCase{1, 20, "b", "act_Horus::Stage20bLayer"},
                      KeyCase{2, 20, "b", nullptr}, KeyCase{3, 20, "a", "act_Anubis::Stage20aLayer"},
                      KeyCase{1, 21, "a", nullptr}, KeyCase{2, 21, "a", "act_Medjed::Stage21aLayer"},
                      KeyCase{3, 21, "b", nullptr}, KeyCase{4, 19, "a", nullptr}));

// The factory's list holds 32 keys and no duplicates. Sweeping every act from -1 to 23, route from
// -1 to 4 and letter from "", "a", "b" and "c" (600 calls) must reach exactly that set, so no
// listed key is unreachable and no reachable key is unlisted.
TEST(StageFactoryKeysTest, ThirtyTwoChaptersEachOnceAndEachReachable)
{
    // Asserted first, so the pointer range below is never built from a wrong count.
    ASSERT_EQ(StageFactory::keyCount(), 32);
    // The set drops repeats, so its size of 32 on the next line shows each key appears once.
    std::set<std::string> keys(StageFactory::keys(), StageFactory::keys() + StageFactory::keyCount());
    EXPECT_EQ(keys.size(), 32u);
    std::set<std::string> reached;
    for (int act = -1; act <= 23; ++act)
        for (int route = -1; route <= 4; ++route)
            for (const char* letter : {"", "a", "b", "c"})
                if (const char* key = StageFactory::stageKeyFor(route, act, letter))
                    reached.insert(key);
    EXPECT_EQ(reached, keys);
}

// Forgets every creator set for testing before the screen goes, so a creator replaced or removed
// in one test does not reach the next.
class StageFactoryTest : public ScreenFixture
{
protected:
    void TearDown() override
    {
        StageFactory::forgetCreatorsForTesting();
        ScreenFixture::TearDown();
    }
};

TEST_F(StageFactoryTest, AChapterComesFromItsCreatorWithTheCurtainHidden)
{
    // The scripted stage serves as the chapter under the key Stage2Layer; route -1, act 2 and the
    // empty letter must lead to that key.
    ScriptedTestStage::install("Stage2Layer", ScriptedTestStage::fixtureAct2());
    StageLayer* stage = createStageLayer(-1, 2, "");
    ASSERT_NE(stage, nullptr);
    // The description names the chapter's key and the tag -1.
    EXPECT_EQ(stage->getDescription(), "<Stage2Layer | Tag = -1>");
    // The curtain comes hidden but fully opaque at 255, and the cover layer is hidden too.
    EXPECT_FALSE(stage->getBlackOutLayer()->isVisible());
    EXPECT_EQ(stage->getBlackOutLayer()->getOpacity(), 255);
    EXPECT_FALSE(stage->getCoverLayer()->isVisible());
}

// Both ways of failing return null and log exactly one line each: progress that names no chapter,
// and a key whose creator is null.
TEST_F(StageFactoryTest, NoChapterOrNoCreatorGivesNullWithOneLogLine)
{
    LogLines log;
    // Route 1, act 21, "a" is also a no-chapter row in the key table above.
    EXPECT_EQ(createStageLayer(1, 21, "a"), nullptr);
    EXPECT_EQ(log.countContaining("no chapter plays act 21 of route 1 with the letter \"a\""), 1)
        << log.joined();
    // TearDown forgets this null creator again.
    StageFactory::setCreatorForTesting("Stage4Layer", nullptr);
    EXPECT_EQ(createStageLayer(1, 4, ""), nullptr);
    EXPECT_EQ(log.countContaining("the chapter Stage4Layer has no creator"), 1) << log.joined();
}

} // namespace
