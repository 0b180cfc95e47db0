/*
 * Checks a vertical table view against a 200-point window over rows 40 points high. It covers
 * where a reload leaves the content, which rows stay on screen, how cells move between the screen
 * and the free list, how taps become highlight and touch calls, how bad row data is handled, and
 * what is drawn. Rows serves as both data source and delegate and logs each request and notice as
 * a string, so most tests compare that log with an expected sequence. makeTable builds, places and
 * reloads a table, then clears the log, so a test sees only what its own steps cause. The
 * fixture's down, move, up, tap, step and pixelNear drive touches and frames and read pixels at
 * scene points.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "extension/TableView.h"
#include "scene/LayerColor.h"
#include "support/LogLines.h"

#include "ExtensionTestSupport.h"

namespace {

using namespace e2d;
using e2d::extension::ScrollView;
using e2d::extension::TableView;
using e2d::extension::TableViewCell;
using e2d::extension::TableViewDataSource;
using e2d::extension::TableViewDelegate;
using e2d_test::kBlack;
using e2d_test::Rgba;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The window: 200 × 200 points with its lower-left corner at (60, 100); rows 40 points high.
constexpr float kLeft = 60;
constexpr float kBottom = 100;
constexpr float kSide = 200;
constexpr float kRow = 40;

/** A distinct opaque colour per row. */
Rgba rowColour(ssize_t idx)
{
    // For rows 0 to 20 each channel stays within a byte; row 3, for example, is (70, 176, 180,
    // 255).
    return {static_cast<std::uint8_t>(40 + 10 * idx), static_cast<std::uint8_t>(200 - 8 * idx),
            static_cast<std::uint8_t>(idx % 2 == 0 ? 60 : 180), 255};
}

/**
 * Data source and delegate in one: rows of one colour each, taken from the free list when it has
 * one, and a log of what the table asked and told ("cell 3 new", "cell 3 reused", "recycle 5",
 * "highlight 2", "unhighlight 2", "touched 2", "scroll").
 */
struct Rows : TableViewDataSource, TableViewDelegate
{
    // Rows with no entry in sizes are full width and kRow high, and tests that fill sizes give
    // single rows their own length.
    Size tableCellSizeForIndex(TableView*, ssize_t idx) override
    {
        const auto size = sizes.find(idx);
        return size != sizes.end() ? size->second : Size(kSide, kRow);
    }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override
    {
        // The row equal to nullRow gets no cell, which lets a test see how the table handles a
        // data source that returns null.
        if (idx == nullRow)
            return nullptr;
        // Dequeuing first lets a row take a cell the table has freed, and the log tells "reused"
        // from "new".
        TableViewCell* cell = table->dequeueCell();
        calls.push_back("cell " + std::to_string(idx) + (cell != nullptr ? " reused" : " new"));
        if (cell == nullptr)
        {
            cell = TableViewCell::create();
            // Tag 1 is how this method and inWindow find the coloured block again inside a reused
            // cell.
            cell->addChild(LayerColor::create(Color4B::WHITE, kSide, kRow), 0, 1);
        }
        const Rgba c = rowColour(idx);
        auto* block = static_cast<LayerColor*>(cell->getChildByTag(1));
        // Colour and size are set on both paths, so a reused cell never keeps the previous row's
        // colour or length.
        block->setColor(Color3B(c[0], c[1], c[2]));
        block->setContentSize(tableCellSizeForIndex(table, idx));
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }

    void scrollViewDidScroll(ScrollView* view) override
    {
        calls.push_back("scroll");
        // clampTo->y is the lowest and clampTo->x the highest offset y allowed. Setting the offset
        // from inside this call makes the table handle a second change before its first one has
        // returned.
        if (clampTo != nullptr)
        {
            // As the backlog does: keep the content between its ends from inside the call.
            const Vec2 offset = view->getContentOffset();
            if (offset.y < clampTo->y)
                view->setContentOffset(Vec2(offset.x, clampTo->y));
            else if (offset.y > clampTo->x)
                view->setContentOffset(Vec2(offset.x, clampTo->x));
        }
    }
    void tableCellTouched(TableView*, TableViewCell* cell) override { record("touched", cell); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override
    {
        record("highlight", cell);
    }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override
    {
        record("unhighlight", cell);
    }
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override
    {
        record("recycle", cell);
    }

    void record(const char* what, TableViewCell* cell)
    {
        // The cell's current index is logged, so a recycle notice names the row the cell is
        // leaving.
        calls.push_back(std::string(what) + " " + std::to_string(cell->getIndex()));
    }
    /** The calls other than "scroll". */
    std::vector<std::string> rowCalls() const
    {
        // Scroll notices are dropped so that tap tests compare only row calls, whatever scrolling
        // a touch causes.
        std::vector<std::string> out;
        for (const std::string& call : calls)
            if (call != "scroll")
                out.push_back(call);
        return out;
    }

    // Twenty rows of 40 points make 800 points of content, four times the window's height.
    ssize_t count = 20;
    std::map<ssize_t, Size> sizes;
    // -1 matches no row, so by default every row gets a cell.
    ssize_t nullRow = -1;
    /** (highest, lowest) offset y kept from inside scrollViewDidScroll, when set. */
    const Vec2* clampTo = nullptr;
    std::vector<std::string> calls;
};

class TableViewTest : public e2d_test::ExtensionFixture
{
protected:
    /** A vertical table in the scene, filled in `order`, its delegate `rows`. */
    TableView* makeTable(
        TableView::VerticalFillOrder order = TableView::VerticalFillOrder::TOP_DOWN)
    {
        // create already builds rows in its default order; reloadData then lays them out again for
        // the order set here.
        TableView* table = TableView::create(&rows, Size(kSide, kSide));
        table->setPosition(Vec2(kLeft, kBottom));
        table->setDelegate(&rows);
        table->setVerticalFillOrder(order);
        table->reloadData();
        scene->addChild(table);
        // The calls made while building are dropped, so each test's log starts with its own steps.
        rows.calls.clear();
        return table;
    }

    /** The rows on screen, in the order the table keeps them. */
    static std::vector<ssize_t> shown(const TableView* table)
    {
        std::vector<ssize_t> out;
        // The order is the table's own, which the expectations below show as ascending index.
        for (TableViewCell* cell : table->getUsedCells())
            out.push_back(cell->getIndex());
        return out;
    }

    /** The cell's rectangle in the window's space. */
    static Rect inWindow(const TableView* table, const TableViewCell* cell)
    {
        // A cell's position is in the container's space, and adding the content offset moves it
        // into the window's space, where (0, 0) is the window's lower-left corner.
        return Rect(cell->getPosition() + table->getContentOffset(),
                    cell->getChildByTag(1)->getContentSize());
    }

    Rows rows;
};

TEST_F(TableViewTest, AfterAReloadTheTopOfTheContentIsInTheWindowInEitherOrder)
{
    TableView* topDown = makeTable(TableView::VerticalFillOrder::TOP_DOWN);
    // 800 points of content moved down by 600 leave its top at 200, the window's top edge, so row
    // 0 sits at 160 to 200.
    EXPECT_EQ(topDown->getContentOffset(), Vec2(0, -600));
    EXPECT_EQ(shown(topDown), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(inWindow(topDown, topDown->cellAtIndex(0)).equals(Rect(0, 160, kSide, kRow)));
    topDown->removeFromParent();

    // Row 14 ends exactly at the window's bottom: both ends of a row count as inside.
    TableView* bottomUp = makeTable(TableView::VerticalFillOrder::BOTTOM_UP);
    // Both orders get the same offset; only which row is on top changes, here row 19.
    EXPECT_EQ(bottomUp->getContentOffset(), Vec2(0, -600));
    EXPECT_EQ(shown(bottomUp), (std::vector<ssize_t>{14, 15, 16, 17, 18, 19}));
    EXPECT_TRUE(inWindow(bottomUp, bottomUp->cellAtIndex(19)).equals(Rect(0, 160, kSide, kRow)));
    // Row 15 lies at 600 to 640 in the content, and the offset of -600 moves it to 0 to 40.
    EXPECT_TRUE(inWindow(bottomUp, bottomUp->cellAtIndex(15)).equals(Rect(0, 0, kSide, kRow)));
}

TEST_F(TableViewTest, CreateBuildsTheTopRowsBeforeItReturns)
{
    TableView* table = TableView::create(&rows, Size(kSide, kSide));
    // No fill order is set here, so these are the defaults that create gives.
    EXPECT_EQ(table->getVerticalFillOrder(), TableView::VerticalFillOrder::BOTTOM_UP);
    EXPECT_EQ(table->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{14, 15, 16, 17, 18, 19}));
    EXPECT_THAT(rows.calls, ElementsAre("cell 14 new", "cell 15 new", "cell 16 new", "cell 17 new",
                                        "cell 18 new", "cell 19 new"));
    // There is one start position per row plus the end of the last row, so 20 rows give 21 entries
    // ending at 20 × 40 = 800.
    EXPECT_EQ(table->getCellPositions().size(), 21u);
    EXPECT_EQ(table->getCellPositions().back(), 800);
}

TEST_F(TableViewTest, ShortContentStartsAtTheTopOfTheWindow)
{
    rows.count = 3;
    for (auto order : {TableView::VerticalFillOrder::TOP_DOWN,
                       TableView::VerticalFillOrder::BOTTOM_UP})
    {
        TableView* table = makeTable(order);
        // Three rows make 120 points, and an offset of 80 puts their top at 200, the window's top,
        // leaving 80 points empty below.
        EXPECT_EQ(table->getContentOffset(), Vec2(0, 80));
        const ssize_t top = order == TableView::VerticalFillOrder::TOP_DOWN ? 0 : 2;
        EXPECT_TRUE(inWindow(table, table->cellAtIndex(top)).equals(Rect(0, 160, kSide, kRow)));
        EXPECT_EQ(shown(table).size(), 3u);
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, ChangingTheFillOrderReloadsRowsOnScreenAndOnlyStoresItOtherwise)
{
    TableView* table = makeTable(TableView::VerticalFillOrder::BOTTOM_UP);
    // With cells on screen the change reloads. All six cells are recycled, then rows 0 to 4 are
    // asked for and take cells from the free list.
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    EXPECT_THAT(rows.rowCalls(),
                ElementsAre("recycle 14", "recycle 15", "recycle 16", "recycle 17", "recycle 18",
                            "recycle 19",
                            "cell 0 reused", "cell 1 reused", "cell 2 reused", "cell 3 reused",
                            "cell 4 reused"));
    table->removeFromParent();

    // With no rows there is nothing on screen, so the change below only stores the order. The
    // count is raised first to show that no reload asks for rows.
    rows.count = 0;
    TableView* empty = makeTable(TableView::VerticalFillOrder::BOTTOM_UP);
    rows.count = 20;
    empty->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_EQ(empty->getVerticalFillOrder(), TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_THAT(rows.calls, IsEmpty());
    EXPECT_TRUE(empty->getUsedCells().empty());
}

TEST_F(TableViewTest, IndexFromOffsetBisectsWithBothEndsOfARowInside)
{
    rows.sizes = {{0, Size(30, 10)}, {1, Size(20, 20)}, {2, Size(10, 30)}}; // ends 10, 30, 60
    rows.count = 3;
    TableView* vertical = makeTable();
    TableView* horizontal = TableView::create(&rows, Size(kSide, kSide));
    horizontal->setDirection(ScrollView::Direction::HORIZONTAL);
    horizontal->reloadData(); // ends 30, 50, 60
    struct Case
    {
        float at;
        long vertical, horizontal;
    };
    // A boundary between rows goes to the later row, except 60, the end of the last row, which
    // still counts as that row. Anything below 0 is row 0 and anything past 60 is -1. For example,
    // 29.5 is row 1 vertically (between 10 and 30) but row 0 horizontally (under 30).
    const Case cases[] = {
        {-5, 0, 0},  {0, 0, 0},  {5, 0, 0},   {10, 1, 0}, {29.5f, 1, 0}, {30, 1, 1},
        {45, 2, 1},  {50, 2, 1}, {60, 2, 2},  {60.5f, -1, -1}, {1000, -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vertical->indexFromOffset(Vec2(0, c.at)), c.vertical) << c.at;
        EXPECT_EQ(horizontal->indexFromOffset(Vec2(c.at, 0)), c.horizontal) << c.at;
    }
    // offsetFromIndex gives where a row starts, which is the end of row 1: 30 vertically and 50
    // horizontally.
    EXPECT_EQ(vertical->offsetFromIndex(2), Vec2(0, 30));
    EXPECT_EQ(horizontal->offsetFromIndex(2), Vec2(50, 0));
}

TEST_F(TableViewTest, ScrollingOneRowRecyclesTheLeaverAndAsksOnlyForTheEntrant)
{
    TableView* table = makeTable();
    table->setContentOffset(Vec2(0, -590)); // row 5 partly in sight
    ASSERT_EQ(shown(table), (std::vector<ssize_t>{0, 1, 2, 3, 4, 5}));
    TableViewCell* leaver = table->cellAtIndex(0);
    rows.calls.clear();

    // Moving 40 points up takes row 0, now at 210 to 250 in the window, off screen and brings row
    // 6 in at -30 to 10, in the cell row 0 just gave up.
    table->setContentOffset(Vec2(0, -550));
    EXPECT_THAT(rows.calls, ElementsAre("scroll", "recycle 0", "cell 6 reused"));
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(table->cellAtIndex(6), leaver);
    // The freed cell went straight to row 6, so none is left waiting.
    EXPECT_TRUE(table->getFreeCells().empty());
    // A reused cell is still a child of the container.
    EXPECT_EQ(leaver->getParent(), table->getContainer());

    // Back: row 6 leaves, row 0 comes back in the same cell.
    rows.calls.clear();
    table->setContentOffset(Vec2(0, -590));
    EXPECT_THAT(rows.calls, ElementsAre("scroll", "recycle 6", "cell 0 reused"));
    // The table's only child is the container, and the container holds just the six cells on
    // screen, so no recycled cell is left behind as an extra child.
    EXPECT_EQ(table->getChildrenCount(), 1);
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 6);
}

TEST_F(TableViewTest, DequeueTakesTheOldestFreeCellAndSurvivesItsRemoval)
{
    TableView* table = makeTable();
    // The free list is emptied first, so the cells freed below are the only ones in it.
    while (table->dequeueCell() != nullptr)
    {
    }
    TableViewCell* first = table->cellAtIndex(0);
    TableViewCell* second = table->cellAtIndex(1);
    table->setContentOffset(Vec2(0, -510)); // rows 0 and 1 leave; 5, 6 and 7 come
    rows.calls.clear();
    // Rows 5 and 6 took the cells of rows 0 and 1 in the order those were freed, and row 7 found
    // the list empty and got a new cell.
    EXPECT_EQ(table->cellAtIndex(5), first);
    EXPECT_EQ(table->cellAtIndex(6), second);
    EXPECT_EQ(table->dequeueCell(), nullptr);
    // Row 0 is off screen and row 99 is beyond the count, so both give null.
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(99), nullptr);
}

TEST_F(TableViewTest, ATapHighlightsUnhighlightsAndTouchesItsRow)
{
    rows.count = 3;
    // Window (60, 100)-(260, 300); TOP_DOWN rows from the top: 0 at 260-300, 1, 2 at 180-220.
    struct Case
    {
        const char* name;
        float downY, upY;
        std::vector<std::string> calls;
    };
    // A press and release at the same point on a row give highlight, unhighlight and touched in
    // that order, and a press below the last row gives nothing.
    const std::vector<Case> cases = {
        {"row 0", 280, 280, {"highlight 0", "unhighlight 0", "touched 0"}},
        {"row 2", 200, 200, {"highlight 2", "unhighlight 2", "touched 2"}},
        {"below the last row", 120, 120, {}},
        {"released outside the window", 280, 320, {"highlight 0"}},
    };
    TableView* table = makeTable();
    for (const Case& c : cases)
    {
        rows.calls.clear();
        // Press and release are separate calls here so that a case can release somewhere other
        // than where it pressed.
        down(150, c.downY);
        up(150, c.upY);
        EXPECT_EQ(rows.rowCalls(), c.calls) << c.name;
        // Whatever the last touch did, the next tap starts afresh.
        rows.calls.clear();
        // y 240 lies in row 1, which spans 220 to 260.
        tap(150, 240);
        EXPECT_THAT(rows.rowCalls(), ElementsAre("highlight 1", "unhighlight 1", "touched 1"))
            << "after " << c.name;
    }
    // None of the taps scrolled the content.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 80));
}

TEST_F(TableViewTest, BeyondTheOuterEdgeOfRowZeroRowZeroIsFound)
{
    rows.count = 3;
    TableView* table = makeTable();
    table->setContentOffset(Vec2(0, 40)); // the content's top 40 points under the window's top
    rows.calls.clear();
    // y 290 is in the empty 40 points above row 0, whose top is now at 260.
    tap(150, 290);
    EXPECT_THAT(rows.rowCalls(), ElementsAre("highlight 0", "unhighlight 0", "touched 0"));
    table->removeFromParent();

    TableView* bottomUp = makeTable(TableView::VerticalFillOrder::BOTTOM_UP);
    // BOTTOM_UP puts row 0 at the bottom of the content, 180 to 220 on screen, and row 2 on top.
    ASSERT_EQ(bottomUp->getContentOffset(), Vec2(0, 80));
    tap(150, 130); // below the content, whose row 0 is at the bottom
    EXPECT_THAT(rows.rowCalls(), ElementsAre("highlight 0", "unhighlight 0", "touched 0"));
}

TEST_F(TableViewTest, ADragOrASecondFingerTakesTheHighlightBack)
{
    makeTable();
    down(150, 280);
    move(150, 284); // within the threshold
    move(150, 290); // past it
    up(150, 290);
    // A move past the threshold takes the highlight back, and no touched follows the release.
    EXPECT_THAT(rows.rowCalls(), ElementsAre("highlight 0", "unhighlight 0"));

    step(90); // let the glide end
    rows.calls.clear();
    // A second finger on the table also takes the first finger's highlight back, and neither
    // release gives a touched.
    down(150, 280, 1);
    down(150, 200, 2);
    up(150, 280, 1);
    up(150, 200, 2);
    EXPECT_THAT(rows.rowCalls(), ElementsAre("highlight 0", "unhighlight 0"));
}

TEST_F(TableViewTest, ASecondFingerTheWindowRefusesChangesNothing)
{
    rows.count = 3;
    makeTable();
    // Row 0 under the first finger; the second lands at row 2's height but right of the window,
    // and then below it.
    const Vec2 refused[] = {Vec2(300, 200), Vec2(150, 60)};
    for (const Vec2& second : refused)
    {
        // The trace names which refused point a failure belongs to.
        SCOPED_TRACE(std::to_string(second.x) + ", " + std::to_string(second.y));
        rows.calls.clear();
        down(150, 280, 1);
        down(second.x, second.y, 2);
        up(second.x, second.y, 2);
        // Because the window refused the second finger, the first one still completes an ordinary
        // tap on row 0.
        up(150, 280, 1);
        EXPECT_THAT(rows.rowCalls(), ElementsAre("highlight 0", "unhighlight 0", "touched 0"));
    }
}

TEST_F(TableViewTest, ADelegateMayClampTheOffsetFromInsideItsScrollCall)
{
    const Vec2 ends(0, -600); // highest 0, lowest -600
    rows.clampTo = &ends;
    TableView* table = makeTable();
    // This is 100 points past the lowest offset. The delegate puts it back to -600 from inside the
    // scroll call, and the rows shown follow the clamped offset, not the one asked for.
    table->setContentOffset(Vec2(0, -700));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -600));
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    // This is far above the highest offset, so it is clamped to 0, which shows the content's
    // lowest 200 points.
    table->setContentOffset(Vec2(0, 300));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    // Row 14 ends exactly at the window's bottom: both ends of a row count as inside.
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{14, 15, 16, 17, 18, 19}));
    // Each cell on screen is in the container and there are only six, so the nested change left no
    // cell outside it and none doubled.
    for (TableViewCell* cell : table->getUsedCells())
        EXPECT_EQ(cell->getParent(), table->getContainer());
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 6);
}

// A count that grew without a reload must not read past the positions measured for the old one.
TEST_F(TableViewTest, ARowCountThatGrewWithoutAReloadStaysWithinTheMeasuredRows)
{
    TableView* table = makeTable();
    // Only the count changes; the stored positions still describe 20 rows until the next reload.
    rows.count = 40;
    rows.calls.clear();
    // The first offset moves the window partly past the content and the second back inside it, and
    // neither may reach a row from 20 upward.
    table->setContentOffset(Vec2(0, 100)); // beyond the end of the old content
    table->setContentOffset(Vec2(0, -50));
    for (TableViewCell* cell : table->getUsedCells())
        EXPECT_LT(cell->getIndex(), 20);
    // 1000 lies past the measured 800, so no row is found even though the count now says 40.
    EXPECT_EQ(table->indexFromOffset(Vec2(0, 1000)), -1);
    // Row 30 has no measured position yet, so updating it builds no cell.
    table->updateCellAtIndex(30);
    EXPECT_EQ(table->cellAtIndex(30), nullptr);

    table->reloadData(); // now they count
    // After the reload 40 rows make 1600 points, and -50 shows content 50 to 250, which in
    // TOP_DOWN order is row 33 (240 to 280) down to row 38 (40 to 80).
    table->setContentOffset(Vec2(0, -50));
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{33, 34, 35, 36, 37, 38}));
}

// A data source that gives no cell leaves its row empty, with a log line, instead of a crash.
TEST_F(TableViewTest, ANullCellLeavesItsRowEmpty)
{
    rows.nullRow = 2;
    e2d_test::LogLines log;
    TableView* table = TableView::create(&rows, Size(kSide, kSide));
    // create's BOTTOM_UP build showed only rows 14 to 19. It is this TOP_DOWN reload that first
    // asks for row 2.
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{0, 1, 3, 4}));
    EXPECT_EQ(table->cellAtIndex(2), nullptr);
    table->setContentOffset(Vec2(0, -590));
    EXPECT_EQ(shown(table), (std::vector<ssize_t>{0, 1, 3, 4, 5}));
    EXPECT_EQ(log.countContaining("no cell for row 2"), 1); // once per reload
}

TEST_F(TableViewTest, MissingOrBadRowDataGivesAnEmptyOrFlatTable)
{
    // A table with no data source reloads to no cells and a content size of zero.
    TableView* none = TableView::create(nullptr, Size(kSide, kSide));
    none->reloadData();
    EXPECT_TRUE(none->getUsedCells().empty());
    EXPECT_TRUE(none->getContentSize().equals(Size::ZERO));

    // A negative count is treated as no rows, so no cell is asked for.
    rows.count = -3;
    TableView* negative = makeTable();
    EXPECT_TRUE(negative->getUsedCells().empty());
    EXPECT_THAT(rows.calls, IsEmpty());

    rows.count = 4;
    rows.sizes = {{1, Size(kSide, -20)}, {2, Size(kSide, std::numeric_limits<float>::quiet_NaN())}};
    e2d_test::LogLines log;
    TableView* flat = TableView::create(&rows, Size(kSide, kSide));
    // Rows 1 and 2 are measured as zero high, so the positions stand still at 40 for them, and the
    // two bad rows together give a single warning.
    EXPECT_EQ(flat->getCellPositions(), (std::vector<float>{0, 40, 40, 40, 80}));
    EXPECT_EQ(log.countContaining("negative or non-finite size"), 1);
    flat->reloadData();
    EXPECT_EQ(log.countContaining("negative or non-finite size"), 2); // once per reload
}

TEST_F(TableViewTest, RowsAreDrawnInTheirColoursAndCutAtTheWindow)
{
    TableView* table = makeTable();
    table->setContentOffset(Vec2(0, -580)); // row 0 half above the window
    // A frame is rendered before the pixels are read.
    step();
    // Row 0 shows its lower half at the top; row 5 shows its upper half at the bottom.
    EXPECT_TRUE(pixelNear(100, 298, rowColour(0)));
    EXPECT_TRUE(pixelNear(100, 281, rowColour(0)));
    EXPECT_TRUE(pixelNear(100, 278, rowColour(1)));
    EXPECT_TRUE(pixelNear(100, 130, rowColour(4)));
    EXPECT_TRUE(pixelNear(100, 101, rowColour(5)));
    // Just above, below and left of the window the clip leaves the background black.
    EXPECT_TRUE(pixelNear(100, 301, kBlack));
    EXPECT_TRUE(pixelNear(100, 98, kBlack));
    EXPECT_TRUE(pixelNear(58, 200, kBlack));
}

} // namespace
