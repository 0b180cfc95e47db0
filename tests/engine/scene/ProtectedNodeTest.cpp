/*
 * Checks ProtectedNode, which keeps a second list of children beside the normal one.
 * RecordingProtectedNode logs its own draw into the same vector its RecordingNode children write
 * to. The fixture's visit clears that vector and walks the tree once, so draws() reads back the
 * drawing order. Other tests read lifecycle entries straight from the log, or the draw flags and
 * displayed values the nodes kept. Every node comes from a create call that autoreleases it, so
 * the pool and the parents it is added to hold it until the fixture drains the pool.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/Log.h"
#include "scene/ProtectedNode.h"

#include "ChildWalkSupport.h"
#include "SceneTestSupport.h"

using namespace e2d;
using e2d_test::RecordingNode;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

/** A protected node that logs its draw and remembers the flags it drew with. */
class RecordingProtectedNode : public ProtectedNode
{
public:
    // Builds, initialises and autoreleases the node. A test that needs it after the current pool
    // is drained must retain it.
    static RecordingProtectedNode* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* node = new RecordingProtectedNode(name, log);
        node->init();
        node->autorelease();
        return node;
    }

    using Node::draw;
    // Unlike RecordingNode, writes to the log without checking the pointer, so a node made with a
    // null log must not be drawn.
    void draw(Renderer*, const Mat4&, uint32_t flags) override
    {
        _log->push_back(_nodeName + ":draw");
        lastDrawFlags = flags;
    }

    // Flags of the latest draw; the transform-mark test reads FLAGS_TRANSFORM_DIRTY from it.
    uint32_t lastDrawFlags = 0;

private:
    RecordingProtectedNode(std::string name, std::vector<std::string>* log)
        : _nodeName(std::move(name)), _log(log)
    {
    }

    std::string _nodeName;
    std::vector<std::string>* _log;
};

class ProtectedNodeTest : public e2d_test::EngineFixture
{
protected:
    RecordingNode* make(const std::string& name) { return RecordingNode::create(name, &log); }
    RecordingProtectedNode* makeProtected(const std::string& name)
    {
        return RecordingProtectedNode::create(name, &log);
    }

    // Keeps only entries that end in ":draw" and cuts that suffix off, so "p:draw" becomes "p".
    // Lifecycle entries in the same log are skipped.
    std::vector<std::string> draws() const
    {
        std::vector<std::string> out;
        for (const std::string& entry : log)
        {
            // The length must exceed 5 so that a name stands before the suffix; a bare ":draw" is
            // skipped.
            if (entry.size() > 5 && entry.compare(entry.size() - 5, 5, ":draw") == 0)
                out.push_back(entry.substr(0, entry.size() - 5));
        }
        return out;
    }

    void visit(Node* node)
    {
        log.clear();
        // Visits from the root with an identity transform and no parent flags. The renderer
        // argument is ignored by both recording draws.
        node->visit(nullptr, Mat4::IDENTITY, 0);
    }

    std::vector<std::string> log;
};

TEST_F(ProtectedNodeTest, DrawingOrderInterleavesBothListsBySign)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, int>> normal;
        std::vector<std::pair<std::string, int>> guarded;
        std::vector<std::string> expected;
    };
    // Each case gives the normal and protected children as name and z, then the expected draw
    // order. Together the cases fix the rule: normal children below 0, then protected children
    // below 0, then the node itself, then protected children at 0 or above, then normal children
    // at 0 or above. Each group is sorted by z, with ties kept in order of addition. So a normal
    // child at -1 still draws before a protected one at -5.
    const std::vector<Case> cases = {
        {"both at 0: protected first", {{"n", 0}}, {{"p", 0}}, {"W", "p", "n"}},
        {"protected -1 after normal -5", {{"n", -5}}, {{"p", -1}}, {"n", "p", "W"}},
        {"normal -1 still before protected -5", {{"n", -1}}, {{"p", -5}}, {"n", "p", "W"}},
        {"all four signs",
         {{"n+", 2}, {"n-", -2}},
         {{"p+", 1}, {"p-", -1}},
         {"n-", "p-", "W", "p+", "n+"}},
        {"each list sorted by z then arrival",
         {{"n1", 1}, {"n0", 0}, {"n0b", 0}},
         {{"p3", 3}, {"p-3", -3}, {"p-4", -4}},
         {"p-4", "p-3", "W", "p3", "n0", "n0b", "n1"}},
        {"protected only", {}, {{"p", -1}, {"q", 0}}, {"p", "W", "q"}},
        {"nothing", {}, {}, {"W"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh widget per case, so children from earlier cases never mix in.
        RecordingProtectedNode* widget = makeProtected("W");
        for (const auto& child : c.normal)
            widget->addChild(make(child.first), child.second);
        for (const auto& child : c.guarded)
            widget->addProtectedChild(make(child.first), child.second);
        visit(widget);
        EXPECT_THAT(draws(), ElementsAreArray(c.expected));
    }
}

TEST_F(ProtectedNodeTest, ProtectedChildrenStayOutOfTheNormalOperations)
{
    RecordingProtectedNode* widget = makeProtected("W");
    RecordingNode* normal = make("n");
    RecordingNode* guarded = make("p");
    guarded->setName("background");
    widget->addChild(normal, 0, 7);
    widget->addProtectedChild(guarded, 0, 7);

    // Both children carry tag 7, yet the protected one is absent from getChildren and from
    // getChildByTag.
    EXPECT_THAT(widget->getChildren().data(), ElementsAre(normal));
    EXPECT_EQ(widget->getChildByTag(7), normal);
    EXPECT_EQ(widget->getProtectedChildByTag(7), guarded);
    EXPECT_EQ(widget->getProtectedChildByTag(8), nullptr);
    EXPECT_EQ(guarded->getParent(), widget);
    EXPECT_EQ(guarded->getName(), "background") << "the name is left as it was";
    EXPECT_EQ(guarded->getTag(), 7);

    // Clearing the normal list leaves the protected list as it was.
    widget->removeAllChildren();
    EXPECT_EQ(widget->getChildrenCount(), 0);
    EXPECT_THAT(widget->getProtectedChildren().data(), ElementsAre(guarded));

    // The pool has not been drained since the node was removed above, so it is still alive and can
    // be added again.
    widget->addChild(normal);
    widget->removeAllProtectedChildren();
    EXPECT_TRUE(widget->getProtectedChildren().empty());
    EXPECT_THAT(widget->getChildren().data(), ElementsAre(normal));
    EXPECT_EQ(guarded->getParent(), nullptr);
}

TEST_F(ProtectedNodeTest, RemovalByNodeAndTagRunsExitAndCleanup)
{
    RecordingProtectedNode* widget = makeProtected("W");
    // Entered by hand so that the widget counts as running; children added to it then receive
    // onEnter during the add.
    widget->onEnter();
    RecordingNode* a = make("a");
    RecordingNode* b = make("b");
    RecordingNode* stranger = make("s");
    log.clear();
    widget->addProtectedChild(a, 0, 1);
    widget->addProtectedChild(b, 0, 2);
    EXPECT_THAT(log, ElementsAre("a:onEnter", "b:onEnter")) << "a running node enters them at once";
    EXPECT_TRUE(a->isRunning());

    log.clear();
    // A node that is not a child and an unknown tag are both ignored, and neither call logs
    // anything.
    widget->removeProtectedChild(stranger);
    widget->removeProtectedChildByTag(9);
    EXPECT_THAT(log, IsEmpty());

    // With cleanup false only the exit calls run; removal by tag below adds cleanup as well.
    widget->removeProtectedChild(a, false);
    EXPECT_THAT(log, ElementsAre("a:onExitTransitionDidStart", "a:onExit"));
    log.clear();
    widget->removeProtectedChildByTag(2);
    EXPECT_THAT(log, ElementsAre("b:onExitTransitionDidStart", "b:onExit", "b:cleanup"));
    EXPECT_TRUE(widget->getProtectedChildren().empty());
    // Balances the onEnter above before the fixture tears down.
    widget->onExit();
}

TEST_F(ProtectedNodeTest, LifecycleAndCleanupReachBothLists)
{
    RecordingProtectedNode* widget = makeProtected("W");
    widget->addChild(make("n"));
    widget->addProtectedChild(make("p"));
    widget->onEnter();
    widget->onEnterTransitionDidFinish();
    widget->onExitTransitionDidStart();
    widget->onExit();
    widget->cleanup();
    // At every lifecycle step the normal child is called before the protected child, and cleanup
    // reaches both.
    EXPECT_THAT(log, ElementsAre("n:onEnter", "p:onEnter", "n:onEnterTransitionDidFinish",
                                 "p:onEnterTransitionDidFinish", "n:onExitTransitionDidStart",
                                 "p:onExitTransitionDidStart", "n:onExit", "p:onExit",
                                 "n:cleanup", "p:cleanup"));

    // Added while the widget's transition has finished: both enter calls.
    widget->onEnter();
    widget->onEnterTransitionDidFinish();
    log.clear();
    // In the removal test the widget had only entered, so its children got onEnter alone; here its
    // transition has also finished, so both calls follow.
    widget->addProtectedChild(make("late"));
    EXPECT_THAT(log, ElementsAre("late:onEnter", "late:onEnterTransitionDidFinish"));
    widget->onExit();
}

TEST_F(ProtectedNodeTest, ProtectedWalksSurviveAChildChangingItsSiblings)
{
    // The shared check receives a factory that wires each ChildList operation to the protected
    // list of a fresh ProtectedNode, so the same walk checks run against that list. Removal passes
    // false, so removed children get no cleanup call.
    e2d_test::expectWalksSurviveSiblingChanges([] {
        e2d_test::ChildList list;
        ProtectedNode* parent = ProtectedNode::create();
        list.parent = parent;
        list.add = [parent](Node* child) { parent->addProtectedChild(child); };
        list.remove = [parent](Node* child) { parent->removeProtectedChild(child, false); };
        list.removeAll = [parent] { parent->removeAllProtectedChildren(); };
        list.children = [parent]() -> const Vector<Node*>& {
            return parent->getProtectedChildren();
        };
        return list;
    });
}

TEST_F(ProtectedNodeTest, AddingSetsNoTransformMarkOnTheNode)
{
    RecordingProtectedNode* widget = makeProtected("W");
    // A first visit settles whatever marks the new widget carries, so the next visit shows only
    // what the add did.
    visit(widget);
    widget->addProtectedChild(make("p"));
    visit(widget);
    // Adding a protected child leaves FLAGS_TRANSFORM_DIRTY out of the flags that reach draw.
    // Adding a normal child below puts it in.
    EXPECT_EQ(widget->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY, 0u);

    widget->addChild(make("n"));
    visit(widget);
    EXPECT_NE(widget->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY, 0u);
}

TEST_F(ProtectedNodeTest, AVisitedProtectedNodeGoesBeforeSiblingsOfEqualZ)
{
    RecordingNode* parent = make("P");
    RecordingNode* earlier = make("earlier");
    parent->addChild(earlier, 0);
    RecordingProtectedNode* widget = makeProtected("W");
    parent->addChild(widget, 0);
    visit(parent);
    EXPECT_THAT(draws(), ElementsAre("P", "earlier", "W"));
    // Both children of P sit at z 0, so only arrival decides their order. The widget reports
    // arrival 0 after the visit, and the re-sort below places it ahead of earlier, so earlier's
    // arrival is above 0.
    EXPECT_EQ(widget->getOrderOfArrival(), 0);

    // The next add re-sorts the parent: the widget's arrival 0 puts it first.
    parent->addChild(make("later"), 0);
    visit(parent);
    EXPECT_THAT(draws(), ElementsAre("P", "W", "earlier", "later"));
}

TEST_F(ProtectedNodeTest, ReorderProtectedChildTakesAFreshArrival)
{
    RecordingProtectedNode* widget = makeProtected("W");
    RecordingNode* a = make("a");
    RecordingNode* b = make("b");
    widget->addProtectedChild(a, 1);
    widget->addProtectedChild(b, 1);
    // Reordering to the same z still gives a a new arrival, so it moves behind b. SpriteBatchNode
    // keeps the old arrival in the same case.
    widget->reorderProtectedChild(a, 1);
    visit(widget);
    EXPECT_THAT(draws(), ElementsAre("W", "b", "a"));
    // At -1, a draws before the widget itself, while b at 1 still draws after it.
    widget->reorderProtectedChild(a, -1);
    visit(widget);
    EXPECT_THAT(draws(), ElementsAre("a", "W", "b"));
}

TEST_F(ProtectedNodeTest, CascadeReachesBothListsAndSwitchingOffResetsBoth)
{
    struct Case
    {
        const char* name;
        bool opacity;  // else colour
    };
    // The same scene is built twice, once checking opacity and once checking colour.
    for (const Case& c : {Case{"opacity", true}, Case{"colour", false}})
    {
        SCOPED_TRACE(c.name);
        RecordingProtectedNode* widget = makeProtected("W");
        RecordingNode* normal = make("n");
        RecordingNode* guarded = make("p");
        widget->addChild(normal);
        widget->addProtectedChild(guarded);
        if (c.opacity)
        {
            widget->setCascadeOpacityEnabled(true);
            // Cascading is switched on before the value is set, so 128 reaches the children of
            // both lists.
            widget->setOpacity(128);
            EXPECT_EQ(normal->getDisplayedOpacity(), 128);
            EXPECT_EQ(guarded->getDisplayedOpacity(), 128);
            // A child added later takes the cascaded value too.
            RecordingNode* late = make("late");
            widget->addProtectedChild(late);
            EXPECT_EQ(late->getDisplayedOpacity(), 128);

            // Switching cascade off resets each displayed opacity to 255, including that of the
            // child added late.
            widget->setCascadeOpacityEnabled(false);
            EXPECT_EQ(normal->getDisplayedOpacity(), 255);
            EXPECT_EQ(guarded->getDisplayedOpacity(), 255);
            EXPECT_EQ(late->getDisplayedOpacity(), 255);
        }
        else
        {
            const Color3B tint(128, 64, 255);
            widget->setCascadeColorEnabled(true);
            widget->setColor(tint);
            EXPECT_EQ(normal->getDisplayedColor(), tint);
            EXPECT_EQ(guarded->getDisplayedColor(), tint);

            widget->setCascadeColorEnabled(false);
            EXPECT_EQ(normal->getDisplayedColor(), Color3B::WHITE);
            EXPECT_EQ(guarded->getDisplayedColor(), Color3B::WHITE);
        }
        // updateColor ran on the protected child, so the cascaded changes reached it just as they
        // would reach vertices.
        EXPECT_GT(guarded->colorUpdates, 0);
    }
}

TEST_F(ProtectedNodeTest, DestroyedNodeClearsTheLinksOfProtectedChildrenKeptElsewhere)
{
    // Made with a null log; it is never drawn, so nothing writes to that log.
    auto* widget = RecordingProtectedNode::create("W", nullptr);
    widget->retain();
    RecordingNode* kept = make("kept");
    kept->retain();
    widget->addProtectedChild(kept);
    // Draining the pool takes the widget from 2 references to 1, so the release below brings it to
    // 0 and destroys it; kept should then be left with only this test's retain.
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();
    widget->release();
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST_F(ProtectedNodeTest, NullAndSelfAreRefusedWithALogLine)
{
    RecordingProtectedNode* widget = makeProtected("W");
    std::vector<std::string> lines;
    // The lambda holds a reference to the local vector, so the observer is reset below, before
    // that vector goes out of scope.
    setLogLineObserver([&lines](const char* line) { lines.push_back(line); });
    widget->addProtectedChild(nullptr);
    widget->addProtectedChild(nullptr, 1);
    widget->addProtectedChild(nullptr, 1, 2);
    widget->addProtectedChild(widget);
    widget->addProtectedChild(widget, 1);
    widget->addProtectedChild(widget, 1, 2);
    setLogLineObserver(nullptr);
    // One log line per refused call: three overloads, each tried with null and with the widget
    // itself.
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_TRUE(widget->getProtectedChildren().empty());
    EXPECT_EQ(widget->getParent(), nullptr);
}

} // namespace
