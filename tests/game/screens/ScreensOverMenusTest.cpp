// A screen a menu opens over itself stands over the menu's dim layer alone: none of the menu's
// buttons, frame or figure shows around it, and the menu comes back whole, as it was, when the
// screen goes. Drawn on the generated pack and read back as pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "director/Director.h"
#include "foundation/time/Scheduler.h"
#include "scene/MenuItem.h"
#include "scene/Scene.h"
#include "screens/GameMenuLayer.h"
#include "screens/TitleLayer.h"
#include "screens/TitleMenuLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "support/game/GameScreenFixture.h"

namespace {

using namespace e2d_test;

struct CoverCase
{
    const char* name;
    bool inGame;
    /** The button that opens the screen, the screen, and what closes it ("" for a tap on the
     *  middle of the window). */
    const char* button;
    const char* screen;
    const char* close;
};

void PrintTo(const CoverCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScreensOverMenusTest : public GameScreenFixture, public ::testing::WithParamInterface<CoverCase>
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options generated = GameScreenFixture::options();
        generated.resources = generatedPack();
        generated.frameWidth = 480;
        generated.frameHeight = 852;
        return generated;
    }

    /** The menu the case opens, over a play or over the title. */
    e2d::Node* openMenu()
    {
        SaveDataManager::writeNewGame("奈奈", "郁田");
        if (GetParam().inGame)
        {
            world().runScene(GameScene::create(0));
            if (!world().advanceUntil([this]() { return find<e2d::Node>("1/3") != nullptr; }, 60.0f))
                return nullptr;
            tap("1/3/13/12");
            advance(0.5f);
            return find<GameMenuLayer>("202");
        }
        world().runScene(TitleLayer::createScene());
        advance(0.5f);
        tap("2/1");
        advance(0.5f);
        return find<TitleMenuLayer>(std::to_string(TitleLayer::kTagTitleMenu));
    }

    /** The menu's children drawn below its screens, its dim layer aside. */
    static std::vector<e2d::Node*> content(e2d::Node* menu)
    {
        std::vector<e2d::Node*> nodes;
        for (e2d::Node* child : menu->getChildren())
        {
            if (child->getLocalZOrder() < 20 && child->getTag() != 1)
                nodes.push_back(child);
        }
        return nodes;
    }

    /** The menu's buttons: the items of its menus that show. */
    static std::vector<e2d::Node*> buttons(e2d::Node* menu)
    {
        std::vector<e2d::Node*> items;
        for (e2d::Node* child : content(menu))
        {
            for (e2d::Node* item : child->getChildren())
            {
                auto* button = dynamic_cast<e2d::MenuItem*>(item);
                if (button && child->isVisible() && button->isVisible() && button->getOpacity() > 0)
                    items.push_back(button);
            }
        }
        return items;
    }

    std::vector<std::uint8_t> frame()
    {
        world().drawFrame();
        return readPixels(0, 0, options().frameWidth, options().frameHeight);
    }

    /** Pixels of the two frames more than 2 apart in any channel. */
    static int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        int count = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        {
            bool apart = false;
            for (size_t c = 0; c < 3; ++c)
                apart = apart || std::abs(int(a[i + c]) - int(b[i + c])) > 2;
            count += apart;
        }
        return count;
    }

    /** A grid of points inside each button's box, as drawn now. */
    std::vector<GameWorld::Rgba> buttonPixels(const std::vector<e2d::Node*>& items)
    {
        world().drawFrame();
        std::vector<GameWorld::Rgba> pixels;
        for (e2d::Node* item : items)
        {
            const e2d::Rect box = GameWorld::worldBox(item);
            for (int i = 1; i < 8; ++i)
            {
                for (int j = 1; j < 4; ++j)
                    pixels.push_back(world().pixel(box.getMinX() + box.size.width * float(i) / 8.0f,
                                                   box.getMinY() + box.size.height * float(j) / 4.0f));
            }
        }
        return pixels;
    }
};

TEST_P(ScreensOverMenusTest, NothingOfTheMenuShowsAroundTheScreenAndItComesBackWhole)
{
    const CoverCase& c = GetParam();
    e2d::Node* menu = openMenu();
    ASSERT_NE(menu, nullptr) << world().sceneGraph();
    // A child hidden before the screen opens stays hidden after it goes.
    const std::vector<e2d::Node*> own = content(menu);
    ASSERT_GE(own.size(), 3u);
    own.front()->setVisible(false);
    std::map<e2d::Node*, bool> shown;
    for (e2d::Node* node : own)
        shown[node] = node->isVisible();
    const std::vector<e2d::Node*> items = buttons(menu);
    ASSERT_GE(items.size(), 5u);
    const std::vector<GameWorld::Rgba> before = buttonPixels(items);

    tap(c.button);
    advance(1.5f);
    ASSERT_NE(find<e2d::Node>(c.screen), nullptr) << world().sceneGraph();

    // The window with the screen open, then the same moment (time stands still) drawn without
    // anything of the menu but its dim layer: they must be the same picture.
    e2d::Scheduler* scheduler = world().director()->getScheduler();
    scheduler->setTimeScale(0.0f);
    const std::vector<std::uint8_t> open = frame();
    std::map<e2d::Node*, bool> duringScreen;
    for (e2d::Node* node : own)
    {
        duringScreen[node] = node->isVisible();
        node->setVisible(false);
    }
    const std::vector<std::uint8_t> withoutMenu = frame();
    for (e2d::Node* node : own)
        node->setVisible(duringScreen[node]);
    scheduler->setTimeScale(1.0f);
    EXPECT_EQ(differing(open, withoutMenu), 0) << "the menu shows around " << c.screen;

    if (*c.close)
        tap(c.close);
    else
        world().tapAt(world().designSize().width * 0.5f, world().designSize().height * 0.5f);
    advance(1.5f);
    ASSERT_EQ(find<e2d::Node>(c.screen), nullptr) << world().sceneGraph();
    for (e2d::Node* node : own)
        EXPECT_EQ(node->isVisible(), shown[node]) << node->getDescription();
    EXPECT_EQ(buttonPixels(items), before) << "the menu's buttons are drawn again as they were";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreensOverMenusTest,
    ::testing::Values(CoverCase{"GameSettings", true, "202/4/8", "202/23", "202/23/36/48"},
                      CoverCase{"GameHelp", true, "202/4/10", "202/24", ""},
                      CoverCase{"GameSave", true, "202/4/5", "202/20", "202/20/8/13"},
                      CoverCase{"TitleSettings", false, "9/18/16", "9/24", "9/24/36/48"},
                      CoverCase{"TitleHelp", false, "9/18/17", "9/25", ""}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

} // namespace
