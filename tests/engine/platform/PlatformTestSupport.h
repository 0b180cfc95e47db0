#pragma once

#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerTouchAllAtOnce.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"
#include "engine/director/DirectorFixture.h"
#include "platform/E2DEAGLView.h"
#include "platform/GLView.h"
#include "platform/IMEDelegate.h"
#include "platform/linux/E2DES2Renderer.h"
#include "scene/Scene.h"

namespace e2d_test {

/**
 * A back end for the shared view: a real off-screen framebuffer of any size (so the director's GL
 * calls land somewhere), plus counters for what the shared code asks of its back end. Set-up can be
 * made to fail.
 */
class FakeView : public e2d::E2DEAGLView
{
public:
    /** Autoreleased; null when set-up fails. */
    static FakeView* create(int width, int height, bool failSetup = false,
                            bool multiSampling = false)
    {
        FakeView* view = new FakeView(width, height, failSetup);
        const e2d::Rect frame(0.0f, 0.0f, 320.0f, 568.0f);
        if (!view->initWithFrame(frame, kEAGLColorFormatRGBA8, 0x88F0, false, multiSampling, 4)
            || !view->getRenderer()->resizeFromLayer(width, height))
        {
            view->release();
            return nullptr;
        }
        view->autorelease();
        return view;
    }

    /** The drawable changes size; the next layout follows it. */
    void setLayerSize(int width, int height)
    {
        _width = width;
        _height = height;
    }

    bool makeCurrent() override
    {
        ++makeCurrentCalls;
        record("view.makeCurrent");
        return E2DEAGLView::makeCurrent();
    }
    void swapBuffers() override
    {
        ++presents;
        record("view.swap");
        E2DEAGLView::swapBuffers();
    }
    void removeFromSuperview() override
    {
        ++removals;
        record("view.removeFromSuperview");
    }

    /** Where the calls above are written, when set. */
    CallLog* log = nullptr;
    int makeCurrentCalls = 0;
    int presents = 0;
    int removals = 0;

protected:
    bool setupSurface() override
    {
        if (_failSetup)
            return false;
        setRenderer(e2d::E2DES2Renderer::create(depthFormat_, convertPixelFormat(pixelformat_),
                                                nullptr, multiSampling_, requestedSamples_));
        return getRenderer() != nullptr;
    }
    e2d::Size layerPixelSize() const override
    {
        return e2d::Size(static_cast<float>(_width), static_cast<float>(_height));
    }

private:
    void record(const char* call)
    {
        if (log != nullptr)
            log->push_back(call);
    }

    FakeView(int width, int height, bool failSetup)
        : _width(width), _height(height), _failSetup(failSetup)
    {
    }

    int _width;
    int _height;
    bool _failSetup;
};

/** One touch as a listener saw it during the dispatch. */
struct SeenTouch
{
    e2d::Touch* touch;
    int id;
    e2d::Vec2 location;
    e2d::Vec2 previous;
    e2d::Vec2 start;
    unsigned int references;
};

/** One touch event as a listener saw it. */
struct SeenEvent
{
    e2d::EventTouch::EventCode code;
    std::vector<SeenTouch> touches;
};

/** Records every touch event the director's dispatcher delivers, through an all-at-once
 *  listener on a running node. */
class TouchRecorder
{
public:
    explicit TouchRecorder(e2d::Node* node)
        : _dispatcher(e2d::Director::getInstance()->getEventDispatcher())
    {
        _listener = e2d::EventListenerTouchAllAtOnce::create();
        const auto record = [this](e2d::EventTouch::EventCode code) {
            return [this, code](const std::vector<e2d::Touch*>& touches, e2d::Event*) {
                SeenEvent event{code, {}};
                for (e2d::Touch* touch : touches)
                {
                    event.touches.push_back({touch, touch->getID(), touch->getLocationInView(),
                                             touch->getPreviousLocationInView(),
                                             touch->getStartLocationInView(),
                                             touch->getReferenceCount()});
                }
                events.push_back(event);
            };
        };
        _listener->onTouchesBegan = record(e2d::EventTouch::EventCode::BEGAN);
        _listener->onTouchesMoved = record(e2d::EventTouch::EventCode::MOVED);
        _listener->onTouchesEnded = record(e2d::EventTouch::EventCode::ENDED);
        _listener->onTouchesCancelled = record(e2d::EventTouch::EventCode::CANCELLED);
        _dispatcher->addEventListenerWithSceneGraphPriority(_listener, node);
    }

    ~TouchRecorder()
    {
        if (e2d::Director::peekInstance() != nullptr)
            _dispatcher->removeEventListener(_listener);
    }

    std::vector<SeenEvent> events;

private:
    e2d::EventDispatcher* _dispatcher;
    e2d::EventListenerTouchAllAtOnce* _listener;
};

/** A text-input client that takes the keyboard and writes down what reaches it. */
class RecordingDelegate : public e2d::IMEDelegate
{
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, std::size_t len) override
    {
        log.push_back("insert:" + std::string(text, len));
    }
    void deleteBackward() override { log.push_back("delete"); }
    void keyboardWillShow(e2d::IMEKeyboardNotificationInfo& info) override
    {
        record("willShow", info);
    }
    void keyboardDidShow(e2d::IMEKeyboardNotificationInfo& info) override
    {
        record("didShow", info);
    }
    void keyboardWillHide(e2d::IMEKeyboardNotificationInfo& info) override
    {
        record("willHide", info);
    }
    void keyboardDidHide(e2d::IMEKeyboardNotificationInfo& info) override
    {
        record("didHide", info);
    }

    std::vector<std::string> log;
    std::vector<e2d::IMEKeyboardNotificationInfo> notices;

private:
    void record(const char* name, const e2d::IMEKeyboardNotificationInfo& info)
    {
        log.push_back(name);
        notices.push_back(info);
    }
};

/**
 * The director on a virtual clock with a GL view around a FakeView of the given pixel size. The
 * touch slots are shared by the whole process: fingers put down through `down` and not lifted are
 * cancelled at tear-down.
 */
class PlatformFixture : public DirectorFixture
{
protected:
    void SetUp() override { setUpView(320, 568); }

    void setUpView(int width, int height)
    {
        DirectorFixture::SetUp();
        replaceView(width, height);
    }

    /** A new view of that pixel size, wrapped and given to the director. */
    void replaceView(int width, int height)
    {
        view = FakeView::create(width, height);
        ASSERT_NE(view, nullptr);
        glView = e2d::GLView::createWithEAGLView(view);
        ASSERT_NE(glView, nullptr);
        director->setOpenGLView(glView);
    }

    void TearDown() override
    {
        if (!_fingers.empty() && e2d::Director::peekInstance() != nullptr)
        {
            for (std::intptr_t id : std::set<std::intptr_t>(_fingers))
                up(id, 0.0f, 0.0f, true);
        }
        DirectorFixture::TearDown();
    }

    /** A scene that has entered: touch listeners on it hear events. */
    e2d::Scene* runScene()
    {
        if (_scene == nullptr)
        {
            _scene = e2d::Scene::create();
            director->runWithScene(_scene);
            // The pass after a start is skipped; the next one enters the scene.
            frame();
            frame();
            EXPECT_TRUE(_scene->isRunning());
        }
        return _scene;
    }

    /** Touches through the view's own entry points; ids put down are remembered. */
    void down(int num, const std::intptr_t* ids, const float* xs, const float* ys)
    {
        view->touchesBegan(num, ids, xs, ys);
        _fingers.insert(ids, ids + (num > 0 ? num : 0));
    }
    void up(int num, const std::intptr_t* ids, const float* xs, const float* ys,
            bool cancel = false)
    {
        if (cancel)
            view->touchesCancelled(num, ids, xs, ys);
        else
            view->touchesEnded(num, ids, xs, ys);
        for (int i = 0; i < num; ++i)
            _fingers.erase(ids[i]);
    }
    void down(std::intptr_t id, float x, float y) { down(1, &id, &x, &y); }
    void move(std::intptr_t id, float x, float y) { view->touchesMoved(1, &id, &x, &y); }
    void up(std::intptr_t id, float x, float y, bool cancel = false)
    {
        up(1, &id, &x, &y, cancel);
    }

    FakeView* view = nullptr;
    e2d::GLView* glView = nullptr;

private:
    std::set<std::intptr_t> _fingers;
    e2d::Scene* _scene = nullptr;
};

} // namespace e2d_test
