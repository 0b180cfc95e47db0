/*
 * Checks the text dump of a scene tree. printSceneGraph returns the number of nodes and writes one
 * line per node in child order: the root after a single space, each deeper node after one dash per
 * level. sceneGraphText returns the same text, and an empty string for null.
 */
#include <gtest/gtest.h>

#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/SceneGraph.h"

#include "SceneTestSupport.h"

using namespace e2d;

namespace {

using SceneGraphTest = e2d_test::EngineFixture;

TEST_F(SceneGraphTest, EveryNodeOnALineIndentedByItsDepthInChildOrder)
{
    Scene* scene = Scene::create();
    Layer* first = Layer::create();
    Node* leaf = Node::create();
    first->addChild(leaf, 0, 7);
    scene->addChild(first, 1, 3);
    scene->addChild(Node::create(), 2, 4);
    std::string text;
    // Scene, first, leaf and the tag-4 node make the count of 4.
    EXPECT_EQ(printSceneGraph(&text, scene), 4);
    EXPECT_EQ(text, " " + scene->getDescription() + "\n- " + first->getDescription() + "\n-- " +
                        leaf->getDescription() + "\n- " + scene->getChildByTag(4)->getDescription() +
                        "\n");
    EXPECT_EQ(sceneGraphText(scene), text);
    EXPECT_EQ(sceneGraphText(nullptr), "");
}

} // namespace
