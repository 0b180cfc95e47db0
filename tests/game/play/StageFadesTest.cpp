// The chapter base's music and effect fades, step by step on the recorded volumes.
#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "story/SaveDataManager.h"
#include "StageTestSupport.h"

namespace {

using namespace e2d_test;

// Puts a ProbeStage on the scene at z-order 1 and tag 1, lets one frame run, then clears the
// recorded audio calls, so each test counts only the calls its own fades make.
class StageFadesTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // When the screen could not be set up, the stage is not built at all.
        if (HasFatalFailure())
            return;
        stage = ProbeStage::create();
        scene->addChild(stage, 1, 1);
        step();
        audio.clear();
    }

    // Each recorded volume set counts as one step of a fade.
    int musicSteps() const { return audio.count("setBackgroundMusicVolume"); }
    int effectSteps() const { return audio.count("setEffectsVolume"); }

    ProbeStage* stage = nullptr;
};

// One row: the music setting, the volume the fade starts from, and how many lowerings come before
// the music stops.
struct FadeOutCase
{
    int setting;
    float start;
    int lowerings;
};

/** Its row in test names and messages. */
void PrintTo(const FadeOutCase& c, std::ostream* os)
{
    *os << "setting " << c.setting << " from " << c.start;
}

// Every test runs on a fresh StageFadesTest fixture, once per FadeOutCase row.
class MusicFadeOutTest : public StageFadesTest, public ::testing::WithParamInterface<FadeOutCase>
{
};

TEST_P(MusicFadeOutTest, TheMusicStepsDownThenStopsAtTheSettingsVolume)
{
    const FadeOutCase c = GetParam();
    SaveDataManager::setSettingVolumeBGM(c.setting);
    // The start volume is set after the setting, and the clear drops this set, so only the fade's
    // own calls are counted.
    audio.setBackgroundMusicVolume(c.start);
    audio.clear();
    // With false the fade always steps, while the skip-mode test below shows that true can end it
    // at once.
    stage->fadeOutBGM(false);
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeOut);
    // One step at once, then one each time the 0.05 s wait has run (an action's first frame
    // only starts it, so a step takes four frames).
    int frames = 0;
    // The 200-frame cap turns a fade that never stops into a failure instead of a hang.
    while (audio.count("stopBackgroundMusic") == 0 && frames < 200)
    {
        step();
        ++frames;
    }
    // Besides the lowerings, one more volume set is recorded, and the volume ends at the setting's
    // step, as the next check shows.
    EXPECT_EQ(musicSteps(), c.lowerings + 1);
    // For the row with 9 lowerings the stop comes after about 4 × 9 = 36 frames, give or take one.
    EXPECT_NEAR(frames, 4 * c.lowerings, 1) << "one step every 0.05 s on the frame grid";
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(),
                    SaveDataManager::getVolumeForStep(c.setting));
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeNone);
    // The last lowering left the volume just above one step.
    const std::vector<std::string>& calls = audio.calls();
    ASSERT_GE(calls.size(), 3u);
    // The first 25 characters are the call's name and its space, so any argument matches.
    EXPECT_EQ(calls[calls.size() - 3].compare(0, 25, "setBackgroundMusicVolume "), 0);
    // 0.2 s is room for several more steps if anything were still running.
    stepSeconds(0.2f);
    EXPECT_EQ(musicSteps(), c.lowerings + 1) << "nothing after the end";
}

// In single precision 0.5 lowers 9 times and 1.0 19 times; a setting of 7 counts as 3.
INSTANTIATE_TEST_SUITE_P(Volumes, MusicFadeOutTest,
                         ::testing::Values(FadeOutCase{2, 0.5f, 9}, FadeOutCase{3, 1.0f, 19},
                                           FadeOutCase{7, 1.0f, 19}));

// In text skip mode a fade that allows skipping stops the music within the call itself, without
// lowering it; with skip off the same call starts the stepwise fade.
TEST_F(StageFadesTest, InTextSkipModeAnAllowedFadeEndsAtOnce)
{
    SaveDataManager::setSettingVolumeBGM(2);
    audio.setBackgroundMusicVolume(0.5f);
    SaveDataManager::setSettingTextSkip(1);
    audio.clear();
    stage->fadeOutBGM(true);
    EXPECT_EQ(audio.count("stopBackgroundMusic"), 1);
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.5f);
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeNone);

    SaveDataManager::setSettingTextSkip(0);
    audio.clear();
    stage->fadeOutBGM(true);
    EXPECT_EQ(audio.count("stopBackgroundMusic"), 0) << "without skip it steps";
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeOut);
}

// When the volume already matches the setting, a fade-in sets it once and ends; in 0.2 s no
// further step follows.
TEST_F(StageFadesTest, AFadeInAtTheSettingsVolumeSetsItOnceAndStartsNoStep)
{
    SaveDataManager::setSettingVolumeBGM(2);
    audio.setBackgroundMusicVolume(0.5f);
    audio.clear();
    stage->fadeInBGM(false);
    stepSeconds(0.2f);
    EXPECT_EQ(musicSteps(), 1);
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeNone);
}

// The fade-out runs for 0.2 s from 1.0; a fade-in then raises the volume by 0.05 at once from
// where it stood and climbs to the setting's 1.0. None of the fade-out's pending steps goes on to
// stop the music.
TEST_F(StageFadesTest, AFadeInDuringAFadeOutTakesOverFromWhereItWas)
{
    SaveDataManager::setSettingVolumeBGM(3);
    audio.setBackgroundMusicVolume(1.0f);
    stage->fadeOutBGM(false);
    stepSeconds(0.2f);
    const float low = audio.getBackgroundMusicVolume();
    // Unless the fade-out has lowered the volume, nothing below would show where the fade-in took
    // over.
    ASSERT_LT(low, 0.85f);
    stage->fadeInBGM(false);
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeIn);
    EXPECT_NEAR(audio.getBackgroundMusicVolume(), low + 0.05f, 1e-4);
    stepSeconds(1.5f);
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 1.0f);
    EXPECT_EQ(audio.count("stopBackgroundMusic"), 0) << "the fade-out's steps stopped";
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeNone);
}

// Both fades run at once: effects at setting 2 from 0.5, music at setting 3 from 0.2.
TEST_F(StageFadesTest, TheEffectsFadeStepsEveryTenthAndItsEndCancelsAMusicFadeIn)
{
    SaveDataManager::setSettingVolumeSE(2);
    SaveDataManager::setSettingVolumeBGM(3);
    audio.setEffectsVolume(0.5f);
    audio.setBackgroundMusicVolume(0.2f);
    audio.clear();
    stage->fadeOutSE(false);
    // Nine lowerings, one every 0.1 s: twice as far apart as the music's.
    int frames = 0;
    while (effectSteps() < 9 && frames < 200)
    {
        step();
        ++frames;
    }
    // The first lowering comes at once; each of the other eight takes about seven frames, six for
    // the 0.1 s wait plus the frame that starts it, so 8 × 7 = 56, within eight frames.
    EXPECT_NEAR(frames, 8 * 7, 8);
    EXPECT_EQ(audio.count("stopAllEffects"), 0);
    // The music fade-in starts while the effects fade still has its stop to come.
    stage->fadeInBGM(false);
    while (audio.count("stopAllEffects") == 0 && frames < 200)
    {
        step();
        ++frames;
    }
    EXPECT_EQ(audio.count("stopAllEffects"), 1);
    // The effects are stopped at their setting's volume of 0.5.
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.5f);
    const int musicAtEnd = musicSteps();
    stepSeconds(0.3f);
    EXPECT_EQ(musicSteps(), musicAtEnd) << "the pending music step went with it";
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeIn) << "the state does not change";
}

// At setting 0 the target is silence, so the fade-in sets 0 once and ends in the same call.
TEST_F(StageFadesTest, WithTheMusicSettingAtZeroAFadeInEndsAtOnceSilent)
{
    SaveDataManager::setSettingVolumeBGM(0);
    audio.setBackgroundMusicVolume(0.0f);
    audio.clear();
    stage->fadeInBGM(false);
    EXPECT_EQ(musicSteps(), 1);
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(stage->getBgmFadeState(), StageLayer::kBgmFadeNone);
}

} // namespace
