#include "support/game/GameDataHome.h"

#include "foundation/io/UserDefault.h"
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
}

} // namespace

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

void GameDataHome::restart()
{
    forgetEverything();
}

} // namespace e2d_test
