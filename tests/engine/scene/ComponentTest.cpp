/*
 * Checks how nodes hold components, using LoggingComponent to record each "name:call" into the
 * fixture's shared log. The fixture's tick drives scheduled updates, which shows that component
 * updates run only while the node's update is scheduled. The tests cover rejected adds, what
 * remove reports, removal from inside an update, and reference counts. They also fix the order of
 * onExit against the node's teardown, and the case of a ComponentContainer destroyed on its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/base/Log.h"
#include "scene/Component.h"
#include "scene/ComponentContainer.h"
#include "scene/Node.h"
#include "support/TrackedRef.h"

#include "SceneTestSupport.h"

using namespace e2d;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

/** A component that logs "name:call" and may run a hook from its update. */
class LoggingComponent : public Component
{
public:
    // Returns an autoreleased component: the pool holds its only reference until an owner retains
    // it.
    static LoggingComponent* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* component = new LoggingComponent(log);
        component->init();
        component->setName(name);
        component->autorelease();
        return component;
    }

    void onEnter() override { record("onEnter"); }
    void onExit() override
    {
        // Records before running the hook, so the log shows onExit ahead of anything the hook
        // causes.
        record("onExit");
        if (onExitHook)
            onExitHook();
    }
    void update(float) override
    {
        record("update");
        if (updateHook)
            updateHook();
    }

    // Set after creation. Each hook runs inside the owner's walk over its components, so it can
    // test removal during that walk.
    std::function<void()> updateHook;
    std::function<void()> onExitHook;

private:
    explicit LoggingComponent(std::vector<std::string>* log) : _log(log) {}
    // Uses the name set in create, so every entry reads "name:call".
    void record(const char* call) { _log->push_back(getName() + ":" + call); }

    // Not owned: the vector must outlive the component, which the fixture's member log does.
    std::vector<std::string>* _log;
};

class ComponentTest : public e2d_test::EngineFixture
{
protected:
    LoggingComponent* make(const std::string& name)
    {
        return LoggingComponent::create(name, &log);
    }

    std::vector<std::string> log;
};

TEST_F(ComponentTest, AddingADuplicateNameKeepsTheFirst)
{
    Node* node = Node::create();
    LoggingComponent* first = make("a");
    LoggingComponent* second = make("a");
    std::vector<std::string> lines;
    setLogLineObserver([&lines](const char* line) { lines.push_back(line); });
    // The add calls onEnter right away, as the single log entry below shows, even though the node
    // itself never entered.
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_FALSE(node->addComponent(nullptr));
    setLogLineObserver(nullptr);

    // One log line for the duplicate and one for the null.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(node->getComponent("a"), first);
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(second->getOwner(), nullptr);
    // The rejected component keeps only the pool's reference. The accepted one has the pool's plus
    // the container's.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_THAT(log, ElementsAre("a:onEnter"));
}

TEST_F(ComponentTest, RemoveAnswersWhetherSomethingWasRemoved)
{
    Node* node = Node::create();
    // No component was ever added, so remove reports false and removeAll below does nothing.
    EXPECT_FALSE(node->removeComponent("a")) << "no container yet";
    node->removeAllComponents();

    LoggingComponent* a = make("a");
    a->retain();
    // Counts the pool and the test, so equal counts after removal mean the container released
    // exactly what it took.
    const unsigned int refs = a->getReferenceCount();
    node->addComponent(a);
    EXPECT_FALSE(node->removeComponent("b"));
    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_FALSE(node->removeComponent("a"));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), refs);
    EXPECT_EQ(node->getComponent("a"), nullptr);
    EXPECT_THAT(log, ElementsAre("a:onEnter", "a:onExit"));
    a->release();
}

TEST_F(ComponentTest, ComponentsUpdateOnlyWhileTheNodesUpdateIsScheduled)
{
    Node* node = Node::create();
    // The node is entered so its scheduled update runs on tick.
    node->onEnter();
    node->addComponent(make("a"));
    log.clear();

    tick();
    EXPECT_THAT(log, IsEmpty()) << "adding a component schedules nothing";

    node->scheduleUpdate();
    tick();
    tick();
    EXPECT_THAT(log, ElementsAre("a:update", "a:update"));

    // After unscheduling, the component stays attached but is no longer updated.
    node->unscheduleUpdate();
    log.clear();
    tick();
    EXPECT_THAT(log, IsEmpty());
    node->onExit();
}

TEST_F(ComponentTest, RemoveAllUnschedulesTheNodesUpdateWhoeverScheduledIt)
{
    // The node's own update is logged: it was scheduled for the node's sake.
    e2d_test::RecordingNode* node = e2d_test::RecordingNode::create("node", &log);
    node->onEnter();
    node->scheduleUpdate();
    node->addComponent(make("a"));
    node->addComponent(make("b"));
    tick();
    EXPECT_THAT(log, ElementsAre("node:onEnter", "a:onEnter", "b:onEnter", "node:update"));
    log.clear();

    // Also unschedules the update the node scheduled for itself, as the empty log after the next
    // tick shows.
    node->removeAllComponents();
    // Unordered, since the container's walk order is not pinned.
    EXPECT_THAT(log, UnorderedElementsAre("a:onExit", "b:onExit"));
    EXPECT_EQ(node->getComponent("a"), nullptr);
    log.clear();
    tick();
    EXPECT_THAT(log, IsEmpty()) << "the update is gone with the components";

    // The container takes components again afterwards.
    EXPECT_TRUE(node->addComponent(make("a")));
    node->onExit();
}

TEST_F(ComponentTest, AComponentMayRemoveItselfOrAnotherFromItsUpdate)
{
    Node* node = Node::create();
    node->onEnter();
    node->scheduleUpdate();
    LoggingComponent* self = make("self");
    LoggingComponent* other = make("other");
    LoggingComponent* stays = make("stays");
    node->addComponent(self);
    node->addComponent(other);
    node->addComponent(stays);
    // If self runs first it removes both components and other is skipped. If other runs first it
    // removes itself, and self's second removal finds nothing. Either way each gets one onExit.
    self->updateHook = [node] {
        node->removeComponent("self");
        node->removeComponent("other");
    };
    other->updateHook = [node] { node->removeComponent("other"); };
    log.clear();

    tick();
    // Whichever of self and other runs first removes both; the other is then skipped.
    EXPECT_EQ(node->getComponent("self"), nullptr);
    EXPECT_EQ(node->getComponent("other"), nullptr);
    EXPECT_EQ(node->getComponent("stays"), stays);
    EXPECT_EQ(std::count(log.begin(), log.end(), "stays:update"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "self:onExit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "other:onExit"), 1);

    log.clear();
    tick();
    EXPECT_THAT(log, ElementsAre("stays:update"));

    // Removing every component from an update empties the container mid-walk.
    stays->updateHook = [node] { node->removeAllComponents(); };
    tick();
    EXPECT_EQ(node->getComponent("stays"), nullptr);
    log.clear();
    tick();
    EXPECT_THAT(log, IsEmpty());
    node->onExit();
}

TEST_F(ComponentTest, TheOwnerOutlivesAnUpdateThatDropsTheLastReference)
{
    Node* parent = Node::create();
    parent->onEnter();
    Node* node = Node::create();
    parent->addChild(node);
    node->scheduleUpdate();
    LoggingComponent* a = make("a");
    node->addComponent(a);
    // Removing the node from its parent inside its own component's update; the walk must survive
    // the lost reference.
    a->updateHook = [parent, node] { parent->removeChild(node); };
    tick();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->onExit();
}

TEST_F(ComponentTest, DestructionRunsOnExitOnceAfterUserObjectAndParentLinksAreGone)
{
    std::vector<std::string> deaths;
    // Created with new, so the single release below destroys it directly, with no pool involved.
    auto* node = new Node();
    auto* userObject = new e2d_test::TrackedRef("userObject", &deaths);
    node->setUserObject(userObject);
    // The node now holds the user object's last reference, so its death is logged when the node
    // lets it go.
    userObject->release();
    Node* kept = Node::create();
    kept->retain();
    node->addChild(kept);

    LoggingComponent* a = make("a");
    bool userObjectGone = false;
    bool childUnlinked = false;
    a->onExitHook = [&] {
        // Captures the state at the moment onExit runs, which is after the user object is gone and
        // the child is unlinked.
        userObjectGone = deaths == std::vector<std::string>{"userObject"};
        childUnlinked = kept->getParent() == nullptr;
    };
    a->retain();
    const unsigned int refs = a->getReferenceCount();
    node->addComponent(a);
    node->release();

    EXPECT_THAT(log, ElementsAre("a:onEnter", "a:onExit"));
    EXPECT_TRUE(userObjectGone);
    EXPECT_TRUE(childUnlinked);
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), refs);
    a->release();
    kept->release();
}

TEST_F(ComponentTest, AContainerDestroyedDirectlyReleasesWithoutTellingTheComponents)
{
    Node* node = Node::create();
    LoggingComponent* a = make("a");
    const unsigned int refs = a->getReferenceCount();
    {
        // A container built on the stack: add retains, and leaving the scope releases without
        // calling onExit.
        ComponentContainer container(node);
        EXPECT_TRUE(container.isEmpty());
        EXPECT_TRUE(container.add(a));
        EXPECT_FALSE(container.isEmpty());
        EXPECT_EQ(a->getReferenceCount(), refs + 1);
    }
    EXPECT_EQ(a->getReferenceCount(), refs);
    EXPECT_THAT(log, ElementsAre("a:onEnter"));
}

} // namespace
