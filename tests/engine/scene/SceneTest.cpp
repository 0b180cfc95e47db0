/*
 * Checks Scene on the fixture's headless director: what create sets up, how nodes find their
 * scene, adding children, the TransitionScene subtype, and one scene started, framed and purged by
 * the director while a RecordingNode logs the calls it receives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/Scene.h"
#include "scene/TransitionScene.h"

#include "SceneTestSupport.h"

using namespace e2d;
using e2d_test::entriesOf;
using e2d_test::RecordingNode;
using ::testing::ElementsAre;

namespace {

class SceneTest : public e2d_test::EngineFixture
{
protected:
    std::vector<std::string> log;
};

TEST_F(SceneTest, CreateFillsTheWindowCentredOnItsAnchor)
{
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getContentSize().equals(director->getWinSize()));
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    scene->setTag(3);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 3>");

    // The position names the lower-left corner: no offset at the origin.
    scene->setContentSize(Size(320, 568));
    const Mat4& m = scene->getNodeToParentTransform();
    // m[12] and m[13] hold the x and y translation; any shift toward the centre of the 320×568
    // content would show up here.
    EXPECT_FLOAT_EQ(m.m[12], 0.0f);
    EXPECT_FLOAT_EQ(m.m[13], 0.0f);
}

TEST_F(SceneTest, NodesAnswerTheirSceneOnlyWhileAttached)
{
    Scene* scene = Scene::create();
    Node* layer = Node::create();
    Node* node = Node::create();
    layer->addChild(node);
    // The layer has no parent yet, so nothing above node is a scene.
    EXPECT_EQ(node->getScene(), nullptr);

    scene->addChild(layer);
    EXPECT_EQ(scene->getScene(), scene);
    EXPECT_EQ(layer->getScene(), scene);
    EXPECT_EQ(node->getScene(), scene);

    scene->removeChild(layer, true);
    // Removing layer detaches its whole subtree, so node loses its scene too.
    EXPECT_EQ(node->getScene(), nullptr);
}

TEST_F(SceneTest, AddChildWithOneOrTwoArgumentsWorksOnAScene)
{
    Scene* scene = Scene::create();
    Node* a = Node::create();
    Node* b = Node::create();
    a->setName("a");
    scene->addChild(a);
    scene->addChild(b, -1);
    // The sort puts b at z -1 ahead of a at z 0, although a was added first.
    scene->sortAllChildren();
    EXPECT_THAT(scene->getChildren().data(), ElementsAre(b, a));
    EXPECT_EQ(a->getName(), "a");
    EXPECT_EQ(b->getLocalZOrder(), -1);
}

TEST_F(SceneTest, TransitionSceneIsASceneOfItsOwnKind)
{
    Scene* plain = Scene::create();
    // Made with new and released directly, outside the autorelease pool.
    auto* transition = new TransitionScene();
    Scene* asScene = transition;
    EXPECT_NE(dynamic_cast<TransitionScene*>(asScene), nullptr);
    EXPECT_EQ(dynamic_cast<TransitionScene*>(plain), nullptr);
    EXPECT_EQ(transition->getScene(), transition);
    transition->release();
}

TEST_F(SceneTest, TheDirectorEntersVisitsAndPurgesTheRunningScene)
{
    Scene* scene = Scene::create();
    RecordingNode* child = RecordingNode::create("child", &log);
    scene->addChild(child, 0);
    // Scheduled for update, so the second frame logs update before draw.
    child->scheduleUpdate();

    director->runWithScene(scene);
    director->mainLoop();  // the first pass after a start is skipped
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(scene->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_THAT(log, ElementsAre("child:onEnter", "child:onEnterTransitionDidFinish", "child:draw"));

    log.clear();
    frame();
    EXPECT_THAT(log, ElementsAre("child:update", "child:draw"));

    // The purge exits and cleans the scene up. The frames drained the pool, so only the scene
    // holds the child now.
    child->retain();
    log.clear();
    director->end();
    director->mainLoop();
    EXPECT_THAT(entriesOf(log, "child:"), ElementsAre("child:onExit", "child:cleanup"));
    EXPECT_FALSE(child->isRunning());
    // TearDown calls end and mainLoop again, so both pointers are fetched afresh after the purge.
    director = Director::getInstance();
    scheduler = director->getScheduler();
    child->release();
}

} // namespace
