// What the scripted chapter does for a table's steps beyond the chapter base's own operations:
// the white stage, the crowd loop, the effect-sound sequence, the figure behind a character and
// the spotlight.
#include <gtest/gtest.h>

#include "scene/ClippingNode.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "foundation/base/__String.h"
#include "story/DictionaryObject.h"
#include "story/SaveDataManager.h"
#include "support/game/ScriptedTestStage.h"
#include "StageTestSupport.h"

namespace {

using namespace e2d_test;

// The script's step lists are all empty, so the stage does only what each test calls on it.
const ChapterScript kEmpty = {"Stage9Layer", "act9.plist", 9, 0, "", {}, 10,
                              {}, {}, {}, {}, {}, {}, {}, {}};

class ScriptedStageTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A red background image and a sheet of two solid frames are written into the pack. The
        // pixel checks can then tell the background, the character and the white stage apart.
        writeRedBackground(pack);
        loadSheet("scripted_test.plist", {{"main_chara_2_1.png", 100, 200, e2d::Color4B(0, 255, 0, 255)},
                                          {"main_medjed.png", 48, 48, e2d::Color4B(255, 255, 255, 255)}});
        stage = ScriptedTestStage::create(kEmpty, false);
        scene->addChild(stage, 1, 1);
        // One frame lets the new stage enter the scene before any test calls it.
        step();
    }

    ScriptedTestStage* stage = nullptr;
};

TEST_F(ScriptedStageTest, TheWhiteOutFadesTheBackgroundAwayOverTheWhiteStage)
{
    stage->setBackImage(1, 1);
    stage->whiteOut();
    // whiteOut turns the stage's own colour white at once. The background fades out over it
    // afterwards.
    EXPECT_EQ(stage->getColor(), e2d::Color3B::WHITE);
    stepSeconds(0.7f);
    EXPECT_NE(stage->getChildByTag(StageLayer::kTagBack), nullptr);
    stepSeconds(0.1f);
    // The background is still there at 0.7 s and gone by 0.8 s, leaving the white stage visible at
    // the window's centre.
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagBack), nullptr);
    EXPECT_TRUE(pixelNear(160, 284, kWhite));

    stage->setBackImage(1, 1);
    stage->setWhiteStage();
    step();
    // setWhiteStage alone does not remove a background.
    EXPECT_NE(stage->getChildByTag(StageLayer::kTagBack), nullptr) << "a white stage alone";
}

TEST_F(ScriptedStageTest, TheCrowdLoopChangesAtTheNextActionStepNotInTheCall)
{
    audio.clear();
    stage->setCrowdLoop("SE_People.mp3", true);
    // The call only books the change. No effect plays until the stage's next action steps, two
    // frames later.
    EXPECT_EQ(audio.count("playEffect"), 0);
    step(2);
    EXPECT_EQ(audio.count("playEffect SE_People.mp3 loop=1"), 1);
    stage->setCrowdLoop("SE_People.mp3", false);
    // Stopping the loop is booked the same way and takes effect two frames later.
    EXPECT_EQ(audio.count("stopEffect"), 0);
    step(2);
    EXPECT_EQ(audio.count("stopEffect"), 1);
}

TEST_F(ScriptedStageTest, EffectSoundsPlayThreeTimesWithTheirGaps)
{
    audio.clear();
    stage->playEffectSounds("SE_Dustbox.mp3", 0.4f, 0.6f);
    stepSeconds(0.05f);
    // The first play comes at once, the second after the 0.4 s gap, and the third after the
    // further 0.6 s.
    EXPECT_EQ(audio.count("playEffect SE_Dustbox.mp3"), 1);
    stepSeconds(0.4f);
    EXPECT_EQ(audio.count("playEffect SE_Dustbox.mp3"), 2);
    stepSeconds(0.6f);
    EXPECT_EQ(audio.count("playEffect SE_Dustbox.mp3"), 3);
}

TEST_F(ScriptedStageTest, AFigureStandsBehindTheCharacterOnlyWhenThereIsOne)
{
    stage->addFigureBehindCharacter("main_chara_2_1.png");
    // With no character sprite on the stage, the call adds nothing.
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagCharacter), nullptr);
    DictionaryObject* line = DictionaryObject::create();
    line->setObject(e2d::__String::create("1"), "IMAGE1");
    // The line's IMAGE1 field puts a character sprite on the stage, so the next call has something
    // to stand behind.
    stage->showCharacterPicture(20, 0, 2, line);
    stage->addFigureBehindCharacter("main_chara_2_1.png");
    e2d::Sprite* character = stage->getSpriteByTag(StageLayer::kTagCharacter);
    ASSERT_NE(character, nullptr);
    ASSERT_EQ(character->getChildrenCount(), 1);
    e2d::Node* figure = character->getChildren().at(0);
    EXPECT_EQ(figure->getLocalZOrder(), -1);
    EXPECT_EQ(figure->getAnchorPoint(), e2d::Vec2(0.5f, 0.0f));
    // The figure is the character's only child. At z −1 it draws behind the character, anchored at
    // its bottom middle, 35 points along.
    EXPECT_EQ(figure->getPosition(), e2d::Vec2(35.0f, 0.0f));
}

TEST_F(ScriptedStageTest, TheSpotlightGrowsHoldsAndOpensThenItsMaskGoes)
{
    // The three times are the grow, hold and open phases, 0.5 s in all.
    stage->showSpotlight("main_medjed.png", 0.2f, 0.1f, 0.2f);
    auto* clipping = dynamic_cast<e2d::ClippingNode*>(stage->getChildByTag(StageLayer::kTagStencil));
    ASSERT_NE(clipping, nullptr);
    e2d::Node* stencil = clipping->getStencil();
    stepSeconds(0.25f);
    // At 0.25 s the stencil has grown and holds at scale 3, and the mask is still a child of the
    // clipping node.
    EXPECT_FLOAT_EQ(stencil->getScale(), 3.0f);
    EXPECT_EQ(clipping->getChildrenCount(), 1);
    stepSeconds(0.35f);
    EXPECT_FLOAT_EQ(stencil->getScale(), 10.0f);
    EXPECT_NEAR(stencil->getPositionY(), -284.0f, 0.01f);
    // By 0.6 s all three phases are over: the stencil is at scale 10 and y −284, and the mask has
    // removed itself.
    EXPECT_EQ(clipping->getChildrenCount(), 0) << "the mask removed itself";
}

TEST_F(ScriptedStageTest, WithoutAGameLayerNoConversationPlays)
{
    // This stage sits directly in the scene, not under a game layer, so no conversation can start.
    EXPECT_FALSE(stage->playConversation(10));
    stage->saveConversationPosition(1000, 0);
    // Saving the position still writes slot 0's conversation and line.
    EXPECT_EQ(SaveDataManager::getConversationID(0), 1000);
    EXPECT_EQ(SaveDataManager::getConversationBranchID(0), 0);
}

} // namespace
