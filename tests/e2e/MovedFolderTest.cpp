// A data folder moved away under a running game (removed, renamed, replaced by a copy, or a link
// to it pointed elsewhere): the game writes only into the folder it claimed, so a second game
// started on the path runs and keeps every save it makes, and the first says once, in its message
// box, that it cannot save, and plays on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "foundation/io/FolderClaim.h"
#include "story/ConversationLogPlist.h"
#include "story/GameLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "story/StoryScenes.h"
#include "story/TimersManager.h"
#include "support/FileHelpers.h"
#include "support/FolderMoves.h"
#include "support/LogLines.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/WrittenStates.h"
#include "support/game/GameScreenFixture.h"

namespace {

using namespace e2d_test;
namespace fs = std::filesystem;

class MovedFolderTest : public GameScreenFixture, public ::testing::WithParamInterface<FolderMove>
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options o = GameScreenFixture::options();
        o.resources = generatedPack();
        return o;
    }

    /** The XDG_DATA_HOME of the game. */
    std::string dataHome() const
    {
        const std::string folder = home.dataFolder();
        return folder.substr(0, folder.size() - std::string("velmor/").size());
    }

    /** The second game: the autoplay started on the same XDG_DATA_HOME, a new game played for
     *  some seconds of game time, its saves made through the in-game menu as a player's. */
    ProgramRun runSecondGame()
    {
        const std::string cache = output.file("cache");
        const std::string pack = generatedPack();
        fs::create_directories(cache);
        return runProgram(VELMOR_AUTOPLAY,
                          {"--seed", "4", "--epoch", "1700000000", "--seconds", "20", "--new-game"},
                          {{"XDG_DATA_HOME", dataHome().c_str()},
                           {"XDG_CACHE_HOME", cache.c_str()},
                           {"E2D_RESOURCES", pack.c_str()},
                           {"E2D_KILL_AT_WRITE", nullptr},
                           {"E2D_KILL_BETWEEN", nullptr}});
    }

    /** The conversation and line shown. */
    std::pair<int, int> position() const
    {
        auto* layer = find<GameLayer>("1");
        return layer ? std::make_pair(layer->getConversationId(), layer->getMessageIndex())
                     : std::make_pair(-1, -1);
    }

    TempDir output;
};

TEST_P(MovedFolderTest, TheSecondGamesSavesSurviveAndTheFirstPlaysOnUnsaved)
{
    const FolderMove& move = GetParam();
    const std::string base = dataHome().substr(0, dataHome().size() - 1);
    const std::string folder = base + "/velmor";
    fs::remove_all(folder);
    makeDataFolder(move, base);
    home.restart();
    // The first game claims its folder as velmor does, and continues a game in progress.
    e2d::FolderClaim claim;
    ASSERT_EQ(claim.claim(folder), e2d::FolderClaim::Result::Claimed);
    SaveDataManager::writeNewGame("花子", "山田");
    TimersManager::getInstance()->addSlots(TimersManager::kHearts, 5);
    world().runScene(StoryScenes::createGameScene(0));
    ASSERT_TRUE(world().advanceUntil([this] { return find<e2d::Node>("1/3") != nullptr; }, 10.0f))
        << world().sceneGraph();
    playLine();
    ASSERT_EQ(position().second, 1);

    move.away(base);
    const WrittenStates::Files movedAway =
        fs::exists(folder + ".moved") ? WrittenStates::filesOf(folder + ".moved") : WrittenStates::Files();
    const ProgramRun second = runSecondGame();
    ASSERT_EQ(second.exitCode, 0) << "the second game runs on the folder now at the path\n"
                                  << second.err;
    const WrittenStates::Files saved = WrittenStates::filesOf(folder);
    ASSERT_EQ(saved.count("UserDefaults.plist"), 1u) << second.err;

    LogLines log;
    GameScene* scene = dynamic_cast<GameScene*>(world().runningScene());
    ASSERT_NE(scene, nullptr);
    playLine();
    const std::string box = std::to_string(GameScene::kTagSaveFailure);
    ASSERT_NE(find<e2d::Node>(box), nullptr) << "the box says the game cannot be saved\n"
                                             << world().sceneGraph();
    tap(box + "/7/5");
    for (int line = 0; line < 3; ++line)
    {
        const std::pair<int, int> before = position();
        playLine();
        EXPECT_NE(position(), before) << "play goes on\n" << world().sceneGraph();
    }
    EXPECT_EQ(find<e2d::Node>(box), nullptr) << "said once";
    EXPECT_EQ(log.countContaining("GameScene: the game cannot be saved"), 1) << log.joined();
    EXPECT_NE(log.joined().find("its folder is no longer where this game claimed it"), std::string::npos)
        << log.joined();
    // A backlog let go is not deleted from the folder at the path, and the log names the move.
    LogLines deleteLog;
    EXPECT_FALSE(ConversationLogPlist::PlistRoot::removeFile(0));
    EXPECT_EQ(deleteLog.countContaining("could not delete " + home.backlogPath(0) +
                                        ": its folder is no longer where this game claimed it"),
              1)
        << deleteLog.joined();

    EXPECT_EQ(WrittenStates::filesOf(folder), saved) << "the second game's saves are as it left them";
    if (!movedAway.empty())
    {
        EXPECT_EQ(WrittenStates::filesOf(folder + ".moved"), movedAway)
            << "nor is the folder moved away written: the game's saves are not where it looks";
    }
}

INSTANTIATE_TEST_SUITE_P(EachMove, MovedFolderTest, ::testing::ValuesIn(folderMoves()),
                         folderMoveName);

} // namespace
