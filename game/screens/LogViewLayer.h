#pragma once

#include <string>

#include <sys/types.h>

#include <vector>

#include "foundation/base/Macros.h"
#include "ui/controls/TableView.h"
#include "screens/ModalLayer.h"
#include "story/ConversationLogPlist.h"

namespace e2d {
class Sprite;
} // namespace e2d

/**
 * The backlog screen over the message window: every entry of the running game's backlog, oldest
 * at the top and newest at the bottom where the list opens, each line under a "<<name>>" header
 * unless the line before has the same speaker, answers and the empty placeholder in red. When
 * the rows are taller than the view a scroll bar shows with a slider that can be dragged; the
 * list then stops at its ends without bouncing. The entries are copied when the screen opens and
 * the file is let go at once: the screen never writes the backlog. The back button resumes the
 * message window it opened over.
 */
class LogViewLayer : public ModalLayer,
                     public e2d::extension::TableViewDataSource,
                     public e2d::extension::TableViewDelegate
{
public:
    /** Tags (and z-orders) of the children, and of a row's label. */
    enum
    {
        kTagShade = 1,
        kTagFrame = 2,
        kTagBar = 3,
        kTagSlider = 4,
        kTagTable = 5,
        kTagBack = 6,
        kTagRowLabel = 7,
    };
    static const char* const kFontFile; // "M+1P+IPAG.ttf"
    static constexpr float kFontSize = 15.0f;
    /** Height of a row before it is measured. */
    static constexpr float kDefaultRowHeight = 80.0f;
    /** Extra room under the last row. */
    static constexpr float kLastRowPad = 25.0f;
    /** Room under every row's text. */
    static constexpr float kRowGap = 25.0f;

    /** Null only when the layer cannot be made. */
    E2D_CREATE_FUNC(LogViewLayer)
    bool init() override;
    std::string getDescription() const override;

    // Rows
    e2d::Size cellSizeForTable(e2d::extension::TableView* table) override;
    e2d::Size tableCellSizeForIndex(e2d::extension::TableView* table, ssize_t idx) override;
    /** A new row for the entry (its label at tag 7); records the row's height. */
    e2d::extension::TableViewCell* tableCellAtIndex(e2d::extension::TableView* table,
                                                    ssize_t idx) override;
    ssize_t numberOfCellsInTableView(e2d::extension::TableView* table) override;
    void tableCellTouched(e2d::extension::TableView* table,
                          e2d::extension::TableViewCell* cell) override;
    void tableCellHighlight(e2d::extension::TableView* table,
                            e2d::extension::TableViewCell* cell) override;
    void tableCellUnhighlight(e2d::extension::TableView* table,
                              e2d::extension::TableViewCell* cell) override;
    /** Keeps the offset between the list's ends and puts the slider where the list stands. */
    void scrollViewDidScroll(e2d::extension::ScrollView* view) override;
    void scrollViewDidZoom(e2d::extension::ScrollView* view) override;

    // The slider's drag
    bool onTouchBegan(e2d::Touch* touch, e2d::Event* event) override;
    void onTouchMoved(e2d::Touch* touch, e2d::Event* event) override;
    void onTouchEnded(e2d::Touch* touch, e2d::Event* event) override;

    /** The back button: sound, the message window below resumes, the screen goes. */
    void closeTouched(e2d::Ref* sender);

    /** The content offset at the oldest entry (negative when the rows are taller than the
     *  view), and at the newest (0). */
    float getLowestOffset() const { return _lowestOffset; }
    float getHighestOffset() const { return _highestOffset; }
    bool isDragging() const { return _dragging; }
    const std::vector<e2d::Size>& getRowSizes() const { return _rowSizes; }
    /** The bottom gap and the button scale used: 25 and 0.9 on a tablet, the banner and 1
     *  elsewhere. */
    float getBottomGap() const { return _bottomGap; }
    float getButtonScale() const { return _buttonScale; }

protected:
    LogViewLayer() = default;

private:
    e2d::Sprite* getBar() const;
    e2d::Sprite* getSlider() const;
    e2d::extension::TableView* getTable() const;

    float _cellWidth = 0.0f;
    float _cellHeight = kDefaultRowHeight;
    bool _dragging = false;
    e2d::Size _cellSize;
    float _highestOffset = 0.0f;
    float _lowestOffset = 0.0f;
    std::vector<e2d::Size> _rowSizes;
    /** The backlog's entries as they were at opening; `_hasBacklog` is false when it could not
     *  be read. */
    std::vector<ConversationLogPlist::LogEntry> _entries;
    bool _hasBacklog = false;
    float _bottomGap = 0.0f;
    float _buttonScale = 1.0f;
    /** One log line for a font that cannot be loaded, not one per row. */
    bool _fontMissingLogged = false;
};
