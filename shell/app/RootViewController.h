#pragma once

#include "app/VelmorViewController.h"

/**
 * The root view controller: portrait only, the status bar hidden. A rotation tells the
 * application the drawable's new size, when the director has a GL view around a view.
 */
class RootViewController : public VelmorViewController
{
public:
    /** The platform's orientation values. */
    enum Orientation
    {
        kPortrait = 1,
        kPortraitUpsideDown = 2,
        kLandscapeRight = 3,
        kLandscapeLeft = 4,
    };
    /** The mask of the portrait orientation. */
    static constexpr unsigned kPortraitMask = 2;

    RootViewController() = default;

    unsigned supportedInterfaceOrientations() const { return kPortraitMask; }
    bool shouldAutorotate() const { return true; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const
    {
        return orientation == kPortrait || orientation == kPortraitUpsideDown;
    }
    bool prefersStatusBarHidden() const { return true; }

    /** The application's screen-size change with the view's size in pixels, when the director
     *  has a GL view with a view; nothing else otherwise. The root view follows the window. */
    void didRotateFromInterfaceOrientation(int fromOrientation);
};
