/*
 * Drives the game headlessly for tests: a GameWorld fits a headless view, the resource root and
 * the director's GL view to its options, then moves a virtual clock on frame by frame, pumping the
 * director caller or the director's main loop. Nodes are addressed from the running scene by
 * slash-separated tags, names or class names. Taps aim at a node's clipped box, converted from
 * design coordinates to view pixels. Touches still down are tracked so the destructor can cancel
 * them.
 */
#include "support/game/GameWorld.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/base/StringUtils.h"
#include "director/Director.h"
#include "platform/Device.h"
#include "platform/E2DDirectorCaller.h"
#include "platform/GLView.h"
#include "platform/linux/GL.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/HeadlessView.h"
#include "scene/Scene.h"
#include "scene/SceneGraph.h"
#include "screens/ScreenMetrics.h"
#include "story/AppDelegate.h"
#include "story/ConversationLayer.h"
#include "story/GameScene.h"
#include "story/LabelRPG.h"
#include "story/StoryScenes.h"
#include "text/Label.h"

namespace e2d_test {

namespace {

constexpr std::int64_t kTickMicroseconds = 16667;

// Touch phases for touch(); any other value is handled as a cancel.
enum Phase
{
    kBegan,
    kMoved,
    kEnded,
    kCancelled,
};

// An optional leading minus, then only ASCII digits: "12" and "-3" pass; "", "-" and "+3" do not.
bool isNumber(const std::string& word)
{
    if (word.empty())
        return false;
    size_t start = word[0] == '-' ? 1 : 0;
    if (start == word.size())
        return false;
    for (size_t i = start; i < word.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

/** "GameMenuLayer" of "<GameMenuLayer | Tag = 202>". */
std::string classOf(e2d::Node* node)
{
    // For "<GameMenuLayer | Tag = 202>", the first space, bar or '>' after '<' is at index 14, so
    // substr(1, 13) is the class; with none of them, everything after '<' is taken.
    const std::string description = node->getDescription();
    if (description.empty() || description[0] != '<')
        return std::string();
    const size_t end = description.find_first_of(" |>", 1);
    return description.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

bool matches(e2d::Node* node, const std::string& segment)
{
    // A numeric segment is compared with the tag only, so a node named "7" is not found by "7".
    if (isNumber(segment))
        return node->getTag() == std::atoi(segment.c_str());
    return node->getName() == segment || classOf(node) == segment;
}

e2d::Node* findDeep(e2d::Node* node, const std::string& word)
{
    if (matches(node, word))
        return node;
    for (e2d::Node* child : node->getChildren())
    {
        if (e2d::Node* found = findDeep(child, word))
            return found;
    }
    return nullptr;
}

// Empty segments are dropped: "/1//3/" gives {"1", "3"}, and "" gives none.
std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t slash = path.find('/', start);
        const std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!segment.empty())
            segments.push_back(segment);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return segments;
}

} // namespace

GameWorld::Options GameWorld::Options::inDesktopWindow(int width, int height) const
{
    Options options = *this;
    options.frameWidth = width;
    options.frameHeight = height;
    // The scale comes from the view's own rule for a window of this size rather than from the
    // frame height.
    options.viewScale = e2d::E2DEAGLView::contentScaleFor(e2d::Size(float(width), float(height)));
    return options;
}

GameWorld::GameWorld(const Options& options) : _clock(&_ownClock), _ownsView(true)
{
    // Installed as the engine clock here; the destructor uninstalls it only when the view is
    // owned.
    e2d::Clock::install(&_ownClock);
    _view = e2d::HeadlessView::create(options.frameWidth, options.frameHeight,
                                      e2d::E2DEAGLView::kEAGLColorFormatRGBA8,
                                      GL_DEPTH24_STENCIL8_OES);
    if (!_view)
    {
        _error = "no headless view can be made";
        return;
    }
    // The owned view is retained here and released in the destructor.
    _view->retain();
    _view->makeCurrent();
    setUp(options);
}

GameWorld::GameWorld(const Options& options, e2d::HeadlessView* view, e2d::VirtualClock* clock)
    : _clock(clock), _view(view)
{
    if (!_view || !_clock)
    {
        _error = "no view or clock to use";
        return;
    }
    if (!_view->resize(options.frameWidth, options.frameHeight))
    {
        _error = "the view cannot be laid out at the frame size";
        return;
    }
    _view->makeCurrent();
    setUp(options);
}

void GameWorld::setUp(const Options& options)
{
    float scale = options.viewScale;
    // With no scale given, the height decides: a 640 × 1136 frame gets 2, and a 320 × 480 frame
    // gets 1.
    if (scale <= 0.0f)
        scale = options.frameHeight >= 1136 ? 2.0f : 1.0f;
    _view->setContentScaleFactor(scale);
    // The old root is kept for the destructor; empty resources leave the current root in use.
    _previousRoot = e2d::FileUtilsLinux::getResourceRoot();
    if (!options.resources.empty())
        e2d::FileUtilsLinux::setResourceRoot(options.resources);

    e2d::Director* director = e2d::Director::getInstance();
    // A GL view of its own, so that its frame is the view's size now.
    director->setOpenGLView(e2d::GLView::createWithEAGLView(_view));
    ScreenMetrics::forgetForTesting();
    if (!AppDelegate::setUpDisplayAndResources())
    {
        _error = "the display could not be set up";
        return;
    }
    // As the launch does first.
    GameScene::registerStoryScenes();
    // Message boxes are recorded, with null texts kept as empty strings; the handler holds this,
    // so the destructor removes it.
    e2d::setMessageBoxHandler([this](const char* message, const char* title) {
        _messageBoxes.emplace_back(message ? message : "", title ? title : "");
    });
    _ready = true;
}

GameWorld::~GameWorld()
{
    // Each cancel erases its id from _fingers, which ends the loop; no touch is left down once the
    // world goes.
    while (!_fingers.empty())
        touch(kCancelled, _fingers.back(), 0.0f, 0.0f);
    e2d::setMessageBoxHandler(nullptr);
    StoryScenes::forgetForTesting();
    if (_ownsView)
    {
        if (e2d::Director* director = e2d::Director::peekInstance())
        {
            director->end();
            director->mainLoop();
        }
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        if (_view)
            _view->release();
        e2d::Clock::install(nullptr);
    }
    ScreenMetrics::forgetForTesting();
    e2d::FileUtilsLinux::setResourceRoot(_previousRoot);
}

e2d::Director* GameWorld::director() const
{
    return e2d::Director::peekInstance();
}

e2d::Scene* GameWorld::runningScene() const
{
    e2d::Director* d = director();
    return d ? d->getRunningScene() : nullptr;
}

e2d::Size GameWorld::designSize() const
{
    e2d::Director* d = director();
    return d ? d->getWinSize() : e2d::Size::ZERO;
}

void GameWorld::runScene(e2d::Scene* scene)
{
    e2d::Director* d = director();
    if (!d || !scene)
        return;
    if (d->getRunningScene())
        d->replaceScene(scene);
    else
        d->runWithScene(scene);
    // The first frames after a start have no length: the scene enters within a few.
    for (int i = 0; i < 4 && runningScene() != scene; ++i)
        step();
}

// ---- Time ----

void GameWorld::step(int frames)
{
    stepFrames(frames, 0);
}

void GameWorld::advanceInFrames(float seconds, float frameSeconds)
{
    const std::int64_t micros = std::max<std::int64_t>(kTickMicroseconds,
                                                       std::llround(double(frameSeconds) * 1e6));
    // Frames are at least kTickMicroseconds long. For example, 0.1 s of 16667 µs frames is 100000
    // / 16667 ≈ 5.9999, less the 1e-4 tolerance, rounded up to 6 frames; even 0 s runs one frame.
    stepFrames(std::max(1, int(std::ceil(double(seconds) * 1e6 / double(micros) - 1e-4))), micros);
}

void GameWorld::stepFrames(int frames, std::int64_t frameMicros)
{
    e2d::Director* d = director();
    if (!d)
        return;
    // Drawing stays off while stepping; if the director is gone after a frame, the loop returns at
    // once without turning drawing back on.
    d->setDrawingEnabled(false);
    for (int i = 0; i < frames; ++i)
    {
        tick(frameMicros);
        if (!(d = director()))
            return;
    }
    d->setDrawingEnabled(true);
}

void GameWorld::tick(std::int64_t frameMicros)
{
    e2d::E2DDirectorCaller* caller = e2d::E2DDirectorCaller::peekDirectorCaller();
    const std::int64_t wait = caller ? caller->microsecondsUntilNextTick() : -1;
    // A frame longer than the tick is one stall of the pump: one update of that length.
    const std::int64_t micros = frameMicros > 0 ? frameMicros
                                : wait >= 0     ? wait
                                                : kTickMicroseconds;
    // The engine clock and _elapsed move together, so advanceUntil's limit counts simulated
    // seconds, not real ones.
    _clock->advance(micros);
    _elapsed += double(micros) / 1e6;
    // With a caller, its pump runs the frame; otherwise the director's main loop is called
    // directly.
    if (caller)
        caller->pump();
    else if (e2d::Director* d = director())
        d->mainLoop();
}

void GameWorld::advance(float seconds)
{
    // At 60 frames a second, 0.1f (0.100000001) times 60 is 6.00000009; the 1e-4 tolerance makes
    // it 6 frames rather than 7.
    step(std::max(1, int(std::ceil(double(seconds) * 60.0 - 1e-4))));
}

void GameWorld::drawFrame()
{
    e2d::Director* d = director();
    if (!d)
        return;
    d->setDrawingEnabled(true);
    // A zero-length frame lets tick take the caller's wait, so one frame is drawn at its natural
    // length.
    tick(0);
}

bool GameWorld::advanceUntil(const std::function<bool()>& done, float limitSeconds)
{
    // done is checked before each frame, so a condition that is already true returns true without
    // stepping; false means the limit passed first.
    const double end = _elapsed + limitSeconds;
    while (!done())
    {
        if (_elapsed >= end)
            return false;
        step();
    }
    return true;
}

// ---- Nodes ----

e2d::Node* GameWorld::findNode(const std::string& path) const
{
    e2d::Node* node = runningScene();
    if (!node)
        return nullptr;
    const std::vector<std::string> segments = splitPath(path);
    if (segments.empty())
        return node;
    // A lone word that is not a number is searched for at any depth, starting with the scene.
    // Otherwise each segment picks the first matching direct child, so "1/3" is the child tagged 3
    // of the scene's child tagged 1.
    if (segments.size() == 1 && !isNumber(segments[0]))
        return findDeep(node, segments[0]);
    for (const std::string& segment : segments)
    {
        e2d::Node* next = nullptr;
        for (e2d::Node* child : node->getChildren())
        {
            if (matches(child, segment))
            {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

std::string GameWorld::sceneGraph() const
{
    e2d::Scene* scene = runningScene();
    return scene ? e2d::sceneGraphText(scene) : std::string("(no running scene)\n");
}

void GameWorld::layOutLabels() const
{
    // An explicit stack walks every node under the running scene.
    std::vector<e2d::Node*> pending;
    if (e2d::Scene* scene = runningScene())
        pending.push_back(scene);
    while (!pending.empty())
    {
        e2d::Node* node = pending.back();
        pending.pop_back();
        // Asking a label for its size lays it out.
        if (auto* label = dynamic_cast<e2d::Label*>(node))
            label->getContentSize();
        for (e2d::Node* child : node->getChildren())
            pending.push_back(child);
    }
}

bool GameWorld::fail(std::string* failure, const std::string& reason) const
{
    // The scene graph is appended so the message shows what was on screen; returning false lets
    // callers write return fail(...) directly.
    if (failure)
        *failure = reason + "\nscene graph:\n" + sceneGraph();
    return false;
}

// ---- Input ----

bool GameWorld::tap(const std::string& path, std::string* failure)
{
    e2d::Node* node = findNode(path);
    if (!node)
        return fail(failure, "no node at \"" + path + "\"");
    // The node and each ancestor must be running and visible; the first one that is not is named
    // in the failure.
    for (e2d::Node* n = node; n; n = n->getParent())
    {
        if (!n->isRunning())
            return fail(failure, "\"" + path + "\": " + n->getDescription() + " is not running");
        if (!n->isVisible())
            return fail(failure, "\"" + path + "\": " + n->getDescription() + " is hidden");
    }
    // The node's box on the window, clipped to the window.
    const e2d::Rect box = worldBox(node);
    float minX = box.getMinX(), maxX = box.getMaxX(), minY = box.getMinY(), maxY = box.getMaxY();
    const e2d::Vec2 origin = director()->getVisibleOrigin();
    const e2d::Size visible = director()->getVisibleSize();
    // Clipping keeps a partly off-screen node tappable: a box from x 600 to 700 in a window from 0
    // to 640 is tapped at x 620.
    minX = std::max(minX, origin.x);
    minY = std::max(minY, origin.y);
    maxX = std::min(maxX, origin.x + visible.width);
    maxY = std::min(maxY, origin.y + visible.height);
    if (maxX <= minX || maxY <= minY)
        return fail(failure, "\"" + path + "\": " + node->getDescription() +
                                 " lies off the window");
    tapAt((minX + maxX) * 0.5f, (minY + maxY) * 0.5f);
    step();
    return true;
}

e2d::Rect GameWorld::worldBox(e2d::Node* node)
{
    if (!node)
        return e2d::Rect();
    const e2d::Size size = node->getContentSize();
    return worldRect(node, e2d::Rect(0, 0, size.width, size.height));
}

e2d::Rect GameWorld::worldRect(const e2d::Node* node, const e2d::Rect& local)
{
    // All four corners are transformed and bounded, so a rotated or flipped node still gets a box
    // of positive size.
    const e2d::Vec2 corners[] = {node->convertToWorldSpace(e2d::Vec2(local.getMinX(), local.getMinY())),
                                 node->convertToWorldSpace(e2d::Vec2(local.getMaxX(), local.getMinY())),
                                 node->convertToWorldSpace(e2d::Vec2(local.getMinX(), local.getMaxY())),
                                 node->convertToWorldSpace(e2d::Vec2(local.getMaxX(), local.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const e2d::Vec2& corner : corners)
    {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return e2d::Rect(minX, minY, maxX - minX, maxY - minY);
}

e2d::Vec2 GameWorld::toViewPixels(const e2d::Vec2& point)
{
    e2d::Director* d = e2d::Director::peekInstance();
    e2d::GLView* glView = d ? d->getOpenGLView() : nullptr;
    if (!glView)
        return point;
    const e2d::Rect& viewPort = glView->getViewPortRect();
    const float designHeight = glView->getDesignResolutionSize().height;
    // Design y grows upwards and view pixels downwards: with design height 1136, scale 2 and
    // viewport origin 0, the point (0, 1136) maps to (0, 0) and (0, 0) maps to (0, 2272).
    return e2d::Vec2(viewPort.origin.x + point.x * glView->getScaleX(),
                     viewPort.origin.y + (designHeight - point.y) * glView->getScaleY());
}

void GameWorld::touch(int phase, std::intptr_t id, float x, float y)
{
    if (!_view)
        return;
    const e2d::Vec2 pixel = toViewPixels(e2d::Vec2(x, y));
    const std::intptr_t ids[] = {id};
    const float xs[] = {pixel.x};
    const float ys[] = {pixel.y};
    // _fingers holds the ids that are down: a began adds an id once, an end or cancel removes it,
    // and a move leaves the list alone.
    auto finger = std::find(_fingers.begin(), _fingers.end(), id);
    switch (phase)
    {
    case kBegan:
        _view->touchesBegan(1, ids, xs, ys);
        if (finger == _fingers.end())
            _fingers.push_back(id);
        break;
    case kMoved:
        _view->touchesMoved(1, ids, xs, ys);
        break;
    case kEnded:
        _view->touchesEnded(1, ids, xs, ys);
        if (finger != _fingers.end())
            _fingers.erase(finger);
        break;
    default:
        _view->touchesCancelled(1, ids, xs, ys);
        if (finger != _fingers.end())
            _fingers.erase(finger);
        break;
    }
}

void GameWorld::tapAt(float x, float y)
{
    down(x, y);
    up(x, y);
}

void GameWorld::down(float x, float y, std::intptr_t id)
{
    touch(kBegan, id, x, y);
}

void GameWorld::move(float x, float y, std::intptr_t id)
{
    touch(kMoved, id, x, y);
}

void GameWorld::up(float x, float y, std::intptr_t id)
{
    touch(kEnded, id, x, y);
}

void GameWorld::drag(const e2d::Vec2& from, const e2d::Vec2& to, int moves)
{
    // Each move steps one frame, and move i lies i / moves of the way, so the last move lands on
    // to; with 0 moves, only the down and up are sent.
    down(from.x, from.y);
    for (int i = 1; i <= moves; ++i)
    {
        const float t = float(i) / float(std::max(1, moves));
        move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        step();
    }
    up(to.x, to.y);
}

void GameWorld::type(const std::string& utf8)
{
    if (!_view)
        return;
    std::u16string units;
    if (!e2d::StringUtils::UTF8ToUTF16(utf8, units))
        return;
    for (size_t i = 0; i < units.size(); ++i)
    {
        std::uint32_t codepoint = units[i];
        // A surrogate pair is one character.
        if (codepoint >= 0xD800 && codepoint < 0xDC00 && i + 1 < units.size())
            codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (units[++i] - 0xDC00);
        _view->onCharacter(codepoint);
    }
}

void GameWorld::pressKey(int key)
{
    if (!_view)
        return;
    static const e2d::ViewKey keys[] = {e2d::ViewKey::Enter, e2d::ViewKey::Backspace,
                                        e2d::ViewKey::Escape};
    // Keys 0, 1 and 2 are Enter, Backspace and Escape; other numbers are ignored.
    if (key < 0 || key > 2)
        return;
    _view->onKey(keys[key]);
    step();
}

GameWorld::Rgba GameWorld::pixel(float x, float y) const
{
    Rgba colour{};
    if (!_view)
        return colour;
    const e2d::Vec2 at = toViewPixels(e2d::Vec2(x, y));
    // The view is made current first. A fractional point reads the pixel at its floor, and
    // anything but four bytes leaves the colour zero.
    _view->makeCurrent();
    const std::vector<std::uint8_t> bytes =
        _view->readPixels(int(std::floor(at.x)), int(std::floor(at.y)), 1, 1);
    if (bytes.size() == 4)
        colour = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return colour;
}

// ---- The story ----

bool GameWorld::playLine(std::string* failure)
{
    auto* window = find<ConversationLayer>("1/3");
    if (!window)
        return fail(failure, "no message window at \"1/3\"");
    auto* label = dynamic_cast<LabelRPG*>(window->getMessageLabel());
    // Whether the line is still typing is read before the tap changes it.
    const bool typing = label && !label->isFinished();
    // A second tap follows only while the same window is still at "1/3".
    const std::string picture = "1/3/" + std::to_string(ConversationLayer::kTagWindow);
    if (!tap(picture, failure))
        return false;
    // The first tap of a line still typing only completes it.
    if (typing && find<ConversationLayer>("1/3") == window)
        return tap(picture, failure);
    return true;
}

bool GameWorld::answer(int k, std::string* failure)
{
    // Answer k is the child tagged k under "1/4/2".
    return tap("1/4/2/" + std::to_string(k), failure);
}

} // namespace e2d_test
