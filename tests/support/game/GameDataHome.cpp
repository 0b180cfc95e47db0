/*
 * Gives each test its own saved-data folder. The constructor points XDG_DATA_HOME at a temporary
 * folder and XDG_CACHE_HOME at its "cache" subfolder. The store, timers, sound manager,
 * GameScene's save failure and the backlog's unsaved entries are forgotten at construction, on
 * restart and at destruction, so each is made again on next use. The path helpers name files under
 * "velmor/" in that folder.
 */
#include "support/game/GameDataHome.h"

#include "foundation/base/Value.h"
#include "foundation/io/AtomicFile.h"
#include "foundation/io/Plist.h"
#include "foundation/io/UserDefault.h"
#include "story/ConversationLogPlist.h"
#include "story/GameScene.h"
#include "story/SoundManager.h"
#include "story/TimersManager.h"

namespace e2d_test {

namespace {

void forgetEverything()
{
    e2d::UserDefault::destroyInstance();
    e2d::UserDefault::resetXMLFilePathForTesting();
    TimersManager::forgetInstanceForTesting();
    SoundManager::forgetInstanceForTesting();
    GameScene::forgetSaveFailureForTesting();
    ConversationLogPlist::forgetUnsavedForTesting();
}

} // namespace

// _dir is declared before the two ScopedEnv members, so its path exists when they are built from
// it.
GameDataHome::GameDataHome()
    : _data("XDG_DATA_HOME", _dir.path()), _cache("XDG_CACHE_HOME", _dir.file("cache"))
{
    forgetEverything();
}

GameDataHome::~GameDataHome()
{
    forgetEverything();
}

std::string GameDataHome::dataFolder() const
{
    return _dir.path() + "/velmor/";
}

std::string GameDataHome::storePath() const
{
    return dataFolder() + "UserDefaults.plist";
}

std::string GameDataHome::backlogPath(int slot) const
{
    return dataFolder() + "conversationLog_" + std::to_string(slot) + ".plist";
}

std::string GameDataHome::backlogEntries(int slot) const
{
    std::string bytes;
    e2d::readRegularFile(backlogPath(slot), bytes);
    const e2d::ValueMap root = e2d::plist::readMap(bytes.data(), bytes.size());
    const auto log = root.find("LOG");
    return log == root.end() ? std::string() : e2d::plist::writeXml(log->second);
}

void GameDataHome::restart()
{
    forgetEverything();
}

} // namespace e2d_test
