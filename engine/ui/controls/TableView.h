#pragma once

#include <sys/types.h>

#include <vector>

#include "ui/controls/ScrollView.h"
#include "ui/controls/TableViewCell.h"

namespace e2d {
namespace extension {

class TableView;

/** Where a table's rows come from. Not retained by the table; it must outlive it. */
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() {}
    /** The size of row `idx`; by default the common size. */
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t /*idx*/)
    {
        return cellSizeForTable(table);
    }
    /** A common row size (the table itself never asks for it). */
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
    /** The node for row `idx`, new or taken from dequeueCell. */
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

/** Hears a table's scrolling, taps on its rows, their highlighting and their recycling. */
class TableViewDelegate : public ScrollViewDelegate
{
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    /** Just before a row's cell goes to the free list. */
    virtual void tableCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

/**
 * A scroll view showing a list of rows along one axis (x for a HORIZONTAL table, y otherwise).
 * Only the rows in sight exist as nodes: rows that scroll out go to a free list, from which the
 * data source takes them again with dequeueCell. Row positions are measured once per reload.
 *
 * A vertical table fills BOTTOM_UP (row 0 at the bottom of the content) unless told TOP_DOWN.
 * The table is its own scroll view's delegate; its own delegate hears scrollViewDidScroll before
 * each update of the rows. Frame thread only.
 */
class TableView : public ScrollView, public ScrollViewDelegate
{
public:
    enum class VerticalFillOrder
    {
        TOP_DOWN = 0,
        BOTTOM_UP = 1,
    };

    /** Builds the rows at the top of the content before it returns. */
    static TableView* create(TableViewDataSource* dataSource, const Size& size);
    static TableView* create(TableViewDataSource* dataSource, const Size& size, Node* container);

    TableView();
    ~TableView() override;

    bool initWithViewSize(const Size& size, Node* container = nullptr) override;

    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDataSource* getDataSource() const { return _dataSource; }
    /** The scroll view's own delegate stays the table. */
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }
    TableViewDelegate* getDelegate() const { return _tableViewDelegate; }

    /** A change reloads when rows are on screen, else it is only stored. */
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    /** Recycles every row, measures the rows again and shows the top of the content. */
    void reloadData();
    /** The oldest free cell (autoreleased), or null. */
    TableViewCell* dequeueCell();
    /** The cell showing row `idx`, or null. */
    TableViewCell* cellAtIndex(ssize_t idx);
    /** Asks the data source for row `idx` again. */
    void updateCellAtIndex(ssize_t idx);

    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override;

    virtual long indexFromOffset(Vec2 offset);
    virtual Vec2 offsetFromIndex(ssize_t index);
    virtual void updateCellPositions();
    virtual void updateContentSize();

    /** The rows in sight, in index order after a scroll update. */
    const Vector<TableViewCell*>& getUsedCells() const { return _cellsUsed; }
    const Vector<TableViewCell*>& getFreeCells() const { return _cellsFreed; }
    /** Start of each row along the axis, then the total length. */
    const std::vector<float>& getCellPositions() const { return _cellsPositions; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    long orderedIndexFromOffset(Vec2 offset);
    Vec2 orderedOffsetFromIndex(ssize_t index);
    void moveCellOutOfSight(TableViewCell* cell);
    void setIndexForCell(ssize_t index, TableViewCell* cell);
    void addCellIfNecessary(TableViewCell* cell);
    bool isIndexUsed(ssize_t idx) const;
    void sortUsedCellsIfDirty();
    /** Tells the delegate the touched cell is no longer highlighted and forgets it. */
    void unhighlightTouchedCell();

    /** The data source's row count; 0 without a data source or for a negative count. */
    ssize_t numberOfCells();
    /** The row count bounded by the positions measured at the last reload (a count that grew
     *  since must not read past them). */
    ssize_t measuredRowCount();
    /** The data source's size of a row; a negative or non-finite side counts as 0 (logged once
     *  per reload). */
    Size rowSize(ssize_t idx);
    /** Its side along the table's axis. */
    float rowLength(ssize_t idx);

    TableViewCell* _touchedCell;
    VerticalFillOrder _vordering;
    /** Sorted; its capacity is kept, so rows entering and leaving allocate nothing once warm. */
    std::vector<ssize_t> _indices;
    std::vector<float> _cellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource;
    TableViewDelegate* _tableViewDelegate;
    Direction _oldDirection;
    bool _isUsedCellsDirty;
    // Each fault of the data source is logged once per reload.
    bool _badRowSizeLogged;
    bool _nullCellLogged;
};

} // namespace extension
} // namespace e2d
