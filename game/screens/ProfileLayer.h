#pragma once

#include <new>
#include <string>

#include "foundation/base/Macros.h"
#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"

/**
 * The profile pages: three pictures shown one at a time inside a frame, arrows at the edges of
 * the picture column (no wrap) and a back button. Every opening starts at page 1; no record is
 * read or written, and no screen id is reported on opening.
 */
class ProfileLayer : public ModalLayer
{
public:
    /** Tags (and z-orders) of the children and buttons. */
    enum
    {
        kTagBackground = 1,
        kTagTitle = 3,
        kTagFrame = 4,
        kTagPicture = 8,
        kTagMenu = 9,
        kTagLeft = 10,
        kTagRight = 11,
        kTagBack = 12,
    };
    static constexpr int kPages = 3;

    E2D_CREATE_FUNC(ProfileLayer)

    bool init() override;
    std::string getDescription() const override;

    virtual int getPage() const { return _page; }
    /** Changes nothing on the screen. */
    virtual void setPage(int page) { _page = page; }

    void previousTouched(e2d::Ref* sender);
    void nextTouched(e2d::Ref* sender);
    /** The click, the common ad layout, and the screen goes. */
    void closeTouched(e2d::Ref* sender);
    /** Arrows and picture of the current page. */
    void refreshPage();

protected:
    ProfileLayer() = default;
    ~ProfileLayer() override = default;

private:
    ModalSheet _sheet;
    int _page = 1;
};
