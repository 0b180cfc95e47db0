#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/Ref.h"
#include "core/frame/Clock.h"
#include "core/math/Mat4.h"
#include "core/math/Size.h"
#include "core/math/Vec2.h"

namespace e2d {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class GLViewProtocol;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

/** The three matrix stacks of the director. Any other value is ignored by the stack operations. */
enum class MATRIX_STACK_TYPE
{
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

/**
 * The engine's one conductor: owns the frame loop, the scene stack, the scheduler, the action
 * manager, the event dispatcher and the matrix stacks, and knows the GL view and the window size.
 *
 * The frame pump calls mainLoop once per display interval; a pass either purges the engine (after
 * `end`) or draws one frame and drains the current autorelease pool. Time comes only from
 * e2d::Clock. Everything here belongs to the frame thread.
 */
class Director : public Ref
{
public:
    /** Projection kinds; the configuration key "e2d.gl.projection" picks one ("2d", "3d",
     *  "custom"). A custom projection leaves the matrices to the game. */
    enum class Projection
    {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    static const char* const EVENT_PROJECTION_CHANGED;
    static const char* const EVENT_AFTER_DRAW;
    static const char* const EVENT_AFTER_VISIT;
    static const char* const EVENT_AFTER_UPDATE;

    /** The director, made (as a DisplayLinkDirector) and initialised on first use. The pointer is
     *  stored before `init` runs, so code called from `init` already finds it. */
    static Director* getInstance();
    /** The director if one exists, without making one: for code (the log, touch conversion)
     *  that must never build the engine as a side effect. */
    static Director* peekInstance();

    ~Director() override;
    virtual bool init();

    // Set-up and view

    GLView* getOpenGLView() const { return _openGLView; }
    /** Adopts the view: window size from its design resolution, GL defaults, the dispatcher
     *  enabled. The same view again does nothing. */
    void setOpenGLView(GLView* openGLView);
    /** Blend function, no depth test, the projection again, black clear colour. */
    void setGLDefaultValues();

    Projection getProjection() const { return _projection; }
    void setProjection(Projection projection);

    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    TextureCache* getTextureCache() const { return _textureCache; }
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    Console* getConsole() const { return _console; }

    Scene* getRunningScene() const { return _runningScene; }
    Node* getNotificationNode() const { return _notificationNode; }
    /** The node is drawn above the running scene; it is retained while set. */
    void setNotificationNode(Node* node);

    float getDeltaTime() const { return _deltaTime; }
    double getAnimationInterval() const { return _animationInterval; }
    bool isPaused() const { return _paused; }
    bool isDisplayStats() const { return _displayStats; }
    /** Turning the display on builds the statistics labels when there are none. */
    void setDisplayStats(bool displayStats);
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    float getFrameRate() const { return _frameRate; }

    /** The window size in points: the GL view's design resolution once a view is set. */
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getZEye() const;

    /** A point in view coordinates (origin top left) to GL coordinates through the current
     *  projection and model-view tops. Without a GL view: logged, the point comes back unchanged. */
    Vec2 convertToGL(const Vec2& point);

    // Frame loop

    virtual void mainLoop() = 0;
    /** One frame: measure, poll, update, clear, switch scenes, visit, render, present. */
    void drawScene();
    /** Off: a frame measures, polls, updates and switches scenes but visits, draws and presents
     *  nothing (long headless plays that look at no pixel). On by default. */
    void setDrawingEnabled(bool enabled) { _drawingEnabled = enabled; }
    bool isDrawingEnabled() const { return _drawingEnabled; }
    virtual void startAnimation() = 0;
    virtual void stopAnimation() = 0;
    virtual void setAnimationInterval(double interval) = 0;
    /** Drawing goes on at 0.25 s per frame without scheduler updates. */
    void pause();
    void resume();
    /** The next mainLoop pass purges the director. */
    void end();
    /** Tears the engine down; the director destroys itself at the end. */
    void purgeDirector();

    // Scenes

    /** The first scene: it enters at the next drawn frame. */
    void runWithScene(Scene* scene);
    /** Replaces the top of the scene stack; the switch happens at the next drawn frame. While
     *  a transition runs, the request waits until the transition has handed over to its
     *  incoming scene and then replaces that scene (the last request made meanwhile wins; one
     *  given up is cleaned up). */
    void replaceScene(Scene* scene);

    // Matrix stacks

    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    /** A copy of the top; any type other than projection and texture reads model-view. */
    Mat4 getMatrix(MATRIX_STACK_TYPE type) const;
    void initMatrixStack();
    void resetMatrixStack();

    /** Rebuilds the statistics labels (frame rate, draw calls, vertices) from the built-in image,
     *  once a GL view exists and while the display is on or labels exist (a director that never
     *  shows them makes no texture). When the image cannot be decoded there are no labels; the
     *  frame counting goes on. */
    void createStatsLabel();
    /** The labels, null until made. */
    LabelAtlas* getFPSLabel() const { return _FPSLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }
    /** The texture cache key of the statistics image. */
    static const char* const STATS_TEXTURE_KEY;
    /** Other PNG bytes in place of the built-in image (null puts it back), not copied. */
    static void setStatsImageForTesting(const unsigned char* data, std::size_t size);

protected:
    friend class GLViewProtocol;

    Director();

    void setDefaultValues();
    void setNextScene();
    /** Keeps the scene (retained) for after the running transition's hand-over. */
    void queueScene(Scene* scene);
    void calculateDeltaTime();
    void showStats();
    void releaseStatsLabels();
    /** Reads the clock into the last-update time; false (the time left as it was) on failure. */
    bool readLastUpdate();
    void postEvent(EventCustom* event);
    void releaseSceneStack();
    std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type);

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    bool _purgeDirectorInNextLoop = false;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;

    float _deltaTime = 0.0f;

    GLView* _openGLView = nullptr;

    // Owned; made by init, released by the purge after its loader has stopped.
    TextureCache* _textureCache = nullptr;

    double _animationInterval = 0.0;
    double _oldAnimationInterval = 0.0;

    bool _displayStats = false;
    bool _drawingEnabled = true;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;

    // The statistics labels, retained; null until made.
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;

    bool _paused = false;

    unsigned int _totalFrames = 0;
    unsigned int _frames = 0;
    float _secondsPerFrame = 0.0f;

    Scene* _runningScene = nullptr;
    // Not retained here: the scene stack holds it.
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    // Retained: the scene asked for while a transition runs, waiting for its hand-over.
    Scene* _queuedScene = nullptr;
    // Retains its scenes. A plain vector so that this header needs no scene class: nodes
    // include it.
    std::vector<Scene*> _scenesStack;

    ClockTime* _lastUpdate = nullptr;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::DEFAULT;

    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    Node* _notificationNode = nullptr;

    // Owned; made by init, so never null while the director lives.
    Renderer* _renderer = nullptr;
    // The debug console; its listener stays off unless the launcher asks for a port.
    Console* _console = nullptr;

private:
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;
};

/** The director driven by the platform's display link: stopping it makes every mainLoop pass a
 *  no-op until the next start. */
class DisplayLinkDirector : public Director
{
public:
    DisplayLinkDirector() = default;
    ~DisplayLinkDirector() override;

    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;

    bool isInvalid() const { return _invalid; }

protected:
    bool _invalid = false;
};

} // namespace e2d
