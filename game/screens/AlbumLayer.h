#pragma once

#include <new>
#include <string>

#include "core/base/Macros.h"
#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"

namespace e2d {
class MenuItem;
} // namespace e2d

/**
 * The album of stills: four pages of six thumbnails (the last page shows five), a page name,
 * arrows, a count of the unlocked slots out of 23 taken when the album opens, and a back button.
 * An unlocked thumbnail grows its still to the window's height behind a black curtain; a tap on
 * the still closes it, except for two thumbnails whose first tap shows a second still of the
 * same scene. A still is unlocked by the story (its "Still_Removal" record); the album only
 * reads the records.
 */
class AlbumLayer : public ModalLayer
{
public:
    /** Tags (and z-orders) of the children and of the album menu's buttons. */
    enum
    {
        kTagBackground = 1,
        kTagTitle = 3,
        kTagCount = 4,
        kTagFrame = 5,
        kTagPageName = 6,
        kTagMenu = 7,
        kTagLeft = 8,
        kTagRight = 9,
        kTagBack = 10,
        kTagThumbnail = 11, // + slot index 0..5
        kTagCurtain = 18,
        kTagStill = 19,
    };
    /** The second still of a pair stands above the first, with the same tag. */
    static constexpr int kZSecondStill = 20;
    static constexpr int kPages = 4;
    static constexpr int kSlots = 6;
    static constexpr int kUnlockableSlots = 23;
    /** Points between neighbouring thumbnails. */
    static constexpr float kThumbnailGap = 12.5f;
    static constexpr float kGrowSeconds = 0.5f;
    /** A shown still answers taps only after this long. */
    static constexpr float kStillLockSeconds = 1.0f;

    /** Slot 1..6 of page 1..4: its still is unlocked (slot 6 of page 1 also by still 1_7; slot
     *  6 of page 4 never). */
    static bool isSlotUnlocked(int page, int slot);
    /** Unlocked slots over the whole album. */
    static int countUnlockedSlots();
    /** "1", "2", "3", "other". */
    static const char* pageWord(int page);
    /** The still a slot shows first. */
    static int stillIndexFor(int page, int slot);
    /** Whether the slot's first still leads on to a second one. */
    static bool hasSecondStill(int page, int slot);
    /** "main_still_<page>_<index>.png". */
    static std::string stillName(int page, int index);

    E2D_CREATE_FUNC(AlbumLayer)

    bool init() override;
    std::string getDescription() const override;

    virtual int getPage() const { return _page; }
    virtual void setPage(int page) { _page = page; }
    virtual float getGridLeftX() const { return _gridLeftX; }
    virtual void setGridLeftX(float x) { _gridLeftX = x; }
    virtual float getPairLeftX() const { return _pairLeftX; }
    virtual void setPairLeftX(float x) { _pairLeftX = x; }

    /** Opens the sender's still unless a still is up. */
    void thumbnailTouched(e2d::Ref* sender);
    void prevPageTouched(e2d::Ref* sender);
    void nextPageTouched(e2d::Ref* sender);
    /** The click, the common ad layout, and the album goes. */
    void backTouched(e2d::Ref* sender);
    /** The first still of a pair fades out while the second fades in. */
    void changeImage(e2d::Ref* sender);
    /** The still and the curtain fade out. */
    void closeStill(e2d::Ref* sender);
    /** Shows the current page: arrows, page name and thumbnails. */
    void updatePage();

protected:
    AlbumLayer() = default;
    ~AlbumLayer() override = default;

private:
    /** A still button of the picture with the callback, or null when it cannot be drawn. */
    e2d::MenuItem* makeStill(const std::string& name, void (AlbumLayer::*action)(e2d::Ref*));
    /** A disabled menu of the still at tag 19 that answers after a second. */
    void addStillMenu(e2d::MenuItem* still, int z);
    /** Thumbnails, arrows and the back button answer taps or not. */
    void setAlbumMenuEnabled(bool enabled);

    ModalSheet _sheet;
    int _page = 1;
    float _gridLeftX = 0.0f;
    float _pairLeftX = 0.0f;
};
