#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/actions/Actions.h"
#include "foundation/base/StringFormat.h"
#include "foundation/time/Clock.h"
#include "engine/scene/SceneTestSupport.h"
#include "scene/Scene.h"

namespace e2d_test {

/** A running scene on the virtual clock; frames of exact lengths run the director's main loop,
 *  so actions go through the scheduler and the action manager as in the game. */
class ActionFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        scene = e2d::Scene::create();
        director->runWithScene(scene);
        director->mainLoop();  // the first pass after a start is skipped
        advance(0.25f);        // the scene enters
        ASSERT_TRUE(scene->isRunning());
    }

    /** One main-loop pass `seconds` after the previous one (use exact binary fractions). */
    void advance(float seconds)
    {
        auto* clock = dynamic_cast<e2d::VirtualClock*>(e2d::Clock::installed());
        ASSERT_NE(clock, nullptr);
        clock->advance(std::llround(static_cast<double>(seconds) * 1e6));
        director->mainLoop();
    }

    /** A running node at the origin, child of the scene. */
    e2d::Node* addNode()
    {
        e2d::Node* node = e2d::Node::create();
        scene->addChild(node);
        return node;
    }

    std::int64_t actionCount(const e2d::Node* node) const
    {
        return director->getActionManager()->getNumberOfRunningActionsInTarget(node);
    }

    e2d::Scene* scene = nullptr;
    /** Where probes write; outlives every action, since the fixture purges the director first. */
    std::vector<std::string> log;
};

/** Writes its start, updates ("<name> <t>", %g), stop and end into a shared log. */
class ProbeInterval : public e2d::ActionInterval
{
public:
    static ProbeInterval* create(const std::string& name, float d, std::vector<std::string>* log)
    {
        auto* ret = new ProbeInterval(name, log);
        ret->initWithDuration(d);
        ret->autorelease();
        return ret;
    }
    ~ProbeInterval() override { _log->push_back(_name + " ~"); }

    ProbeInterval* clone() const override { return create(_name, _duration, _log); }
    /** Named "<name>'" so that a reversed composite shows which part went where. */
    ProbeInterval* reverse() const override { return create(_name + "'", _duration, _log); }
    void startWithTarget(e2d::Node* target) override
    {
        _log->push_back(_name + " start");
        e2d::ActionInterval::startWithTarget(target);
    }
    void stop() override
    {
        _log->push_back(_name + " stop");
        e2d::ActionInterval::stop();
    }
    void update(float t) override
    {
        _log->push_back(e2d::StringUtils::format("%s %g", _name.c_str(), t));
    }

private:
    ProbeInterval(std::string name, std::vector<std::string>* log)
        : _name(std::move(name)), _log(log)
    {
    }

    std::string _name;
    std::vector<std::string>* _log;
};

/** An instant action that writes "<name> run" into a shared log. */
class ProbeInstant : public e2d::ActionInstant
{
public:
    static ProbeInstant* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* ret = new ProbeInstant(name, log);
        ret->autorelease();
        return ret;
    }

    ProbeInstant* clone() const override { return create(_name, _log); }
    ProbeInstant* reverse() const override { return create(_name + "'", _log); }
    void startWithTarget(e2d::Node* target) override
    {
        _log->push_back(_name + " start");
        e2d::ActionInstant::startWithTarget(target);
    }
    void stop() override
    {
        _log->push_back(_name + " stop");
        e2d::ActionInstant::stop();
    }
    void update(float) override { _log->push_back(_name + " run"); }

private:
    ProbeInstant(std::string name, std::vector<std::string>* log)
        : _name(std::move(name)), _log(log)
    {
    }

    std::string _name;
    std::vector<std::string>* _log;
};

/** A node that notes its destruction. */
class MortalNode : public e2d::Node
{
public:
    static MortalNode* create(bool* destroyed)
    {
        auto* node = new MortalNode(destroyed);
        node->init();
        node->autorelease();
        return node;
    }
    ~MortalNode() override { *_destroyed = true; }

private:
    explicit MortalNode(bool* destroyed) : _destroyed(destroyed) { *_destroyed = false; }
    bool* _destroyed;
};

} // namespace e2d_test
