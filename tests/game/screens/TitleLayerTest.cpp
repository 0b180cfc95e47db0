// The title screen: the start button opens the title menu once, the heart-effect notice after the
// first good ending, and the margins above everything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "screens/AlertLayerEx.h"
#include "screens/BackMarginLayer.h"
#include "screens/TitleLayer.h"
#include "story/SaveDataManager.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/ScreenDoubles.h"
#include "text/Label.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;

// Runs the title scene in the test world and finds its notice by tag. The tests read counts by
// name from the ScreenDoubles member, such as how often the title menu was opened.
class TitleLayerTest : public GameScreenFixture
{
protected:
    // Each call builds a new title scene and runs it. The tests use a second call as a later visit
    // to the title.
    TitleLayer* showTitle()
    {
        TitleLayer* title = TitleLayer::createScene();
        world().runScene(title);
        return title;
    }

    // Looks the notice up by the title's notice tag, so the result is null when no notice was
    // added or once it has been removed.
    AlertLayerEx* notice() const { return find<AlertLayerEx>(std::to_string(TitleLayer::kTagNotice)); }

    ScreenDoubles doubles;
};

// The first tap opens the title menu and plays the enter effect once. The second tap on the same
// path must not open another menu or replay the effect, because the open menu takes it.
TEST_F(TitleLayerTest, ATapOpensOneTitleMenuAndTheMenuTakesTheNextTap)
{
    showTitle();
    EXPECT_EQ(audio.count("playBackgroundMusic BGM_1.mp3 loop=1"), 1);
    tap("2/1");
    // The bridge records the screen ids in the order they are reported: 1 first, then 0.
    EXPECT_THAT(bridge.bridge().getCalls(), ElementsAre("setScene(1)", "setScene(0)"));
    EXPECT_EQ(audio.count("playEffect SE_Enter2.mp3"), 1);
    EXPECT_EQ(doubles.count("title menu"), 1);
    EXPECT_NE(find<e2d::Node>("9"), nullptr);
    tap("2/1");
    EXPECT_EQ(doubles.count("title menu"), 1);
    EXPECT_EQ(audio.count("playEffect SE_Enter2.mp3"), 1);
}

// One row: the clear count written before the title opens, whether the pop-up flag is set, and
// whether a notice is expected.
struct NoticeCase
{
    int clears;
    bool poppedUp;
    bool shown;
};

/** Its row in test names and messages. */
void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.clears << " good endings, " << (c.poppedUp ? "popped up before" : "not popped up");
}

class TitleNoticeTest : public TitleLayerTest, public ::testing::WithParamInterface<NoticeCase>
{
};

// The notice must stand exactly when `shown` says so. With a notice, its message label must carry
// the title's notice text.
TEST_P(TitleNoticeTest, TheNoticeComesAfterTheFirstGoodEndingUntilItIsClosed)
{
    const NoticeCase c = GetParam();
    SaveDataManager::setClearCount(c.clears);
    if (c.poppedUp)
        SaveDataManager::setClearPopUp(true);
    showTitle();
    ASSERT_EQ(notice() != nullptr, c.shown);
    if (c.shown)
    {
        EXPECT_EQ(dynamic_cast<e2d::Label*>(notice()->getChildByTag(AlertLayerEx::kTagMessage))
                      ->getString(),
                  TitleLayer::kNoticeText);
    }
}

// Only the row {1, false} expects a notice. With 0 clears the flag makes no difference, and with 1
// clear a set flag keeps the notice away.
INSTANTIATE_TEST_SUITE_P(Records, TitleNoticeTest,
                         ::testing::Values(NoticeCase{0, false, false}, NoticeCase{0, true, false},
                                           NoticeCase{1, false, true}, NoticeCase{1, true, false}));

TEST_F(TitleLayerTest, TheNoticeReturnsOnEveryVisitUntilItsButtonIsPressed)
{
    SaveDataManager::setClearCount(1);
    TitleLayer* first = showTitle();
    ASSERT_NE(notice(), nullptr);
    // Entering again while it stands adds no second one.
    first->onEnterTransitionDidFinish();
    // Counts every child that carries the notice tag, so a second notice added on re-entry would
    // show up as 2.
    int notices = 0;
    for (e2d::Node* child : first->getChildren())
        notices += child->getTag() == TitleLayer::kTagNotice;
    EXPECT_EQ(notices, 1);

    // A new visit without pressing the button brings the notice back. Pressing its button removes
    // it and sets the pop-up flag, and the visit after that shows none.
    showTitle();
    ASSERT_NE(notice(), nullptr) << "not pressed: it comes again";
    tap("10/7/5");
    EXPECT_EQ(notice(), nullptr);
    EXPECT_TRUE(SaveDataManager::getClearPopUp());
    showTitle();
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(TitleLayerTest, TheMarginsLieAboveTheMenuAndTheNotice)
{
    SaveDataManager::setClearCount(1);
    TitleLayer* title = showTitle();
    ASSERT_NE(notice(), nullptr);
    // The notice is modal: the start button is pressed behind it.
    std::string failure;
    // tap writes into `failure` when the tap cannot be made. Here the tap succeeds, but the notice
    // must swallow it, so no menu appears.
    ASSERT_TRUE(world().tap("2/1", &failure)) << failure;
    EXPECT_EQ(find<e2d::Node>("9"), nullptr) << "the notice took the tap";
    // Calls the start handler directly to open the menu under the notice, since a tap cannot get
    // past the notice.
    title->startTouched(nullptr);
    ASSERT_NE(find<e2d::Node>("9"), nullptr);
    int topmost = -1;
    e2d::Node* top = nullptr;
    // Keeps the child with the highest local z-order; on a tie, `>=` keeps the later child. That
    // child must be the margins layer, at a z equal to the margins tag.
    for (e2d::Node* child : title->getChildren())
    {
        if (child->getLocalZOrder() >= topmost)
        {
            topmost = child->getLocalZOrder();
            top = child;
        }
    }
    EXPECT_NE(dynamic_cast<BackMarginLayer*>(top), nullptr);
    EXPECT_EQ(topmost, TitleLayer::kTagMargins);
}

} // namespace
