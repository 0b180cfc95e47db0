#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/AutoreleasePool.h"
#include "core/base/Vector.h"
#include "scene/Node.h"
#include "support/LifecycleRecording.h"

namespace e2d_test {

/** One list of children of a parent: a node's own children or a protected node's protected
 *  ones, with the operations that change that list. */
struct ChildList
{
    e2d::Node* parent = nullptr;
    std::function<void(e2d::Node*)> add;
    /** Without cleanup. */
    std::function<void(e2d::Node*)> remove;
    std::function<void()> removeAll;
    std::function<const e2d::Vector<e2d::Node*>&()> children;
};

/** A child that counts the lifecycle calls it gets and, at one call, may change its siblings.
 *  Calls that reach any child while that change runs (a removed sibling's exit) are the
 *  change's, not the walk's: they count in `allCalls` only. */
class WalkedChild : public LifecycleRecording<e2d::Node>
{
public:
    static WalkedChild* create(const std::string& name, bool* changing)
    {
        auto* child = new WalkedChild(name, changing);
        child->init();
        child->autorelease();
        return child;
    }

    std::string name;
    std::map<std::string, int> walkCalls;
    std::map<std::string, int> allCalls;
    /** Runs once, at the first call named `changeAt`. */
    std::string changeAt;
    std::function<void()> change;

protected:
    void record(const char* call) override
    {
        ++allCalls[call];
        if (*_changing)
            return;
        ++walkCalls[call];
        if (change && changeAt == call)
        {
            std::function<void()> once = std::move(change);
            change = nullptr;
            *_changing = true;
            once();
            *_changing = false;
        }
    }

private:
    WalkedChild(std::string childName, bool* changing)
        : name(std::move(childName)), _changing(changing)
    {
    }

    bool* _changing;
};

/**
 * Every walk over a list of children (enter, exit, the transition calls, cleanup, removal of
 * all) while the second child, at its own call, removes an earlier sibling, itself or a later
 * sibling, or adds one: each child that is in the list when the walk reaches it gets the walk's
 * call exactly once, a child removed before gets none, a removed child has no parent, and the
 * list holds what is left. `makeList` gives a fresh parent, not running, for each case.
 */
inline void expectWalksSurviveSiblingChanges(const std::function<ChildList()>& makeList)
{
    struct Walk
    {
        const char* call;
        bool enterFirst;
        std::function<void(ChildList&)> run;
    };
    const std::vector<Walk> walks = {
        {"onEnter", false, [](ChildList& l) { l.parent->onEnter(); }},
        {"onEnterTransitionDidFinish", true,
         [](ChildList& l) { l.parent->onEnterTransitionDidFinish(); }},
        {"onExitTransitionDidStart", true,
         [](ChildList& l) { l.parent->onExitTransitionDidStart(); }},
        {"onExit", true, [](ChildList& l) { l.parent->onExit(); }},
        {"cleanup", true, [](ChildList& l) { l.parent->cleanup(); }},
        {"removeAll", true, [](ChildList& l) { l.removeAll(); }},
    };
    struct Change
    {
        const char* name;
        /** The child that b takes out, or null. */
        const char* removes;
        bool adds;
    };
    const std::vector<Change> changes = {
        {"b removes an earlier sibling", "a", false},
        {"b removes itself", "b", false},
        {"b removes a later sibling", "c", false},
        {"b adds a sibling", nullptr, true},
    };

    for (const Walk& walk : walks)
    {
        for (const Change& change : changes)
        {
            SCOPED_TRACE(std::string(walk.call) + ": " + change.name);
            bool changing = false;
            ChildList list = makeList();
            list.parent->retain();
            std::map<std::string, WalkedChild*> child;
            for (const char* name : {"a", "b", "c", "d", "e"})
            {
                child[name] = WalkedChild::create(name, &changing);
                child[name]->retain();
            }
            for (const char* name : {"a", "b", "c", "d"})
                list.add(child[name]);
            if (walk.enterFirst)
                list.parent->onEnter();
            for (auto& entry : child)
            {
                entry.second->walkCalls.clear();
                entry.second->allCalls.clear();
            }
            // Only the list holds the children now: one that it lets go too early is freed.
            e2d::PoolManager::getInstance()->getCurrentPool()->clear();

            const std::string counted = walk.call == std::string("removeAll") ? "onExit" : walk.call;
            child["b"]->changeAt = counted;
            child["b"]->change = [&list, &child, &change]() {
                if (change.removes)
                    list.remove(child[change.removes]);
                if (change.adds)
                    list.add(child["e"]);
            };
            walk.run(list);

            const bool all = walk.call == std::string("removeAll");
            std::vector<std::string> expectedLeft;
            for (const char* name : {"a", "b", "c", "d", "e"})
            {
                SCOPED_TRACE(name);
                WalkedChild* c = child[name];
                const bool removed = change.removes && change.removes == std::string(name);
                const bool added = std::string(name) == "e";
                const bool reached = !(added && !change.adds) &&
                                     !(removed && std::string(name) == "c");
                EXPECT_EQ(c->walkCalls[counted], reached ? 1 : 0);
                // A child the removal has let go already is not let go again through the
                // change (b itself may be, when it removes itself while being removed). Other
                // walks leave the child in the tree, and its removal has calls of its own.
                if (all && !added && name != std::string("b"))
                {
                    EXPECT_LE(c->allCalls[counted], 1) << "a second call through the change";
                }
                if (all || removed || (added && !change.adds))
                {
                    EXPECT_EQ(c->getParent(), nullptr);
                    continue;
                }
                EXPECT_EQ(c->getParent(), list.parent);
                expectedLeft.push_back(name);
                if (walk.call == std::string("onEnter"))
                {
                    EXPECT_TRUE(c->isRunning());
                }
                if (walk.call == std::string("onExit"))
                {
                    EXPECT_FALSE(c->isRunning());
                }
            }
            std::vector<std::string> left;
            for (e2d::Node* node : list.children())
                left.push_back(static_cast<WalkedChild*>(node)->name);
            EXPECT_EQ(left, expectedLeft);

            if (list.parent->isRunning())
                list.parent->onExit();
            list.parent->release();
            for (auto& entry : child)
                entry.second->release();
        }
    }
}

} // namespace e2d_test
