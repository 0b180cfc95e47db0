// The 32 chapter classes: the stage factory makes each from the saved progress with its own
// table, the chapter's listeners go with it, and Medjed 18's crowd loop goes through its two
// virtual operations.
#include <gtest/gtest.h>

#include <new>

// Chapter tables print by their class name in messages, as in every program of these tests.
#include "ChapterTestSupport.h"
#include "ChapterWorld.h"
#include "chapters/ChapterScripts.h"
#include "chapters/ScriptedStageLayer.h"
#include "chapters/Stage3Layer.h"
#include "chapters/act_Medjed/Stage18Layer.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventListenerCustom.h"
#include "core/frame/Director.h"
#include "scene/Scene.h"
#include "story/SaveDataManager.h"
#include "story/StageFactory.h"

namespace chapters_test {

namespace {

using ChapterClassesTest = ChapterFixture;

/** Medjed 18 with its crowd operations written down. */
class CountedMedjed18 : public act_Medjed::Stage18Layer
{
public:
    // Allocates with nothrow new, so a failed allocation gives null, which the test checks; passes
    // false to initChapter, the same flag the Stage18Layer::create(false) call in the listener
    // test uses.
    static CountedMedjed18* create() { return initChapter(new (std::nothrow) CountedMedjed18(), false); }

    // Records the call before running the base operation, so the crowd sound still plays and the
    // audio log can be checked beside this list.
    void playPeopleSE() override
    {
        calls.push_back("play");
        act_Medjed::Stage18Layer::playPeopleSE();
    }
    void stopPeopleSE() override
    {
        calls.push_back("stop");
        act_Medjed::Stage18Layer::stopPeopleSE();
    }

    // The crowd operations in call order, as "play" or "stop"; the test compares the whole list,
    // so an extra or repeated call fails it.
    std::vector<std::string> calls;
};

} // namespace

TEST_F(ChapterClassesTest, TheFactoryMakesEveryChapterFromTheSavedProgressWithItsOwnTable)
{
    // Equal counts, with each script's key checked below, leave no factory key without a script.
    ASSERT_EQ(StageFactory::keyCount(), int(allChapterScripts().size));
    for (const ChapterScript* script : allChapterScripts())
    {
        SCOPED_TRACE(script->className);
        // Writes this script's route, act and letter into slot 0, so the factory is driven only by
        // what it reads back from the saved progress.
        seedSlot(*script);
        StageLayer* made = createStageLayer(SaveDataManager::getActBranch(0),
                                            SaveDataManager::getAct(0),
                                            SaveDataManager::getActBranchRoute(0));
        auto* scripted = dynamic_cast<ScriptedStageLayer*>(made);
        ASSERT_NE(scripted, nullptr);
        // Compares addresses: the layer must hold this script's own table, not another with equal
        // contents.
        EXPECT_EQ(&scripted->script(), script);
        EXPECT_EQ(scripted->getDescription(), std::string("<") + script->className + " | Tag = -1>");
        // Made with the curtain hidden, opaque black, not started.
        EXPECT_FALSE(scripted->getBlackOutLayer()->isVisible());
        EXPECT_EQ(scripted->getColor(), e2d::Color3B(0, 0, 0));
        EXPECT_EQ(scripted->getOpacity(), 255);
        EXPECT_FALSE(scripted->isStarted());
        // The lookup from the save fields to the key must give back the class name.
        EXPECT_EQ(StageFactory::stageKeyFor(script->route, script->act, script->letter),
                  std::string(script->className));
    }
    // Checked once after every chapter is made, so a resource problem in any of them fails this
    // test; describe() gives the details.
    EXPECT_TRUE(watch->clean()) << watch->describe();
}

TEST_F(ChapterClassesTest, CreateShowsTheCurtainWhenAsked)
{
    // true asks for the curtain shown, the opposite of the hidden curtain the factory's layers
    // start with.
    Stage3Layer* shown = Stage3Layer::create(true);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->getBlackOutLayer()->isVisible());
    EXPECT_EQ(&shown->script(), &stage3Script());
}

TEST_F(ChapterClassesTest, TheChaptersListenersGoWithItAndItsChildrensStay)
{
    // Off the scene, so that only the chapter's destruction can take its listeners away.
    act_Medjed::Stage18Layer* stage = act_Medjed::Stage18Layer::create(false);
    ASSERT_NE(stage, nullptr);
    // Held past the step below, whose autorelease drain would otherwise free it, so the later
    // release is the one that ends the stage.
    stage->retain();
    e2d::Node* child = e2d::Node::create();
    // The child is retained too, so it outlives the stage and its listener can still be checked
    // after the stage goes.
    child->retain();
    stage->addChild(child);
    e2d::EventDispatcher* dispatcher = e2d::Director::getInstance()->getEventDispatcher();
    e2d::EventListenerCustom* own = e2d::EventListenerCustom::create("ChapterProbe", [](e2d::EventCustom*) {});
    e2d::EventListenerCustom* childs = e2d::EventListenerCustom::create("ChapterProbe", [](e2d::EventCustom*) {});
    own->retain();
    childs->retain();
    // Scene-graph priority ties each listener to its node, which is what lets the node's
    // destruction unregister it.
    dispatcher->addEventListenerWithSceneGraphPriority(own, stage);
    dispatcher->addEventListenerWithSceneGraphPriority(childs, child);
    ASSERT_TRUE(own->isRegistered());
    step(); // the autorelease pool lets go of the new objects

    stage->release();
    // The release above drops the stage's last reference, and its destruction takes its own
    // listener with it.
    EXPECT_FALSE(own->isRegistered());
    EXPECT_TRUE(childs->isRegistered()) << "a child's listener is the child's own business";
    // The child still lives, so its listener must be removed by hand before the references are
    // dropped.
    dispatcher->removeEventListener(childs);
    own->release();
    childs->release();
    child->release();
}

TEST_F(ChapterClassesTest, MedjedCrowdLoopGoesThroughItsTwoVirtualOperationsAtTheNextStep)
{
    seedSlot(act_Medjed::stage18Script());
    CountedMedjed18* stage = CountedMedjed18::create();
    ASSERT_NE(stage, nullptr);
    conversations.reset(new RecordingConversations(act_Medjed::stage18Script(), world()));
    stage->setConversationDelegate(conversations.get());
    stageScene->addChild(stage, 1, 1);
    stage->gameStart();
    EXPECT_TRUE(stage->calls.empty()) << "the loop starts at the next action step";
    EXPECT_EQ(effectsPlayed("SE_People.mp3"), 0);
    step();
    EXPECT_EQ(stage->calls, std::vector<std::string>{"play"});
    EXPECT_EQ(audio.count("playEffect SE_People.mp3 loop=1"), 1);

    // Ending conversation 10 asks for the crowd to stop, but, as with the start, the call comes
    // only at the next step, so the list still holds one entry.
    stage->endConversation(10);
    EXPECT_EQ(stage->calls.size(), 1u);
    step();
    EXPECT_EQ(stage->calls, (std::vector<std::string>{"play", "stop"}));
    EXPECT_EQ(audio.count("stopEffect 1"), 1) << "the loop's own effect id stops";
    stage->removeFromParent();
}

} // namespace chapters_test
