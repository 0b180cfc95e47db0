#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/time/Clock.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"

namespace e2d {
class Director;
class HeadlessView;
class Node;
class Scene;
} // namespace e2d

namespace e2d_test {

/**
 * The game running in-process without a window, for screen tests, benchmarks and programs that
 * drive it: a headless view of any frame size laid out as the application's launch lays it out
 * (the delegate's own display set-up: design 320 × 568 at fixed height, content scale 2, search
 * paths and sprite sheets), a resource root, frames stepped on a virtual clock, and input put in
 * through the view's touch entry, the path of the mouse and the console.
 *
 * Frames are stepped without drawing unless a drawn frame is asked for, so that long plays stay
 * cheap. Nodes are named by paths of tags from the running scene ("1/3": the scene's child of
 * tag 1, then its child of tag 3); a segment may also be a node's name or the class its
 * description names ("GameMenuLayer"), and a path of one such word finds the first node of that
 * name or class anywhere. Plain class: no test framework is needed; failures come back as
 * false with a message that ends with the scene graph.
 */
class GameWorld
{
public:
    using Rgba = std::array<std::uint8_t, 4>;

    struct Options
    {
        /** The window's frame in pixels. */
        int frameWidth = 640;
        int frameHeight = 1136;
        /** Pixels a point of the view (the device's scale); 0 picks 2 for frames of 1136 pixels
         *  and more in height, else 1, as a phone's screen. */
        float viewScale = 0.0f;
        /** The resource root (a content pack). */
        std::string resources;

        /** These options in a desktop window of (width × height) pixels: the frame, and the
         *  view's scale the desktop's launch gives a view of that size (the engine's own
         *  E2DEAGLView::contentScaleFor), so that a point of the shell is one unit of the canvas
         *  and the ad banner is 50 units high at every size. */
        Options inDesktopWindow(int width, int height) const;
    };

    /** Makes its own headless view and virtual clock. */
    explicit GameWorld(const Options& options);
    /** Uses the given headless view (laid out anew at the frame size) and steps the given
     *  clock, which must be the installed one: a GL test fixture's. */
    GameWorld(const Options& options, e2d::HeadlessView* view, e2d::VirtualClock* clock);
    ~GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    /** False when the display could not be set up; `error` says why. */
    bool ready() const { return _ready; }
    const std::string& error() const { return _error; }

    e2d::Director* director() const;
    e2d::HeadlessView* view() const { return _view; }
    e2d::Scene* runningScene() const;
    /** The design canvas (320 × 568, wider on a nearly square frame). */
    e2d::Size designSize() const;

    /** The scene runs (the first with runWithScene, later ones replace it): frames pass until
     *  it is the running scene. */
    void runScene(e2d::Scene* scene);

    // ---- Time ----
    /** Frames of 1/60 s, not drawn. */
    void step(int frames = 1);
    /** Whole frames until `seconds` have passed (at least one), not drawn. */
    void advance(float seconds);
    /** Frames of `frameSeconds` (at least a tick's) until `seconds` have passed, not drawn:
     *  one update each, for long walks that need the time to pass but not every tick of it. */
    void advanceInFrames(float seconds, float frameSeconds);
    /** One frame, drawn: pixels read afterwards show it. */
    void drawFrame();
    /** Steps frames until `done` answers true (checked before each frame) or `limitSeconds`
     *  have passed; true when it did. */
    bool advanceUntil(const std::function<bool()>& done, float limitSeconds);
    /** Seconds of frames stepped so far. */
    double elapsed() const { return _elapsed; }

    // ---- Nodes ----
    e2d::Node* findNode(const std::string& path) const;
    template <typename T>
    T* find(const std::string& path) const
    {
        return dynamic_cast<T*>(findNode(path));
    }
    /** The running scene's tree, as the debug console prints it. */
    std::string sceneGraph() const;
    /** Lays out every label of the running scene whose text changed, as a drawn frame would:
     *  frames stepped without drawing leave labels (and their descriptions) as they were. */
    void layOutLabels() const;

    // ---- Input (design points from the bottom left) ----
    /** Presses and lifts a finger at the middle of the node's box on the window, when the node
     *  and its ancestors run and are visible and some of the box is on the window; otherwise
     *  false with the reason and the scene graph in `failure`. One frame passes after the tap. */
    bool tap(const std::string& path, std::string* failure = nullptr);
    void tapAt(float x, float y);
    /** The node's box on the window in design points (its content's corners in world space),
     *  not clipped to the window. */
    static e2d::Rect worldBox(e2d::Node* node);
    /** A rectangle of the node's own space as a box on the window in design points. */
    static e2d::Rect worldRect(const e2d::Node* node, const e2d::Rect& local);
    void down(float x, float y, std::intptr_t id = 1);
    void move(float x, float y, std::intptr_t id = 1);
    void up(float x, float y, std::intptr_t id = 1);
    /** Down at `from`, moved in `moves` steps (a frame each) to `to`, up there. */
    void drag(const e2d::Vec2& from, const e2d::Vec2& to, int moves = 4);
    /** Types the text's characters through the view's character entry, one code point at a
     *  time, as the window's keyboard does (no frame passes). */
    void type(const std::string& utf8);
    /** Presses Enter (0), Backspace (1) or Escape (2) on the view's keyboard; one frame
     *  passes. */
    void pressKey(int key);
    /** The view pixel (origin top left) of a design point, in the director's view now (the
     *  point itself where there is none). */
    static e2d::Vec2 toViewPixels(const e2d::Vec2& point);

    /** The pixel under a design point in the last drawn frame. */
    Rgba pixel(float x, float y) const;

    // ---- The story ----
    /** The message window of the play ("1/3"): a line still typing is completed by a tap,
     *  then a tap moves on. */
    bool playLine(std::string* failure = nullptr);
    /** Taps answer k of the open choice screen. */
    bool answer(int k, std::string* failure = nullptr);

    /** Every message box shown, as (message, title). */
    const std::vector<std::pair<std::string, std::string>>& messageBoxes() const
    {
        return _messageBoxes;
    }

private:
    void setUp(const Options& options);
    /** Frames not drawn, each `frameMicros` long (0: up to the pump's next tick). */
    void stepFrames(int frames, std::int64_t frameMicros);
    /** One frame, `frameMicros` long (0: up to the pump's next tick). */
    void tick(std::int64_t frameMicros);
    void touch(int phase, std::intptr_t id, float x, float y);
    bool fail(std::string* failure, const std::string& reason) const;

    e2d::VirtualClock _ownClock{1000000};
    e2d::VirtualClock* _clock = nullptr;
    e2d::HeadlessView* _view = nullptr;
    bool _ownsView = false;
    bool _ready = false;
    std::string _error;
    std::string _previousRoot;
    double _elapsed = 0.0;
    std::vector<std::pair<std::string, std::string>> _messageBoxes;
    std::vector<std::intptr_t> _fingers;
};

} // namespace e2d_test
