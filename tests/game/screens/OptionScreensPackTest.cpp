// The option and energy screens on whole packs: every screen, page, row count and still opened
// on the generated pack without a missing resource, and the screens opening and working on a
// pack that lacks some of their pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/Menu.h"
#include "screens/AlbumLayer.h"
#include "screens/EnergyLayer.h"
#include "screens/GameSettingLayer.h"
#include "screens/HelpLayer.h"
#include "screens/ItemLayer.h"
#include "screens/LoadingDelegate.h"
#include "screens/LoadingLayer.h"
#include "screens/ProfileLayer.h"
#include "screens/StoreLayer.h"
#include "story/SaveDataManager.h"
#include "story/TimersManager.h"
#include "support/LogLines.h"
#include "support/ResourceWatch.h"
#include "OptionScreenSupport.h"

namespace {

using namespace e2d_test;

// Counts the loading screen's completion callbacks, so a test can require exactly one after the
// pacing has run out; a second report would show as 2.
class CountingDelegate : public LoadingDelegate
{
public:
    void loadingCompleted() override { ++calls; }
    int calls = 0;
};

class GeneratedPackScreensTest : public OptionScreenTest
{
protected:
    // The generated pack replaces whatever resources the base chose, an overlay from useOverlay
    // included, while a frame size set by useFrame is kept because the base options are copied
    // first.
    GameWorld::Options options() const override
    {
        GameWorld::Options generated = OptionScreenTest::options();
        generated.resources = generatedPack();
        return generated;
    }

    /** Taps every arrow of the settings once each way, redrawing every row. */
    void stepEveryRow(GameSettingLayer* settings)
    {
        // Arrow tags pair up by their lowest bit, so each k taps one arrow and then its partner: k
        // = 0 taps kTagArrow + 0 then + 1, and k = 1 taps + 1 then + 0. Every row is stepped both
        // ways and ends on the value it started with.
        for (int k = 0; k < 2 * settings->getRowCount(); ++k)
        {
            tap("1/36/" + std::to_string(GameSettingLayer::kTagArrow + k));
            tap("1/36/" + std::to_string(GameSettingLayer::kTagArrow + (k ^ 1)));
        }
    }

    /** Opens the still of the slot on the album's page (and the pair's second), then closes. */
    void showStill(AlbumLayer* album, int slot, int taps)
    {
        // The slot's thumbnail tag is kTagThumbnail + slot - 1, so slot 1 is kTagThumbnail itself;
        // the handler is called directly rather than through a tap.
        album->thumbnailTouched(
            find<e2d::Node>("1/7/" + std::to_string(AlbumLayer::kTagThumbnail + slot - 1)));
        world().drawFrame();
        for (int i = 0; i < taps; ++i)
        {
            // Each tap in the window's middle comes one virtual second after the last; with two
            // taps the first moves to the pair's second still and the last closes it.
            advance(1.0f);
            const e2d::Size window = world().designSize();
            world().tapAt(window.width * 0.5f, window.height * 0.5f);
            world().drawFrame();
        }
        // The extra 1.1 s lets the closing run its course before the next slot is opened.
        advance(1.1f);
    }
};

TEST_F(GeneratedPackScreensTest, EveryScreenOpensWithoutAMiss)
{
    // Sets the removal flag for indices 1 to 7 on pages 1 to 4 before any screen opens.
    for (int page = 1; page <= 4; ++page)
    {
        for (int index = 1; index <= 7; ++index)
            SaveDataManager::setStillRemoval(page, index, true);
    }
    SaveDataManager::setEnergyItem(1);
    // Started before the first screen, so every resource lookup from here on is recorded and
    // checked at the end.
    ResourceWatch resources;

    CountingDelegate delegate;
    LoadingLayer* loading = open(LoadingLayer::create(&delegate));
    ASSERT_NE(loading, nullptr);
    world().drawFrame();
    // Runs 0.1 s past the loading pacing's total so that the completion falls inside this advance.
    advance(loading->getPacing().total + 0.1f);
    world().drawFrame();
    EXPECT_EQ(delegate.calls, 1);

    // With no clears the settings have four rows and with one clear five, so both layouts get
    // drawn.
    for (const int clears : {0, 1})
    {
        SaveDataManager::setClearCount(clears);
        GameSettingLayer* settings = open(GameSettingLayer::create());
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->getRowCount(), clears ? 5 : 4);
        stepEveryRow(settings);
        advance(1.0f);
        world().drawFrame();
    }

    AlbumLayer* album = open(AlbumLayer::create());
    ASSERT_NE(album, nullptr);
    // 23 is 6 + 6 + 6 + 5, the slots walked on pages 1 to 4 below.
    EXPECT_EQ(AlbumLayer::countUnlockedSlots(), 23);
    for (int page = 1; page <= 4; ++page)
    {
        step(2);
        world().drawFrame();
        for (int slot = 1; slot <= (page == 4 ? 5 : 6); ++slot)
            showStill(album, slot, AlbumLayer::hasSecondStill(page, slot) ? 2 : 1);
        // Turns the page only after its slots are shown, so the next iteration's two steps draw
        // the new page.
        album->nextPageTouched(nullptr);
    }

    EnergyLayer* panel = open(EnergyLayer::create(nullptr));
    ASSERT_NE(panel, nullptr);
    // Walks the energy screen's paths in order: the time frame toggle, the item screen, using the
    // one item and confirming, then the shop and its reward movie, with frames drawn in between.
    panel->toggleTimeFrame(nullptr);
    panel->itemButtonTouched(nullptr);
    auto* items = dynamic_cast<ItemLayer*>(panel->getItemLayer());
    ASSERT_NE(items, nullptr);
    world().drawFrame();
    items->useTouched(nullptr);
    items->yesTouched(nullptr);
    advance(0.2f);
    world().drawFrame();
    items->shopTouched(nullptr);
    ASSERT_NE(items->getStoreLayer(), nullptr);
    world().drawFrame();
    items->getStoreLayer()->rewardMovieTouched(nullptr);
    world().drawFrame();

    ProfileLayer* profile = open(ProfileLayer::create());
    ASSERT_NE(profile, nullptr);
    for (int page = 1; page <= 3; ++page)
    {
        step(2);
        world().drawFrame();
        profile->nextTouched(nullptr);
    }

    open(HelpLayer::create());
    world().drawFrame();

    // describe() lists what was missed when the check fails.
    EXPECT_TRUE(resources.clean()) << resources.describe();
}

/** The fixture pack without three of the screens' pictures. */
class MissingPicturesTest : public OptionScreenTest
{
protected:
    // The overlay is changed in the constructor because options() reads it when the world is
    // built; each removal must report success, or the test would run on an unchanged pack.
    MissingPicturesTest()
    {
        PackOverlay& overlay = useOverlay();
        EXPECT_TRUE(overlay.removeFrames("images/main_gameimage2.plist",
                                         {"main_setting_med_off.png", "main_item_1_name.png"}));
        EXPECT_TRUE(overlay.removeFrames("images/loading/main_gameimage_loading.plist",
                                         {"loading_gage_full.png"}));
    }
};

TEST_F(MissingPicturesTest, SettingsStillStepTheirValues)
{
    LogLines log;
    GameSettingLayer* settings = open(GameSettingLayer::create());
    ASSERT_NE(settings, nullptr);
    // At opening both volumes stand on the middle step, so the missing "off" picture has not yet
    // been asked for.
    EXPECT_EQ(log.countContaining("main_setting_med_off.png"), 0) << "both volumes stand on med";
    tap("1/36/38"); // music 2 -> 3: its "med" step has no "off" picture
    EXPECT_EQ(settings->getVolumeBGM(), 3);
    EXPECT_EQ(log.countContaining("main_setting_med_off.png"), 1) << log.joined();
    EXPECT_TRUE(shows(find<e2d::Node>("1/18"), "main_setting_max_on.png"));
    // Node 17 holds the middle step; it must still exist as an empty node after the failed lookup.
    e2d::Node* gap = find<e2d::Node>("1/17");
    ASSERT_NE(gap, nullptr) << "an empty node keeps the step's place";
    tap("1/36/37"); // and back to 3 -> 2: the step is drawn again
    EXPECT_EQ(settings->getVolumeBGM(), 2);
    EXPECT_TRUE(shows(find<e2d::Node>("1/17"), "main_setting_med_on.png"));
    tap("1/36/39"); // the effects row, whose "med" goes off
    EXPECT_EQ(settings->getVolumeSE(), 1);
    // The stored settings are read after this tap, and they carry the values stepped above: music
    // 2 and effects 1.
    tap("1/36/48");
    EXPECT_EQ(SaveDataManager::getSettingVolumeBGM(), 2);
    EXPECT_EQ(SaveDataManager::getSettingVolumeSE(), 1);
}

TEST_F(MissingPicturesTest, LoadingWithoutItsFullGaugeStillEnds)
{
    LogLines log;
    CountingDelegate delegate;
    LoadingLayer* loading = open(LoadingLayer::create(&delegate));
    ASSERT_NE(loading, nullptr);
    // With its full gauge picture gone the screen adds no node at tag 5, and the failed lookup is
    // logged once.
    EXPECT_EQ(find<e2d::Node>("1/5"), nullptr) << "no gauge";
    EXPECT_EQ(log.countContaining("loading_gage_full.png"), 1) << log.joined();
    advance(loading->getPacing().total + 0.1f);
    EXPECT_EQ(delegate.calls, 1);
    // Node 6 is hidden once loading has ended.
    EXPECT_FALSE(find<e2d::Node>("1/6")->isVisible());
}

TEST_F(MissingPicturesTest, TheItemScreenStillUsesAnItem)
{
    SaveDataManager::setEnergyItem(1);
    LogLines log;
    EnergyLayer* panel = open(EnergyLayer::create(nullptr));
    ASSERT_NE(panel, nullptr);
    panel->itemButtonTouched(nullptr);
    ASSERT_NE(find<ItemLayer>("1/9"), nullptr);
    // Each of the button's three pictures asks for its name plate once.
    EXPECT_EQ(log.countContaining("main_item_1_name.png"), 3) << log.joined();
    // The description node under the item button stays, although the name plate is missing.
    EXPECT_NE(find<e2d::Node>("1/9/4/5/1/8"), nullptr) << "the description stays";
    // Taps the item's button and then the confirm button of the question under tag 17; using the
    // one item sets the hearts timer's slots to 10 and leaves no item.
    tap("1/9/4/5");
    tap("1/9/17/7/5");
    EXPECT_EQ(TimersManager::getInstance()->getSlots(TimersManager::kHearts), 10);
    EXPECT_EQ(SaveDataManager::getEnergyItem(), 0);
}

} // namespace
