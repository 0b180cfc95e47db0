#pragma once

#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "foundation/math/Rect.h"
#include "platform/GLView.h"
#include "scene/Scene.h"
#include "scene/TransitionScene.h"
#include "support/LifecycleRecording.h"
#include "support/TempDir.h"

namespace e2d_test {

/** What the recording objects of one test did, in order: "<name>.<call>". */
using CallLog = std::vector<std::string>;

/** A scene (or transition) that writes its lifecycle calls, its visits and its destruction into a
 *  call log, then does what the base class does. */
template <class Base>
class Recording : public LifecycleRecording<Base>
{
public:
    /** Initialised and autoreleased, as a game makes its scenes. */
    static Recording* create(std::string name, CallLog* log)
    {
        Recording* scene = new Recording(std::move(name), log);
        scene->init();
        scene->autorelease();
        return scene;
    }

    ~Recording() override { record("destroyed"); }

    void visit(e2d::Renderer* renderer, const e2d::Mat4& transform, uint32_t flags) override
    {
        record("visit");
        Base::visit(renderer, transform, flags);
    }

private:
    Recording(std::string name, CallLog* log) : _name(std::move(name)), _log(log) {}

    void record(const char* call) override
    {
        if (_log != nullptr)
            _log->push_back(_name + "." + call);
    }

    std::string _name;
    CallLog* _log;
};

using RecordingScene = Recording<e2d::Scene>;
using RecordingTransition = Recording<e2d::TransitionScene>;

/** A GL view of a fixed design size that records what the director asks of it. With `callGL` it
 *  also sets the GL viewport (design points are pixels here), for tests that own a context. */
class RecordingView : public e2d::GLView
{
public:
    RecordingView(float width, float height, CallLog* log, bool callGL = false)
        : _designSize(width, height), _visibleSize(width, height), _log(log), _callGL(callGL)
    {
    }
    ~RecordingView() override { record("view.destroyed"); }

    void end() override
    {
        ++ends;
        record("view.end");
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override
    {
        ++swaps;
        record("view.swap");
    }
    void pollInputEvents() override
    {
        ++polls;
        record("view.poll");
    }
    const e2d::Size& getDesignResolutionSize() const override { return _designSize; }
    e2d::Size getVisibleSize() const override { return _visibleSize; }
    e2d::Vec2 getVisibleOrigin() const override { return _visibleOrigin; }
    void setViewPortInPoints(float x, float y, float w, float h) override
    {
        viewports.push_back(e2d::Rect(x, y, w, h));
        if (_callGL)
            glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                       static_cast<GLsizei>(h));
    }

    /** What the complete view does when its design resolution changes. */
    void changeDesignResolution(float width, float height)
    {
        _designSize = e2d::Size(width, height);
        updateDirectorForDesignResolution();
    }

    void setVisibleArea(const e2d::Vec2& origin, const e2d::Size& size)
    {
        _visibleOrigin = origin;
        _visibleSize = size;
    }

    int polls = 0;
    int swaps = 0;
    int ends = 0;
    std::vector<e2d::Rect> viewports;

private:
    void record(const char* call)
    {
        if (_log != nullptr)
            _log->push_back(call);
    }

    e2d::Size _designSize;
    e2d::Size _visibleSize;
    e2d::Vec2 _visibleOrigin;
    CallLog* _log;
    bool _callGL;
};

/**
 * A headless director on a virtual clock, with user data in a temporary folder (its purge destroys
 * the file layer and the store) and the dispatcher enabled by hand (no GL view sets it). Every test
 * ends with end() and one mainLoop, the purge, and must leave no director behind.
 */
class DirectorFixture : public ::testing::Test
{
protected:
    /** One frame of 1/60 s, in microseconds. */
    static constexpr std::int64_t kFrameMicroseconds = 16667;

    void SetUp() override
    {
        ASSERT_EQ(e2d::Director::peekInstance(), nullptr) << "a director outlived its test";
        // Before the director: its init already reads the time.
        e2d::Clock::install(&clock);
        director = e2d::Director::getInstance();
        ASSERT_NE(director, nullptr);
        director->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override
    {
        if (e2d::Director::peekInstance() != nullptr)
            purge();
        drainPool();
        EXPECT_EQ(e2d::Director::peekInstance(), nullptr);
        e2d::Clock::install(nullptr);
    }

    /** end() and the pass that runs the purge. */
    void purge()
    {
        director->end();
        director->mainLoop();
        director = nullptr;
    }

    /** Moves the clock on, then runs one pass of the frame pump. */
    void frame(std::int64_t microseconds = kFrameMicroseconds)
    {
        clock.advance(microseconds);
        director->mainLoop();
    }

    /** Starts the animation and runs the pass that a start always skips. */
    void startAndSkip()
    {
        director->startAnimation();
        frame();
    }

    /** Writes "<name>" into the log each time the director posts that event. */
    void recordEvent(const char* name, CallLog* log)
    {
        std::string copy = name;
        director->getEventDispatcher()->addCustomEventListener(
            name, [log, copy](e2d::EventCustom*) { log->push_back(copy); });
    }

    static void drainPool() { e2d::PoolManager::getInstance()->getCurrentPool()->clear(); }

    /** Outlives the purge in TearDown, which still makes the recording objects write. */
    CallLog log;
    TempDir dataHome;
    ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path()};
    e2d::VirtualClock clock{5000000};
    e2d::Director* director = nullptr;
};

} // namespace e2d_test
