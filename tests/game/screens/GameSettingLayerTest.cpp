// The settings screen: rows laid out in frame units for four and five rows, arrows stepping
// within each row's range with one click each, a row redrawn alone, volumes heard at once,
// decide storing and reporting all five values and closing, the share and its sliding panel,
// and stored values out of range taken clamped.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "director/Director.h"
#include "foundation/io/UserDefault.h"
#include "scene/Menu.h"
#include "screens/GameMenuLayer.h"
#include "screens/GameSettingLayer.h"
#include "screens/ShareText.h"
#include "story/GameRandom.h"
#include "story/LogText.h"
#include "story/SaveDataManager.h"
#include "OptionScreenSupport.h"

namespace {

using namespace e2d_test;

// Store keys in row order: index r is the record of settings row r.
const char* const kRecords[5] = {"Setting_Volume_BGM", "Setting_Volume_SE", "Setting_Text_Speed",
                                 "Setting_Push_Notification", "Setting_Effect"};

// Reads the key built by makeKey, with -99 as the default, so a never-stored value can be told
// from a stored 0.
int stored(const char* record)
{
    return e2d::UserDefault::getInstance()->getIntegerForKey(
        SaveDataManager::makeKey(record).c_str(), -99);
}

class GameSettingLayerTest : public OptionScreenTest
{
protected:
    GameSettingLayer* openSettings() { return open(GameSettingLayer::create()); }

    // Step pictures are tagged kTagStep + 4 * row + value. Row 1, step 2, for example, is kTagStep
    // + 6, under the screen node "1".
    e2d::Node* stepImage(int row, int value)
    {
        return find<e2d::Node>("1/" + std::to_string(GameSettingLayer::kTagStep + 4 * row + value));
    }

    /** The steps of the row drawn "on". */
    std::vector<int> onSteps(int row)
    {
        // Steps whose value word is empty have no picture and are skipped. The others count when
        // their node shows the "on" image.
        std::vector<int> on;
        for (int s = 0; s < GameSettingLayer::kSteps; ++s)
        {
            if (*GameSettingLayer::valueWord(row, s) &&
                shows(stepImage(row, s), GameSettingLayer::stepImageName(row, s, true)))
                on.push_back(s);
        }
        return on;
    }

    // Arrows are tagged kTagArrow + 2 * row, plus 1 for the right arrow, under menu 36. Row 3's
    // right arrow is kTagArrow + 7.
    std::string arrow(int row, bool right)
    {
        return "1/36/" + std::to_string(GameSettingLayer::kTagArrow + 2 * row + (right ? 1 : 0));
    }

    /** A seed whose first draw has the low bit. */
    static std::uint32_t seedWithLowBit(bool set)
    {
        // Tries seeds from 1 upward. Each probe seeds the game random for one iteration, and the
        // search stops at the first seed whose first draw's low bit matches set.
        for (std::uint32_t seed = 1;; ++seed)
        {
            SeededGameRandom probe(seed);
            if (((GameRandom::next() & 1u) != 0) == set)
                return seed;
        }
    }
};

// Clear count 0 gives four rows; 1 or 3 unlock the effect row for five. In four rows, titles step
// down 120 units from 510. In five they step 103.75 from 535, since (535 - 120) / 4 = 103.75. Each
// frame stands 50 units below its title, and the arrows and step pictures share the frame's
// height.
TEST_F(GameSettingLayerTest, RowsStandAtTheirFrameUnitsForFourAndFiveRows)
{
    struct Row
    {
        int clearCount;
        int rows;
        std::vector<float> titles;
        std::vector<float> frames;
    };
    const Row rows[] = {
        {0, 4, {510, 390, 270, 150}, {460, 340, 220, 100}},
        {1, 5, {535, 431.25f, 327.5f, 223.75f, 120}, {485, 381.25f, 277.5f, 173.75f, 70}},
        {3, 5, {535, 431.25f, 327.5f, 223.75f, 120}, {485, 381.25f, 277.5f, 173.75f, 70}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.clearCount);
        SaveDataManager::setClearCount(row.clearCount);
        GameSettingLayer* settings = openSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->getRowCount(), row.rows);
        EXPECT_EQ(settings->isEffectUnlocked(), row.rows == 5);
        const e2d::Rect frame = find<e2d::Node>("1/4")->getBoundingBox();
        // Converts a y position to frame units: its offset from the frame's bottom as a fraction
        // of the frame's height, times kFrameUnits.
        auto units = [&frame](float y) {
            return (y - frame.getMinY()) / frame.size.height * GameSettingLayer::kFrameUnits;
        };
        for (int r = 0; r < 5; ++r)
        {
            e2d::Node* title = find<e2d::Node>("1/" + std::to_string(5 + r));
            e2d::Node* rowFrame = find<e2d::Node>("1/" + std::to_string(10 + r));
            e2d::Node* left = find<e2d::Node>(arrow(r, false));
            e2d::Node* right = find<e2d::Node>(arrow(r, true));
            // Rows beyond the row count have no title, frame or arrows at all.
            if (r >= row.rows)
            {
                EXPECT_EQ(title, nullptr);
                EXPECT_EQ(rowFrame, nullptr);
                EXPECT_EQ(left, nullptr);
                EXPECT_EQ(right, nullptr);
                continue;
            }
            ASSERT_NE(title, nullptr);
            ASSERT_NE(rowFrame, nullptr);
            ASSERT_NE(left, nullptr);
            ASSERT_NE(right, nullptr);
            EXPECT_NEAR(units(title->getPositionY()), row.titles[r], 0.01f) << "row " << r;
            EXPECT_NEAR(units(rowFrame->getPositionY()), row.frames[r], 0.01f) << "row " << r;
            EXPECT_NEAR(units(left->getPositionY()), row.frames[r], 0.01f);
            EXPECT_NEAR(units(right->getPositionY()), row.frames[r], 0.01f);
            // The arrows stand 190 units either side of the frame's middle.
            EXPECT_NEAR(frame.getMidX() - left->getPositionX(),
                        frame.size.width * 190.0f / GameSettingLayer::kFrameUnits, 0.01f);
            EXPECT_NEAR(right->getPositionX() - frame.getMidX(),
                        frame.size.width * 190.0f / GameSettingLayer::kFrameUnits, 0.01f);
            for (int s = 0; s < GameSettingLayer::kSteps; ++s)
            {
                e2d::Node* image = stepImage(r, s);
                // A step has a picture exactly where its value word is not empty.
                EXPECT_EQ(image != nullptr, *GameSettingLayer::valueWord(r, s) != '\0')
                    << "row " << r << " step " << s;
                if (image)
                {
                    EXPECT_NEAR(units(image->getPositionY()), row.frames[r], 0.01f);
                }
            }
        }
        // The decide button is present for every row count.
        EXPECT_EQ(find<e2d::Node>("1/36/" + std::to_string(GameSettingLayer::kTagDecide)) !=
                      nullptr,
                  true);
    }
}

// Text speed has no word for step 0, and push notification and effect have words only for steps 0
// and 1. A row or step out of range gives "". Picture names follow
// "main_setting_<word>_<on|off>.png".
TEST_F(GameSettingLayerTest, TheValueWordTableHasItsEmptyEntries)
{
    const std::vector<std::vector<std::string>> words = {{"off", "min", "med", "max"},
                                                         {"off", "min", "med", "max"},
                                                         {"", "slow", "usual", "fast"},
                                                         {"off", "on", "", ""},
                                                         {"off", "on", "", ""}};
    for (int r = 0; r < 5; ++r)
    {
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(GameSettingLayer::valueWord(r, s), words[r][s]) << r << " " << s;
    }
    EXPECT_STREQ(GameSettingLayer::valueWord(5, 0), "");
    EXPECT_STREQ(GameSettingLayer::valueWord(0, 4), "");
    EXPECT_STREQ(GameSettingLayer::valueWord(-1, 0), "");
    EXPECT_EQ(GameSettingLayer::stepImageName(0, 2, true), "main_setting_med_on.png");
    EXPECT_EQ(GameSettingLayer::stepImageName(2, 1, false), "main_setting_slow_off.png");
}

TEST_F(GameSettingLayerTest, ArrowsStepWithinEachRowWithOneClickEach)
{
    struct Row
    {
        int row;
        int start;
        bool right;
        int expected;
    };
    // Each case is row, stored start, direction and expected value. Values stop at the ends: row 2
    // cannot go below 1, because step 0 has no word, and rows 3 and 4 stop at 1.
    const Row rows[] = {
        {0, 0, false, 0}, {0, 1, false, 0}, {0, 2, true, 3},  {0, 3, true, 3},  {1, 0, false, 0},
        {1, 3, false, 2}, {1, 2, true, 3},  {1, 3, true, 3},  {2, 1, false, 1}, {2, 2, false, 1},
        {2, 2, true, 3},  {2, 3, true, 3},  {3, 0, false, 0}, {3, 1, false, 0}, {3, 0, true, 1},
        {3, 1, true, 1},  {4, 0, false, 0}, {4, 1, false, 0}, {4, 0, true, 1},  {4, 1, true, 1},
    };
    // A clear count of 1 shows the effect row, so row 4's arrows exist.
    SaveDataManager::setClearCount(1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "row " << row.row << " from " << row.start
                                        << (row.right ? " right" : " left"));
        e2d::UserDefault::getInstance()->setIntegerForKey(
            SaveDataManager::makeKey(kRecords[row.row]).c_str(), row.start);
        GameSettingLayer* settings = openSettings();
        ASSERT_NE(settings, nullptr);
        audio.clear();
        tap(arrow(row.row, row.right));
        // One tap gives exactly one click, even when the value is already at its end.
        EXPECT_EQ(clicks(), 1);
        EXPECT_EQ(settings->getRowValue(row.row), row.expected);
        EXPECT_EQ(onSteps(row.row), std::vector<int>{row.expected});
        EXPECT_EQ(stored(kRecords[row.row]), row.start) << "nothing is stored before decide";
    }
}

// Music starts at 2. The left arrow makes it 1 and draws row 0's four step pictures anew at the
// same places, with z-order equal to their tag, while every other row keeps its nodes. The click
// comes first, then the new volume of 0.3. For effects, going from 2 to 3 sets the volume to 1.
// Text speed plays only the click.
TEST_F(GameSettingLayerTest, AChangedRowIsRedrawnAloneAndItsVolumeIsHeardAfterTheClick)
{
    GameSettingLayer* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // The old pictures of row 0 are gone after the tap: only their places are kept.
    std::map<int, e2d::Node*> before;
    std::map<int, e2d::Vec2> places;
    for (int tag = GameSettingLayer::kTagStep; tag < GameSettingLayer::kTagStep + 16; ++tag)
    {
        before[tag] = find<e2d::Node>("1/" + std::to_string(tag));
        if (before[tag])
            places[tag] = before[tag]->getPosition();
    }
    audio.clear();
    tap(arrow(0, false)); // music 2 -> 1
    ASSERT_GE(audio.calls().size(), 2u);
    EXPECT_EQ(audio.calls()[0].rfind("playEffect SE_Enter.mp3", 0), 0u);
    EXPECT_EQ(audio.calls()[1], "setBackgroundMusicVolume 0.3");
    EXPECT_EQ(onSteps(0), std::vector<int>{1});
    for (const auto& entry : before)
    {
        e2d::Node* now = find<e2d::Node>("1/" + std::to_string(entry.first));
        // The first four step tags belong to row 0.
        const bool rowZero = entry.first < GameSettingLayer::kTagStep + 4;
        if (rowZero)
        {
            ASSERT_NE(now, nullptr);
            EXPECT_NE(now, entry.second) << "tag " << entry.first << " is drawn anew";
            EXPECT_EQ(now->getPosition(), places[entry.first]);
            EXPECT_EQ(now->getLocalZOrder(), entry.first);
        }
        else
        {
            EXPECT_EQ(now, entry.second) << "tag " << entry.first << " is kept";
        }
    }

    audio.clear();
    tap(arrow(1, true)); // effects 2 -> 3: the click at the old volume, then the new one
    ASSERT_GE(audio.calls().size(), 2u);
    EXPECT_EQ(audio.calls()[0].rfind("playEffect SE_Enter.mp3", 0), 0u);
    EXPECT_EQ(audio.calls()[1], "setEffectsVolume 1");

    audio.clear();
    tap(arrow(2, true)); // text speed has no immediate effect
    EXPECT_EQ(audio.calls().size(), 1u);
}

// With the default clear count the effect row is hidden, yet decide still writes back its stored
// 1. Opened from the in-game menu at child 23, decide (36/48) stores the defaults 2, 2, 2 and 1,
// and reports all five values in row order. It then reports screen 4 for the menu beneath and
// applies both volumes at 0.5. The one click is the close's, and the screen is gone after one
// step.
TEST_F(GameSettingLayerTest, DecideStoresAndReportsAllFiveThenClosesUnderTheInGameMenu)
{
    // The effect row is hidden; its stored value goes back as it was.
    SaveDataManager::setSettingEffect(1);
    GameMenuLayer* menu = open(GameMenuLayer::create(nullptr));
    ASSERT_NE(menu, nullptr);
    menu->settingTouched(nullptr);
    auto* settings = find<GameSettingLayer>("1/23");
    ASSERT_NE(settings, nullptr) << world().sceneGraph();
    EXPECT_EQ(settings->getRowCount(), 4);
    for (int r = 0; r < 4; ++r)
        ASSERT_EQ(stored(kRecords[r]), -99) << kRecords[r] << " is not in the store yet";
    bridge.bridge().clearCalls();
    audio.clear();
    tap("1/23/36/48");

    EXPECT_EQ(stored("Setting_Volume_BGM"), 2);
    EXPECT_EQ(stored("Setting_Volume_SE"), 2);
    EXPECT_EQ(stored("Setting_Text_Speed"), 2);
    EXPECT_EQ(stored("Setting_Push_Notification"), 1);
    EXPECT_EQ(stored("Setting_Effect"), 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "reportEvent(\"VOLUME_BGM:2\")", "reportEvent(\"VOLUME_SE:2\")",
                           "reportEvent(\"TEXT_SPEED:2\")", "reportEvent(\"PUSH_NOTIFICATION:1\")",
                           "reportEvent(\"EFFECT:1\")", "setScene(4)"}));
    EXPECT_EQ(audio.count("setBackgroundMusicVolume 0.5"), 1);
    EXPECT_EQ(audio.count("setEffectsVolume 0.5"), 1);
    EXPECT_EQ(clicks(), 1) << "one click, the close's";
    step();
    EXPECT_EQ(find<e2d::Node>("1/23"), nullptr);
}

// Opened directly, the screen reports no setScene on decide. It still stores music at 3 and push
// at 0, leads its reports with music, and removes itself after a step.
TEST_F(GameSettingLayerTest, DecideOverAnyOtherParentKeepsTheScreenIdAndStoresEdits)
{
    GameSettingLayer* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    tap(arrow(0, true));
    tap(arrow(3, false));
    bridge.bridge().clearCalls();
    tap("1/36/48");
    EXPECT_EQ(stored("Setting_Volume_BGM"), 3);
    EXPECT_EQ(stored("Setting_Push_Notification"), 0);
    EXPECT_EQ(callsStartingWith("setScene").size(), 0u);
    EXPECT_EQ(callsStartingWith("reportEvent").front(), "reportEvent(\"VOLUME_BGM:3\")");
    step();
    EXPECT_EQ(find<e2d::Node>("1"), nullptr) << "the screen closed itself";
}

TEST_F(GameSettingLayerTest, StoredValuesOutOfRangeAreTakenClamped)
{
    struct Row
    {
        int row;
        int storedValue;
        int field;
        std::vector<int> on;
        int clearCount;
    };
    // Each case gives row, stored value, expected value, expected "on" steps and clear count. Rows
    // 0 to 2 clamp into 0..3, and rows 3 and 4 into 0..1. A text speed of 0 or below becomes 0 and
    // shows no "on" step, since step 0 has no picture. The last case hides row 4, yet 5 is still
    // taken as 1.
    const Row rows[] = {
        {0, 7, 3, {3}, 0},  {0, -1, 0, {0}, 0}, {1, 9, 3, {3}, 0},  {1, -5, 0, {0}, 0},
        {2, 9, 3, {3}, 0},  {2, 0, 0, {}, 0},   {2, -4, 0, {}, 0},  {3, 5, 1, {1}, 0},
        {3, -2, 0, {0}, 0}, {4, 5, 1, {1}, 1},  {4, -3, 0, {0}, 1}, {4, 5, 1, {}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "row " << row.row << " stored " << row.storedValue);
        SaveDataManager::setClearCount(row.clearCount);
        e2d::UserDefault::getInstance()->setIntegerForKey(
            SaveDataManager::makeKey(kRecords[row.row]).c_str(), row.storedValue);
        GameSettingLayer* settings = openSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->getRowValue(row.row), row.field);
        // A hidden row has no pictures to check.
        if (row.row < settings->getRowCount())
        {
            EXPECT_EQ(onSteps(row.row), row.on);
        }
        // Decide writes the clamped value back, replacing the out-of-range one.
        tap("1/36/48");
        EXPECT_EQ(stored(kRecords[row.row]), row.field);
    }
}

// The left arrow keeps a stored speed of 0 at 0, and the right arrow moves it to 1, the first step
// with a picture.
TEST_F(GameSettingLayerTest, AStoredTextSpeedOfZeroStaysUntilTheRightArrow)
{
    SaveDataManager::setSettingTextSpeed(0);
    GameSettingLayer* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    tap(arrow(2, false));
    EXPECT_EQ(settings->getTextSpeed(), 0);
    tap(arrow(2, true));
    EXPECT_EQ(settings->getTextSpeed(), 1);
    EXPECT_EQ(onSteps(2), std::vector<int>{1});
}

TEST_F(GameSettingLayerTest, ShareSendsTheTextAndPictureWithoutAReward)
{
    int sharePoints = 0;
    // Counts "SharePoint" events. The listener is removed at the end because its lambda holds a
    // reference to this local.
    e2d::EventListenerCustom* listener =
        e2d::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            "SharePoint", [&sharePoints](e2d::EventCustom*) { ++sharePoints; });
    // An empty link falls back to ShareText::kLink, and a 300-character link is sent as given.
    // Each case must send exactly one tweetImage call with the text, the image path and false,
    // plus one click.
    for (const std::string& link : {std::string(), std::string(300, 'x')})
    {
        ShareText::setLinkForTesting(link);
        GameSettingLayer* settings = openSettings();
        ASSERT_NE(settings, nullptr);
        bridge.bridge().clearCalls();
        audio.clear();
        settings->shareTouched(nullptr);
        const std::string text = std::string("我正在玩的就是这个神作！Sunmir！") +
                                 "\n#Velmor #Sunmir！" + "\n" +
                                 (link.empty() ? ShareText::kLink : link);
        EXPECT_EQ(calls(),
                  std::vector<std::string>{"tweetImage(" + LogText::quoted(text) + ", " +
                                           LogText::quoted(ShareText::imagePath()) + ", false)"});
        EXPECT_FALSE(ShareText::imagePath().empty());
        EXPECT_EQ(clicks(), 1);
    }
    // Resets the link so later tests use the default.
    ShareText::setLinkForTesting("");
    step();
    // After a step, no SharePoint event has been dispatched.
    EXPECT_EQ(sharePoints, 0);
    e2d::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(GameSettingLayerTest, TheSharePanelSlidesInFromEitherSideWithItsButtonOnTheSameSpot)
{
    for (const bool flipped : {false, true})
    {
        SCOPED_TRACE(flipped ? "flipped" : "not flipped");
        // The seed fixes the game random's first draw, whose low bit decides the flip.
        SeededGameRandom seed(seedWithLowBit(flipped));
        GameSettingLayer* settings = openSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->isShareFlipped(), flipped);
        auto* panel = find<e2d::Sprite>("1/35");
        e2d::Node* button = find<e2d::Node>("1/36/47");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(panel->isFlippedX(), flipped);
        const e2d::Size size = panel->getContentSize();
        const e2d::Size window = world().designSize();
        const e2d::Rect decide = find<e2d::Node>("1/36/48")->getBoundingBox();
        // The panel waits off-screen, left of the window when flipped and right of it otherwise,
        // at a height halfway between 50 and the decide button's bottom.
        const float y = (decide.getMinY() + 50.0f) * 0.5f;
        EXPECT_EQ(panel->getPosition(),
                  e2d::Vec2(flipped ? -size.width * 0.5f : window.width + size.width * 0.5f, y));
        // The button's spot on the picture: 116/179 of its width from the picture's left edge,
        // mirrored with the picture.
        auto checkSpot = [&]() {
            const e2d::Rect box = panel->getBoundingBox();
            const float fromLeft = flipped ? box.getMaxX() - button->getPositionX()
                                           : button->getPositionX() - box.getMinX();
            EXPECT_NEAR(fromLeft, size.width * 116.0f / 179.0f, 0.01f);
            EXPECT_NEAR(button->getPositionY() - box.getMinY(), size.height * 27.0f / 55.0f, 0.01f);
        };
        checkSpot();
        // At 0.1 s the slide has not started yet.
        advance(0.1f);
        EXPECT_EQ(panel->getPositionX(),
                  flipped ? -size.width * 0.5f : window.width + size.width * 0.5f)
            << "still waiting";
        // An action's first frame counts no time: one frame more than the 0.85 s.
        advance(0.75f);
        // The extra step is the frame that counts no time, after which the panel is centred at the
        // same height and the button's spot holds.
        step();
        EXPECT_NEAR(panel->getPositionX(), window.width * 0.5f, 0.01f);
        EXPECT_NEAR(panel->getPositionY(), y, 0.01f);
        checkSpot();
    }
}

} // namespace
