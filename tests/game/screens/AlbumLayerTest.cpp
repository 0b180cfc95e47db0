// The album: the count and thumbnails by the unlock records, the pages with their arrows and the
// centred pair of the last page, enlarged stills opening, locking for a second, switching to the
// second still of a pair and closing with their screen ids, the still's pixels, and a still
// that cannot be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/frame/Director.h"
#include "core/io/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Menu.h"
#include "scene/MenuItemSprite.h"
#include "screens/AlbumLayer.h"
#include "story/SaveDataManager.h"
#include "support/LogLines.h"
#include "text/Label.h"
#include "OptionScreenSupport.h"

namespace {

using namespace e2d_test;
using Still = std::pair<int, int>;

/** The 25 stills the story unlocks. */
std::vector<Still> everyStill()
{
    // Stills are {page, number} pairs in the order the album pages list them: 7 on page 1, 7 on
    // page 2, 6 on page 3 and 5 on page 4. The tests read 2_4 as page 2, slot 4.
    std::vector<Still> stills;
    for (int i = 1; i <= 7; ++i)
        stills.push_back({1, i});
    for (int i = 1; i <= 7; ++i)
        stills.push_back({2, i});
    for (int i = 1; i <= 6; ++i)
        stills.push_back({3, i});
    for (int i = 1; i <= 5; ++i)
        stills.push_back({4, i});
    return stills;
}

// Only sets records to unlocked and leaves every other record as it is, so calls add up across a
// test.
void unlock(const std::vector<Still>& stills)
{
    for (const Still& still : stills)
        SaveDataManager::setStillRemoval(still.first, still.second, true);
}

class AlbumLayerTest : public OptionScreenTest
{
protected:
    AlbumLayer* openAlbum() { return open(AlbumLayer::create()); }
    /** The album opened with exactly these stills unlocked. */
    AlbumLayer* openAlbumWithOnly(const std::vector<Still>& unlocked)
    {
        // Clears all 25 records before unlocking, so a table row does not inherit the stills an
        // earlier row opened; each call also opens a fresh album.
        for (const Still& still : everyStill())
            SaveDataManager::setStillRemoval(still.first, still.second, false);
        unlock(unlocked);
        return openAlbum();
    }

    e2d::MenuItemSprite* thumbnail(int slot)
    {
        // Slots are 1-based, and the tag is kTagThumbnail + slot - 1. The tests tap "1/7/11" for
        // slot 1 and "1/7/16" for slot 6, so slot 1 sits at tag 11.
        return find<e2d::MenuItemSprite>("1/7/" +
                                         std::to_string(AlbumLayer::kTagThumbnail + slot - 1));
    }
    // The arrows share the thumbnails' parent: tag 8 is the left arrow and tag 9 the right; tag 10
    // is the back button.
    e2d::Node* arrow(bool right) { return find<e2d::Node>(right ? "1/7/9" : "1/7/8"); }

    /** The slots of the page shown with their thumbnail picture and enabled. */
    std::vector<int> openSlots(int page)
    {
        // A slot is open only when it is enabled and shows its own page's thumbnail. Every other
        // existing slot must show the lock picture, and a slot whose item is missing is skipped
        // without a check.
        std::vector<int> slots;
        for (int slot = 1; slot <= 6; ++slot)
        {
            e2d::MenuItemSprite* item = thumbnail(slot);
            const std::string picture =
                "main_thumbnail_" + std::to_string(page) + "_" + std::to_string(slot) + ".png";
            if (item && item->isEnabled() && shows(item->getNormalImage(), picture))
            {
                slots.push_back(slot);
            }
            else if (item)
            {
                // This expectation fails inside the helper, so a slot with a wrong picture is
                // reported even when the caller only compares the returned list.
                EXPECT_TRUE(shows(item->getNormalImage(), "main_album_still_lock.png"))
                    << "slot " << slot << " shows the lock";
            }
        }
        return slots;
    }

    /** The menus at tag 19 (a still, or two during a switch). */
    std::vector<e2d::Menu*> stillMenus()
    {
        std::vector<e2d::Menu*> menus;
        // Looks only at the album's direct children. While one still switches to another, two
        // menus carry the same tag.
        for (e2d::Node* child : find<e2d::Node>("1")->getChildren())
        {
            if (child->getTag() == AlbumLayer::kTagStill)
                menus.push_back(dynamic_cast<e2d::Menu*>(child));
        }
        return menus;
    }

    /** Which still the front still menu shows ({0, 0} for none). */
    Still stillShown()
    {
        std::vector<e2d::Menu*> menus = stillMenus();
        // {0, 0} means no still is open. {-1, -1} means a still menu exists but its texture
        // matches none of the 25 stills.
        if (menus.empty())
            return {0, 0};
        // The front still is the menu with the highest local z order; the second still of a pair
        // stands at kZSecondStill.
        e2d::Menu* front = *std::max_element(menus.begin(), menus.end(), [](auto* a, auto* b) {
            return a->getLocalZOrder() < b->getLocalZOrder();
        });
        auto* item = dynamic_cast<e2d::MenuItemSprite*>(front->getChildren().at(0));
        auto* image = item ? dynamic_cast<e2d::Sprite*>(item->getNormalImage()) : nullptr;
        e2d::TextureCache* textures = e2d::Director::getInstance()->getTextureCache();
        for (const Still& still : everyStill())
        {
            // Compares texture objects, so a match needs the album to have loaded the still
            // through this same texture cache.
            if (image && image->getTexture() ==
                             textures->addImage(AlbumLayer::stillName(still.first, still.second)))
                return still;
        }
        return {-1, -1};
    }

    // The centre of the window lies on the enlarged still. The step lets the tap be handled within
    // a frame.
    void tapCentre()
    {
        const e2d::Size window = world().designSize();
        world().tapAt(window.width * 0.5f, window.height * 0.5f);
        step();
    }
};

TEST_F(AlbumLayerTest, TheCountAndThePageOneThumbnailsFollowTheRecords)
{
    struct Row
    {
        const char* name;
        std::vector<Still> unlocked;
        const char* count;
        std::vector<int> open;
    };
    // The rows show how pairs count. Slot 6 of page 1 opens for 1_7 alone, and 1_6 with 1_7 still
    // counts once. 2_7 alone neither counts nor opens anything, and stills of later pages count
    // but open no page-1 slot.
    const Row rows[] = {
        {"none", {}, "0/23 张", {}},
        {"all", everyStill(), "23/23 张", {1, 2, 3, 4, 5, 6}},
        {"only 1_7", {{1, 7}}, "1/23 张", {6}},
        {"1_6 and 1_7", {{1, 6}, {1, 7}}, "1/23 张", {6}},
        {"2_4 without 2_7", {{2, 4}}, "1/23 张", {}},
        {"2_7 alone has no slot", {{2, 7}}, "0/23 张", {}},
        {"page 4", {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}, "5/23 张", {}},
        {"1_1 and 3_6", {{1, 1}, {3, 6}}, "2/23 张", {1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AlbumLayer* album = openAlbumWithOnly(row.unlocked);
        ASSERT_NE(album, nullptr);
        // Whatever the records say, the album opens on page 1 with only the right arrow shown.
        EXPECT_EQ(album->getPage(), 1);
        EXPECT_EQ(find<e2d::Label>("1/4")->getString(), row.count);
        EXPECT_EQ(openSlots(1), row.open);
        EXPECT_FALSE(arrow(false)->isVisible());
        EXPECT_TRUE(arrow(true)->isVisible());
    }
}

TEST_F(AlbumLayerTest, PagesTurnWithinOneToFourAndTheLastCentresItsPair)
{
    // One still on each later page: 2_1 opens slot 1 of page 2, 3_6 slot 6 of page 3, and 4_4 and
    // 4_5 slots 4 and 5 of page 4.
    unlock({{2, 1}, {3, 6}, {4, 4}, {4, 5}});
    AlbumLayer* album = openAlbum();
    ASSERT_NE(album, nullptr);
    const float gridLeft = thumbnail(1)->getPositionX();
    const float width = thumbnail(1)->getContentSize().width;
    EXPECT_FLOAT_EQ(album->getGridLeftX(), gridLeft);
    // Neighbouring thumbnails stand one width plus 12.5 apart. Slot 2 stands on the middle of node
    // 5, so the three columns are centred there, and slots 4 and 5 sit under slots 1 and 2.
    EXPECT_FLOAT_EQ(thumbnail(2)->getPositionX() - gridLeft, width + 12.5f);
    const float middle = find<e2d::Node>("1/5")->getBoundingBox().getMidX();
    EXPECT_FLOAT_EQ(thumbnail(2)->getPositionX(), middle);

    struct Row
    {
        bool right;
        int page;
        bool left, rightShown;
        std::vector<int> open;
    };
    // Each row turns once from where the last row left off. The first row tries to go left from
    // page 1 and the fifth tries to go right from page 4; both stay put but still click.
    const Row rows[] = {
        {false, 1, false, true, {}}, // no page 0
        {true, 2, true, true, {1}},     {true, 3, true, true, {6}},  {true, 4, true, false, {4, 5}},
        {true, 4, true, false, {4, 5}}, // no page 5
        {false, 3, true, true, {6}},    {false, 2, true, true, {1}}, {false, 1, false, true, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << (row.right ? "right to " : "left to ") << row.page);
        // Cleared so that clicks() counts only this turn's sound.
        audio.clear();
        if (row.right)
            album->nextPageTouched(nullptr);
        else
            album->prevPageTouched(nullptr);
        step(2); // the page name and the thumbnails swap their frames on the next frame
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(album->getPage(), row.page);
        EXPECT_EQ(arrow(false)->isVisible(), row.left);
        EXPECT_EQ(arrow(true)->isVisible(), row.rightShown);
        EXPECT_EQ(openSlots(row.page), row.open);
        EXPECT_TRUE(shows(find<e2d::Node>("1/6"), std::string("main_album_name_") +
                                                      AlbumLayer::pageWord(row.page) + ".png"));
        // On page 4, slot 6 hides and slots 4 and 5 shift so their mean x is the middle. With
        // middle = gridLeft + w + 12.5, the pair's left x comes to gridLeft + (w + 12.5) / 2.
        if (row.page == 4)
        {
            EXPECT_FALSE(thumbnail(6)->isVisible());
            EXPECT_FLOAT_EQ(thumbnail(4)->getPositionX(), album->getPairLeftX());
            EXPECT_FLOAT_EQ(thumbnail(5)->getPositionX(), album->getPairLeftX() + width + 12.5f);
            EXPECT_FLOAT_EQ((thumbnail(4)->getPositionX() + thumbnail(5)->getPositionX()) * 0.5f,
                            middle)
                << "the pair is centred";
        }
        else
        {
            // Turning back from page 4 must put slots 4 and 5 back on the grid.
            EXPECT_TRUE(thumbnail(6)->isVisible());
            EXPECT_FLOAT_EQ(thumbnail(4)->getPositionX(), gridLeft);
            EXPECT_FLOAT_EQ(thumbnail(5)->getPositionX(), gridLeft + width + 12.5f);
        }
    }
}

// The count label is set once when the album opens, while each page turn rebuilds the thumbnails.
// So 1_2, unlocked after opening, opens slot 2 while the count stays at zero.
TEST_F(AlbumLayerTest, TheCountIsTakenOnceButTurnedPagesShowNewUnlocks)
{
    AlbumLayer* album = openAlbum();
    ASSERT_NE(album, nullptr);
    unlock({{1, 2}});
    album->nextPageTouched(nullptr);
    album->prevPageTouched(nullptr);
    step(2);
    EXPECT_EQ(find<e2d::Label>("1/4")->getString(), "0/23 张");
    EXPECT_EQ(openSlots(1), std::vector<int>{2});
}

TEST_F(AlbumLayerTest, AStillGrowsLocksForASecondAndClosesWithItsScreenIds)
{
    unlock({{1, 1}, {1, 2}});
    openAlbum();
    // Cleared so that only the scene ids the still sends are compared.
    bridge.bridge().clearCalls();
    // Slot 1 reports scene 99 at once and puts up the still, disabled, over a curtain at tag 18.
    tap("1/7/11");
    EXPECT_EQ(calls(), std::vector<std::string>{"setScene(99)"});
    EXPECT_EQ(stillShown(), Still(1, 1));
    ASSERT_EQ(stillMenus().size(), 1u);
    EXPECT_FALSE(stillMenus()[0]->isEnabled());
    ASSERT_NE(find<e2d::Node>("1/18"), nullptr) << "the curtain";

    // Half of the locked second has passed. A tap on the still, a menu tap on another thumbnail
    // and a direct thumbnailTouched call all give no click and no new scene id.
    advance(0.5f);
    const int heard = clicks();
    tapCentre();   // the still does not answer yet
    tap("1/7/12"); // nor does another thumbnail under it
    find<AlbumLayer>("1")->thumbnailTouched(thumbnail(2));
    EXPECT_EQ(clicks(), heard);
    EXPECT_EQ(calls(), std::vector<std::string>{"setScene(99)"});
    EXPECT_EQ(stillShown(), Still(1, 1));

    // After a full second the still's menu answers; the tap reports scene 0 and clicks once.
    advance(0.5f);
    ASSERT_TRUE(stillMenus()[0]->isEnabled());
    tapCentre();
    EXPECT_EQ(calls(), (std::vector<std::string>{"setScene(99)", "setScene(0)"}));
    EXPECT_EQ(clicks(), heard + 1);
    // 0.6 s later the fade has ended, and both the still menu and the curtain are gone.
    advance(0.6f);
    EXPECT_TRUE(stillMenus().empty());
    EXPECT_EQ(find<e2d::Node>("1/18"), nullptr);
    // The album answers again.
    tap("1/7/12");
    EXPECT_EQ(stillShown(), Still(1, 2));
}

TEST_F(AlbumLayerTest, PairsShowTheirSecondStillOnTheFirstTap)
{
    struct Row
    {
        const char* name;
        std::vector<Still> unlocked;
        int page, slot;
        std::vector<Still> shown; // tap by tap, until the still closes
    };
    // "shown" lists the still in front before each tap. The first tap on a pair switches to its
    // second still even when only the first still is unlocked, as with 2_4 and 2_7; 1_7 alone
    // opens straight onto itself.
    const Row rows[] = {
        {"only 1_7", {{1, 7}}, 1, 6, {{1, 7}}},
        {"only 1_6", {{1, 6}}, 1, 6, {{1, 6}}},
        {"1_6 and 1_7", {{1, 6}, {1, 7}}, 1, 6, {{1, 6}, {1, 7}}},
        {"2_4 without 2_7", {{2, 4}}, 2, 4, {{2, 4}, {2, 7}}},
        {"2_4 and 2_7", {{2, 4}, {2, 7}}, 2, 4, {{2, 4}, {2, 7}}},
        {"3_4 alone", {{3, 4}}, 3, 4, {{3, 4}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AlbumLayer* album = openAlbumWithOnly(row.unlocked);
        ASSERT_NE(album, nullptr);
        // Turns from page 1 to the row's page before tapping the row's slot.
        for (int page = 1; page < row.page; ++page)
            album->nextPageTouched(nullptr);
        step(2);
        bridge.bridge().clearCalls();
        tap("1/7/" + std::to_string(AlbumLayer::kTagThumbnail + row.slot - 1));
        for (const Still& expected : row.shown)
        {
            EXPECT_EQ(stillShown(), expected);
            // Waits out the locked second so that the next centre tap is taken.
            advance(1.0f);
            tapCentre();
        }
        // Longer than the 0.6 s fade seen above, so the last still has closed.
        advance(1.1f);
        EXPECT_TRUE(stillMenus().empty()) << "closed after " << row.shown.size() << " stills";
        // A switch to the second still reports no scene id: there is one 99 on opening and one 0
        // on closing, whatever the number of stills.
        EXPECT_EQ(calls(), (std::vector<std::string>{"setScene(99)", "setScene(0)"}));
    }
}

TEST_F(AlbumLayerTest, NothingUnderAStillAnswersWhileItGrowsOrFades)
{
    unlock({{1, 6}, {1, 7}});
    AlbumLayer* album = openAlbum();
    bridge.bridge().clearCalls();
    // Tag 16 is slot 6 of page 1, which holds the 1_6 and 1_7 pair.
    tap("1/7/16");
    advance(0.5f);
    tap("1/7/9"); // the right arrow
    EXPECT_EQ(album->getPage(), 1);
    tap("1/7/10"); // the back button
    ASSERT_NE(find<AlbumLayer>("1"), nullptr) << "the album stays open";
    EXPECT_EQ(calls(), std::vector<std::string>{"setScene(99)"});

    // The pair goes on to its own second still.
    advance(0.5f);
    tapCentre();
    EXPECT_EQ(stillShown(), Still(1, 7));
    advance(1.0f);
    tapCentre();

    // While the still fades the arrow still does nothing; then the album answers again.
    advance(0.25f);
    tap("1/7/9");
    EXPECT_EQ(album->getPage(), 1);
    advance(0.5f);
    ASSERT_TRUE(stillMenus().empty());
    tap("1/7/9");
    EXPECT_EQ(album->getPage(), 2);
}

TEST_F(AlbumLayerTest, TheSecondStillStandsAboveTheFirstWithTheSameTag)
{
    unlock({{1, 6}, {1, 7}});
    openAlbum();
    tap("1/7/16");
    advance(1.0f);
    tapCentre();
    // After the switch two menus share the tag. The one found second stands at kZSecondStill, and
    // both stay disabled while the first fades and the second grows.
    std::vector<e2d::Menu*> menus = stillMenus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1]->getLocalZOrder(), AlbumLayer::kZSecondStill);
    EXPECT_FALSE(menus[0]->isEnabled());
    EXPECT_FALSE(menus[1]->isEnabled());
    // After 1.1 s only the second still remains, and it answers taps.
    advance(1.1f);
    menus = stillMenus();
    ASSERT_EQ(menus.size(), 1u) << "the first still has faded out";
    EXPECT_TRUE(menus[0]->isEnabled());
}

TEST_F(AlbumLayerTest, ASecondAfterOpeningTheWindowShowsTheStill)
{
    unlock({{3, 3}});
    AlbumLayer* album = openAlbum();
    album->nextPageTouched(nullptr);
    album->nextPageTouched(nullptr);
    step(2);
    // 3_3 lies on page 3, slot 3, which is tag 13.
    tap("1/7/13");
    advance(1.0f);
    // Draws a frame so that the pixels read back show the scene after the one-second wait.
    world().drawFrame();

    // The still's flat colour stands in a band near its top (its middle holds its caption).
    e2d::Image image;
    ASSERT_TRUE(image.initWithImageFile(
        e2d::FileUtils::getInstance()->fullPathForFilename(AlbumLayer::stillName(3, 3))));
    // Bytes per pixel: 3 for RGB888 and 4 otherwise.
    const int bytes = image.getRenderFormat() == e2d::Texture2D::PixelFormat::RGB888 ? 3 : 4;
    const int px = image.getWidth() / 2;
    // Samples the middle column at one eighth of the height from the top row of the image file.
    const int py = image.getHeight() / 8;
    const unsigned char* colour = image.getData() + (py * image.getWidth() + px) * bytes;
    const e2d::Size window = world().designSize();
    // Maps the sample onto the window, taking the still as filling the window height about its
    // centre: 0.5h + (0.5 − 1/8)h, which is 0.875 of the window height.
    const float y =
        window.height * 0.5f + (0.5f - float(py) / float(image.getHeight())) * window.height;
    const GameWorld::Rgba shown = world().pixel(window.width * 0.5f, y);
    // Only RGB is compared, each channel within 6.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(shown[c]), int(colour[c]), 6) << "channel " << c;
}

/** The album on the fixture pack without the picture of still 3_2. */
class AlbumWithoutAStillTest : public AlbumLayerTest
{
protected:
    AlbumWithoutAStillTest()
    {
        // EXPECT so that an overlay that fails to drop the picture shows up, rather than letting
        // the still load.
        EXPECT_TRUE(useOverlay().remove("images/main_still/main_still_3_2.png"));
    }
};

TEST_F(AlbumWithoutAStillTest, ATapOnItsThumbnailOnlyClicksAndSaysWhy)
{
    unlock({{3, 1}, {3, 2}});
    AlbumLayer* album = openAlbum();
    album->nextPageTouched(nullptr);
    album->nextPageTouched(nullptr);
    step(2);
    // The thumbnail is enabled by its record alone, even though its picture file is gone.
    ASSERT_TRUE(thumbnail(2)->isEnabled());
    bridge.bridge().clearCalls();
    audio.clear();
    LogLines log;
    // Tag 12 is slot 2 of page 3, still 3_2. The tap gives one click and one log line naming the
    // file, with no scene id, curtain or still menu.
    tap("1/7/12");
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(log.countContaining("main_still_3_2.png"), 1) << log.joined();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(find<e2d::Node>("1/18"), nullptr) << "no curtain";
    EXPECT_TRUE(stillMenus().empty());
    // The other stills still open.
    tap("1/7/11");
    EXPECT_EQ(stillShown(), Still(3, 1));
}

} // namespace
