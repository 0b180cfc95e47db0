#pragma once

#include <cstddef>
#include <new>
#include <string>

#include "foundation/base/Macros.h"
#include "ui/controls/EditBox.h"
#include "screens/LoadingDelegate.h"
#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"

/**
 * The name entry of a new game, over the title menu: a surname and a given name (the heroine's
 * own names to begin with, three characters kept), back, and decide, which starts act 1 for one
 * heart: slot 0's backlog is emptied, then its records and the heart are written together, and
 * the loading screen opens. Without a heart nothing is written and the way back to the title is
 * offered. When the game cannot be saved (a folder that cannot be written, a full disk) both
 * files stay as they were, the heart stays, and the message box says that no new game starts.
 * Dialogs stand at tag 16, one at a time.
 */
class NewGameLayer : public ModalLayer,
                     public e2d::extension::EditBoxDelegate,
                     public LoadingDelegate
{
public:
    /** Tags (and z-orders) of the children, and of the buttons inside their menu. */
    enum
    {
        kTagBackground = 1,
        kTagPageTitleBack = 3,
        kTagPageTitle = 4,
        kTagFrame = 5,
        kTagPlayer = 6,
        kTagMenu = 7,
        kTagBack = 8,
        kTagDecide = 9,
        kTagFirstNameLabel = 10,
        kTagFirstNameBox = 11,
        kTagLastNameLabel = 13,
        kTagLastNameBox = 14,
        kTagDialog = 16,
        kZLoading = 17,
    };
    static const char* const kAskName;        // "请输入%s。"
    static const char* const kSurnameWord;    // "姓"
    static const char* const kGivenNameWord;  // "名"
    static const char* const kNoHeartsQuestion; // "在体力回复之前请稍候片刻。\n要返回标题画面吗？"
    /** The game cannot be saved, so no new game starts. */
    static const char* const kCannotSave;     // "没能保存游戏。\n无法开始新游戏。"
    static const char* const kPlaceholder;    // "最多3字"
    static const char* const kFontFile;       // "dfleigasostdw9.ttf"
    static constexpr int kFontSize = 16;
    static constexpr int kMaxLength = 10;
    /** Characters a name keeps. */
    static constexpr int kNameCharacters = 3;
    static constexpr float kBoxWidth = 135.0f;
    static constexpr float kBoxHeight = 25.0f;
    static constexpr float kFadeSeconds = 0.8f;
    static constexpr float kBackTitleDelay = 0.2f;

    /** Null only when the layer cannot be made. */
    E2D_CREATE_FUNC(NewGameLayer)

    bool init() override;
    std::string getDescription() const override;

    /**
     * The text up to the end of its n-th character, a leading byte-order mark skipped. A lead
     * byte counts as many bytes as it has leading 1 bits; a stray continuation byte and the
     * bytes 0xF8 to 0xFF count one each, and a character cut by the end of the text ends there:
     * nothing past the text is ever read.
     */
    static std::string truncateUtf8(const std::string& text, int n);
    /** The characters of the text, counted the same way. */
    static int utf8Length(const std::string& text);
    /** The same over `size` bytes at `text` (null only with size 0): the kept byte count. */
    static size_t truncatedSize(const char* text, size_t size, int n);
    static int utf8Length(const char* text, size_t size);

    // EditBoxDelegate: only the end of editing matters.
    void editBoxReturn(e2d::extension::EditBox* editBox) override;

    /** Every listener of the dispatcher goes; the game scene after a 0.8 s fade. */
    void loadingCompleted() override;

    void backTouched(e2d::Ref* sender);
    void decideTouched(e2d::Ref* sender);
    /** Yes to the way back: the menu under this screen 0.2 s later. */
    void backTitleTouched(e2d::Ref* sender);
    /** A dialog button that only closes its dialog. */
    void alertClosed(e2d::Ref* sender);

    /** The surname and given-name boxes, or null. */
    e2d::extension::EditBox* getLastNameBox() const;
    e2d::extension::EditBox* getFirstNameBox() const;

protected:
    NewGameLayer() = default;
    ~NewGameLayer() override = default;

private:
    e2d::extension::EditBox* makeBox(const char* text);
    /** The dialog at tag 16 unless one stands there. */
    void showDialog(const char* message, const char* firstImage, e2d::SEL_MenuHandler first,
                    const char* secondImage = nullptr, e2d::SEL_MenuHandler second = nullptr);
    /** Slot 0 begins act 1 with the names, the heart spent; false, with slot 0 and the hearts
     *  as they were, when that cannot be written (logged once for the screen). */
    bool startNewGame(const std::string& lastName, const std::string& firstName);
    /** The loading screen's sheet, read while the layer lives. */
    ModalSheet _sheet;
    /** A new game that could not be written was logged; taps that fail again are not. */
    bool _saveFailureLogged = false;
};
