/*
 * Sets up each screen test on the GL fixture: SetUp builds a GameWorld from options() on the
 * fixture's view and clock. The helpers forward taps, lines and answers to it, turning a false
 * result into a test failure that carries the world's message. TearDown destroys the world before
 * the stage creators and screen links are reset and the GL fixture goes.
 */
#include "support/game/GameScreenFixture.h"

#include "screens/AlertLayerEx.h"
#include "screens/ScreenLinks.h"
#include "screens/TitleLayer.h"
#include "screens/TitleMenuLayer.h"
#include "story/StageFactory.h"
#include "story/TimersManager.h"
#include "text/Label.h"

namespace e2d_test {

// Empty when the build defines no VELMOR_PACK_DIR; fixturePack() below does the same for its own
// macro.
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
    // A fatal failure in the GL setup leaves no view to build on, so no world is made.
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

TitleMenuLayer* GameScreenFixture::openTitleMenu()
{
    ScreenLinks::Links links = ScreenLinks::current();
    // Only the title-menu link is swapped for the product's; the other links stay as the test
    // installed them.
    links.titleMenu = ScreenLinks::productLinks().titleMenu;
    ScreenLinks::install(links);
    _world->runScene(TitleLayer::createScene());
    tap("2/1");
    return find<TitleMenuLayer>(std::to_string(TitleLayer::kTagTitleMenu));
}

int GameScreenFixture::hearts()
{
    return TimersManager::getInstance()->getSlots(TimersManager::kHearts);
}

void GameScreenFixture::setHearts(int count)
{
    TimersManager* timers = TimersManager::getInstance();
    // Uses hearts one at a time down to count, then adds the shortfall: holding 5 with count 3
    // uses two, and holding 1 with count 3 adds 2.
    while (timers->getSlots(TimersManager::kHearts) > count)
        timers->useSlot(TimersManager::kHearts);
    const int held = timers->getSlots(TimersManager::kHearts);
    if (held < count)
        timers->addSlots(TimersManager::kHearts, count - held);
}

std::string GameScreenFixture::dialogText(e2d::Node* dialog)
{
    auto* alert = dynamic_cast<AlertLayerEx*>(dialog);
    e2d::Node* message = alert ? alert->getChildByTag(AlertLayerEx::kTagMessage) : nullptr;
    auto* label = dynamic_cast<e2d::Label*>(message);
    return label ? label->getString() : std::string("(no dialog)");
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
