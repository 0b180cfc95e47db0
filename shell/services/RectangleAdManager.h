#pragma once

class OverlayView;
class PlaceholderAdView;

/**
 * The 300 × 250 rectangle ads of the upper screen: a normal one and an end one (chapter end), each
 * in a container (0, 50, W, 250) of the root view (the desktop is a phone), with the placeholder
 * of the network named by "AdRectangleType" / "AdRectangleTypeEnd" ("N", "G" or "I"; any other
 * value leaves the container empty) centred at the top. They show only while the root's icon-ad
 * flag is set; network G's placeholder shows when its refreshing is paused.
 */
class RectangleAdManager
{
public:
    /** Builds both containers with their rectangles, hidden. A second load builds new ones; the
     *  earlier containers stay, hidden, in the root view. */
    static void loadRectangleAd();
    static void showRectangleAd(bool show);
    static void showRectangleEndAd(bool show);
    /** Releases the network clients; the containers and the views in them stay. */
    static void releaseRectangleAd();

    /** The containers of the last load (null before one). */
    static OverlayView* getNormalContainer();
    static OverlayView* getEndContainer();
    /** The client objects that exist (0 to 2 after a load, 0 after a release). */
    static int getClientCount();
    /** Forgets everything, as a new process would. */
    static void forgetForTesting();

private:
    RectangleAdManager() = delete;
};
