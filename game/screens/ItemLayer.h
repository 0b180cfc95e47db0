#pragma once

#include <string>

#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"

class ItemDelegate;
class StoreLayer;

/**
 * The item screen the hearts panel opens: the one energy item with the number held, used one at
 * a time for five hearts (beyond the maximum), and the way on to the video offer. Over the play
 * it pauses the chapter and the message window until it closes. One dialog at a time, at tag 17.
 */
class ItemLayer : public ModalLayer
{
public:
    /** Tags (and z-orders) of the children, the buttons and the item picture's parts. */
    enum
    {
        kTagBackdrop = 1,
        kTagFrame = 2,
        kTagTitle = 3,
        kTagItemMenu = 4,
        kTagItemButton = 5,
        kTagIcon = 6,
        kTagNamePlate = 7,
        kTagDescription = 8, // the caption shares it
        kTagCount = 9,
        kTagShopMenu = 12,
        kTagShopButton = 13,
        kTagCloseMenu = 14,
        kTagCloseButton = 15,
        kTagStore = 16,
        kTagDialog = 17,
    };
    static const char* const kNoItem;      // "没有道具。"
    static const char* const kUseQuestion; // "要使用道具吗？"
    static const char* const kHeartsGiven; // "心回复了５颗。"
    /** Hearts one item gives. */
    static constexpr int kHeartsPerItem = 5;
    static constexpr float kNoticeDelay = 0.1f;

    /** The delegate may be null (not kept alive by the screen). */
    static ItemLayer* create(ItemDelegate* delegate);

    bool init(ItemDelegate* delegate);
    std::string getDescription() const override;
    /** The modal entry, the common ad layout; over the play the chapter and the window pause. */
    void onEnter() override;
    /** The modal exit; over the play the chapter and the window go on. */
    void onExit() override;

    /** The offer screen open over this one (tag 16), or null. */
    StoreLayer* getStoreLayer() const;

    void useTouched(e2d::Ref* sender);
    /** Uses one item: five hearts, the count rewritten, a notice 0.1 s later. */
    void yesTouched(e2d::Ref* sender);
    void shopTouched(e2d::Ref* sender);
    /** The click, the panel told, and the screen goes. */
    void closeTouched(e2d::Ref* sender);
    /** The dialogs' "no" and close buttons: nothing more. */
    void alertClosed(e2d::Ref* sender);

protected:
    ItemLayer() = default;
    ~ItemLayer() override = default;

private:
    using ModalLayer::init;

    void showDialog(const char* message, const char* firstImage, e2d::SEL_MenuHandler first,
                    const char* secondImage = nullptr, e2d::SEL_MenuHandler second = nullptr);
    /** The count text of each of the item button's pictures. */
    void writeCount(int count);

    ModalSheet _sheet;
    ItemDelegate* _delegate = nullptr;
};
