// The alert dialog: its layout, the order of callback and click sound, the touches it swallows,
// and callbacks that take away the screen it stands on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "screens/AlertLayerEx.h"
#include "support/LogLines.h"
#include "text/Label.h"
#include "ScreenTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The frame is 236 × 172 at the window centre: x 42..278, y 198..370.
constexpr float kFrameMinY = 198, kFrameHeight = 172;
// These match the pictures in the sprite sheet SetUp loads, so pixel reads tell the frame from
// each button.
constexpr Rgba kFrameColour{200, 200, 255, 255};
constexpr Rgba kYesColour{0, 255, 0, 255};
constexpr Rgba kNoColour{255, 0, 0, 255};

/** The screen a dialog opens over; its member functions are the dialog's callbacks. */
class AskingScreen : public e2d::Layer
{
public:
    // The log and audio are only pointed to, so both must outlive the screen.
    static AskingScreen* create(std::vector<std::string>* log, const RecordingAudio* audio)
    {
        auto* screen = new AskingScreen(log, audio);
        screen->init();
        screen->autorelease();
        return screen;
    }

    void yes(e2d::Ref* item) { answer("yes", item); }
    void no(e2d::Ref* item) { answer("no", item); }
    /** Takes itself off the scene, as a screen that moves on does. */
    void leave(e2d::Ref* item)
    {
        // Logs before leaving. Removal can free this screen together with the dialog on it, the
        // case ACallbackMayRemoveTheScreenTheDialogStandsOn runs.
        answer("leave", item);
        removeFromParent();
    }

private:
    AskingScreen(std::vector<std::string>* log, const RecordingAudio* audio)
        : _log(log), _audio(audio)
    {
    }

    // Records the sender's tag (-1 when the sender is not a node) and the clicks heard so far.
    // Comparing that count with the one after the tap shows whether the click came before or after
    // the callback.
    void answer(const std::string& what, e2d::Ref* item)
    {
        auto* node = dynamic_cast<e2d::Node*>(item);
        _log->push_back(what + " from tag " + std::to_string(node ? node->getTag() : -1) +
                        " after " + std::to_string(_audio->count("playEffect SE_Enter.mp3")) +
                        " clicks");
    }

    std::vector<std::string>* _log;
    const RecordingAudio* _audio;
};

class AlertLayerExTest : public NodeFixture
{
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        // Stops if the base setup failed, since the steps below use its scene and pack.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pack.copyFonts({AlertLayerEx::kFontFile}));
        loadSheet("dialog_test.plist",
                  {{"main_frame_4.png", 236, 172, e2d::Color4B(200, 200, 255, 255)},
                   {"main_btn_yes.png", 100, 40, e2d::Color4B(0, 255, 0, 255)},
                   {"main_btn_no.png", 100, 40, e2d::Color4B(255, 0, 0, 255)}});
        // A white ground, so the half-dimmed screen reads about 127 per channel. The touch probe
        // below the screen logs any touch the dialog lets through.
        scene->addChild(e2d::LayerColor::create(e2d::Color4B(255, 255, 255, 255)));
        scene->addChild(TouchProbe::create("below", &log));
        screen = AskingScreen::create(&log, &audio);
        scene->addChild(screen);
    }

    // The yes handler can be replaced, as the leave test does. The step lays out and draws the
    // dialog before the test reads it.
    AlertLayerEx* askTwo(e2d::SEL_MenuHandler yes = E2D_MENU_SELECTOR(AskingScreen::yes))
    {
        AlertLayerEx* dialog = AlertLayerEx::create(
            "在体力回复之前请稍候片刻。\n要返回标题画面吗？", screen, "main_btn_yes.png", yes,
            "main_btn_no.png", E2D_MENU_SELECTOR(AskingScreen::no));
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            screen->addChild(dialog, 10);
        step();
        return dialog;
    }

    AlertLayerEx* askOne()
    {
        AlertLayerEx* dialog = AlertLayerEx::create("保存しました。", screen, "main_btn_yes.png",
                                                    E2D_MENU_SELECTOR(AskingScreen::yes));
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            screen->addChild(dialog, 10);
        step();
        return dialog;
    }

    static e2d::Vec2 worldOf(e2d::Node* node)
    {
        // Buttons sit inside the menu, so their positions are turned into world space before
        // comparing with window points.
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    /** Pixels in the row band darker than the frame: the message's letters. */
    int darkPixelsAround(float y, int halfHeight) const
    {
        // Counts pixels whose red channel is below 100 across x 44..275, inside the frame's
        // 42..278. The frame's red is 200, so the frame does not count; the bands used stay off
        // the green button, whose red is 0. For example, 322 ± 18 spans 304..340, while the yes
        // button tops out near 292.5.
        int dark = 0;
        for (int row = static_cast<int>(y) - halfHeight; row <= static_cast<int>(y) + halfHeight; ++row)
        {
            for (int x = 44; x < 276; ++x)
            {
                if (pixel(x, row)[0] < 100)
                    ++dark;
            }
        }
        return dark;
    }

    AskingScreen* screen = nullptr;
};

TEST_F(AlertLayerExTest, TwoButtonsStandBelowTheMessage)
{
    AlertLayerEx* dialog = askTwo();
    ASSERT_NE(dialog, nullptr);
    auto* menu = dynamic_cast<e2d::Menu*>(dialog->getChildByTag(AlertLayerEx::kTagMenu));
    auto* label = dynamic_cast<e2d::Label*>(dialog->getChildByTag(AlertLayerEx::kTagMessage));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(menu->getLocalZOrder(), 7);
    EXPECT_EQ(label->getLocalZOrder(), 4);

    // 160 is the frame's centre: (42 + 278) / 2.
    EXPECT_FLOAT_EQ(label->getPositionX(), 160.0f);
    // 62/86 of 172 is 124, so the message stands at y 322.
    EXPECT_FLOAT_EQ(label->getPositionY(), kFrameMinY + kFrameHeight * 62.0f / 86.0f);
    // 54/59 of the frame, cut to whole points by the label.
    EXPECT_FLOAT_EQ(label->getDimensions().width, 215.0f);
    EXPECT_EQ(label->getColor(), e2d::Color3B(0, 0, 0));
    EXPECT_EQ(label->getHorizontalAlignment(), e2d::TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), e2d::TextVAlignment::CENTER);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, "dflgs9.ttf");
    EXPECT_EQ(label->getTTFConfig().fontSize, 16);
    EXPECT_EQ(label->getString(), "在体力回复之前请稍候片刻。\n要返回标题画面吗？");
    // The menu stands 26/86 up the frame: 52 above 198, at y 250.
    EXPECT_FLOAT_EQ(menu->getPositionY(), kFrameMinY + kFrameHeight * 26.0f / 86.0f);

    e2d::Node* yes = menu->getChildByTag(AlertLayerEx::kTagFirstButton);
    e2d::Node* no = menu->getChildByTag(AlertLayerEx::kTagSecondButton);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    const float menuY = kFrameMinY + kFrameHeight * 26.0f / 86.0f;
    // 40-high buttons with 5 between put the centres 22.5 above and below the menu, at 272.5 and
    // 227.5.
    EXPECT_FLOAT_EQ(worldOf(yes).y, menuY + 22.5f) << "first above second, 5 between";
    EXPECT_FLOAT_EQ(worldOf(no).y, menuY - 22.5f);
    EXPECT_FLOAT_EQ(worldOf(yes).x, 160.0f);

    // Drawn: the dimmed screen, the frame, the message's letters and both buttons.
    const Rgba dimmed = pixel(20, 20);
    EXPECT_TRUE(near({dimmed[0], dimmed[1], dimmed[2], 255}, {127, 127, 127, 255}, 2))
        << "the screen below, dimmed by half: " << describe(dimmed);
    // (50, 205) is on the frame, left of both buttons, which span x 110..210.
    EXPECT_TRUE(pixelNear(50, 205, kFrameColour, 0));
    EXPECT_TRUE(pixelNear(160, static_cast<int>(menuY + 22.5f), kYesColour, 0));
    EXPECT_TRUE(pixelNear(160, static_cast<int>(menuY - 22.5f), kNoColour, 0));
    EXPECT_GT(darkPixelsAround(label->getPositionY(), 18), 50) << "two lines of black letters";
    EXPECT_EQ(label->getStringNumLines(), 2);
}

TEST_F(AlertLayerExTest, OneButtonStandsLower)
{
    AlertLayerEx* dialog = askOne();
    ASSERT_NE(dialog, nullptr);
    auto* menu = dynamic_cast<e2d::Menu*>(dialog->getChildByTag(AlertLayerEx::kTagMenu));
    e2d::Node* label = dialog->getChildByTag(AlertLayerEx::kTagMessage);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(label, nullptr);
    // With one button the message drops to 54/86 (y 306) and the button to 17/86 (y 232).
    EXPECT_FLOAT_EQ(label->getPositionY(), kFrameMinY + kFrameHeight * 54.0f / 86.0f);
    EXPECT_FLOAT_EQ(menu->getPositionY(), kFrameMinY + kFrameHeight * 17.0f / 86.0f);
    EXPECT_EQ(menu->getChildrenCount(), 1);
    e2d::Node* only = menu->getChildByTag(AlertLayerEx::kTagFirstButton);
    ASSERT_NE(only, nullptr);
    EXPECT_FLOAT_EQ(worldOf(only).y, kFrameMinY + kFrameHeight * 17.0f / 86.0f);
    EXPECT_TRUE(pixelNear(160, static_cast<int>(kFrameMinY + kFrameHeight * 17.0f / 86.0f),
                          kYesColour, 0));
    EXPECT_GT(darkPixelsAround(label->getPositionY(), 10), 20);
}

TEST_F(AlertLayerExTest, TheFirstButtonCallsBackBeforeTheClickTheSecondAfter)
{
    const float menuY = kFrameMinY + kFrameHeight * 26.0f / 86.0f;
    AlertLayerEx* dialog = askTwo();
    ASSERT_NE(dialog, nullptr);
    tap(160, menuY + 22.5f);
    // "after 0 clicks": the first button calls back before its click sounds.
    EXPECT_THAT(log, ElementsAre("yes from tag 5 after 0 clicks"));
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3 loop=0 pitch=1 pan=0 gain=1"), 1);
    EXPECT_EQ(screen->getChildrenCount(), 0) << "the dialog closed itself";

    log.clear();
    audio.clear();
    ASSERT_NE(askTwo(), nullptr);
    tap(160, menuY - 22.5f);
    // Audio was cleared, so "after 1 clicks" means the second button clicks before calling back.
    EXPECT_THAT(log, ElementsAre("no from tag 6 after 1 clicks"));
    EXPECT_EQ(screen->getChildrenCount(), 0);

    log.clear();
    ASSERT_NE(askOne(), nullptr);
    tap(160, kFrameMinY + kFrameHeight * 17.0f / 86.0f);
    // Audio was not cleared after the second dialog, so 1 means the single button called back
    // before its own click, like the first button.
    EXPECT_THAT(log, ElementsAre("yes from tag 5 after 1 clicks"));
    EXPECT_EQ(screen->getChildrenCount(), 0);
}

TEST_F(AlertLayerExTest, TheSecondHandlerCallsBackForTheSecondButtonOnly)
{
    AlertLayerEx* dialog = askTwo();
    ASSERT_NE(dialog, nullptr);
    e2d::Node* stranger = e2d::Node::create();
    stranger->setTag(AlertLayerEx::kTagFirstButton);
    // The second handler, given a sender tagged as the first button, makes no callback but still
    // clicks and closes.
    dialog->button2Touched(stranger);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    EXPECT_EQ(screen->getChildrenCount(), 0) << "closed";

    // Without a target no callback runs; the click and the close still do.
    AlertLayerEx* untargeted = AlertLayerEx::create(
        "?", nullptr, "main_btn_yes.png", E2D_MENU_SELECTOR(AskingScreen::yes), "main_btn_no.png",
        E2D_MENU_SELECTOR(AskingScreen::no));
    ASSERT_NE(untargeted, nullptr);
    screen->addChild(untargeted);
    step();
    // A tap on the first button with a null target: there is no callback, a second click sounds,
    // and the dialog closes.
    tap(160, kFrameMinY + kFrameHeight * 26.0f / 86.0f + 22.5f);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 2);
    EXPECT_EQ(screen->getChildrenCount(), 0);
}

TEST_F(AlertLayerExTest, TouchesOutsideTheButtonsGoNowhere)
{
    AlertLayerEx* dialog = askTwo();
    ASSERT_NE(dialog, nullptr);
    // None of these reach the probe below or click, so the dialog swallows every touch.
    tap(20, 20);       // outside the frame
    tap(160, 360);     // on the frame, on no button
    tap(300, 550);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(audio.count("playEffect"), 0);
    EXPECT_EQ(dialog->getParent(), screen) << "still open";

    // Retained so that removal does not free the dialog. Off the scene it keeps no listener, and
    // the probe gets the touch; added again, it blocks again.
    dialog->retain();
    dialog->removeFromParent();
    EXPECT_EQ(DispatcherPeek::listenersOf(director()->getEventDispatcher(), dialog), 0u);
    tap(20, 20);
    EXPECT_THAT(log, ElementsAre("below began"));
    log.clear();
    screen->addChild(dialog, 10);
    dialog->release();
    tap(20, 20);
    EXPECT_THAT(log, IsEmpty()) << "added again, it blocks again";
}

TEST_F(AlertLayerExTest, ACallbackMayRemoveTheScreenTheDialogStandsOn)
{
    // The scene holds the screen, the screen the dialog: taking the screen off the scene in the
    // callback would free both while the dialog's handler still runs.
    const float menuY = kFrameMinY + kFrameHeight * 26.0f / 86.0f;
    for (const float buttonY : {menuY + 22.5f, menuY - 22.5f})
    {
        SCOPED_TRACE(buttonY);
        log.clear();
        // The first pass removed the screen, so the second pass builds a new one.
        if (!screen)
        {
            screen = AskingScreen::create(&log, &audio);
            scene->addChild(screen);
        }
        AlertLayerEx* dialog = AlertLayerEx::create(
            "?", screen, "main_btn_yes.png", E2D_MENU_SELECTOR(AskingScreen::leave),
            "main_btn_no.png", E2D_MENU_SELECTOR(AskingScreen::leave));
        ASSERT_NE(dialog, nullptr);
        screen->addChild(dialog);
        step();
        tap(160, buttonY);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].compare(0, 5, "leave"), 0);
        // The screen and its dialog are gone, yet the tap's handling returned without failing.
        EXPECT_EQ(scene->getChildrenCount(), 2) << "only the background and the probe are left";
        // The screen was freed with its removal, so the pointer is dropped before the next pass.
        screen = nullptr;
        step();
    }
    // Each button clicked once, even though the screen was gone by then.
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 2);
}

TEST_F(AlertLayerExTest, WhatCannotBeMadeGivesNoDialog)
{
    LogLines lines;
    // A button picture that cannot be found yields no dialog.
    EXPECT_EQ(AlertLayerEx::create("?", screen, "no_such_button.png",
                                   E2D_MENU_SELECTOR(AskingScreen::yes)),
              nullptr)
        << "a dialog without its button could never close";
    // A second handler given without a second picture also yields no dialog.
    EXPECT_EQ(AlertLayerEx::create("?", screen, "main_btn_yes.png",
                                   E2D_MENU_SELECTOR(AskingScreen::yes), nullptr,
                                   E2D_MENU_SELECTOR(AskingScreen::no)),
              nullptr);
    // The failure is logged, naming the missing picture.
    EXPECT_GE(lines.countContaining("no_such_button.png"), 1) << lines.joined();
}

} // namespace
