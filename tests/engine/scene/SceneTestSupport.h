#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/AutoreleasePool.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/time/Clock.h"
#include "director/Director.h"
#include "foundation/time/Scheduler.h"
#include "scene/Node.h"
#include "support/TempDir.h"

namespace e2d_test {

/** A headless engine per test: virtual clock, user data in a temporary folder, the dispatcher
 *  enabled by hand. Autoreleased objects are drained and the director purged at the end, so that
 *  every test leaves nothing behind. */
class EngineFixture : public ::testing::Test
{
protected:
    EngineFixture() : _env("XDG_DATA_HOME", _dataHome.path()) { e2d::Clock::install(&_clock); }

    void SetUp() override
    {
        director = e2d::Director::getInstance();
        scheduler = director->getScheduler();
        director->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override
    {
        e2d::PoolManager::getInstance()->getCurrentPool()->clear();
        director->end();
        director->mainLoop();
        director = nullptr;
        scheduler = nullptr;
    }

    /** One main-loop pass, a sixtieth of a second after the previous one. */
    void frame()
    {
        _clock.advance(16667);
        director->mainLoop();
    }

    /** One scheduler tick, as a drawn frame would run it. */
    void tick(float dt = 1.0f / 60.0f) { scheduler->update(dt); }

    e2d::Director* director = nullptr;
    e2d::Scheduler* scheduler = nullptr;

private:
    TempDir _dataHome;
    ScopedEnv _env;
    e2d::VirtualClock _clock;
};

/** A node that writes its lifecycle, timer, update and draw calls into a shared log as
 *  "name:call", and remembers the arguments of its last draw. */
class RecordingNode : public e2d::Node
{
public:
    static RecordingNode* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* node = new RecordingNode(name, log);
        node->init();
        node->autorelease();
        return node;
    }

    RecordingNode(std::string name, std::vector<std::string>* log)
        : _nodeName(std::move(name)), _log(log)
    {
    }

    void onEnter() override
    {
        record("onEnter");
        parentRunningAtEnter = getParent() && getParent()->isRunning();
        e2d::Node::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("onEnterTransitionDidFinish");
        e2d::Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("onExitTransitionDidStart");
        e2d::Node::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("onExit");
        e2d::Node::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        e2d::Node::cleanup();
    }
    void update(float) override { record("update"); }
    void tick(float) { record("tick"); }

    using e2d::Node::draw;
    void draw(e2d::Renderer*, const e2d::Mat4& transform, uint32_t flags) override
    {
        record("draw");
        lastDrawTransform = transform;
        lastDrawFlags = flags;
    }

    /** Displayed values as the vertices would receive them. */
    void updateColor() override { ++colorUpdates; }

    const std::string& nodeName() const { return _nodeName; }

    e2d::Mat4 lastDrawTransform;
    uint32_t lastDrawFlags = 0xFFFFFFFFu;
    bool parentRunningAtEnter = false;
    int colorUpdates = 0;

private:
    void record(const char* call)
    {
        if (_log)
            _log->push_back(_nodeName + ":" + call);
    }

    std::string _nodeName;
    std::vector<std::string>* _log;
};

/** The entries of `log` that start with `prefix`. */
inline std::vector<std::string> entriesOf(const std::vector<std::string>& log,
                                          const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& entry : log)
    {
        if (entry.compare(0, prefix.size(), prefix) == 0)
            out.push_back(entry);
    }
    return out;
}

} // namespace e2d_test
