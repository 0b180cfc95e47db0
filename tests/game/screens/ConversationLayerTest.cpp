// The message window as built: children, places, name plates, settings and the pixels drawn;
// missing pictures and fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/io/UserDefault.h"
#include "scene/MenuItemToggle.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "story/SaveDataManager.h"
#include "support/LogLines.h"
#include "StoryTestDoubles.h"

namespace {

using namespace e2d_test;

// With the 300 × 120 window picture on a 320 × 568 screen and the 50-point banner, the window
// spans x 10..310, y 93..213.
constexpr float kWindowLeft = 10, kWindowBottom = 93, kWindowTop = 213, kWindowRight = 310;

// Turns a Color4B into the Rgba the pixel helpers compare.
Rgba rgba(const e2d::Color4B& colour)
{
    return Rgba{colour.r, colour.g, colour.b, colour.a};
}

class ConversationLayerTest : public StoryScreenFixture
{
protected:
    // Returns null on failure, with the EXPECT already failing the test, and the callers then
    // assert. The window goes into the scene at z 3 with tag 3, and the next callback defaults to
    // a no-op.
    ConversationLayer* build(const char* text, const char* name, int index,
                             ConversationLayer::Callback next = [] {})
    {
        ConversationLayer* window =
            ConversationLayer::create(std::move(next), [] {}, text, name, index, 0.0f);
        EXPECT_NE(window, nullptr);
        if (window)
            scene->addChild(window, 3, 3);
        return window;
    }

    // Converts through the parent so positions compare in screen points however deeply the node is
    // nested.
    static e2d::Vec2 worldOf(e2d::Node* node)
    {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    // Null if the row is missing as well as if the button is.
    static e2d::Node* button(ConversationLayer* window, int tag)
    {
        e2d::Node* row = window->getChildByTag(ConversationLayer::kTagButtons);
        return row ? row->getChildByTag(tag) : nullptr;
    }

    /** The name on the plate, or "" without one. */
    static std::string plateName(ConversationLayer* window)
    {
        e2d::Node* plate = window->getChildByTag(ConversationLayer::kTagNamePlate);
        auto* label = plate ? dynamic_cast<e2d::Label*>(plate->getChildByTag(ConversationLayer::kTagName))
                            : nullptr;
        return label ? label->getString() : std::string();
    }

    // Counts pixels in the inclusive rectangle whose three channels are all below 100.
    int darkPixels(int x0, int y0, int x1, int y1) const
    {
        int dark = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const Rgba p = pixel(x, y);
                if (p[0] < 100 && p[1] < 100 && p[2] < 100)
                    ++dark;
            }
        return dark;
    }
};

TEST_F(ConversationLayerTest, ChildrenStandWhereTheWindowPutsThem)
{
    ConversationLayer* window = build("你好", "Horus", 3);
    ASSERT_NE(window, nullptr);
    step();

    e2d::Node* picture = window->getChildByTag(ConversationLayer::kTagWindow);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getLocalZOrder(), 1);
    const e2d::Rect r = picture->getBoundingBox();
    // 50 + 43 = 93; the top is 93 + 120 = 213.
    EXPECT_FLOAT_EQ(r.getMinY(), kWindowBottom) << "43 points above the 50-point banner";
    EXPECT_FLOAT_EQ(r.getMinX(), kWindowLeft);
    EXPECT_FLOAT_EQ(r.getMaxY(), kWindowTop);
    EXPECT_EQ(window->getWindowRect().origin, r.origin);

    e2d::Label* text = window->getMessageLabel();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(dynamic_cast<LabelRPG*>(text), nullptr);
    EXPECT_EQ(text->getAnchorPoint(), e2d::Vec2(0.0f, 1.0f));
    // 15 points inside the top left corner: (25, 198).
    EXPECT_EQ(text->getPosition(), e2d::Vec2(kWindowLeft + 15, kWindowTop - 15));
    // 300 - 2 × 15 = 270 wide; a height of 0 leaves the height unbounded.
    EXPECT_EQ(text->getDimensions().width, 270.0f);
    EXPECT_EQ(text->getDimensions().height, 0.0f);
    EXPECT_EQ(text->getLocalZOrder(), 5);

    e2d::Node* plate = window->getChildByTag(ConversationLayer::kTagNamePlate);
    ASSERT_NE(plate, nullptr);
    // The plate stands 5 points above the window's top edge: (10, 218).
    EXPECT_EQ(plate->getPosition(), e2d::Vec2(kWindowLeft, kWindowTop + 5));
    e2d::Node* name = plate->getChildByTag(ConversationLayer::kTagName);
    ASSERT_NE(name, nullptr);
    EXPECT_NEAR(name->getPositionX(), 100 * 0.9347826f * 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(name->getPositionY(), 12 - 2.5f);

    e2d::Node* next = window->getChildByTag(ConversationLayer::kTagNext);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isVisible()) << "hidden until the text is complete";
    EXPECT_EQ(next->getChildByTag(ConversationLayer::kTagNextItem) != nullptr, true);
    // 310 - 10 - 20 = 280 and 93 + 7 + 10 = 110, the point the interaction tests tap as the arrow.
    EXPECT_EQ(worldOf(next->getChildByTag(ConversationLayer::kTagNextItem)),
              e2d::Vec2(kWindowRight - 10 - 20, kWindowBottom + 7 + 10));

    e2d::Node* catcher = window->getChildByTag(ConversationLayer::kTagCatcher);
    ASSERT_NE(catcher, nullptr);
    // The catcher is centred on the window: (10 + 310) / 2 = 160 and (93 + 213) / 2 = 153.
    EXPECT_EQ(catcher->getPosition(), e2d::Vec2(160, 153));

    // The row: four 60-point buttons side by side, centred, their middle 15 above the banner.
    const int tags[] = {ConversationLayer::kTagLogButton, ConversationLayer::kTagAutoButton,
                        ConversationLayer::kTagSkipButton, ConversationLayer::kTagMenuButton};
    // Four 60-point buttons span 40..280, centred on 160, with middles at 70, 130, 190 and 250 and
    // y 50 + 15 = 65.
    for (int i = 0; i < 4; ++i)
    {
        e2d::Node* item = button(window, tags[i]);
        ASSERT_NE(item, nullptr) << tags[i];
        EXPECT_EQ(worldOf(item), e2d::Vec2(70.0f + 60.0f * i, 65.0f)) << tags[i];
    }
    auto* row = dynamic_cast<e2d::Menu*>(window->getChildByTag(ConversationLayer::kTagButtons));
    ASSERT_NE(row, nullptr);
    // Items activate when a touch begins, not when it ends.
    EXPECT_TRUE(row->isActivateOnTouchBegan());
}

TEST_F(ConversationLayerTest, TheWindowIsDrawnAndTheArrowOnlyOnceTheTextIsComplete)
{
    ConversationLayer* window = build("早上好", "", -1);
    step();
    const Rgba paper = rgba(storyColour::kWindow);
    // (280, 110) is the arrow's place, so paper colour there shows the arrow is not drawn while
    // typing.
    EXPECT_TRUE(pixelNear(150, 120, paper));
    EXPECT_TRUE(pixelNear(280, 110, paper)) << "no arrow while typing";

    const int frames = stepUntil([&] {
        return static_cast<LabelRPG*>(window->getMessageLabel())->isFinished();
    });
    ASSERT_GT(frames, 0);
    // Two more frames let the update show the arrow and the renderer draw it.
    step(2);
    EXPECT_TRUE(pixelNear(280, 110, rgba(storyColour::kNextArrow)));
    // The dark area lies under the text's top at 198, inside the 15-point inset from the left.
    EXPECT_GT(darkPixels(25, 178, 80, 198), 20) << "the black letters inside the inset";
    EXPECT_TRUE(pixelNear(250, 190, paper)) << "the window's colour beside the text";
    EXPECT_TRUE(pixelNear(70, 65, rgba(storyColour::kButton)));
}

TEST_F(ConversationLayerTest, NamePlateByCharacterIndex)
{
    // The player's names are stored first, because one row expects the first name on the plate.
    SaveDataManager::setPlayerFirstName(0, "花子");
    SaveDataManager::setPlayerLastName(0, "山田");
    struct Case
    {
        const char* speaker;
        int index;
        bool plate;
        std::string shown;
    };
    // Rows: index -1 gives no plate; 0 and 100 show the speaker; 101 and 150 show ？？？; the
    // player's row at index 4 shows the stored first name.
    const Case cases[] = {
        {"Horus", -1, false, ""},       {"Horus", 0, true, "Horus"},
        {"Medjed", 100, true, "Medjed"}, {"Medjed", 101, true, "？？？"},
        {"主人公", 4, true, "花子"},     {"主人公", 150, true, "？？？"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.speaker) + " " + std::to_string(c.index));
        ConversationLayer* window = build("……", c.speaker, c.index);
        EXPECT_EQ(window->getChildByTag(ConversationLayer::kTagNamePlate) != nullptr, c.plate);
        EXPECT_EQ(plateName(window), c.shown);
        EXPECT_EQ(window->getCharacterIndex(), c.index);
        // Each window is removed so the next row builds on an empty scene.
        window->removeFromParent();
    }
}

TEST_F(ConversationLayerTest, SkipModeTypesFastAndGreysOutAuto)
{
    SaveDataManager::setSettingTextSkip(1);
    SaveDataManager::setSettingTextAuto(1);
    ConversationLayer* window = build("快", "", -1);
    // Skip sets the typing interval to 0.001 s.
    EXPECT_FLOAT_EQ(window->getTypingInterval(), 0.001f);
    auto* autoToggle =
        dynamic_cast<e2d::MenuItemToggle*>(button(window, ConversationLayer::kTagAutoButton));
    auto* skipToggle =
        dynamic_cast<e2d::MenuItemToggle*>(button(window, ConversationLayer::kTagSkipButton));
    ASSERT_NE(autoToggle, nullptr);
    ASSERT_NE(skipToggle, nullptr);
    EXPECT_FALSE(autoToggle->isEnabled());
    EXPECT_EQ(autoToggle->getColor(), e2d::Color3B::GRAY);
    // The disabled auto toggle still shows the stored value: index 1.
    EXPECT_EQ(autoToggle->getSelectedIndex(), 1u) << "the stored setting shows";
    EXPECT_EQ(skipToggle->getSelectedIndex(), 1u);
    EXPECT_TRUE(skipToggle->isEnabled());
}

TEST_F(ConversationLayerTest, TypingSpeedFollowsTheSettingAndAHandEditedOneIsClamped)
{
    const std::pair<int, float> rows[] = {{0, 0.5f}, {1, 0.2f}, {2, 0.1f},
                                          {3, 0.005f}, {7, 0.005f}, {-4, 0.5f}};
    for (const auto& row : rows)
    {
        // Writes the raw key, bypassing SaveDataManager's setter, so out-of-range values reach the
        // window.
        e2d::UserDefault::getInstance()->setIntegerForKey("Sunmir1_Setting_Text_Speed", row.first);
        ConversationLayer* window = build("慢", "", -1);
        // Rows 0 to 3 map to 0.5, 0.2, 0.1 and 0.005 s; 7 is clamped to 0.005 and -4 to 0.5.
        EXPECT_FLOAT_EQ(window->getTypingInterval(), row.second) << row.first;
        window->removeFromParent();
    }
}

TEST_F(ConversationLayerTest, WithoutANextCallbackTheTextIsWholeAndTheModesAreOff)
{
    // A null next callback makes the window show its text whole and disables auto and skip, while
    // log stays usable.
    ConversationLayer* window = build("整句话", "Anubis", 0, nullptr);
    EXPECT_TRUE(window->hasNoNext());
    EXPECT_EQ(window->getMessageLabel()->getString(), "整句话");
    EXPECT_FALSE(static_cast<e2d::MenuItem*>(button(window, ConversationLayer::kTagAutoButton))
                     ->isEnabled());
    EXPECT_FALSE(static_cast<e2d::MenuItem*>(button(window, ConversationLayer::kTagSkipButton))
                     ->isEnabled());
    EXPECT_TRUE(static_cast<e2d::MenuItem*>(button(window, ConversationLayer::kTagLogButton))
                    ->isEnabled());

    step(2);
    tap(160, 150);
    step(2);
    EXPECT_TRUE(window->getChildByTag(ConversationLayer::kTagNext)->isVisible());
    // The tap only shows the arrow; the window is not removed.
    EXPECT_EQ(window->getParent(), scene) << "a tap has nothing to advance to";
}

TEST_F(ConversationLayerTest, MissingPicturesAreLeftOutWithOneLineEach)
{
    e2d::SpriteFrameCache* frames = e2d::SpriteFrameCache::getInstance();
    // Removing these frames makes the window build without its picture, arrow, name plate and
    // skip's on image.
    frames->removeSpriteFrameByName("main_talk_window.png");
    frames->removeSpriteFrameByName("main_talk_next.png");
    frames->removeSpriteFrameByName("main_talk_name.png");
    frames->removeSpriteFrameByName("main_btn_skip_on.png");
    LogLines log;
    ConversationLayer* window = build("无窗", "Horus", 2);
    ASSERT_NE(window, nullptr);
    step();

    EXPECT_EQ(window->getChildByTag(ConversationLayer::kTagWindow), nullptr);
    EXPECT_EQ(window->getChildByTag(ConversationLayer::kTagNamePlate), nullptr);
    EXPECT_EQ(window->getChildByTag(ConversationLayer::kTagNext), nullptr);
    EXPECT_EQ(window->getChildByTag(ConversationLayer::kTagCatcher), nullptr);
    // Only skip is missing from the row; auto, whose frames remain, is still built.
    EXPECT_EQ(button(window, ConversationLayer::kTagSkipButton), nullptr);
    EXPECT_NE(button(window, ConversationLayer::kTagAutoButton), nullptr);
    ASSERT_NE(window->getMessageLabel(), nullptr);
    // With no picture the text width falls to 0 instead of going negative.
    EXPECT_EQ(window->getMessageLabel()->getDimensions().width, 0.0f)
        << "no window, no width: never a negative one wrapped round";
    // The window picture is reported twice, the other frames once each.
    EXPECT_EQ(log.countContaining("main_talk_window.png"), 2) << log.joined();
    EXPECT_EQ(log.countContaining("main_talk_next.png"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("main_talk_name.png"), 1) << log.joined();
    EXPECT_EQ(log.countContaining("main_btn_skip_on.png"), 1) << log.joined();

    // Typing and the update run without the arrow to show.
    stepSeconds(1.0f);
    // Typing still completes without the arrow.
    EXPECT_EQ(window->getMessageLabel()->getString(), "无窗");
}

class ConversationLayerWithoutFontTest : public ConversationLayerTest
{
protected:
    // Set in the constructor, which gtest runs before SetUp, so the fixture reads the flag when it
    // loads fonts.
    ConversationLayerWithoutFontTest() { withFonts = false; }
};

TEST_F(ConversationLayerWithoutFontTest, AMissingFontLeavesTheTextAndNameOut)
{
    LogLines log;
    int advances = 0;
    ConversationLayer* window = build("看不见", "Horus", 1, [&advances] { ++advances; });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getMessageLabel(), nullptr);
    ASSERT_NE(window->getChildByTag(ConversationLayer::kTagNamePlate), nullptr);
    EXPECT_EQ(plateName(window), "");
    // The font failure is logged twice: once for the text and once for the name.
    EXPECT_EQ(log.countContaining("M+1P+IPAG.ttf"), 2) << log.joined();
    step(3);
    tap(160, 150);
    step();
    // With no label to finish typing, the first tap advances.
    EXPECT_EQ(advances, 1) << "without text to finish, a tap advances";
}

} // namespace
