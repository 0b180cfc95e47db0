/*
 * Tests the widgets built on the overlay host: alerts and their button indices, the message box
 * that becomes an alert, a placeholder ad banner, a spinner and a button sheet. The fixture counts
 * every touch that reaches the game's scene listener, so a test can show whether a widget
 * swallowed a finger. TearDown removes the shell message box, so a test that installs it leaves no
 * hook behind for the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchOneByOne.h"
#include "director/Director.h"
#include "overlay/OverlayAlert.h"
#include "overlay/OverlayButton.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "overlay/OverlaySpinner.h"
#include "overlay/OverlayStyle.h"
#include "overlay/OverlayText.h"
#include "overlay/PlaceholderAdView.h"
#include "overlay/ShellMessageBox.h"
#include "platform/Device.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "support/LogLines.h"
#include "support/shell/OverlayProbe.h"
#include "support/shell/ShellGLFixture.h"

namespace {

using namespace e2d_test;

class OverlayWidgetsTest : public ShellGLFixture
{
protected:
    void SetUp() override
    {
        ShellGLFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto* listener = e2d::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](e2d::Touch*, e2d::Event*) {
            ++gameTouches;
            return true;
        };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene());
    }

    void TearDown() override
    {
        // Runs before the base teardown, so the hook is removed while the host still exists.
        uninstallShellMessageBox();
        ShellGLFixture::TearDown();
    }

    int gameTouches = 0;
};

TEST_F(OverlayWidgetsTest, AnAlertNumbersItsButtonsAndAnswersByIndex)
{
    std::vector<int> answers;
    // The cancel title takes index 0 and the other titles follow in order as 1 and 2. Tag 123
    // comes back on the alert passed to the callback.
    OverlayAlert* alert = OverlayAlert::create(
        "新記録おめでとうございます！", "\nもしよかったら\nレビューを書いてもらえますか？",
        "キャンセル", {"レビューを書く", "二度と表示しない"}, 123,
        [&](OverlayAlert* which, int index) {
            EXPECT_EQ(which->getTag(), 123);
            answers.push_back(index);
        });
    ASSERT_TRUE(alert->show());
    frames();
    ASSERT_EQ(alert->getButtonCount(), 3);
    EXPECT_EQ(alert->getCancelButtonIndex(), 0);
    EXPECT_EQ(alert->getButton(0)->getTitle(), "キャンセル");
    EXPECT_EQ(alert->getButton(2)->getTitle(), "二度と表示しない");

    // Outside the box: swallowed by the alert, the game hears nothing.
    tapAt(5, 5);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(gameTouches, 0);
    // The outside tap neither answers nor closes the alert.
    ASSERT_EQ(OverlayAlert::alertsIn(host()).size(), 1u);

    const e2d::Rect button = alert->getButton(1)->getScreenFrame();
    // Tapping button 1 answers with index 1 and removes the alert, after which the game receives
    // taps again.
    tapAt(button.getMidX(), button.getMidY());
    EXPECT_EQ(answers, (std::vector<int>{1}));
    EXPECT_TRUE(OverlayAlert::alertsIn(host()).empty());
    tapAt(5, 5);
    EXPECT_EQ(gameTouches, 1);
}

TEST_F(OverlayWidgetsTest, AnAlertWithoutCancelStartsAtZero)
{
    std::vector<int> answers;
    // An empty cancel title means no cancel button, so "OK" becomes index 0 and the cancel index
    // is -1.
    OverlayAlert* alert = OverlayAlert::create("ありがとうございます！", "ヒントを表示しますね", "",
                                               {"OK"}, 8929,
                                               [&](OverlayAlert*, int index) { answers.push_back(index); });
    alert->show();
    EXPECT_EQ(alert->getCancelButtonIndex(), -1);
    // An index beyond the buttons is ignored, and the alert stays open.
    alert->dismissWithButtonIndex(5);
    EXPECT_EQ(OverlayAlert::alertsIn(host()).size(), 1u);
    alert->dismissWithButtonIndex(0);
    EXPECT_EQ(answers, (std::vector<int>{0}));
}

TEST_F(OverlayWidgetsTest, AnAlertIsDrawnWhileTheDirectorIsPaused)
{
    scene()->addChild(e2d::LayerColor::create(e2d::Color4B(255, 255, 255, 255)));
    frames();
    director()->pause();
    OverlayAlert* alert = OverlayAlert::create("Title", "A message", "OK", {});
    alert->show();
    seconds(0.5);
    const e2d::Rect box = alert->getBoxFrame();
    // The box's colour, its texts inked in black, and the dimmed game around it.
    EXPECT_TRUE(pixelIs(static_cast<int>(box.getMinX()) + 3, static_cast<int>(box.getMinY()) + 3,
                        Rgba{228, 228, 232, 255}, 2));
    EXPECT_GT(inkIn(box, Rgba{228, 228, 232, 255}), 50);
    const Rgba dimmed = pixelAt(5, 5);
    // The white layer behind the backdrop reads about 153, with equal red and blue, so the dimming
    // adds no tint.
    EXPECT_NEAR(dimmed[0], 153, 2);
    EXPECT_EQ(dimmed[0], dimmed[2]);
    director()->resume();
}

TEST_F(OverlayWidgetsTest, TheMessageBoxBecomesAnAlertWithBothTexts)
{
    installShellMessageBox();
    LogLines log;
    // The message comes first and the title second. The log line puts the title before the
    // message.
    e2d::MessageBox("在体力回复之前，请稍候片刻。", "体力不足。");
    EXPECT_EQ(log.countContaining("MessageBox: 体力不足。: 在体力回复之前，请稍候片刻。"), 1)
        << log.joined();
    const std::vector<OverlayAlert*> alerts = OverlayAlert::alertsIn(host());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->getTitle(), "体力不足。");
    EXPECT_EQ(alerts[0]->getMessage(), "在体力回复之前，请稍候片刻。");
    ASSERT_EQ(alerts[0]->getButtonCount(), 1);
    EXPECT_EQ(alerts[0]->getButton(0)->getTitle(), "OK");
    frames();
    // Both texts are drawn (the CJK fallback included).
    std::vector<OverlayText*> texts = textsIn(alerts[0]);
    // Each text must have width and more than 10 pixels that differ from its top-left corner's
    // colour, which means glyphs were actually drawn.
    ASSERT_EQ(texts.size(), 3u);
    for (OverlayText* text : texts)
    {
        SCOPED_TRACE(text->getText());
        EXPECT_GT(text->getFrame().size.width, 10.0f);
        EXPECT_GT(inkIn(text->getScreenFrame(), pixelAt(static_cast<int>(text->getScreenFrame().getMinX()),
                                                               static_cast<int>(text->getScreenFrame().getMinY()))),
                  10);
    }
    tapAt(alerts[0]->getButton(0)->getScreenFrame().getMidX(),
          alerts[0]->getButton(0)->getScreenFrame().getMidY());
    EXPECT_TRUE(OverlayAlert::alertsIn(host()).empty());

    // Without a root there is the line alone.
    uninstallShellMessageBox();
    LogLines later;
    // A null title logs as "(no title)", and with no hook installed no alert appears.
    e2d::MessageBox("m", nullptr);
    EXPECT_EQ(later.countContaining("MessageBox: (no title): m"), 1);
    EXPECT_TRUE(OverlayAlert::alertsIn(host()).empty());
}

TEST_F(OverlayWidgetsTest, APlaceholderAdLogsATapAsAClickAndSwallowsIt)
{
    PlaceholderAdView* ad = PlaceholderAdView::create("N", "banner", e2d::Rect(0, 518, 320, 50));
    host()->addSubview(ad);
    frames();
    // The caption joins the two create arguments with " · ".
    EXPECT_EQ(ad->getCaption(), "N · banner");
    EXPECT_TRUE(pixelIs(2, 520, Rgba{52, 110, 190, 255}));
    EXPECT_GT(inkIn(ad->getScreenFrame(), Rgba{52, 110, 190, 255}), 20);
    LogLines log;
    tapAt(10, 540);
    // A tap on the banner counts as a click and is swallowed, so the game's count stays at 0.
    EXPECT_EQ(log.countContaining("ad click: N · banner"), 1) << log.joined();
    EXPECT_EQ(ad->getClickCount(), 1);
    EXPECT_EQ(gameTouches, 0);
    // With only the banner up, the game above it gets its fingers.
    tapAt(10, 300);
    EXPECT_EQ(gameTouches, 1);
    EXPECT_EQ(ad->getClickCount(), 1);
    // A finger that slides off before it is lifted is no click.
    touchDown(2, 10, 540);
    touchUp(2, 10, 300);
    EXPECT_EQ(ad->getClickCount(), 1);

    ad->setPaused(true);
    frames();
    EXPECT_TRUE(ad->isPaused());
}

TEST_F(OverlayWidgetsTest, TheSpinnerTurnsOnTheClock)
{
    OverlaySpinner* spinner = OverlaySpinner::create();
    spinner->centreIn(host()->getFrame());
    host()->addSubview(spinner);
    frames();
    const float first = spinner->getAngle();
    seconds(0.25);
    EXPECT_NE(spinner->getAngle(), first);
    // 160 is half the host's 320-point width, so the spinner is centred horizontally.
    EXPECT_NEAR(spinner->getScreenFrame().getMidX(), 160.0f, 0.5f);
    spinner->removeFromSuperview();
}

TEST_F(OverlayWidgetsTest, SheetButtonsShareTheBottomRow)
{
    OverlaySheet* sheet = OverlaySheet::create("share");
    std::vector<std::string> pressed;
    sheet->addButton("Cancel", [&] { pressed.push_back("Cancel"); });
    sheet->addButton("Post", [&] { pressed.push_back("Post"); });
    sheet->addLine("一行目");
    root().presentSheet(sheet, nullptr);
    frames();
    const e2d::Rect cancel = sheet->getButton("Cancel")->getScreenFrame();
    const e2d::Rect post = sheet->getButton("Post")->getScreenFrame();
    // Buttons are placed left to right in the order they were added, with equal widths, in a row
    // below y 500.
    EXPECT_LT(cancel.getMaxX(), post.getMinX());
    EXPECT_GT(cancel.getMinY(), 500.0f);
    EXPECT_EQ(cancel.size.width, post.size.width);
    tapAt(post.getMidX(), post.getMidY());
    // A tap away from the buttons reaches neither a button nor the game.
    tapAt(160, 200);
    EXPECT_EQ(pressed, (std::vector<std::string>{"Post"}));
    EXPECT_EQ(gameTouches, 0);
    // An unknown title returns null rather than a button.
    EXPECT_EQ(sheet->getButton("Nothing"), nullptr);
}

} // namespace
