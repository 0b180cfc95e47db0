// The story's cycle by real taps on the fixture pack, at three frame sizes: title, play, a
// question, the act's end, the chapter end, the next act, the good ending, the chapter end of the
// finished run and back to the title.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "director/Director.h"
#include "scene/TransitionFade.h"
#include "screens/ChapterEndLayer.h"
#include "screens/LoadingLayer.h"
#include "screens/TitleLayer.h"
#include "screens/TitleMenuLayer.h"
#include "story/StoryScenes.h"
#include "story/TimersManager.h"
#include "support/ResourceWatch.h"
#include "PlayTestSupport.h"

namespace {

using namespace e2d_test;

struct FrameSize
{
    int width;
    int height;
    /** The product's screens where they exist (loading, mascot, ...), else only doubles. */
    bool productScreens = false;
};

// Test names and logs show the size, not the padding bytes of the struct.
void PrintTo(const FrameSize& size, std::ostream* os)
{
    *os << size.width << "x" << size.height << (size.productScreens ? " with the product's screens" : "");
}

class CycleTest : public PlayFixture, public ::testing::WithParamInterface<FrameSize>
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options options = PlayFixture::options();
        options.frameWidth = GetParam().width;
        options.frameHeight = GetParam().height;
        return options;
    }

    template <typename T>
    bool waitFor(float limit)
    {
        return world().advanceUntil(
            [this]() { return dynamic_cast<T*>(world().runningScene()) != nullptr; }, limit);
    }

    /** Taps lines until none is open or the limit is reached; the lines read. */
    int playLines(int limit)
    {
        int read = 0;
        while (window() && read < limit)
        {
            playLine();
            ++read;
        }
        return read;
    }

    /** The chapter end's button by its place in the menu (0 the first shown). */
    void tapChapterEndButton(int index)
    {
        e2d::Node* menu = find<e2d::Node>("1/3");
        ASSERT_NE(menu, nullptr);
        menu->getChildren().at(index)->setTag(100 + index);
        tap("1/3/" + std::to_string(100 + index));
    }
};

TEST_P(CycleTest, TitleToTwoActsAndBackByTaps)
{
    if (GetParam().productScreens)
        doubles.useProductScreens();
    SaveDataManager::writeNewGame("小明", "王");
    ResourceWatch resources;
    world().runScene(TitleLayer::createScene());
    tap("2/1");
    if (GetParam().productScreens)
        ASSERT_NE(find<TitleMenuLayer>(std::to_string(TitleLayer::kTagTitleMenu)), nullptr)
            << world().sceneGraph();
    else
        ASSERT_EQ(doubles.count("title menu"), 1);
    // The title menu's continue: a game scene after a 0.8 s fade.
    world().director()->replaceScene(
        e2d::TransitionFade::create(0.8f, StoryScenes::createGameScene(0)));
    ASSERT_TRUE(waitFor<GameScene>(1.5f));

    // Act 1: conversation 10, a black-out, 20 and its question.
    EXPECT_EQ(playLines(3), 3);
    EXPECT_TRUE(world().advanceUntil([this]() { return window() != nullptr; }, 2.0f));
    EXPECT_EQ(gameLayer()->getConversationId(), 20);
    EXPECT_EQ(playLines(2), 2);
    ASSERT_TRUE(world().advanceUntil([this]() { return find<e2d::Node>("1/4") != nullptr; }, 1.0f))
        << world().sceneGraph();
    answer(1);
    EXPECT_EQ(SaveDataManager::getAlternativePoint(0, 1), 2) << "去图书馆 raises Horus by 2";
    EXPECT_EQ(gameLayer()->getConversationId(), 1000);
    playLines(2); // 1000, then its still and 10000 after 1.25 s
    ASSERT_TRUE(world().advanceUntil([this]() { return window() != nullptr; }, 2.0f));
    EXPECT_TRUE(SaveDataManager::getStillRemoval(1, 1));
    playLines(2);
    EXPECT_EQ(SaveDataManager::getAct(0), 2) << "the act's end moved slot 0 on";
    EXPECT_EQ(SaveDataManager::getConversationID(0), -1);

    // The chapter end after 2 s and its fade; the next story for a heart.
    ASSERT_TRUE(waitFor<e2d::Scene>(0.1f));
    ASSERT_TRUE(world().advanceUntil(
        [this]() { return find<ChapterEndLayer>("1") != nullptr && !find<ChapterEndLayer>("1")->isGameOver() &&
                          dynamic_cast<e2d::TransitionScene*>(world().runningScene()) == nullptr; },
        3.0f));
    tapChapterEndButton(0);
    tap("1/10/7/5");
    EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), 4);
    if (GetParam().productScreens)
    {
        EXPECT_NE(find<LoadingLayer>("LoadingLayer"), nullptr) << world().sceneGraph();
        EXPECT_EQ(doubles.count("loading"), 0);
    }
    // The loading screen takes up to 5 s, then a 0.8 s fade and the act's start.
    ASSERT_TRUE(world().advanceUntil(
        [this]() { return scene() != nullptr && window() != nullptr; }, 8.0f));

    // Act 2: two conversations and the good ending, ended by a tap.
    EXPECT_EQ(gameLayer()->getConversationId(), 10);
    playLines(2);
    playLines(2);
    advance(1.5f);
    world().tapAt(world().designSize().width * 0.5f, 300);
    EXPECT_EQ(SaveDataManager::getClearCount(), 1);
    EXPECT_EQ(SaveDataManager::getAct(0), 0) << "the run is over";

    // The chapter end of the finished run offers the way back only.
    ASSERT_TRUE(world().advanceUntil(
        [this]() { return find<ChapterEndLayer>("1") != nullptr &&
                          dynamic_cast<e2d::TransitionScene*>(world().runningScene()) == nullptr; },
        3.0f));
    EXPECT_TRUE(find<ChapterEndLayer>("1")->isGameOver());
    if (find<e2d::Node>("1/10"))
        tap("1/10/7/6"); // no review now
    tapChapterEndButton(0);
    EXPECT_TRUE(waitFor<TitleLayer>(1.5f));
    EXPECT_TRUE(resources.clean()) << resources.describe();
}

INSTANTIATE_TEST_SUITE_P(Frames, CycleTest,
                         ::testing::Values(FrameSize{320, 568}, FrameSize{640, 1136},
                                           FrameSize{768, 1024}, FrameSize{640, 1136, true},
                                           FrameSize{768, 1024, true}),
                         [](const ::testing::TestParamInfo<FrameSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) +
                                    (info.param.productScreens ? "_productScreens" : "");
                         });

} // namespace
