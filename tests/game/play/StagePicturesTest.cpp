// The chapter base's pictures, read back as pixels: the curtain and its times, backgrounds,
// characters and their overlays, stills with their backing, the album unlock, the stencil mask and
// the particles.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/actions/ActionInterval.h"
#include "core/base/__String.h"
#include "scene/ClippingNode.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "screens/VisibleRect.h"
#include "story/DictionaryObject.h"
#include "story/SaveDataManager.h"
#include "support/LogLines.h"
#include "support/ParticleListWriter.h"
#include "StageTestSupport.h"

namespace {

using namespace e2d_test;

// Each picture source gets a colour of its own, so one pixel read tells which picture is on top at
// that point.
constexpr Rgba kBackFile{255, 0, 0, 255};
constexpr Rgba kBackSheetA{0, 255, 0, 255};
constexpr Rgba kBackSheetB{0, 0, 255, 255};
constexpr Rgba kCharacter{255, 255, 0, 255};
constexpr Rgba kOverlay{255, 0, 255, 255};
constexpr Rgba kStill{0, 128, 255, 255};
constexpr Rgba kWhiteLogo{0, 255, 255, 255};

// Turns a table colour into the fill colour of a sheet frame.
e2d::Color4B colour(const Rgba& rgba)
{
    return e2d::Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

class StagePicturesTest : public ScreenFixture
{
protected:
    // Writes the red background file that setBackImage(1, 1) loads, in these tests, and a sheet of
    // plain-coloured frames. The 320 × 568 backgrounds fill the window, so (160, 284) is its
    // centre. The 48 × 48 white frame serves the stencil test.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        writeRedBackground(pack);
        loadSheet("stage_test.plist",
                  {{"main_back_2_1.png", 320, 568, colour(kBackSheetA)},
                   {"main_back_2_2.png", 320, 568, colour(kBackSheetB)},
                   {"main_chara_5_2.png", 100, 200, colour(kCharacter)},
                   {"main_chara_5_11.png", 40, 40, colour(kOverlay)},
                   {"main_still_1_1.png", 160, 200, colour(kStill)},
                   {"main_logo_fin.png", 120, 60, colour(kWhiteLogo)},
                   {"main_medjed.png", 48, 48, e2d::Color4B(255, 255, 255, 255)}});
        stage = ProbeStage::create();
        ASSERT_NE(stage, nullptr);
        scene->addChild(stage, 1, 1);
        step();
    }

    /** A scenario line of text fields, as the scenario reader gives them. */
    static e2d::__Dictionary* line(std::initializer_list<std::pair<const char*, const char*>> fields)
    {
        // Every field is kept as a string, the form a scenario line has, even the numbers.
        DictionaryObject* entry = DictionaryObject::create();
        for (const auto& field : fields)
            entry->setObject(e2d::__String::create(field.second), field.first);
        return entry;
    }

    // The black-out layer, which the curtain tests show and hide over the pictures.
    e2d::LayerColor* curtain() const { return stage->getBlackOutLayer(); }

    ProbeStage* stage = nullptr;
};

// Two sheet backgrounds share one sprite, whose frame is swapped; loading the file background puts
// a new sprite in the place of the old one.
TEST_F(StagePicturesTest, SheetBackgroundsSwapOntoOneSpriteAndAFileReplacesIt)
{
    stage->setBackImage(2, 1);
    e2d::Sprite* first = stage->getSpriteByTag(StageLayer::kTagBack);
    ASSERT_NE(first, nullptr);
    // The retain keeps the first sprite alive after it leaves the stage, so its parent can still
    // be checked; released at the end.
    first->retain();
    step();
    EXPECT_TRUE(pixelNear(160, 284, kBackSheetA));

    stage->setBackImage(2, 2);
    step();
    EXPECT_EQ(stage->getSpriteByTag(StageLayer::kTagBack), first);
    EXPECT_TRUE(pixelNear(160, 284, kBackSheetB));

    stage->setBackImage(1, 1);
    step();
    EXPECT_EQ(first->getParent(), nullptr) << "a file replaces the sprite";
    EXPECT_NE(stage->getSpriteByTag(StageLayer::kTagBack), nullptr);
    EXPECT_TRUE(pixelNear(160, 284, kBackFile));
    first->release();
}

// The missing background file still removes the one shown before it, so the window is black, and
// the file's name is logged once.
TEST_F(StagePicturesTest, AMissingBackgroundLeavesTheStageBlackWithOneLogLine)
{
    stage->setBackImage(1, 1);
    LogLines log;
    stage->setBackImage("main_back_9_9.png");
    step();
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagBack), nullptr);
    EXPECT_TRUE(pixelNear(160, 284, kBlack));
    EXPECT_EQ(log.countContaining("main_back_9_9.png"), 1) << log.joined();
}

// Character 105 and IMAGE1 "2" show the frame main_chara_5_2.png, which is 100 × 200 at scale 1
// (568 / 568), anchored at its bottom centre.
TEST_F(StagePicturesTest, AMaskedSpeakerUsesThePictureOfItsNumberBelowHundred)
{
    stage->setBackImage(1, 1);
    stage->showCharacter(10, 0, 105, line({{"IMAGE1", "2"}}));
    step();
    e2d::Sprite* character = stage->getSpriteByTag(StageLayer::kTagCharacter);
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->getChildren().empty()) << "no overlay without IMAGE2 or IMAGE3";
    EXPECT_FLOAT_EQ(character->getScale(), 568.0f / 568.0f);
    EXPECT_EQ(character->getAnchorPoint(), e2d::Vec2(0.5f, 0.0f));
    // Standing on the bottom centre: 100 wide, 200 high.
    EXPECT_TRUE(pixelNear(160, 5, kCharacter));
    EXPECT_TRUE(pixelNear(160, 195, kCharacter));
    EXPECT_TRUE(pixelNear(160, 205, kBackFile));
    EXPECT_TRUE(pixelNear(105, 100, kBackFile));
}

// IMAGE2 "11" sets the 40 × 40 overlay at the character's middle, (160, 100), so (130, 20) still
// shows the character. With SHADOW "1" the character and overlay draw black, while the background
// above them keeps its colour.
TEST_F(StagePicturesTest, AShadowLineShowsTheCharacterAndItsOverlaysInBlack)
{
    stage->setBackImage(1, 1);
    stage->showCharacter(10, 0, 5, line({{"IMAGE1", "2"}, {"IMAGE2", "11"}}));
    step();
    EXPECT_TRUE(pixelNear(160, 100, kOverlay)) << "the overlay sits at the middle";
    EXPECT_TRUE(pixelNear(130, 20, kCharacter));

    stage->showCharacter(10, 1, 5, line({{"IMAGE1", "2"}, {"IMAGE2", "11"}, {"SHADOW", "1"}}));
    step();
    EXPECT_TRUE(pixelNear(160, 100, kBlack));
    EXPECT_TRUE(pixelNear(130, 20, kBlack));
    EXPECT_TRUE(pixelNear(160, 300, kBackFile));
}

// The three cases are narration (character -1), a line without IMAGE1, and IMAGE1 "-1". Each one
// removes the character shown before it and logs no line that names a character frame.
TEST_F(StagePicturesTest, NarrationAndLinesWithoutAPictureTakeTheOldOneDownAndLookNothingUp)
{
    struct Case
    {
        int chara;
        std::initializer_list<std::pair<const char*, const char*>> fields;
    };
    const Case cases[] = {{-1, {{"IMAGE1", "2"}}}, {5, {}}, {5, {{"IMAGE1", "-1"}}}};
    for (const Case& c : cases)
    {
        stage->showCharacter(10, 0, 5, line({{"IMAGE1", "2"}}));
        ASSERT_NE(stage->getChildByTag(StageLayer::kTagCharacter), nullptr);
        LogLines log;
        stage->showCharacter(10, 1, c.chara, line(c.fields));
        EXPECT_EQ(stage->getChildByTag(StageLayer::kTagCharacter), nullptr) << c.chara;
        EXPECT_EQ(log.countContaining("main_chara"), 0) << log.joined();
    }
}

// A new background takes down a character already standing.
TEST_F(StagePicturesTest, ABackgroundChangeTakesTheCharacterDown)
{
    stage->setBackImage(1, 1);
    stage->showCharacter(10, 0, 5, line({{"IMAGE1", "2"}}));
    stage->setBackImage(2, 1);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagCharacter), nullptr);
}

// Right after init the curtain is opaque, so the first change is covered at once; by 0.8 s it is
// gone. The next curtain starts transparent, so sheet A's green still shows in the frame after the
// call.
TEST_F(StagePicturesTest, TheFirstCurtainCoversAtOnceAndLaterOnesFadeIn)
{
    stage->setBackImage(1, 1);
    step();
    ASSERT_TRUE(pixelNear(160, 284, kBackFile));

    stage->setBackImageWithBlackOut(2, 1, e2d::Color3B::BLACK);
    step();
    EXPECT_TRUE(pixelNear(160, 284, kBlack)) << "init leaves the curtain opaque";
    stepSeconds(0.8f);
    EXPECT_FALSE(curtain()->isVisible());
    EXPECT_TRUE(pixelNear(160, 284, kBackSheetA));

    stage->setBackImageWithBlackOut(2, 2, e2d::Color3B::BLACK);
    step();
    EXPECT_GT(pixel(160, 284)[1], 200) << "a later curtain starts transparent";
    stepSeconds(0.8f);
    EXPECT_TRUE(pixelNear(160, 284, kBackSheetB));
}

/** Times from the call, each checked on the frame grid (1/60 s): the still is not there at
 *  `before`, there at `after`, and the curtain is gone by `clear` (one frame after its end). */
struct CurtainTimes
{
    bool skip;
    float before;
    float after;
    float clear;
    /** The curtain still covers at `after` (in skip mode it is gone within the same frame). */
    bool coveredAfter;
};

/** Its row in test names and messages. */
void PrintTo(const CurtainTimes& c, std::ostream* os)
{
    *os << (c.skip ? "skip on" : "skip off");
}

class StillCurtainTest : public StagePicturesTest, public ::testing::WithParamInterface<CurtainTimes>
{
};

// The still must be absent just before its time, present just after, and uncovered one frame after
// the curtain ends.
TEST_P(StillCurtainTest, TheStillComesUpUnderTheCurtainAtItsTime)
{
    const CurtainTimes times = GetParam();
    SaveDataManager::setSettingTextSkip(times.skip ? 1 : 0);
    stage->setBackImage(1, 1);
    // A first curtain spent, so that this one fades in as every later one does.
    stage->setBackImageWithBlackOut(1, 1, e2d::Color3B::BLACK);
    stepSeconds(1.0f);

    stage->showStillImage(1, 1, true, e2d::Color3B::BLACK, e2d::Color4B(0, 0, 0, 0));
    stepSeconds(times.before);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagStill), nullptr);
    stepSeconds(times.after - times.before);
    ASSERT_NE(stage->getChildByTag(StageLayer::kTagStill), nullptr);
    if (times.coveredAfter)
    {
        EXPECT_TRUE(curtain()->isVisible());
        EXPECT_TRUE(pixelNear(160, 284, kBlack)) << "the change happens under a covering curtain";
    }
    stepSeconds(times.clear - times.after);
    EXPECT_FALSE(curtain()->isVisible());
    EXPECT_EQ(curtain()->getColor(), e2d::Color3B::BLACK);
    EXPECT_TRUE(pixelNear(160, 284, kStill));
}

// The still's times, 0.625 s and 0.135 s, fall between before and after on each row.
INSTANTIATE_TEST_SUITE_P(SkipOffAndOn, StillCurtainTest,
                         // 0.5 + 0.125 and 0.5 + 0.25 + 0.5; 0.01 + 0.125 and 0.01 + 0.125 + 0.01.
                         ::testing::Values(CurtainTimes{false, 0.60f, 0.65f, 1.27f, true},
                                           CurtainTimes{true, 0.12f, 0.15f, 0.17f, false}));

// In skip mode a background's curtain keeps its timing: the background appears between 0.35 s and
// 0.4 s, with the curtain still up.
TEST_F(StagePicturesTest, BackgroundCurtainsKeepTheirTimesInSkipMode)
{
    SaveDataManager::setSettingTextSkip(1);
    stage->setBackImageWithBlackOut(2, 1, e2d::Color3B::BLACK);
    stepSeconds(0.35f);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagBack), nullptr);
    stepSeconds(0.05f);
    EXPECT_NE(stage->getChildByTag(StageLayer::kTagBack), nullptr);
    EXPECT_TRUE(curtain()->isVisible());
}

// The fitted still lies centred, with the backing colour in the letterbox bars above and below it;
// (10, 90) lies just inside its bottom edge at 84.
TEST_F(StagePicturesTest, AFittedStillFillsTheWindowWithItsBackingColourAround)
{
    stage->setBackImage(1, 1);
    stage->setStillImage(1, 1, StageLayer::kTagStill, true, e2d::Color4B(0, 255, 0, 255));
    step();
    // 160 × 200 fitted by min(320 / 160, 568 / 200) = 2: 320 × 400, from y 84 to 484.
    e2d::Sprite* still = stage->getSpriteByTag(StageLayer::kTagStill);
    ASSERT_NE(still, nullptr);
    EXPECT_FLOAT_EQ(still->getScale(), 2.0f);
    EXPECT_TRUE(pixelNear(160, 284, kStill));
    EXPECT_TRUE(pixelNear(10, 90, kStill));
    EXPECT_TRUE(pixelNear(160, 40, kGreen)) << "the letterbox bar";
    EXPECT_TRUE(pixelNear(300, 530, kGreen));

    // A transparent backing leaves what lies below visible.
    stage->setStillImage(1, 1, StageLayer::kTagStill, true, e2d::Color4B(0, 0, 0, 0));
    step();
    EXPECT_TRUE(pixelNear(160, 40, kBackFile));
    EXPECT_TRUE(pixelNear(160, 284, kStill));
}

// Showing a still marks it unlocked in the save store at once. A second show and a later set leave
// the store file as it was.
TEST_F(StagePicturesTest, AStillShownTwiceUnlocksItOnceAndWritesOnce)
{
    EXPECT_FALSE(SaveDataManager::getStillRemoval(1, 1));
    stage->showStillImage(1, 1, true, e2d::Color3B::BLACK, e2d::Color4B(0, 0, 0, 0));
    EXPECT_TRUE(SaveDataManager::getStillRemoval(1, 1));
    // Zeroed, so no field is left undefined before stat fills it.
    struct stat first
    {
    };
    ASSERT_EQ(stat(home.storePath().c_str(), &first), 0);
    stepSeconds(1.5f);
    stage->showStillImage(1, 1, true, e2d::Color3B::BLACK, e2d::Color4B(0, 0, 0, 0));
    stage->setStillImage(1, 1, StageLayer::kTagStill, true, e2d::Color4B(0, 0, 0, 0));
    struct stat second
    {
    };
    ASSERT_EQ(stat(home.storePath().c_str(), &second), 0);
    // Every write replaces the file by a new one.
    EXPECT_EQ(first.st_ino, second.st_ino) << "an unlocked still is not written again";
    EXPECT_TRUE(SaveDataManager::getStillRemoval(1, 1));
}

// Hiding a still starts a curtain and removes the still between 0.6 s and 0.65 s, while the
// curtain covers it; by 1.3 s the curtain is gone and the background shows again.
TEST_F(StagePicturesTest, HidingAStillRemovesItWhenTheCurtainCovers)
{
    stage->setBackImage(1, 1);
    stage->setStillImage(1, 1, StageLayer::kTagStill, true, e2d::Color4B(0, 0, 0, 0));
    stage->hideStillImage(e2d::Color3B::BLACK);
    stepSeconds(0.6f);
    EXPECT_NE(stage->getChildByTag(StageLayer::kTagStill), nullptr);
    stepSeconds(0.05f);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagStill), nullptr);
    stepSeconds(0.65f);
    EXPECT_FALSE(curtain()->isVisible());
    EXPECT_TRUE(pixelNear(160, 284, kBackFile));

    // Without a still nothing runs at all.
    stage->hideStillImage(e2d::Color3B::BLACK);
    step();
    EXPECT_FALSE(curtain()->isVisible());
}

// The mask is an inverted clipping node with an alpha threshold of 0.1. Black covers the window
// except the hole; the hole spans x 112 to 208 and y 0 to 96, so (160, 40) shows the background,
// while (20, 40) and (160, 300) are black.
TEST_F(StagePicturesTest, TheStencilMaskDarkensAllButItsHole)
{
    stage->setBackImage(1, 1);
    // The 48 × 48 frame at a tenth, grown to twice its size: a 96 × 96 hole on the bottom centre.
    stage->showStencilMask("main_medjed.png", e2d::ScaleTo::create(0.01f, 2.0f), nullptr);
    stepSeconds(0.1f);
    auto* clipping = dynamic_cast<e2d::ClippingNode*>(stage->getChildByTag(StageLayer::kTagStencil));
    ASSERT_NE(clipping, nullptr);
    EXPECT_TRUE(clipping->isInverted());
    EXPECT_FLOAT_EQ(clipping->getAlphaThreshold(), 0.1f);
    EXPECT_TRUE(pixelNear(160, 40, kBackFile)) << "the hole";
    EXPECT_TRUE(pixelNear(160, 300, kBlack));
    EXPECT_TRUE(pixelNear(20, 40, kBlack));
}

// The missing frame leaves the stage without a mask node, and the frame's name is logged once.
TEST_F(StagePicturesTest, AMissingStencilFrameShowsNoMaskAndSaysSo)
{
    LogLines log;
    stage->showStencilMask("main_nothing.png", nullptr, nullptr);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagStencil), nullptr);
    EXPECT_EQ(log.countContaining("main_nothing.png"), 1) << log.joined();
}

// Snow starts 50 above the window's top centre, at (160, 618), and removes itself when done;
// removeSnowParticle takes it away at once. Hearts start at the window's centre.
TEST_F(StagePicturesTest, SnowFallsFromAboveTheTopAndHeartsRiseInTheMiddle)
{
    // Both lists are written here so that each particle can load.
    pack.writeFile("particle_snow_3.plist", listXml(gravityList(20, 1.0f, -1.0f)));
    pack.writeFile("particle_heart_4.plist", listXml(gravityList(20, 0.5f, 0.2f)));
    stage->showSnowParticle(3);
    auto* snow = dynamic_cast<e2d::ParticleSystemQuad*>(stage->getChildByTag(StageLayer::kTagParticle));
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->getPosition(), VisibleRect::topCenter() + e2d::Vec2(0, 50));
    EXPECT_EQ(snow->getPosition(), e2d::Vec2(160, 618));
    EXPECT_TRUE(snow->isAutoRemoveOnFinish());
    stage->removeSnowParticle();
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagParticle), nullptr);

    stage->showHeartParticle(4);
    auto* hearts = dynamic_cast<e2d::ParticleSystemQuad*>(stage->getChildByTag(StageLayer::kTagParticle));
    ASSERT_NE(hearts, nullptr);
    EXPECT_EQ(hearts->getPosition(), e2d::Vec2(160, 284));
    // A burst removes itself once it is over.
    stepSeconds(1.0f);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagParticle), nullptr);
}

// No snow list is written for this test, so the snow is left out and the missing list's name is
// logged once.
TEST_F(StagePicturesTest, AMissingParticleListIsLeftOutWithOneLogLine)
{
    LogLines log;
    stage->showSnowParticle(3);
    EXPECT_EQ(stage->getChildByTag(StageLayer::kTagParticle), nullptr);
    EXPECT_EQ(log.countContaining("particle_snow_3.plist"), 1) << log.joined();
}

} // namespace
