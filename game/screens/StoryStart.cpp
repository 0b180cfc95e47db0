/*
 * Helpers shared by screens that start play. openLoading stops the music and puts the linked
 * loading screen onto the given screen. startNextAct checks that slot 0's act is playable, then
 * spends a heart and resets the conversation inside one save batch before opening the loading
 * screen. fadeIntoGame swaps in slot 0's game scene.
 */
#include "screens/StoryStart.h"

#include "core/frame/Director.h"
#include "platform/Device.h"
#include "scene/TransitionFade.h"
#include "screens/ScreenLinks.h"
#include "story/GameScene.h"
#include "story/NativeBridge.h"
#include "story/PlayableProgress.h"
#include "story/SaveDataManager.h"
#include "story/SoundManager.h"
#include "story/TimersManager.h"

bool StoryStart::openLoading(e2d::Node* screen, LoadingDelegate* delegate, int z)
{
    SoundManager::getInstance()->stopBackgroundMusic();
    e2d::Node* loading = ScreenLinks::createLoading(delegate);
    // When the link makes nothing, the shell's scene is left as it was and the screen gets no
    // child.
    if (!loading)
        return false;
    NativeBridge::setScene(NativeBridge::kSceneLoading);
    screen->addChild(loading, z);
    return true;
}

void StoryStart::startNextAct(e2d::Node* screen, LoadingDelegate* delegate, int z,
                              int sceneWithoutHeart, const char* waitMessage,
                              const char* noHearts)
{
    // An act that cannot be played costs no heart.
    const PlayableProgress::Verdict verdict = PlayableProgress::checkSlot(0);
    if (verdict != PlayableProgress::kPlayable)
    {
        PlayableProgress::leaveForTitle(verdict);
        return;
    }
    TimersManager* timers = TimersManager::getInstance();
    // Hearts are checked only after playability, so an unplayable act never shows the no-heart
    // message.
    if (!timers->hasSlot(TimersManager::kHearts))
    {
        e2d::MessageBox(waitMessage, noHearts);
        NativeBridge::setScene(sceneWithoutHeart);
        return;
    }
    {
        // The heart and the start of the next act belong together.
        SaveDataManager::Batch batch;
        timers->useSlot(TimersManager::kHearts);
        // Conversation 0 of slot 0 is where the next act begins.
        SaveDataManager::setConversationID(0, 0);
    }
    // The result is not checked; by now the heart has been spent whether or not a loading screen
    // appears.
    openLoading(screen, delegate, z);
}

void StoryStart::fadeIntoGame(float seconds)
{
    // A null game scene leaves the running scene in place.
    GameScene* game = GameScene::create(0);
    if (!game)
        return;
    if (e2d::Scene* fade = e2d::TransitionFade::create(seconds, game))
        e2d::Director::getInstance()->replaceScene(fade);
}
