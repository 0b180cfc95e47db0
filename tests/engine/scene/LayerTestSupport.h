#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "foundation/events/Acceleration.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "support/GLFixture.h"
#include "support/LifecycleRecording.h"
#include "support/RenderFixture.h"

#include "SheetTestSupport.h"

namespace e2d_test {

/** What the recording objects of one test did, in order. Each line is "f<frame> <name>.<call>",
 *  followed by " off" when the event dispatcher was disabled at that moment. */
struct Trace
{
    int frame = 0;
    std::vector<std::string> lines;

    void add(const std::string& name, const std::string& call)
    {
        std::string line = "f" + std::to_string(frame) + " " + name + "." + call;
        e2d::Director* director = e2d::Director::peekInstance();
        if (director != nullptr && !director->getEventDispatcher()->isEnabled())
            line += " off";
        lines.push_back(std::move(line));
    }
    /** The lines that name `name` ("A" matches "A.onEnter", not "AB.onEnter"). */
    std::vector<std::string> of(const std::string& name) const
    {
        std::vector<std::string> out;
        const std::string key = " " + name + ".";
        for (const std::string& line : lines)
        {
            if (line.find(key) != std::string::npos)
                out.push_back(line);
        }
        return out;
    }
};

/** A node class whose lifecycle calls and destruction go into a trace, then do what the base
 *  class does. */
template <class Base>
class Traced : public LifecycleRecording<Base>
{
public:
    /** Initialised with `init` and autoreleased. */
    static Traced* create(std::string name, Trace* trace)
    {
        auto* node = new Traced(std::move(name), trace);
        if (!node->init())
        {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }

    ~Traced() override { record("destroyed"); }


    /** Forgets the trace (for objects that outlive the test's trace). */
    void detachTrace() { _trace = nullptr; }

protected:
    Traced(std::string name, Trace* trace) : _name(std::move(name)), _trace(trace) {}

    void record(const char* call) override
    {
        if (_trace != nullptr)
            _trace->add(_name, call);
    }

    std::string _name;
    Trace* _trace;
};

/**
 * A layer that writes its touch, key and accelerometer handler calls into a log as
 * "<name>.<handler>" and answers onTouchBegan with `claims`.
 */
class TouchRecorder : public e2d::Layer
{
public:
    static TouchRecorder* create(std::string name, std::vector<std::string>* log)
    {
        auto* layer = new TouchRecorder(std::move(name), log);
        layer->init();
        layer->autorelease();
        return layer;
    }

    bool onTouchBegan(e2d::Touch*, e2d::Event*) override
    {
        record("began");
        return claims;
    }
    void onTouchMoved(e2d::Touch*, e2d::Event*) override { record("moved"); }
    void onTouchEnded(e2d::Touch*, e2d::Event*) override { record("ended"); }
    void onTouchCancelled(e2d::Touch*, e2d::Event*) override { record("cancelled"); }
    void onTouchesBegan(const std::vector<e2d::Touch*>& touches, e2d::Event*) override
    {
        record("touchesBegan", touches);
    }
    void onTouchesMoved(const std::vector<e2d::Touch*>& touches, e2d::Event*) override
    {
        record("touchesMoved", touches);
    }
    void onTouchesEnded(const std::vector<e2d::Touch*>& touches, e2d::Event*) override
    {
        record("touchesEnded", touches);
    }
    void onTouchesCancelled(const std::vector<e2d::Touch*>& touches, e2d::Event*) override
    {
        record("touchesCancelled", touches);
    }
    void onKeyPressed(e2d::EventKeyboard::KeyCode key, e2d::Event*) override
    {
        record("keyPressed " + std::to_string(static_cast<int>(key)));
    }
    void onKeyReleased(e2d::EventKeyboard::KeyCode key, e2d::Event*) override
    {
        record("keyReleased " + std::to_string(static_cast<int>(key)));
    }
    void onAcceleration(e2d::Acceleration* acceleration, e2d::Event*) override
    {
        record("acceleration " + std::to_string(acceleration->x) + " "
               + std::to_string(acceleration->y));
    }

    bool claims = true;

private:
    TouchRecorder(std::string name, std::vector<std::string>* log)
        : _name(std::move(name)), _log(log)
    {
    }

    void record(const std::string& call)
    {
        if (_log != nullptr)
            _log->push_back(_name + "." + call);
    }
    void record(const std::string& call, const std::vector<e2d::Touch*>& touches)
    {
        record(call + " x" + std::to_string(touches.size()));
    }

    std::string _name;
    std::vector<std::string>* _log;
};

/** The drawing fixture (with sheet helpers) and a running scene: `run` starts a scene and steps
 *  until it runs. Frames stepped with `step` are counted in the trace, so recorded calls carry
 *  their frame number. */
class SceneFixture : public SheetFixture
{
protected:
    /** Runs the scene and steps until the director runs it. */
    void run(e2d::Scene* scene)
    {
        director()->runWithScene(scene);
        for (int i = 0; i < 3 && director()->getRunningScene() != scene; ++i)
            step();
        ASSERT_EQ(director()->getRunningScene(), scene);
    }

    /** A new running scene. */
    e2d::Scene* runEmptyScene()
    {
        e2d::Scene* scene = e2d::Scene::create();
        run(scene);
        return scene;
    }

    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            ++trace.frame;
            stepFrames(1);
        }
    }

    /** A tap at (x, y) in design points from the bottom left (the view is 320×568 at scale 1,
     *  its pixels counted from the top left). */
    void tap(float x, float y, std::intptr_t id = 1)
    {
        touchDown(id, x, kHeight - y);
        touchUp(id, x, kHeight - y);
    }
    void down(float x, float y, std::intptr_t id = 1) { touchDown(id, x, kHeight - y); }
    void move(float x, float y, std::intptr_t id = 1) { touchMove(id, x, kHeight - y); }
    void up(float x, float y, std::intptr_t id = 1) { touchUp(id, x, kHeight - y); }
    void cancel(float x, float y, std::intptr_t id = 1) { touchCancel(id, x, kHeight - y); }

    /** The pixel at (x, y) in design points from the bottom left. */
    Rgba pixel(int x, int y) const { return pixelAt(x, kHeight - 1 - y); }
    ::testing::AssertionResult pixelNear(int x, int y, const Rgba& expected,
                                         int tolerance = 2) const
    {
        return pixelIs(x, kHeight - 1 - y, expected, tolerance);
    }

    Trace trace;
    std::vector<std::string> calls;
};

} // namespace e2d_test
