// The image button: pictures by name, the pressed colour and the press scale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scene/actions/ActionInterval.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "support/LogLines.h"
#include "ScreenTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// White pictures tinted with the selected colour (166, 166, 166) draw exactly this grey.
constexpr Rgba kPressedGrey{166, 166, 166, 255};
// The colour the centre pixel is expected to show while the disabled picture is in use.
constexpr Rgba kDisabledGrey{128, 128, 128, 255};
// The window centre, where `addWhiteButton`'s menu places the button.
constexpr float kX = 160, kY = 284;

class MenuItemSpriteFrameTest : public NodeFixture
{
protected:
    /** A white button at the window centre, grey while pressed. */
    MenuItemSpriteFrame* addWhiteButton(const std::string& disabled = std::string())
    {
        // The normal and selected pictures are the same, so a press shows only through the tint
        // and the scale.
        MenuItemSpriteFrame* button = MenuItemSpriteFrame::createWithCallback(
            "white_btn.png", "white_btn.png", disabled, [this](e2d::Ref* sender) {
                // The callback logs whether its sender is this button, so an activation passed on
                // from elsewhere shows up in the log.
                log.push_back(sender == pressedButton ? "activated" : "activated by another");
            });
        EXPECT_NE(button, nullptr);
        button->setSelectedColor(e2d::Color3B(166, 166, 166));
        // `pressedButton` is what `pressRunning` asks for the press action.
        pressedButton = button;
        scene->addChild(e2d::Menu::create(button, nullptr));
        step();
        return button;
    }

    bool pressRunning() const
    {
        // A press or release in progress is found by its action tag.
        return pressedButton->getActionByTag(MenuItemSpriteFrame::kPressActionTag) != nullptr;
    }

    MenuItemSpriteFrame* pressedButton = nullptr;
};

TEST_F(MenuItemSpriteFrameTest, GreyWhilePressedWhiteAfterActivation)
{
    addWhiteButton();
    EXPECT_TRUE(pixelNear(kX, kY, kWhite, 0));
    down(kX, kY);
    step();
    EXPECT_TRUE(pixelNear(kX, kY, kPressedGrey, 0));
    // A point 49 left and 19 up from the centre shows that the tint covers the whole picture, not
    // just its middle.
    EXPECT_TRUE(pixelNear(kX - 49, kY + 19, kPressedGrey, 0)) << "the whole picture";
    up(kX, kY);
    EXPECT_THAT(log, ElementsAre("activated"));
    // Activation ends the press action at once.
    EXPECT_FALSE(pressRunning());
    step();
    EXPECT_TRUE(pixelNear(kX, kY, kWhite, 0));
}

TEST_F(MenuItemSpriteFrameTest, GreyWhilePressedWhiteAfterTheFingerLeaves)
{
    addWhiteButton();
    down(kX, kY);
    step();
    EXPECT_TRUE(pixelNear(kX, kY, kPressedGrey, 0));
    // Sliding off the button undoes the tint, and lifting the finger there activates nothing.
    move(kX, kY + 100);
    step();
    EXPECT_TRUE(pixelNear(kX, kY, kWhite, 0));
    up(kX, kY + 100);
    EXPECT_THAT(log, IsEmpty()) << "lifted off the button";
}

TEST_F(MenuItemSpriteFrameTest, ThePressRunsATaggedScaleOfATenthOfASecond)
{
    MenuItemSpriteFrame* button = addWhiteButton();
    EXPECT_EQ(MenuItemSpriteFrame::kPressActionTag, static_cast<int>(0xC0C05002u));
    button->setPressScale(0.5f);
    down(kX, kY);
    auto* press =
        dynamic_cast<e2d::ScaleTo*>(button->getActionByTag(MenuItemSpriteFrame::kPressActionTag));
    ASSERT_NE(press, nullptr);
    // The press runs as a scale action lasting 0.1 s; seven steps are enough for it to finish.
    EXPECT_FLOAT_EQ(press->getDuration(), 0.1f);
    step(7);
    EXPECT_FALSE(pressRunning());
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 0.5f);
    up(kX, kY);
    // Activation puts the scale back to 1 at once, without a release animation.
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.0f) << "an activation restores the scale at once";
    EXPECT_FLOAT_EQ(button->getScaleY(), 1.0f);
}

TEST_F(MenuItemSpriteFrameTest, APressDuringTheReleaseDoesNotDrift)
{
    // The press scale multiplies the scale the button had: 1.5 × 0.5 = 0.75.
    MenuItemSpriteFrame* button = addWhiteButton();
    button->setScale(1.5f);
    button->setPressScale(0.5f);
    down(kX, kY);
    step(7);
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.75f);
    move(kX, kY + 100); // the release scales back over 0.1 s
    step(3);
    ASSERT_TRUE(pressRunning());
    // Three steps into the 0.1 s release, the scale lies between 0.75 and 1.5.
    const float halfway = button->getScaleX();
    EXPECT_GT(halfway, 0.75f);
    EXPECT_LT(halfway, 1.5f);

    move(kX, kY); // pressed again while the release still runs
    step(7);
    // The new press starts from the remembered 1.5, not from the value halfway through the
    // release, so it lands on 0.75 again instead of half of that value.
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.75f)
        << "the press scales from the first remembered scale";
    move(kX, kY + 100);
    step(7);
    EXPECT_FALSE(pressRunning());
    // The release returns to 1.5 and white, whatever press came in between.
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 1.5f);
    EXPECT_EQ(button->getColor(), e2d::Color3B::WHITE);
    up(kX, kY + 100);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(MenuItemSpriteFrameTest, ADisabledButtonKeepsItsLooksAndStaysSilent)
{
    // The grey picture is given as the disabled picture. While the button is disabled neither the
    // look nor the scale changes on a press, and the callback never runs.
    MenuItemSpriteFrame* button = addWhiteButton("grey_btn.png");
    button->setPressScale(0.5f);
    button->setEnabled(false);
    step();
    EXPECT_TRUE(pixelNear(kX, kY, kDisabledGrey, 0));
    down(kX, kY);
    step(7);
    EXPECT_TRUE(pixelNear(kX, kY, kDisabledGrey, 0));
    up(kX, kY);
    EXPECT_THAT(log, IsEmpty());

    // What the menu never does for a disabled item, the button refuses itself.
    button->selected();
    // Called directly, `selected` on a disabled button starts no press, tints nothing and keeps
    // scale 1.
    EXPECT_FALSE(pressRunning());
    EXPECT_EQ(button->getColor(), e2d::Color3B::WHITE);
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.0f);
    button->unselected();
    // `activate` on a disabled button does not call the callback either.
    button->activate();
    EXPECT_FALSE(pressRunning());
    EXPECT_EQ(button->getColor(), e2d::Color3B::WHITE);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(MenuItemSpriteFrameTest, PicturesComeFromFramesThenFiles)
{
    // A file of the same name as a frame loses to the frame; a name of no frame finds the file.
    pack.writePicture("images/red_btn.png", {"", 10, 10, e2d::Color4B(0, 0, 255, 255)});
    // The file red_btn.png is 10 wide but the frame of that name is 100 × 40, so a width of 100
    // proves the frame was used. file_only.png has no frame, so the 30 comes from the file.
    pack.writePicture("images/file_only.png", {"", 30, 12, e2d::Color4B(0, 0, 255, 255)});
    MenuItemSpriteFrame* button = MenuItemSpriteFrame::create("red_btn.png", "file_only.png", "");
    ASSERT_NE(button, nullptr);
    auto* normal = dynamic_cast<e2d::Sprite*>(button->getNormalImage());
    auto* selected = dynamic_cast<e2d::Sprite*>(button->getSelectedImage());
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(normal->getContentSize().width, 100.0f) << "the frame";
    EXPECT_EQ(selected->getContentSize().width, 30.0f) << "the file";
    EXPECT_EQ(button->getDisabledImage(), nullptr);
    // The button takes its size from the normal picture: 100 × 40.
    EXPECT_EQ(button->getContentSize().width, 100.0f);
    EXPECT_EQ(button->getContentSize().height, 40.0f);
}

TEST_F(MenuItemSpriteFrameTest, AnEmptyOrUnknownDisabledNameGivesNoDisabledPicture)
{
    // Made first, so the warnings from every `create` below are caught.
    LogLines lines;
    for (const char* disabled : {"", "no_such_picture.png"})
    {
        SCOPED_TRACE(disabled);
        MenuItemSpriteFrame* button = MenuItemSpriteFrame::createWithCallback(
            "red_btn.png", "green_btn.png", disabled, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->getNormalImage(), nullptr);
        EXPECT_NE(button->getSelectedImage(), nullptr);
        EXPECT_EQ(button->getDisabledImage(), nullptr);
    }
    // Only the unknown name produces a message, and only once.
    EXPECT_EQ(lines.countContaining("no_such_picture.png"), 1) << lines.joined();
    // Making a button from two frames gives no disabled picture.
    MenuItemSpriteFrame* two =
        MenuItemSpriteFrame::createWithTwoFrames("red_btn.png", "grey_btn.png", nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getDisabledImage(), nullptr);
}

} // namespace
