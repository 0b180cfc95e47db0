/*
 * Shows a list of rows inside a scroll view, keeping cell nodes only for the rows in sight and
 * reusing the rest. The data source gives the row count, each row's size and the cells.
 * updateCellPositions turns the sizes into running start positions, and updateContentSize sizes
 * the content from them. Each scroll reaches scrollViewDidScroll, because the table is its own
 * scroll-view delegate; it finds the first and last visible rows, frees cells outside them and
 * asks for rows that lack one. _indices is the sorted set of shown rows. Touches pick the row
 * under a single finger.
 */
#include "extension/TableView.h"

#include <algorithm>
#include <cmath>

#include "core/base/Log.h"

namespace e2d {
namespace extension {

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size)
{
    return create(dataSource, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size, Node* container)
{
    auto* table = new TableView();
    // The data source is set only after initWithViewSize, so the rows are measured here once it is
    // known; a null data source gives no rows.
    if (!table->initWithViewSize(size, container))
    {
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->_dataSource = dataSource;
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

TableView::TableView()
    : _touchedCell(nullptr)
    , _vordering(VerticalFillOrder::BOTTOM_UP)
    , _dataSource(nullptr)
    , _tableViewDelegate(nullptr)
    , _oldDirection(Direction::NONE)
    , _isUsedCellsDirty(false)
    , _badRowSizeLogged(false)
    , _nullCellLogged(false)
{
}

TableView::~TableView() = default;

bool TableView::initWithViewSize(const Size& size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
        return false;
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (_vordering == order)
        return;
    _vordering = order;
    // With no cells on show nothing sits in the old order, so the new order simply applies to the
    // next fill without a reload.
    if (!_cellsUsed.empty())
        reloadData();
}

void TableView::reloadData()
{
    // The next content-size update puts the top of the content in the window.
    _oldDirection = Direction::NONE;

    // Each shown cell goes to the free list before it leaves the container, the same order as in
    // moveCellOutOfSight, so it outlives its removal.
    for (ptrdiff_t i = 0; i < _cellsUsed.size(); ++i)
    {
        TableViewCell* cell = _cellsUsed.at(i);
        if (_tableViewDelegate != nullptr)
            _tableViewDelegate->tableCellWillRecycle(this, cell);
        _cellsFreed.pushBack(cell);
        cell->reset();
        if (cell->getParent() == _container)
            _container->removeChild(cell, true);
    }
    _indices.clear();
    _cellsUsed.clear();

    // Rows are measured again before the content is sized, and the visible rows are then filled
    // anew from the data source.
    updateCellPositions();
    updateContentSize();
    if (numberOfCells() > 0)
        scrollViewDidScroll(this);
}

TableViewCell* TableView::dequeueCell()
{
    // Null when no cell is free; otherwise the cell freed earliest is handed out first.
    if (_cellsFreed.empty())
        return nullptr;
    TableViewCell* cell = _cellsFreed.at(0);
    // Kept alive past its removal from the free list, for the caller to take over.
    cell->retain();
    cell->autorelease();
    _cellsFreed.erase(static_cast<ptrdiff_t>(0));
    return cell;
}

bool TableView::isIndexUsed(ssize_t idx) const
{
    // The binary search relies on addCellIfNecessary inserting each index at its lower bound,
    // which keeps _indices sorted.
    return std::binary_search(_indices.begin(), _indices.end(), idx);
}

TableViewCell* TableView::cellAtIndex(ssize_t idx)
{
    // The sorted index set answers a miss without walking the cell list.
    if (!isIndexUsed(idx))
        return nullptr;
    for (ptrdiff_t i = 0; i < _cellsUsed.size(); ++i)
    {
        TableViewCell* cell = _cellsUsed.at(i);
        if (cell->getIndex() == idx)
            return cell;
    }
    return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx)
{
    // Rows at or past measuredRowCount have no measured position yet, so they wait for the next
    // updateCellPositions.
    if (idx == E2D_INVALID_INDEX || idx < 0)
        return;
    const ssize_t count = measuredRowCount();
    if (count == 0 || idx >= count)
        return;

    // A row that already shows a cell gives it back first, so one row never holds two cells.
    if (TableViewCell* shown = cellAtIndex(idx))
        moveCellOutOfSight(shown);
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    if (cell == nullptr)
    {
        // Logged once per measurement: updateCellPositions clears the flag.
        if (!_nullCellLogged)
            log("TableView: the data source gave no cell for row %zd; the row stays empty", idx);
        _nullCellLogged = true;
        return;
    }
    setIndexForCell(idx, cell);
    addCellIfNecessary(cell);
}

void TableView::setIndexForCell(ssize_t index, TableViewCell* cell)
{
    // With a zero anchor the position is the cell's bottom-left corner, where the row's start
    // lies.
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(orderedOffsetFromIndex(index));
    cell->setIndex(index);
}

void TableView::addCellIfNecessary(TableViewCell* cell)
{
    if (cell->getParent() != _container)
        _container->addChild(cell);
    // Appending breaks the row order of _cellsUsed, hence the dirty flag; the index set stays
    // sorted through its lower-bound insert.
    _cellsUsed.pushBack(cell);
    const ssize_t idx = cell->getIndex();
    _indices.insert(std::lower_bound(_indices.begin(), _indices.end(), idx), idx);
    _isUsedCellsDirty = true;
}

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    if (_tableViewDelegate != nullptr)
        _tableViewDelegate->tableCellWillRecycle(this, cell);

    // Into the free list first: it holds the cell once the used list lets it go.
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;

    // The index is looked up rather than assumed present, so a cell whose row is missing from the
    // set leaves the set unchanged.
    const auto position = std::lower_bound(_indices.begin(), _indices.end(), cell->getIndex());
    if (position != _indices.end() && *position == cell->getIndex())
        _indices.erase(position);
    cell->reset();
    if (cell->getParent() == _container)
        _container->removeChild(cell, true);
}

ssize_t TableView::numberOfCells()
{
    if (_dataSource == nullptr)
        return 0;
    const ssize_t count = _dataSource->numberOfCellsInTableView(this);
    // A negative count from the data source is taken as no rows.
    return count > 0 ? count : 0;
}

ssize_t TableView::measuredRowCount()
{
    // _cellsPositions holds one entry per measured row plus the end of the last one, and the
    // minimum covers a row count that changed since then. Example: 6 positions and a data source
    // now answering 8 give 5.
    const ssize_t measured =
        _cellsPositions.empty() ? 0 : static_cast<ssize_t>(_cellsPositions.size()) - 1;
    return std::min(numberOfCells(), measured);
}

Size TableView::rowSize(ssize_t idx)
{
    Size size = _dataSource->tableCellSizeForIndex(this, idx);
    const bool widthGood = std::isfinite(size.width) && size.width >= 0.0f;
    const bool heightGood = std::isfinite(size.height) && size.height >= 0.0f;
    if (widthGood && heightGood)
        return size;
    // Logged once per measurement, like the null-cell message.
    if (!_badRowSizeLogged)
    {
        log("TableView: row %zd has a negative or non-finite size; it counts as 0", idx);
        _badRowSizeLogged = true;
    }
    // Each bad side becomes 0 on its own: (40, infinity) becomes (40, 0) and (-3, NaN) becomes (0,
    // 0).
    return Size(widthGood ? size.width : 0.0f, heightGood ? size.height : 0.0f);
}

float TableView::rowLength(ssize_t idx)
{
    const Size size = rowSize(idx);
    return _direction == Direction::HORIZONTAL ? size.width : size.height;
}

void TableView::updateCellPositions()
{
    // Each new measurement may log each problem once again.
    _badRowSizeLogged = false;
    _nullCellLogged = false;
    const ssize_t count = numberOfCells();
    // The extra slot holds the end of the last row; with no rows only the first slot remains.
    _cellsPositions.resize(static_cast<size_t>(count) + 1, 0.0f);
    if (count == 0)
        return;
    // Running starts: heights 30, 50 and 20 give positions 0, 30, 80 and 100.
    float position = 0.0f;
    for (ssize_t i = 0; i < count; ++i)
    {
        _cellsPositions[static_cast<size_t>(i)] = position;
        position += rowLength(i);
    }
    _cellsPositions[static_cast<size_t>(count)] = position;
}

void TableView::updateContentSize()
{
    Size size = Size::ZERO;
    const ssize_t count = measuredRowCount();
    if (count > 0)
    {
        // The last position is the length of all rows together; the other side follows the view.
        const float total = _cellsPositions[static_cast<size_t>(count)];
        size = _direction == Direction::HORIZONTAL ? Size(total, _viewSize.height)
                                                   : Size(_viewSize.width, total);
    }
    setContentSize(size);

    // _oldDirection starts as NONE and reloadData sets it back, so the first sizing and every
    // reload also place the offset.
    if (_direction != _oldDirection)
    {
        // The top of the content at the top of the window.
        if (_direction == Direction::HORIZONTAL)
            setContentOffset(Vec2::ZERO, false);
        else
            setContentOffset(Vec2(0.0f, minContainerOffset().y), false);
        _oldDirection = _direction;
    }
}

Vec2 TableView::offsetFromIndex(ssize_t index)
{
    // An index equal to the row count is in range and gives the end of the last row; anything
    // outside the positions gives zero.
    if (index < 0 || static_cast<size_t>(index) >= _cellsPositions.size())
        return Vec2::ZERO;
    const float position = _cellsPositions[static_cast<size_t>(index)];
    return _direction == Direction::HORIZONTAL ? Vec2(position, 0.0f) : Vec2(0.0f, position);
}

Vec2 TableView::orderedOffsetFromIndex(ssize_t index)
{
    Vec2 offset = offsetFromIndex(index);
    // Top-down fill mirrors the row within the container's height. Example: height 100 and row 0
    // at 0, 30 high, puts the row at y 70, at the top.
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y = _container->getContentSize().height - offset.y - rowSize(index).height;
    return offset;
}

long TableView::indexFromOffset(Vec2 offset)
{
    const ssize_t count = measuredRowCount();
    const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;

    // Binary search for the row whose start-to-end span holds the offset; a border value matches
    // whichever neighbour is probed first. With positions 0, 30, 80, 100: 50 gives row 1 at the
    // first probe, -5 ends with low 0 and gives row 0, 120 ends with low 3 and gives -1; with no
    // rows the loop is skipped and the answer is 0.
    long low = 0;
    long high = static_cast<long>(count) - 1;
    while (high >= low)
    {
        const long mid = low + (high - low) / 2;
        const float start = _cellsPositions[static_cast<size_t>(mid)];
        const float end = _cellsPositions[static_cast<size_t>(mid) + 1];
        if (search >= start && search <= end)
            return mid;
        if (search < start)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // Before the first row: row 0; after the last: none.
    return low <= 0 ? 0 : -1;
}

long TableView::orderedIndexFromOffset(Vec2 offset)
{
    // Top-down rows are counted from the container's top, so the offset is measured from there
    // before the search.
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y = _container->getContentSize().height - offset.y;
    long index = indexFromOffset(offset);
    if (index != -1)
    {
        index = std::max(index, 0L);
        // A row past the measured ones, such as the 0 answered when there are no rows, becomes
        // E2D_INVALID_INDEX.
        if (index > static_cast<long>(measuredRowCount()) - 1)
            index = E2D_INVALID_INDEX;
    }
    return index;
}

void TableView::sortUsedCellsIfDirty()
{
    if (!_isUsedCellsDirty)
        return;
    _isUsedCellsDirty = false;
    // Sorted by row so that the cells to drop in scrollViewDidScroll sit at the two ends of the
    // list.
    std::sort(_cellsUsed.begin(), _cellsUsed.end(), [](TableViewCell* a, TableViewCell* b) {
        return a->getIndex() < b->getIndex();
    });
}

void TableView::unhighlightTouchedCell()
{
    if (_tableViewDelegate != nullptr)
        _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
    _touchedCell = nullptr;
}

void TableView::scrollViewDidScroll(ScrollView* /*view*/)
{
    const ssize_t count = measuredRowCount();
    if (count == 0)
        return;

    sortUsedCellsIfDirty();
    if (_tableViewDelegate != nullptr)
        _tableViewDelegate->scrollViewDidScroll(this);
    // A delegate that moved the content ran a whole update inside that call.
    sortUsedCellsIfDirty();

    // The negated content offset is the container point under the view's bottom-left corner;
    // dividing the view's sides by the container's scale gives container units, so at scale 2 a
    // 50-point view spans 25.
    Vec2 offset = getContentOffset() * -1.0f;
    const ssize_t maxIdx = std::max<ssize_t>(count - 1, 0);
    const float viewHeight = _viewSize.height / _container->getScaleY();
    const float viewWidth = _viewSize.width / _container->getScaleX();

    // The first probe lies on the view's top edge for top-down fill and on its bottom edge
    // otherwise; the second probe takes the other edge, and the x shift serves a horizontal table.
    // Example: bottom-up, positions 0, 30, 80, 100, view 50 high, content offset (0, -20): probes
    // at 20 and 70 give rows 0 and 1.
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y += viewHeight;
    ssize_t startIdx = orderedIndexFromOffset(offset);
    // A probe past the rows counts as the last row.
    if (startIdx == E2D_INVALID_INDEX)
        startIdx = count - 1;

    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y -= viewHeight;
    else
        offset.y += viewHeight;
    offset.x += viewWidth;
    ssize_t endIdx = orderedIndexFromOffset(offset);
    if (endIdx == E2D_INVALID_INDEX)
        endIdx = count - 1;

    // Rows before startIdx come off the front of the sorted list, rows after endIdx off its back.
    while (!_cellsUsed.empty() && _cellsUsed.at(0)->getIndex() < startIdx)
        moveCellOutOfSight(_cellsUsed.at(0));
    while (!_cellsUsed.empty())
    {
        TableViewCell* last = _cellsUsed.back();
        const ssize_t idx = last->getIndex();
        if (idx > maxIdx || idx <= endIdx)
            break;
        moveCellOutOfSight(last);
    }

    // Only rows that show no cell are asked of the data source, so scrolling within the same rows
    // makes no calls.
    for (ssize_t i = startIdx; i <= endIdx; ++i)
    {
        if (!isIndexUsed(i))
            updateCellAtIndex(i);
    }
}

void TableView::scrollViewDidZoom(ScrollView* /*view*/)
{
}

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    if (!isVisible())
        return false;

    const bool claimed = ScrollView::onTouchBegan(touch, event);
    // A touch the scroll view refused is not followed: it neither picks nor drops a row.
    if (!claimed)
        return false;
    // Only a single finger picks a row; a second finger drops the pick and its highlight.
    if (_touches.size() == 1)
    {
        // The touch in container space goes through the same row search as scrolling, which finds
        // the row under the finger.
        const long index = orderedIndexFromOffset(_container->convertTouchToNodeSpace(touch));
        _touchedCell = index == E2D_INVALID_INDEX ? nullptr : cellAtIndex(index);
        if (_touchedCell != nullptr && _tableViewDelegate != nullptr)
            _tableViewDelegate->tableCellHighlight(this, _touchedCell);
    }
    else if (_touchedCell != nullptr)
    {
        unhighlightTouchedCell();
    }
    return claimed;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    ScrollView::onTouchMoved(touch, event);
    // Once the scroll view counts the touch as moved, the highlight is dropped and the release is
    // no tap.
    if (_touchedCell != nullptr && isTouchMoved())
        unhighlightTouchedCell();
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    if (isVisible() && _touchedCell != nullptr)
    {
        // The bounding box is in the parent's space, so its origin is moved to world space to
        // match the touch location; a release outside the table drops the pick without a tap.
        Rect box = getBoundingBox();
        if (_parent != nullptr)
            box.origin = _parent->convertToWorldSpace(box.origin);
        if (box.containsPoint(touch->getLocation()) && _tableViewDelegate != nullptr)
        {
            _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
            _tableViewDelegate->tableCellTouched(this, _touchedCell);
        }
        _touchedCell = nullptr;
    }
    // Also while hidden: the scroll view forgets the touch (and starts no glide).
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    // The scroll view is told first, then the highlight is dropped.
    ScrollView::onTouchCancelled(touch, event);
    if (_touchedCell != nullptr)
        unhighlightTouchedCell();
}

} // namespace extension
} // namespace e2d
