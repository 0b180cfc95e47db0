// The backlog screen: headers and colours per entry, row heights, the bar and its slider, the
// ends of the list, the tablet layout, the window it opens over, and the file it never writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Application.h"
#include "screens/LogViewLayer.h"
#include "story/ConversationLogPlist.h"
#include "support/FileHelpers.h"
#include "StoryTestDoubles.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using e2d::extension::TableView;
using e2d::extension::TableViewCell;

// The 280 × 400 frame stands on the 50-point banner, the 30-point back button and a 10-point
// gap: x 20..300, y 129..529. The bar is 360 high at x 282.5 (y 149..509), the slider 30.
constexpr float kFrameBottom = 129, kFrameTop = 529;
// `sliderTop` reads the slider's y as its top edge, so the slider moves between 149 + 30 = 179 at
// the bottom of the bar and 509 at the top.
constexpr float kSliderX = 282.5f, kBarBottom = 149, kBarTop = 509, kSliderHeight = 30;

/** The application of a tablet, for the tablet layout. */
class TabletApplication : public e2d::Application
{
public:
    // Launching succeeds and the lifecycle hooks do nothing; only the reported platform differs
    // from the default application.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    e2d::Platform getTargetPlatform() override { return e2d::Platform::OS_IPAD; }
};

/** Appends entries to slot 0's backlog: kind 1 lines ("speaker: text") and kind 2 answers. */
void writeBacklog(const std::vector<std::pair<int, std::pair<std::string, std::string>>>& entries)
{
    // Opens the backlog of slot 0, the one the layer reads.
    ConversationLogPlist::PlistRoot* log = ConversationLogPlist::PlistRoot::open(0);
    ASSERT_NE(log, nullptr);
    // Only kind 1 lines take a new id; answers are appended without one.
    int id = 0;
    for (const auto& entry : entries)
    {
        // Any kind other than 1 is stored as an answer of that kind, and its speaker is ignored.
        if (entry.first == 1)
            ConversationLogPlist::PlistRoot::appendMessage(log->getLogArray(), 1, 10, id++,
                                                           entry.second.first, entry.second.second);
        else
            ConversationLogPlist::PlistRoot::appendAlternative(log->getLogArray(), entry.first, 1,
                                                               entry.second.second);
    }
    // The log is saved before it is released, so that the layer opened later reads these entries
    // from the file.
    EXPECT_TRUE(log->save());
    log->release();
}

/** `count` lines of two text lines each by alternating speakers. */
void writeLines(int count)
{
    // Even lines go to "Anubis" and odd ones to "Horus", so every line changes speaker and gets
    // its own header.
    std::vector<std::pair<int, std::pair<std::string, std::string>>> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({1, {i % 2 ? "Horus" : "Anubis", "第" + std::to_string(i) + "行。"}});
    writeBacklog(entries);
}

// `open` adds the layer with z-order 14 and tag 14, then steps one frame so that its table and bar
// are laid out before the checks.
class LogViewLayerTest : public StoryScreenFixture
{
protected:
    LogViewLayer* open()
    {
        LogViewLayer* layer = LogViewLayer::create();
        EXPECT_NE(layer, nullptr);
        if (layer)
            scene->addChild(layer, 14, 14);
        step();
        return layer;
    }

    static TableView* table(LogViewLayer* layer)
    {
        // The cast gives null if the tagged child is not a table view.
        return dynamic_cast<TableView*>(layer->getChildByTag(LogViewLayer::kTagTable));
    }

    /** The text and colour of a freshly made row. */
    static std::pair<std::string, e2d::Color3B> row(LogViewLayer* layer, int index)
    {
        TableViewCell* cell = layer->tableCellAtIndex(table(layer), index);
        auto* label = dynamic_cast<e2d::Label*>(cell->getChildByTag(LogViewLayer::kTagRowLabel));
        return label ? std::make_pair(label->getString(), label->getColor())
                     : std::make_pair(std::string("<none>"), e2d::Color3B::BLACK);
    }

    static float sliderTop(LogViewLayer* layer)
    {
        return layer->getChildByTag(LogViewLayer::kTagSlider)->getPositionY();
    }
};

// A row's header "<<name>>" is added only when the speaker differs from the previous line's or an
// answer came between them. Narration has no header, and answers and the leading placeholder are
// red.
TEST_F(LogViewLayerTest, HeadersOnlyWhereTheSpeakerChangesAndRedForEverythingButLines)
{
    writeBacklog({{1, {"Horus", "一"}},
                  {1, {"Horus", "二"}},
                  {1, {"Horus", "三"}},
                  {2, {"", "回家"}},
                  {1, {"Horus", "四"}},
                  {1, {"", "旁白"}},
                  {1, {"Anubis", "五"}}});
    LogViewLayer* layer = open();
    const e2d::Color3B white(255, 255, 255), red(255, 0, 0);
    const std::vector<std::pair<std::string, e2d::Color3B>> expected = {
        {"", red},                  // the placeholder of a new backlog
        {"<<Horus>>\n一", white},  {"二", white}, {"三", white},
        {"回家", red},              // an answer
        {"<<Horus>>\n四", white},  // after an answer the name shows again
        {"旁白", white},            // narration: no header
        {"<<Anubis>>\n五", white},
    };
    // Seven entries plus the placeholder at index 0 give eight rows.
    ASSERT_EQ(layer->numberOfCellsInTableView(table(layer)), 8);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(layer, i), expected[static_cast<size_t>(i)]);
    }
    // An index beyond the entries: an empty white row.
    EXPECT_EQ(row(layer, 8), std::make_pair(std::string(), white));
}

// With two equal lines, the last row is 25 taller and its label sits 25 higher. Each row is its
// label's height plus 25, and 280 × 0.925 = 259 wide.
TEST_F(LogViewLayerTest, TheLastRowIs25Higher)
{
    writeBacklog({{1, {"", "同样的一行"}}, {1, {"", "同样的一行"}}});
    LogViewLayer* layer = open();
    const std::vector<e2d::Size>& sizes = layer->getRowSizes();
    // Two entries plus the placeholder make three sizes.
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_FLOAT_EQ(sizes[2].height, sizes[1].height + 25);
    EXPECT_FLOAT_EQ(sizes[1].width, 280 * 0.925f);
    TableViewCell* last = layer->tableCellAtIndex(table(layer), 2);
    TableViewCell* before = layer->tableCellAtIndex(table(layer), 1);
    EXPECT_FLOAT_EQ(last->getChildByTag(LogViewLayer::kTagRowLabel)->getPositionY(), 25);
    EXPECT_FLOAT_EQ(before->getChildByTag(LogViewLayer::kTagRowLabel)->getPositionY(), 0);
    EXPECT_FLOAT_EQ(sizes[1].height, before->getChildByTag(LogViewLayer::kTagRowLabel)->getContentSize().height + 25);
}

// With two lines the rows are shorter than the view, so there is no bar or slider and the table
// scrolls on its own. The table sits at (35, 140), 11 above the frame's bottom, and its view is
// 259 - 30 = 229 wide and 400 - 22 = 378 high.
TEST_F(LogViewLayerTest, ShortContentHasNoBarNoSliderAndTheTablesOwnScrolling)
{
    writeLines(2);
    LogViewLayer* layer = open();
    EXPECT_EQ(layer->getChildByTag(LogViewLayer::kTagBar), nullptr);
    EXPECT_EQ(layer->getChildByTag(LogViewLayer::kTagSlider), nullptr);
    ASSERT_NE(table(layer), nullptr);
    // A positive lowest offset means the content is shorter than the view.
    EXPECT_GT(layer->getLowestOffset(), 0.0f) << "the rows are lower than the view";
    EXPECT_EQ(layer->getChildByTag(LogViewLayer::kTagFrame)->getBoundingBox().getMinY(), kFrameBottom);
    EXPECT_EQ(table(layer)->getPosition(), e2d::Vec2(35, kFrameBottom + 11));
    EXPECT_FLOAT_EQ(table(layer)->getViewSize().width, 280 * 0.925f - 30);
    EXPECT_FLOAT_EQ(table(layer)->getViewSize().height, 400 - 22);
    EXPECT_EQ(layer->getBottomGap(), 50.0f);
    EXPECT_EQ(layer->getButtonScale(), 1.0f);
    // With no slider, a touch is refused without being read, which is why null is enough here.
    EXPECT_FALSE(layer->onTouchBegan(nullptr, nullptr)) << "no slider to drag";
}

// Thirty lines plus the placeholder give 31 cells, with the newest at index 30. An offset of 0
// shows the newest; the negative lowest offset shows the oldest, and the slider's height on the
// bar maps one end onto the other.
TEST_F(LogViewLayerTest, TallContentOpensAtTheNewestAndTheSliderReachesTheOldest)
{
    writeLines(30);
    LogViewLayer* layer = open();
    TableView* list = table(layer);
    ASSERT_NE(layer->getChildByTag(LogViewLayer::kTagBar), nullptr);
    ASSERT_NE(layer->getChildByTag(LogViewLayer::kTagSlider), nullptr);
    EXPECT_LT(layer->getLowestOffset(), 0.0f);
    EXPECT_EQ(list->getContentOffset(), e2d::Vec2::ZERO) << "the newest at the bottom";
    EXPECT_NE(list->cellAtIndex(30), nullptr);
    EXPECT_EQ(list->cellAtIndex(0), nullptr);
    EXPECT_FLOAT_EQ(sliderTop(layer), kBarBottom + kSliderHeight) << "the slider at the bottom";
    const e2d::Rect bar = layer->getChildByTag(LogViewLayer::kTagBar)->getBoundingBox();
    EXPECT_FLOAT_EQ(bar.getMinY(), kBarBottom);
    EXPECT_FLOAT_EQ(bar.getMaxY(), kBarTop);

    // Just beside the slider still takes it (the box is four sliders wide).
    down(kSliderX + 18, kBarBottom + 15);
    // x 300.5 lies 18 right of the slider's centre and still grabs it.
    EXPECT_TRUE(layer->isDragging());
    move(kSliderX + 18, 300);
    // y 560 is past the bar's top at 509, so the slider stops at 509 and the list at its lowest
    // offset.
    move(kSliderX + 18, 560);
    EXPECT_FLOAT_EQ(sliderTop(layer), kBarTop) << "clamped at the bar's top";
    EXPECT_FLOAT_EQ(list->getContentOffset().y, layer->getLowestOffset());
    up(kSliderX + 18, 560);
    EXPECT_FALSE(layer->isDragging());
    // The step lets the table refresh its cells at the new offset.
    step();
    EXPECT_NE(list->cellAtIndex(0), nullptr) << "the oldest entry shows";
    EXPECT_EQ(list->cellAtIndex(30), nullptr);

    // Halfway down the bar is halfway through the list.
    down(kSliderX, kBarTop - 15);
    // The bar's middle, y 329, maps to half the lowest offset, within half a point.
    move(kSliderX, (kBarTop + kBarBottom) / 2);
    up(kSliderX, (kBarTop + kBarBottom) / 2);
    EXPECT_NEAR(list->getContentOffset().y, layer->getLowestOffset() / 2, 0.5f);

    // Far from the slider nothing is dragged.
    down(kSliderX - 60, 300);
    // x 222.5 is well outside the slider's box, so the touch goes to the list instead.
    EXPECT_FALSE(layer->isDragging());
    up(kSliderX - 60, 300);
}

// Dragging the list past either end holds it at that end, both during the drag and after half a
// second of settling, and the slider stays at the matching end of the bar.
TEST_F(LogViewLayerTest, PullingPastEitherEndStopsThere)
{
    writeLines(30);
    LogViewLayer* layer = open();
    TableView* list = table(layer);
    // At the newest, pulling the list up tries to go past the end.
    down(150, 300);
    // At the newest, pulling the list up tries to move past offset 0.
    move(150, 340);
    move(150, 420);
    EXPECT_FLOAT_EQ(list->getContentOffset().y, 0.0f);
    EXPECT_FLOAT_EQ(sliderTop(layer), kBarBottom + kSliderHeight);
    up(150, 420);
    stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(list->getContentOffset().y, 0.0f);

    // The jump to the oldest is not animated, so the slider must follow at once, to the bar's top.
    list->setContentOffset(e2d::Vec2(0, layer->getLowestOffset()), false);
    EXPECT_FLOAT_EQ(sliderTop(layer), kBarTop);
    down(150, 400);
    move(150, 360);
    move(150, 200);
    EXPECT_FLOAT_EQ(list->getContentOffset().y, layer->getLowestOffset());
    up(150, 200);
    stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(list->getContentOffset().y, layer->getLowestOffset());
}

// The tablet layout halves the bottom gap to 25 and scales the back button to 0.9, so the 30-point
// button takes 27. The frame's middle lies above the window's centre at 284 by half of 25 + 27 +
// 10 = 62, that is 315; on the phone it is 284 + 90/2 = 329, the middle of y 129..529.
TEST_F(LogViewLayerTest, OnATabletTheButtonIsSmallerAndTheGapFixed)
{
    writeLines(2);
    TabletApplication tablet;
    LogViewLayer* layer = open();
    EXPECT_EQ(layer->getBottomGap(), 25.0f);
    EXPECT_FLOAT_EQ(layer->getButtonScale(), 0.9f);
    // The scale is checked on the back menu's first child, the button itself.
    e2d::Node* back = layer->getChildByTag(LogViewLayer::kTagBack)->getChildren().at(0);
    EXPECT_FLOAT_EQ(back->getScale(), 0.9f);
    // 25 + 27 + 10 under the frame's middle.
    EXPECT_FLOAT_EQ(layer->getChildByTag(LogViewLayer::kTagFrame)->getPositionY(), 284 + 31);
}

// One ten-character line is being typed when the log button at (70, 65) is tapped.
TEST_F(LogViewLayerTest, TheLogButtonOpensItAndTheBackButtonResumesTheWindow)
{
    writeLines(3);
    TestGameLayer* owner = playLines({{"一二三四五六七八九十", "", -1}});
    step();
    ConversationLayer* window = owner->getConversationLayer();
    tap(70, 65);
    auto* backlog = dynamic_cast<LogViewLayer*>(window->getChildByTag(ConversationLayer::kTagLogView));
    ASSERT_NE(backlog, nullptr);
    // The backlog opens over the window at z-order 14.
    EXPECT_EQ(backlog->getLocalZOrder(), 14);
    step();
    // The text taken a step after opening must stay the same for a second: typing is paused.
    const std::string typed = window->getMessageLabel()->getString();
    stepSeconds(1.0f);
    EXPECT_EQ(window->getMessageLabel()->getString(), typed) << "paused under the backlog";
    // A tap on the backlog must not reach the window beneath it.
    tap(160, 150);
    EXPECT_THAT(owner->log, testing::IsEmpty()) << "the window is not reached through the backlog";

    audio.clear();
    // y 89.5 lies between the 50-point banner and the frame's bottom at 129, where the back button
    // is. It plays the enter sound once and removes the backlog.
    tap(160, (50 + kFrameBottom) / 2);
    EXPECT_EQ(audio.count("playEffect SE_Enter.mp3"), 1);
    EXPECT_EQ(window->getChildByTag(ConversationLayer::kTagLogView), nullptr);
    stepSeconds(0.3f);
    // Typing goes on once the backlog is closed.
    EXPECT_NE(window->getMessageLabel()->getString(), typed) << "typing again";
}

// A line logged while the backlog is open must not be overwritten when it closes: the file after
// closing must match the snapshot taken right after the line was logged.
TEST_F(LogViewLayerTest, ALineLoggedWhileItIsOpenStaysInTheFile)
{
    writeLines(3);
    LogViewLayer* layer = open();
    ConversationLogPlist::logLine(20, 0, "Medjed", "打开时写下的一行");
    const std::string written = readFile(home.backlogPath(0));
    // A null sender closes the backlog without the enter sound.
    layer->closeTouched(nullptr);
    step(2);
    EXPECT_EQ(readFile(home.backlogPath(0)), written);
    EXPECT_EQ(audio.count("playEffect"), 0) << "no sender, no sound";
}

// The same fixture with fonts turned off.
class LogViewLayerWithoutFontTest : public LogViewLayerTest
{
protected:
    LogViewLayerWithoutFontTest() { withFonts = false; }
};

TEST_F(LogViewLayerWithoutFontTest, RowsWithoutTextAndOneLogLine)
{
    writeLines(5);
    // `LogLines` only catches messages written while it exists, so it is made before the layer.
    LogLines log;
    LogViewLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(log.countContaining("LogViewLayer: the font"), 1) << log.joined();
    // Without a font a row has no text height and keeps only the 25 added to every row.
    EXPECT_FLOAT_EQ(layer->getRowSizes()[0].height, 25);
}

} // namespace
