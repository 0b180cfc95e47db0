/*
 * Loads two particle lists from the built content pack and runs each in a shown scene. The fixture
 * points FileUtils at the pack root and its particle folder, as the game does, so each test can
 * name a list by bare file name. Each test creates a system, adds it to a fresh scene with tag and
 * z-order 406, and steps frames. It then checks particle positions or directions, whether the
 * system is still active, and whether auto-removal took the node out of the scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/io/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ParticleSystemQuad.h"

#include "EffectTestSupport.h"

using namespace e2d;

namespace {

/** The game's own particle lists, from the content pack the build made, found as the game finds
 *  them (the "particle" folder is a search path). */
class PackParticleTest : public e2d_test::EffectFixture
{
protected:
    void SetUp() override
    {
        // Returns early when the base fixture failed fatally, so the search paths are never set on
        // a broken setup.
        EffectFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The pack root is listed before its particle folder, so a name that exists in both
        // resolves to the root.
        const std::string pack = VELMOR_PACK_DIR;
        FileUtils::getInstance()->setSearchPaths({pack + "/", pack + "/particle/"});
    }
};

TEST_F(PackParticleTest, SnowFallsFromAboveTheTopForEver)
{
    ParticleSystemQuad* snow = ParticleSystemQuad::create("particle_snow_3.plist");
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->getTexture(),
              textureCache()->getTextureForKey(std::string(VELMOR_PACK_DIR) +
                                               "/particle/particle_snow.png"));
    // The emitter sits 50 points above y 568, so a flake must fall more than 718 points within 300
    // frames to pass the check below.
    snow->setPosition(160.0f, 568.0f + 50.0f);
    snow->setAutoRemoveOnFinish(true);
    Scene* scene = Scene::create();
    scene->addChild(snow, 406, 406);
    show(scene);
    stepFrames(300);
    ASSERT_GT(snow->getParticleCount(), 0);
    // Starts at 0 and can only go down, so if every flake stayed above 0 the later expectation
    // fails.
    float lowest = 0.0f;
    for (int i = 0; i < snow->getParticleCount(); ++i)
        lowest = std::min(lowest, snow->getParticles()[i].pos.y);
    EXPECT_LT(lowest, -100.0f) << "flakes fall below the emitter";
    EXPECT_TRUE(snow->isActive()) << "snow never stops by itself";
    EXPECT_EQ(scene->getChildByTag(406), snow);
    EXPECT_GE(drawCalls(), 1);
}

TEST_F(PackParticleTest, HeartsBurstFallAndRemoveThemselves)
{
    ParticleSystemQuad* hearts = ParticleSystemQuad::create("particle_heart_4.plist");
    ASSERT_NE(hearts, nullptr);
    EXPECT_NE(hearts->getTexture(), Sprite::getWhiteTexture()) << "the embedded picture";
    hearts->setPosition(160.0f, 284.0f);
    hearts->setAutoRemoveOnFinish(true);
    Scene* scene = Scene::create();
    scene->addChild(hearts, 406, 406);
    show(scene);
    int most = 0;
    bool fell = false;
    // The loop ends once auto-remove has taken the node out of the scene, or after 150 frames, so
    // the last expectation sees the removal.
    for (int frame = 0; frame < 150 && scene->getChildByTag(406); ++frame)
    {
        most = std::max(most, hearts->getParticleCount());
        for (int i = 0; i < hearts->getParticleCount(); ++i)
            fell = fell || hearts->getParticles()[i].modeA.dir.y < 0.0f;
        stepFrames(1);
    }
    EXPECT_GT(most, 10) << "a burst";
    EXPECT_TRUE(fell) << "gravity turns them downwards";
    EXPECT_EQ(scene->getChildByTag(406), nullptr) << "gone once the last heart died";
}

} // namespace
