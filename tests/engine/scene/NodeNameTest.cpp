#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/AutoreleasePool.h"
#include "core/base/Log.h"
#include "scene/Node.h"

#include "SceneTestSupport.h"

using namespace e2d;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class NodeNameTest : public e2d_test::EngineFixture
{
protected:
    /** A node named `name` under `parent` (or alone). */
    Node* add(Node* parent, const std::string& name)
    {
        Node* node = Node::create();
        node->setName(name);
        if (parent)
            parent->addChild(node);
        label[node] = name;
        return node;
    }

    /** The same, shown as `shownAs` in what the walks saw (to tell equal names apart). */
    Node* add(Node* parent, const std::string& name, const std::string& shownAs)
    {
        Node* node = add(parent, name);
        label[node] = shownAs;
        return node;
    }

    /** The names of the nodes the callback saw, the walk going on while `stopAt` is not hit. */
    std::vector<std::string> walk(Node* root, const std::string& path, int stopAfter = -1)
    {
        std::vector<std::string> seen;
        root->enumerateChildren(path, [&](Node* node) {
            seen.push_back(describe(node));
            return static_cast<int>(seen.size()) == stopAfter;
        });
        return seen;
    }

    /** The node's name with its parent's, "parent.name", to tell equal names apart. */
    std::string describe(Node* node)
    {
        Node* parent = node->getParent();
        return (parent ? label[parent] : std::string("?")) + "." + label[node];
    }

    std::map<Node*, std::string> label;
};

TEST_F(NodeNameTest, GetChildByNameComparesHashLengthAndBytes)
{
    Node* parent = add(nullptr, "root");
    Node* first = add(parent, "button");
    Node* second = add(parent, "button");
    Node* sameLength = add(parent, "buttoN");
    Node* unnamed = Node::create();
    parent->addChild(unnamed);

    struct Case
    {
        const char* name;
        Node* expected;
    };
    const Case cases[] = {
        {"button", first},  // two equal names: the first in the current order
        {"buttoN", sameLength},
        {"buttonx", nullptr},
        {"butto", nullptr},
        {"", unnamed},      // an empty name finds only the child without a name
        {"root", nullptr},  // not the node itself
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parent->getChildByName(c.name), c.expected);
    }

    // Without an unnamed child, the empty name finds nothing.
    parent->removeChild(unnamed);
    EXPECT_EQ(parent->getChildByName(""), nullptr);

    // Sorting changes which equal name comes first.
    second->setLocalZOrder(-1);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildByName("button"), second);

    // A renamed node is found under its new name only.
    first->setName("other");
    EXPECT_EQ(parent->getChildByName("other"), first);
}

TEST_F(NodeNameTest, RemoveChildByNameRemovesTheFirstMatch)
{
    Node* parent = add(nullptr, "root");
    Node* first = add(parent, "a");
    Node* second = add(parent, "a");
    Node* other = add(parent, "b");
    parent->removeChildByName("a");
    EXPECT_THAT(parent->getChildren().data(), ElementsAre(second, other));
    EXPECT_EQ(first->getParent(), nullptr);
    parent->removeChildByName("missing");
    EXPECT_EQ(parent->getChildrenCount(), 2);
}

TEST_F(NodeNameTest, EnumerateChildrenPathTable)
{
    // root
    // ├── item
    // │   ├── item
    // │   │   └── item
    // │   └── button
    // ├── item2
    // ├── item23
    // ├── panel
    // │   ├── button
    // │   └── label
    // ├── panel
    // │   └── button
    // ├── x        (one-character name)
    // ├── "//"
    // └── ""       three unnamed nodes, one below the other
    Node* root = add(nullptr, "root");
    Node* item = add(root, "item");
    Node* inner = add(item, "item");
    add(inner, "item");
    add(item, "button");
    add(root, "item2");
    add(root, "item23");
    Node* panel1 = add(root, "panel", "panel1");
    add(panel1, "button");
    add(panel1, "label");
    Node* panel2 = add(root, "panel", "panel2");
    add(panel2, "button");
    add(root, "x");
    add(root, "//");
    Node* e1 = add(root, "", "e1");
    Node* e2 = add(e1, "", "e2");
    add(e2, "", "e3");

    struct Case
    {
        const char* path;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"item", {"root.item"}},
        {"item[0-9]+", {"root.item2", "root.item23"}},
        {"item.*", {"root.item", "root.item2", "root.item23"}},
        {"panel/button", {"panel1.button", "panel2.button"}},
        {"panel/.*", {"panel1.button", "panel1.label", "panel2.button"}},
        // Depth first, parents before their children.
        {"//item", {"root.item", "item.item", "item.item"}},
        {"//button", {"item.button", "panel1.button", "panel2.button"}},
        {"//item/button", {"item.button"}},
        // One level up, through any alphanumeric name, then down again.
        {"button/..", {"item.button", "panel1.button", "panel2.button"}},
        {"//label/..", {"panel1.label"}},
        // One and two characters are taken as they stand: "//" is three empty levels, not a
        // search of the subtree, and no level matches the name "//".
        {"x", {"root.x"}},
        {"//", {"e2.e3"}},
        {"/", {"e1.e2"}},
        {"", {"root.e1"}},
        {"missing", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_THAT(walk(root, c.path), ElementsAreArray(c.expected));
    }
}

TEST_F(NodeNameTest, ACallbackReturningTrueEndsTheWholeWalk)
{
    Node* root = add(nullptr, "root");
    Node* a = add(root, "a");
    add(a, "leaf");
    Node* b = add(root, "b");
    add(b, "leaf");
    add(root, "leaf");

    EXPECT_THAT(walk(root, "//leaf"), ElementsAre("root.leaf", "a.leaf", "b.leaf"));
    EXPECT_THAT(walk(root, "//leaf", 1), ElementsAre("root.leaf"));
    EXPECT_THAT(walk(root, "//leaf", 2), ElementsAre("root.leaf", "a.leaf"));
    EXPECT_THAT(walk(root, ".*/leaf", 1), ElementsAre("a.leaf"));
}

TEST_F(NodeNameTest, InvalidExpressionsAndEmptyCallbacksAreRefusedWithALogLine)
{
    Node* root = add(nullptr, "root");
    Node* panel = add(root, "panel");
    add(panel, "button");

    std::vector<std::string> lines;
    setLogLineObserver([&lines](const char* line) { lines.push_back(line); });
    int calls = 0;
    const char* invalid[] = {"item[", "panel/(", "//a)", "*"};
    for (const char* path : invalid)
    {
        SCOPED_TRACE(path);
        lines.clear();
        root->enumerateChildren(path, [&](Node*) {
            ++calls;
            return false;
        });
        EXPECT_EQ(lines.size(), 1u);
    }
    lines.clear();
    root->enumerateChildren("panel", std::function<bool(Node*)>());
    EXPECT_EQ(lines.size(), 1u);
    setLogLineObserver(nullptr);
    EXPECT_EQ(calls, 0);
}

TEST_F(NodeNameTest, TheCallbackMayRemoveNodesWhileTheWalkGoesOn)
{
    // Every match still in the tree when the walk reaches it is called once; nothing removed is
    // read again. The tree is held by the root alone, so that a removed node is freed at once.
    struct Case
    {
        const char* name;
        const char* path;
        std::function<void(Node* root, Node* match)> change;
        std::vector<std::string> expectedCalls;
        std::vector<std::string> expectedLeft;
    };
    const std::vector<Case> cases = {
        {"each match removes itself", "item[0-9]",
         [](Node*, Node* match) { match->removeFromParent(); },
         {"root.item1", "root.item2", "root.item3", "root.item4"},
         {"other"}},
        {"the first match removes the next", "item[0-9]",
         [](Node* root, Node* match) {
             if (match->getName() == "item1")
                 root->removeChildByName("item2");
         },
         {"root.item1", "root.item3", "root.item4"},
         {"item1", "item3", "item4", "other"}},
        {"a later match removes the first", "item[0-9]",
         [](Node* root, Node* match) {
             if (match->getName() == "item3")
                 root->removeChildByName("item1");
         },
         {"root.item1", "root.item2", "root.item3", "root.item4"},
         {"item2", "item3", "item4", "other"}},
        {"the first match removes every child", "item[0-9]",
         [](Node* root, Node*) { root->removeAllChildren(); },
         {"root.item1"},
         {}},
        {"a match under a panel takes the panel out of the tree", "//leaf",
         [](Node*, Node* match) {
             if (match->getParent()->getParent())
                 match->getParent()->removeFromParent();
         },
         {"panel1.leaf", "panel1.leaf", "panel2.leaf"},
         {"item1", "item2", "item3", "item4", "other"}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Node* root = add(nullptr, "root");
        for (const char* name : {"item1", "item2", "item3", "item4"})
            add(root, name);
        if (std::string(c.path) == "//leaf")
        {
            for (const char* panel : {"panel1", "panel2"})
            {
                Node* node = add(root, "panel", panel);
                add(node, "leaf");
                if (panel == std::string("panel1"))
                    add(node, "leaf");
            }
        }
        add(root, "other");
        root->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();

        std::vector<std::string> calls;
        root->enumerateChildren(c.path, [&](Node* match) {
            calls.push_back(describe(match));
            c.change(root, match);
            return false;
        });
        EXPECT_THAT(calls, ElementsAreArray(c.expectedCalls));
        std::vector<std::string> left;
        for (Node* child : root->getChildren())
            left.push_back(child->getName());
        EXPECT_THAT(left, ElementsAreArray(c.expectedLeft));
        root->release();
    }
}

} // namespace
