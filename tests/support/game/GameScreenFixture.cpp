#include "support/game/GameScreenFixture.h"

#include "story/StageFactory.h"
#include "screens/ScreenLinks.h"

namespace e2d_test {

std::string GameScreenFixture::generatedPack()
{
#ifdef VELMOR_PACK_DIR
    return VELMOR_PACK_DIR;
#else
    return std::string();
#endif
}

std::string GameScreenFixture::fixturePack()
{
#ifdef VELMOR_FIXTURE_PACK_DIR
    return VELMOR_FIXTURE_PACK_DIR;
#else
    return std::string();
#endif
}

GameWorld::Options GameScreenFixture::options() const
{
    GameWorld::Options options;
    options.resources = fixturePack();
    return options;
}

void GameScreenFixture::SetUp()
{
    GLFixture::SetUp();
    if (HasFatalFailure())
        return;
    const GameWorld::Options worldOptions = options();
    ASSERT_FALSE(worldOptions.resources.empty()) << "no pack for the screen tests";
    _world.reset(new GameWorld(worldOptions, view(), &clock()));
    ASSERT_TRUE(_world->ready()) << _world->error();
}

void GameScreenFixture::TearDown()
{
    _world.reset();
    StageFactory::forgetCreatorsForTesting();
    ScreenLinks::restoreProductLinks();
    GLFixture::TearDown();
}

void GameScreenFixture::useRealTitleMenu()
{
    ScreenLinks::Links links = ScreenLinks::current();
    links.titleMenu = ScreenLinks::productLinks().titleMenu;
    ScreenLinks::install(links);
}

void GameScreenFixture::tap(const std::string& path)
{
    std::string failure;
    if (!_world->tap(path, &failure))
        ADD_FAILURE() << failure;
}

void GameScreenFixture::playLine()
{
    std::string failure;
    if (!_world->playLine(&failure))
        ADD_FAILURE() << failure;
}

void GameScreenFixture::answer(int k)
{
    std::string failure;
    if (!_world->answer(k, &failure))
        ADD_FAILURE() << failure;
}

} // namespace e2d_test
