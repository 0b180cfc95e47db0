/*
 * Runs the engine's frame loop and owns its frame-wide services. getInstance makes one
 * DisplayLinkDirector, whose init builds a scheduler, action manager, event dispatcher, texture
 * cache, renderer, console and three matrix stacks. On each pass, mainLoop runs console tasks and
 * then drawScene. drawScene measures the time step, updates the scheduler unless paused, switches
 * scenes, visits the running scene, notification node and statistics, then renders and swaps.
 * Scene requests never switch at once: runWithScene and replaceScene set _nextScene, and
 * setNextScene applies it in a later frame, while requests made during a transition wait in
 * _queuedScene. end only sets a flag; the next mainLoop tears everything down in purgeDirector,
 * which finally releases the director itself.
 */
#include "director/Director.h"

#include "platform/linux/GL.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <climits>
#include <string>

#include "scene/actions/ActionManager.h"
#include "foundation/base/AutoreleasePool.h"
#include "platform/Configuration.h"
#include "foundation/base/Log.h"
#include "director/console/Console.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/Touch.h"
#include "foundation/time/Scheduler.h"
#include "director/StatsImage.h"
#include "foundation/io/FileUtils.h"
#include "foundation/io/UserDefault.h"
#include "platform/Application.h"
#include "platform/E2DDirectorCaller.h"
#include "platform/GLView.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/Image.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/StencilLayers.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/AnimationCache.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TransitionScene.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"
#include "text/LabelAtlas.h"

namespace e2d {

namespace {

// Frames per second when the configuration has no e2d.fps; 60 gives an animation interval of 1/60
// s.
constexpr int kDefaultFPS = 60;
// The animation interval in seconds while paused; pause keeps the running interval for resume.
constexpr double kPausedAnimationInterval = 0.25;
constexpr float kZEyeDivisor = 1.1566f;
constexpr float kFieldOfView = 60.0f;
constexpr float kNearPlane3D = 10.0f;
constexpr float kNearPlane2D = -1024.0f;
constexpr float kFarPlane2D = 1024.0f;
// Reserved once in init; releaseSceneStack hands this capacity back to the stack.
constexpr ptrdiff_t kSceneStackCapacity = 15;
// Nodes push the model-view stack once per tree level: keep pushes within a frame allocation free.
constexpr size_t kMatrixStackCapacity = 64;
// The statistics display: cells of the image, line spacing in points at content scale 1, and how
// often the frame rate is shown again.
constexpr int kStatsCellWidth = 12;
constexpr int kStatsCellHeight = 32;
constexpr float kStatsLineSpacing = 22.0f;
constexpr float kStatsInterval = 0.1f;
// The counts the labels show, so that they are laid out again only when the counts change.
unsigned long s_shownDrawCalls = 0;
unsigned long s_shownVertices = 0;
// PNG bytes in place of the built-in image (tests).
const unsigned char* s_statsImageData = nullptr;
std::size_t s_statsImageSize = 0;

// Set by getInstance and cleared only by the destructor of that same object.
DisplayLinkDirector* s_sharedDirector = nullptr;

// Whole seconds and microseconds are subtracted separately. From 10 s 900000 µs to 11 s 100000 µs
// gives 1 + (-0.8) = 0.2 s.
float secondsBetween(const ClockTime& from, const ClockTime& to)
{
    return static_cast<float>(to.seconds - from.seconds)
           + static_cast<float>(to.microseconds - from.microseconds) / 1000000.0f;
}

// Installed on Touch by init; with no director, the view point comes back unchanged.
Vec2 convertTouchLocation(const Vec2& viewPoint)
{
    Director* director = Director::peekInstance();
    return director != nullptr ? director->convertToGL(viewPoint) : viewPoint;
}

} // namespace

const char* const Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* const Director::STATS_TEXTURE_KEY = "/e2d_fps_images";
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";

Director* Director::getInstance()
{
    if (s_sharedDirector == nullptr)
    {
        s_sharedDirector = new DisplayLinkDirector();
        PlatformDirector::setInstance(s_sharedDirector);
        // The renderer keeps the address of the director's window size, so the destructor clears
        // it before the director goes.
        Renderer::setWinSizeSource(&s_sharedDirector->getWinSize());
        // Stored first: what init creates (scheduler, dispatcher, ...) may ask for the director.
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director* Director::peekInstance()
{
    return s_sharedDirector;
}

// The floors below reach the director through PlatformDirector and its heirs; they make it on
// first use as Director::getInstance does.
namespace {
// Runs during static initialization; the registered maker only creates the director and discards
// the pointer.
[[maybe_unused]] const bool s_makerRegistered = (PlatformDirector::setMaker([] { Director::getInstance(); }), true);
} // namespace

// Keeps this object file (and so the maker above) in programs that only use the floors below.
extern "C" void e2d_director_link_anchor() {}

Director::Director() {}

// Does nothing without a dispatcher, unlike postEvent, which expects one.
void Director::dispatchEvent(Event* event)
{
    if (_eventDispatcher != nullptr)
        _eventDispatcher->dispatchEvent(event);
}

// Everything sized by the design resolution follows it here: the statistics labels, the viewport
// and the projection.
void Director::designResolutionChanged(const Size& designSize)
{
    _winSizeInPoints = designSize;
    createStatsLabel();
    setGLDefaultValues();
}

bool Director::init()
{
    // The frame interval, statistics flag and projection kind read here are used below and later
    // by setOpenGLView.
    setDefaultValues();

    _runningScene = nullptr;
    _nextScene = nullptr;
    _notificationNode = nullptr;
    _scenesStack.reserve(kSceneStackCapacity);

    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _FPSLabel = nullptr;
    _drawnBatchesLabel = nullptr;
    _drawnVerticesLabel = nullptr;
    _totalFrames = 0;
    _frames = 0;

    // Heap-owned and deleted in the destructor; calculateDeltaTime and drawScene measure time from
    // it.
    _lastUpdate = new ClockTime();
    // A frame drawn before the first start (a layout pass) is skipped instead of measuring from
    // an unset time.
    readLastUpdate();
    _nextDeltaTimeZero = true;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // The action manager's update now runs inside every scheduler update, which drawScene performs
    // only while not paused.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = new EventDispatcher();
    // No event reaches a listener before a GL view is set.
    _eventDispatcher->setEnabled(false);

    // Every director event carries the director as its user data.
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    _textureCache = new TextureCache();

    _modelViewMatrixStack.reserve(kMatrixStackCapacity);
    _projectionMatrixStack.reserve(kMatrixStackCapacity);
    _textureMatrixStack.reserve(kMatrixStackCapacity);
    // Gives each stack a single identity entry, so back() is valid from here on; setProjection and
    // the matrix calls rely on it.
    initMatrixStack();

    _renderer = new Renderer();

    _console = new Console();
    // The lambda holds the console pointer itself; the destructor removes the forwarder before
    // releasing the console.
    setLogLineForwarder([console = _console](const char* line) { console->log(line); });
    // The cache goes at the purge while the console lives on until the destructor: both run on
    // the frame thread, so the field is checked at each use.
    Console::TextureCacheAccess textures;
    textures.removeAllTextures = [this]() {
        if (_textureCache != nullptr)
            _textureCache->removeAllTextures();
    };
    textures.cachedTextureInfo = [this]() {
        return _textureCache != nullptr ? _textureCache->getCachedTextureInfo() : std::string();
    };
    _console->setTextureCacheAccess(textures);

    Touch::setLocationConverter(&convertTouchLocation);
    return true;
}

Director::~Director()
{
    // Releases what init made and every scene reference still held; fields that purgeDirector
    // released are null by then.
    releaseStatsLabels();
    if (_runningScene != nullptr)
        _runningScene->release();
    if (_notificationNode != nullptr)
        _notificationNode->release();
    if (_scheduler != nullptr)
        _scheduler->release();
    if (_actionManager != nullptr)
        _actionManager->release();

    // Released without a check: init always creates these four.
    _eventAfterUpdate->release();
    _eventAfterDraw->release();
    _eventAfterVisit->release();
    _eventProjectionChanged->release();

    delete _renderer;
    _renderer = nullptr;
    // Its destructor wakes and joins the listener; it holds its own reference to the scheduler.
    setLogLineForwarder(nullptr);
    if (_console != nullptr)
        _console->release();
    _console = nullptr;

    if (_eventDispatcher != nullptr)
        _eventDispatcher->release();

    releaseSceneStack();
    if (_queuedScene != nullptr)
        _queuedScene->release();

    delete _lastUpdate;

    Configuration::destroyInstance();

    // Cleared only if no other converter has been installed since.
    if (Touch::getLocationConverter() == &convertTouchLocation)
        Touch::setLocationConverter(nullptr);
    // Only the shared instance resets the global pointers.
    if (s_sharedDirector == this)
    {
        s_sharedDirector = nullptr;
        PlatformDirector::setInstance(nullptr);
        Renderer::setWinSizeSource(nullptr);
    }
}

void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    const double fps = conf->getValue("e2d.fps", Value(kDefaultFPS)).asDouble();
    // An e2d.fps of 30 gives about 0.033 s, which is also kept as the interval that resume
    // restores.
    _oldAnimationInterval = _animationInterval = 1.0 / fps;

    _displayStats = conf->getValue("e2d.display_fps", Value(false)).asBool();

    const std::string projection = conf->getValue("e2d.gl.projection", Value("3d")).asString();
    // Any other text leaves _projection at its previous value.
    if (projection == "3d")
        _projection = Projection::_3D;
    else if (projection == "2d")
        _projection = Projection::_2D;
    else if (projection == "custom")
        _projection = Projection::CUSTOM;

    const std::string pixelFormat =
        conf->getValue("e2d.texture.pixel_format_for_png", Value("rgba8888")).asString();
    // Other format names leave Texture2D's default as it was.
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    Texture2D::setPVRImagesHavePremultipliedAlpha(
        conf->getValue("e2d.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

void Director::setOpenGLView(GLView* openGLView)
{
    // Setting the same view again does nothing, and a refused null keeps the current view.
    if (openGLView == _openGLView)
        return;
    if (openGLView == nullptr)
    {
        log("Director::setOpenGLView: a null view is refused");
        return;
    }

    Configuration::getInstance()->gatherGPUInfo();

    // The director holds one reference to the view, released at purge; the new view is retained
    // before the old one is released.
    openGLView->retain();
    if (_openGLView != nullptr)
        _openGLView->release();
    _openGLView = openGLView;

    // The window size in points is the view's design resolution, and the labels and projection
    // below are built for it.
    _winSizeInPoints = _openGLView->getDesignResolutionSize();

    createStatsLabel();
    setGLDefaultValues();

    _renderer->initGLView();

    // Input reaches listeners only from here on; purgeDirector turns it off again.
    if (_eventDispatcher != nullptr)
        _eventDispatcher->setEnabled(true);
}

void Director::setGLDefaultValues()
{
    // GL calls need the context a view brings, but the projection matrices are still set without
    // one.
    if (_openGLView != nullptr)
    {
        GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
    }
    setProjection(_projection);
    if (_openGLView != nullptr)
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void Director::setProjection(Projection projection)
{
    const Size size = _winSizeInPoints;

    if (_openGLView != nullptr)
        _openGLView->setViewPortInPoints(0.0f, 0.0f, size.width, size.height);

    switch (projection)
    {
    case Projection::_2D:
    {
        // Origin at the bottom left, one unit per point, depth from -1024 to 1024. The top is
        // reset to identity before the multiply, so it ends up as the orthographic matrix itself.
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, kNearPlane2D,
                                          kFarPlane2D, &orthographic);
        Mat4& top = _projectionMatrixStack.back();
        top = Mat4::IDENTITY;
        top.multiply(orthographic);
        _modelViewMatrixStack.back() = Mat4::IDENTITY;
        break;
    }
    case Projection::_3D:
    {
        // For 480×320 points, zeye = 320 / 1.1566 ≈ 276.7 and the far plane ≈ 436.7. The eye sits
        // above the screen centre, looking at that centre on the z = 0 plane.
        const float zeye = getZEye();
        Mat4 perspective;
        Mat4::createPerspective(kFieldOfView, size.width / size.height, kNearPlane3D,
                                zeye + size.height / 2.0f, &perspective);
        Mat4 lookAt;
        const Vec3 eye(size.width / 2.0f, size.height / 2.0f, zeye);
        const Vec3 center(size.width / 2.0f, size.height / 2.0f, 0.0f);
        const Vec3 up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &lookAt);
        Mat4& top = _projectionMatrixStack.back();
        top = Mat4::IDENTITY;
        top.multiply(perspective);
        // The top becomes perspective · lookAt, so lookAt acts on vertices first.
        top.multiply(lookAt);
        _modelViewMatrixStack.back() = Mat4::IDENTITY;
        break;
    }
    default:
        // A custom projection is the game's own: the matrices stay as they are.
        break;
    }

    // Stored and announced in every case, including a custom projection.
    _projection = projection;
    GLStateCache::markProjectionChanged();
    postEvent(_eventProjectionChanged);
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != _contentScaleFactor)
    {
        // The labels are rebuilt because both their scale and their spacing divide by this factor.
        _contentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

void Director::setNotificationNode(Node* node)
{
    if (node == _notificationNode)
        return;
    // Retains the new node before releasing the old one; null removes the node.
    if (node != nullptr)
        node->retain();
    if (_notificationNode != nullptr)
        _notificationNode->release();
    _notificationNode = node;
}

Size Director::getWinSizeInPixels() const
{
    // 480×320 points at factor 2 give 960×640 pixels.
    return Size(_winSizeInPoints.width * _contentScaleFactor,
                _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

float Director::getZEye() const
{
    return _winSizeInPoints.height / kZEyeDivisor;
}

Vec2 Director::convertToGL(const Vec2& point)
{
    if (_openGLView == nullptr)
    {
        log("Director::convertToGL: no GL view, the point is left as it is");
        return point;
    }

    Mat4 transform;
    // The inverse of projection · model-view carries clip coordinates back to GL coordinates.
    Mat4::multiply(_projectionMatrixStack.back(), _modelViewMatrixStack.back(), &transform);
    const Mat4 inverse = transform.getInversed();

    // The clip depth of the point (0, 0, 0): transform times (0, 0, 0, 1) is its fourth column.
    // The touch is unprojected at that depth.
    const float zClip = transform.m[14] / transform.m[15];

    const Size glSize = _openGLView->getDesignResolutionSize();
    // View coordinates run down from the top. With a 480×320 design size and the 2D projection,
    // point (240, 0) gives clip (0, 1) and comes back as (240, 320).
    const Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f,
                         1.0f - 2.0f * point.y / glSize.height, zClip, 1.0f);

    Vec4 glCoord;
    inverse.transformVector(clipCoord, &glCoord);
    // Dividing by w undoes the 3D perspective; under the 2D projection, w stays 1.
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

void Director::drawScene()
{
    calculateDeltaTime();

    // Zero-length frames (the first after every start) would only repeat the previous one.
    if (_deltaTime < FLT_EPSILON)
        return;

    if (_openGLView != nullptr)
        _openGLView->pollInputEvents();

    // While paused, the scheduler and its after-update event are skipped, but scene switches and
    // drawing still happen.
    if (!_paused)
    {
        _scheduler->update(_deltaTime);
        postEvent(_eventAfterUpdate);
    }

    if (_openGLView != nullptr && _drawingEnabled)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // A requested scene takes over here, after the update and before this frame's visits.
    if (_nextScene != nullptr)
        setNextScene();

    // With drawing off, the frame is still counted and the scheduler has already run.
    if (!_drawingEnabled)
    {
        ++_totalFrames;
        return;
    }

    // The push lets visits change the model-view top freely; the pop after rendering restores the
    // base entry.
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (_runningScene != nullptr)
    {
        _runningScene->visit(_renderer, Mat4::IDENTITY, 0);
        postEvent(_eventAfterVisit);
    }

    if (_notificationNode != nullptr)
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);

    if (_displayStats)
        showStats();

    _renderer->render();
    postEvent(_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    ++_totalFrames;

    if (_openGLView != nullptr)
        _openGLView->swapBuffers();

    if (_displayStats)
    {
        // Measured from this frame's start, which calculateDeltaTime stored in _lastUpdate, so it
        // covers update, drawing and swap.
        ClockTime now;
        if (Clock::now(&now))
            _secondsPerFrame = secondsBetween(*_lastUpdate, now);
    }
}

void Director::calculateDeltaTime()
{
    ClockTime now;
    if (!Clock::now(&now))
    {
        // The frame is skipped; the next good read measures from the last good time.
        _deltaTime = 0.0f;
        return;
    }

    // Set by init, resume and startAnimation: that first frame gets 0, which makes drawScene skip
    // it.
    if (_nextDeltaTimeZero)
    {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
    }
    else
    {
        _deltaTime = secondsBetween(*_lastUpdate, now);
        // A clock that runs backwards also gives 0, so that frame is skipped.
        if (_deltaTime < 0.0f)
            _deltaTime = 0.0f;
    }

    *_lastUpdate = now;
}

bool Director::readLastUpdate()
{
    ClockTime now;
    // On a failed read, _lastUpdate keeps its previous time; init and startAnimation do not look
    // at the result.
    if (!Clock::now(&now))
        return false;
    *_lastUpdate = now;
    return true;
}

void Director::postEvent(EventCustom* event)
{
    // Expects the dispatcher made in init, which lives until the destructor.
    _eventDispatcher->dispatchEvent(event);
}

void Director::showStats()
{
    // Frames are counted even without labels, so the rate covers every drawn frame since the last
    // refresh.
    ++_frames;
    _accumDt += _deltaTime;

    if (_displayStats && _FPSLabel != nullptr && _drawnBatchesLabel != nullptr
        && _drawnVerticesLabel != nullptr)
    {
        char text[64];
        // For example, 7 frames over 0.116 s give 60.3, shown as "60.3 / 0.004" beside the seconds
        // taken by the last frame.
        if (_accumDt > kStatsInterval)
        {
            _frameRate = static_cast<float>(_frames) / _accumDt;
            _frames = 0;
            _accumDt = 0.0f;
            std::snprintf(text, sizeof text, "%.1f / %.3f", _frameRate, _secondsPerFrame);
            _FPSLabel->setString(text);
        }
        // The counts of the frame before: this one is not rendered yet.
        const auto calls = static_cast<unsigned long>(std::max<ssize_t>(0, _renderer->getDrawnBatches()));
        const auto verts = static_cast<unsigned long>(std::max<ssize_t>(0, _renderer->getDrawnVertices()));
        if (calls != s_shownDrawCalls)
        {
            std::snprintf(text, sizeof text, "GL calls:%6lu", calls);
            _drawnBatchesLabel->setString(text);
            s_shownDrawCalls = calls;
        }
        if (verts != s_shownVertices)
        {
            std::snprintf(text, sizeof text, "GL verts:%6lu", verts);
            _drawnVerticesLabel->setString(text);
            s_shownVertices = verts;
        }
        // Queued after the scene and notification node, ready for the render that drawScene
        // performs next.
        _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
        _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
        _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
    }
}

void Director::releaseStatsLabels()
{
    // All three are nulled even if some were never made.
    for (LabelAtlas** label : {&_FPSLabel, &_drawnVerticesLabel, &_drawnBatchesLabel})
    {
        if (*label != nullptr)
            (*label)->release();
        *label = nullptr;
    }
}

void Director::setStatsImageForTesting(const unsigned char* data, std::size_t size)
{
    // The pointer is kept, not the bytes, so the data must stay valid until the labels are built;
    // null goes back to the built-in image.
    s_statsImageData = data;
    s_statsImageSize = data != nullptr ? size : 0;
}

void Director::setDisplayStats(bool displayStats)
{
    // Turning statistics off keeps the labels, which drawScene then stops drawing.
    _displayStats = displayStats;
    if (_displayStats && _FPSLabel == nullptr)
        createStatsLabel();
}

void Director::createStatsLabel()
{
    // Textures need the GL context a view brings; setOpenGLView builds the labels then.
    if (_openGLView == nullptr || _textureCache == nullptr
        || (!_displayStats && _FPSLabel == nullptr))
        return;
    // To rebuild, the old texture leaves the cache so that addImage decodes the image again, and
    // cached file entries are purged.
    if (_FPSLabel != nullptr)
    {
        releaseStatsLabels();
        _textureCache->removeTextureForKey(STATS_TEXTURE_KEY);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    const Texture2D::PixelFormat format = Texture2D::getDefaultAlphaPixelFormat();
    // The statistics texture is made as RGBA4444; the previous default is restored on every return
    // after this point.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    const unsigned char* data = s_statsImageData != nullptr ? s_statsImageData : statsImagePng();
    const std::size_t size = s_statsImageData != nullptr ? s_statsImageSize : statsImagePngSize();
    auto* image = new Image();
    if (!image->initWithImageData(data, static_cast<ssize_t>(size)))
    {
        log("Director: the statistics image cannot be decoded; no statistics are shown");
        Texture2D::setDefaultAlphaPixelFormat(format);
        image->release();
        return;
    }
    Texture2D* texture = _textureCache->addImage(image, STATS_TEXTURE_KEY);
    image->release();

    // The labels ignore the content scale and are scaled by its inverse instead: at factor 2 the
    // scale is 0.5.
    const float scale = 1.0f / _contentScaleFactor;
    auto makeLabel = [texture, scale](const char* text) -> LabelAtlas* {
        LabelAtlas* label = LabelAtlas::create();
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        if (texture == nullptr || !label->initWithString(text, texture, kStatsCellWidth,
                                                         kStatsCellHeight, '.'))
        {
            label->release();
            return nullptr;
        }
        label->setScale(scale);
        return label;
    };
    // Each label starts with placeholder digits; if any of the three fails, all three are released
    // below.
    _FPSLabel = makeLabel("00.0");
    _drawnBatchesLabel = makeLabel("000");
    _drawnVerticesLabel = makeLabel("00000");
    Texture2D::setDefaultAlphaPixelFormat(format);
    if (_FPSLabel == nullptr || _drawnBatchesLabel == nullptr || _drawnVerticesLabel == nullptr)
    {
        log("Director: the statistics labels cannot be made");
        releaseStatsLabels();
        return;
    }
    // The new labels show zeros.
    s_shownDrawCalls = 0;
    s_shownVertices = 0;

    // Truncated as a float: a scale of 0 gives no integer to convert.
    const float spacing = std::trunc(kStatsLineSpacing / _contentScaleFactor);
    const Vec2 origin = getVisibleOrigin();
    // The lines stack up from the visible origin: frame rate at the bottom, draw calls above it,
    // vertices on top.
    _drawnVerticesLabel->setPosition(Vec2(0.0f, 2.0f * spacing) + origin);
    _drawnBatchesLabel->setPosition(Vec2(0.0f, spacing) + origin);
    _FPSLabel->setPosition(Vec2::ZERO + origin);
}

void Director::pause()
{
    if (_paused)
        return;
    // The running interval is kept for resume. Frames continue at the 0.25 s interval, while
    // drawScene stops updating the scheduler.
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    _paused = true;
}

void Director::resume()
{
    if (!_paused)
        return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    // The next frame's step is zeroed, so time spent paused never reaches the scheduler.
    _deltaTime = 0.0f;
    _nextDeltaTimeZero = true;
}

void Director::end()
{
    // Only a flag: the next mainLoop purges, outside any frame in progress.
    _purgeDirectorInNextLoop = true;
}

void Director::runWithScene(Scene* scene)
{
    if (scene == nullptr)
    {
        log("Director::runWithScene: a null scene is refused");
        return;
    }
    // The scene being left, if any, is not cleaned up on this switch.
    _sendCleanupToScene = false;
    // The stack owns this reference; _nextScene borrows it until setNextScene takes a reference of
    // its own.
    scene->retain();
    _scenesStack.push_back(scene);
    _nextScene = scene;
    startAnimation();
}

void Director::replaceScene(Scene* scene)
{
    if (scene == nullptr)
    {
        log("Director::replaceScene: a null scene is refused");
        return;
    }
    if (_scenesStack.empty())
    {
        log("Director::replaceScene: no scene to replace; start with runWithScene");
        return;
    }
    // Asking again for the pending scene changes nothing.
    if (scene == _nextScene)
        return;

    // While a transition runs, both of its scenes have entered (or are entering) and only its
    // own hand-over may end it: any other request waits until the incoming scene runs. (One
    // without scenes is a plain scene.)
    auto* changing = dynamic_cast<TransitionScene*>(_runningScene);
    // For example, while transition T brings in A, replaceScene(B) waits in the queue; once T
    // hands over, replaceScene(A) goes through.
    if (changing != nullptr && changing->getInScene() != nullptr &&
        !(changing->isHandingOver() && scene == changing->getInScene()))
    {
        queueScene(scene);
        return;
    }

    if (_nextScene != nullptr)
    {
        // A pending scene that never became the running one is exited if it had entered, then
        // cleaned up, because it will not be shown.
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    // Unlike runWithScene, the scene being left is cleaned up at the switch.
    _sendCleanupToScene = true;
    scene->retain();
    // Replaces the top instead of pushing; the new scene is retained before the old top is
    // released.
    Scene* replaced = _scenesStack.back();
    _scenesStack.back() = scene;
    replaced->release();
    _nextScene = scene;
}

void Director::setNextScene()
{
    // Both flags are read before the swap below changes _runningScene.
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
    const bool newIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    // An incoming transition makes the outgoing scene exit itself.
    if (!newIsTransition)
    {
        if (_runningScene != nullptr)
        {
            _runningScene->onExitTransitionDidStart();
            _runningScene->onExit();
        }
        if (_sendCleanupToScene && _runningScene != nullptr)
            _runningScene->cleanup();
    }

    Scene* previous = _runningScene;
    _runningScene = _nextScene;
    // The running scene holds a reference of its own besides the stack's, so replacing the stack
    // top cannot free it while it is shown.
    _runningScene->retain();
    _nextScene = nullptr;
    if (previous != nullptr)
        previous->release();

    // An outgoing transition makes the incoming scene enter itself.
    if (!runningIsTransition && _runningScene != nullptr)
    {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }

    // A scene asked for while a transition ran (or handed over, as above) comes next.
    if (_queuedScene != nullptr && !newIsTransition)
    {
        Scene* queued = _queuedScene;
        _queuedScene = nullptr;
        // replaceScene only sets _nextScene, so the queued scene switches in on a later frame; the
        // queue's reference goes once the stack holds one.
        if (queued != _runningScene)
            replaceScene(queued);
        queued->release();
    }
}

void Director::queueScene(Scene* scene)
{
    // Only the latest request is kept.
    if (scene == _queuedScene)
        return;
    scene->retain();
    if (_queuedScene != nullptr)
    {
        // Asked for and then given up before it ever ran.
        if (!_queuedScene->isRunning())
            _queuedScene->cleanup();
        _queuedScene->release();
    }
    _queuedScene = scene;
}

void Director::purgeDirector()
{
    // Nothing scheduled may run during the teardown below.
    _scheduler->unscheduleAll();

    if (_eventDispatcher != nullptr)
        _eventDispatcher->setEnabled(false);

    if (_runningScene != nullptr)
    {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    // A scene asked for but never shown: its actions would hold its nodes for ever.
    if (_nextScene != nullptr && _nextScene != _runningScene)
        _nextScene->cleanup();
    _runningScene = nullptr;
    _nextScene = nullptr;
    if (_queuedScene != nullptr)
    {
        if (!_queuedScene->isRunning())
            _queuedScene->cleanup();
        _queuedScene->release();
        _queuedScene = nullptr;
    }

    releaseSceneStack();

    // Sets _invalid, so mainLoop draws nothing if it runs again.
    stopAnimation();

    releaseStatsLabels();

    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();

    DrawPrimitives::free();
    StencilLayers::reset();

    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();

    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();

    // The texture loader reads files through the file layer: it stops before the layer goes.
    if (_textureCache != nullptr)
        _textureCache->waitForQuit();
    FileUtils::destroyInstance();
    UserDefault::destroyInstance();

    GLStateCache::invalidateStateCache();

    if (_textureCache != nullptr)
    {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }

    if (_openGLView != nullptr)
    {
        _openGLView->end();
        // The reference taken by setOpenGLView; the view's end only closes the platform side.
        _openGLView->release();
        _openGLView = nullptr;
    }

    Touch::setLocationConverter(nullptr);

    // Drops the director's own reference last, since doing so may end this object.
    release();
}

void Director::releaseSceneStack()
{
    // Moved out first: a scene's destructor may reach the director again.
    std::vector<Scene*> scenes;
    // The scenes are released from a local vector, so the member stays empty while their
    // destructors run.
    scenes.swap(_scenesStack);
    for (Scene* scene : scenes)
        scene->release();
    scenes.clear();
    // Keeps the reserved capacity for a director that goes on.
    if (_scenesStack.empty())
        _scenesStack.swap(scenes);
}

// Matrix stacks

std::vector<Mat4>* Director::stackFor(MATRIX_STACK_TYPE type)
{
    // A type outside the three yields null, and each caller then returns without acting.
    switch (type)
    {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &_modelViewMatrixStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return &_projectionMatrixStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &_textureMatrixStack;
    }
    return nullptr;
}

void Director::pushMatrix(MATRIX_STACK_TYPE type)
{
    std::vector<Mat4>* stack = stackFor(type);
    if (stack == nullptr)
        return;
    // The top is copied first: push_back of an element of the same vector may reallocate.
    const Mat4 top = stack->back();
    stack->push_back(top);
}

void Director::popMatrix(MATRIX_STACK_TYPE type)
{
    // Pops must pair with pushes: later calls read back(), which needs the base entry to remain.
    std::vector<Mat4>* stack = stackFor(type);
    if (stack == nullptr)
        return;
    stack->pop_back();
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    std::vector<Mat4>* stack = stackFor(type);
    if (stack == nullptr)
        return;
    stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    std::vector<Mat4>* stack = stackFor(type);
    if (stack == nullptr)
        return;
    stack->back() = mat;
}

Mat4 Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    // Unknown types read the model-view stack, unlike the setters, which ignore them.
    switch (type)
    {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStack.back();
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack.back();
    default:
        return _modelViewMatrixStack.back();
    }
}

void Director::initMatrixStack()
{
    // Drops any pushed entries and leaves one identity on each stack; the projection from
    // setProjection stays lost until that runs again.
    _modelViewMatrixStack.clear();
    _projectionMatrixStack.clear();
    _textureMatrixStack.clear();
    _modelViewMatrixStack.push_back(Mat4::IDENTITY);
    _projectionMatrixStack.push_back(Mat4::IDENTITY);
    _textureMatrixStack.push_back(Mat4::IDENTITY);
}

void Director::resetMatrixStack()
{
    initMatrixStack();
}

// DisplayLinkDirector

DisplayLinkDirector::~DisplayLinkDirector() {}

void DisplayLinkDirector::mainLoop()
{
    // What the debug console asked for runs here, where a paused or stopped director still
    // passes (its scheduler would not run it).
    if (_console != nullptr)
    {
        _console->runDirectorTasks();
        _console->runFrameWork();
    }

    if (_purgeDirectorInNextLoop)
    {
        _purgeDirectorInNextLoop = false;
        // Destroys this object: nothing may follow.
        purgeDirector();
    }
    else if (!_invalid)
    {
        drawScene();
        // Releases the objects autoreleased during this frame once it is done.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void DisplayLinkDirector::startAnimation()
{
    // Restarting after a stop measures time from now, and the first frame gets a zero step.
    readLastUpdate();
    _invalid = false;

    // Without an application object (tests, tools) the interval goes to the pump directly.
    if (Application* application = Application::getInstance())
        application->setAnimationInterval(_animationInterval);
    else
        E2DDirectorCaller::sharedDirectorCaller()->setAnimationInterval(_animationInterval);

    // The first frame after a start would measure the time spent stopped.
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::stopAnimation()
{
    _invalid = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval)
{
    _animationInterval = interval;
    // While stopped, the interval is only stored for startAnimation to hand on later; while
    // running, the restart hands it on now.
    if (!_invalid)
    {
        stopAnimation();
        startAnimation();
    }
}

} // namespace e2d
