#pragma once

#include <cstdint>
#include <string>

#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"

namespace e2d {
class MenuItemSprite;
} // namespace e2d

/**
 * The screen of the three save slots. Saving copies the game in progress (slot 0) into the
 * tapped slot after a question and refreshes that row in place; loading copies the tapped slot
 * into slot 0 and fades into a new game scene that plays it. A slot is its records and its
 * backlog, copied together (`SaveSlots::copy`); a copy that fails changes nothing on screen and
 * starts nothing: a failed load says so in a dialog and leaves the game in progress playing. The
 * screen it opens over (a `SaveLoadParent`) hears of a save and names the screen id reported on
 * closing.
 */
class SaveLoadLayer : public ModalLayer
{
public:
    /** Tags (and z-orders) of the children, of a row's children, and of the rows' menu. */
    enum
    {
        kTagBackground = 1,
        kTagTitle = 3,
        kTagFrame = 4,
        kTagMenu = 8,
        kTagBack = 13,
        kTagNumber = 17,
        kTagIcon = 18,
        kTagChapter = 19,
        kTagDate = 20,
        kTagNoData = 21,
        kTagDialog = 22,
    };
    /** A row's tag is its slot plus this. */
    static const int kRowTagOffset = 8;
    static const int kSlotCount = 3;
    /** Seconds of the fade into the loaded game. */
    static constexpr float kLoadFadeDuration = 0.8f;
    static const char* const kOverwriteQuestion; // "要覆盖存档吗？"
    static const char* const kCreateQuestion;    // "要创建存档吗？"
    static const char* const kLoadQuestion;      // "要读取存档吗？"
    static const char* const kNoDataText;        // "没有存档"
    /** A load is a copy into slot 0: what fails is its write, so the box says the game could
     *  not be saved, and that the slot cannot be loaded. */
    static const char* const kLoadFailed;        // "没能保存游戏。\n无法读取存档。"
    static const char* const kSaveFailed;        // "没能保存游戏。"

    /** Null only when the layer cannot be made. */
    static SaveLoadLayer* create(bool saveMode);
    /** Builds background, frame, title, the three rows and the back button; false only when the
     *  modal base fails. In load mode an empty slot's row cannot be tapped. */
    bool init(bool saveMode);
    std::string getDescription() const override;

    virtual bool isSaveMode() const { return _saveMode; }
    virtual void setSaveMode(bool saveMode) { _saveMode = saveMode; }
    /** The slot of the last row tapped (1 to 3), 0 before. */
    virtual int getSelectedSlot() const { return _selectedSlot; }
    virtual void setSelectedSlot(int slot) { _selectedSlot = slot; }

    /** A row: asks the question of the mode, unless a dialog is open already. */
    void slotTouched(e2d::Ref* sender);
    /** The dialog's answers. */
    void saveConfirmed(e2d::Ref* sender);
    /** Copies the slot into slot 0, then stops the game in progress and fades into the loaded
     *  one; when the copy fails the game in progress is left as it was, and the failure dialog
     *  follows the question's in the next frame. */
    void loadConfirmed(e2d::Ref* sender);
    void noTouched(e2d::Ref* sender);
    /** Copies slot 0 into the selected slot and refreshes its row; false (the row as it was)
     *  when the copy failed. */
    bool saveToSlot();
    /** One slot onto another, records and backlog together; false when nothing was written. */
    static bool copySaveData(int from, int to);
    void closeTouched(e2d::Ref* sender);
    /** Reports the parent's screen id (nothing without a `SaveLoadParent`) and closes. */
    void closeLayer();

    /** "第%d章". */
    static std::string chapterText(int act);
    /** The local time of the date as "%02d/%02d/%02d %02d:%02d" (year of the century, month,
     *  day, hour, minute). */
    static std::string dateText(std::int64_t seconds);

protected:
    SaveLoadLayer() = default;
    ~SaveLoadLayer() override = default;

private:
    using ModalLayer::init;

    /** The row of the slot at its place in the frame, with its number, icon and texts. */
    e2d::MenuItemSprite* makeRow(int slot, const e2d::Rect& frame);
    /** Row i's texts and icon from the slot's records. */
    void fillRow(e2d::MenuItemSprite* row, int slot);
    e2d::MenuItemSprite* getRow(int slot) const;

    bool _saveMode = false;
    int _selectedSlot = 0;
    /** The loading screen's sheet, read while the layer lives. */
    ModalSheet _sheet;
};
