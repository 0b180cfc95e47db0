#pragma once

namespace e2d {
class Node;
} // namespace e2d

class LoadingDelegate;

/**
 * How the title menu, the name entry and the chapter end start play: the loading screen over
 * the screen, the next act paid with a heart, and the game scene faded in once loaded. The
 * screens differ only in their z-orders, fades and the shell scene they fall back to.
 */
class StoryStart
{
public:
    /** The music stops; the loading screen, telling the delegate when it is full, goes onto
     *  the screen at z-order `z` and the shell hears the loading scene. False when no loading
     *  screen was made (the music stays stopped). */
    static bool openLoading(e2d::Node* screen, LoadingDelegate* delegate, int z);

    /**
     * The next act of slot 0. When it cannot be played, nothing is spent and the title comes
     * back (`PlayableProgress::leaveForTitle`). With a heart, the heart is spent and the act set to start at its
     * first conversation in one write, then as `openLoading`. Without one (it ran out while the
     * question stood), the message box shows `waitMessage` titled `noHearts`, the shell hears
     * `sceneWithoutHeart` and nothing is written.
     */
    static void startNextAct(e2d::Node* screen, LoadingDelegate* delegate, int z,
                             int sceneWithoutHeart, const char* waitMessage, const char* noHearts);

    /** The game scene of slot 0 replaces the running scene through a fade of `seconds`; nothing
     *  changes when either cannot be made. */
    static void fadeIntoGame(float seconds);
};
