#pragma once

#include "support/GLFixture.h"

#include <memory>
#include <string>

#include "support/game/GameDataHome.h"
#include "support/game/GameSeams.h"
#include "support/game/GameWorld.h"
#include "support/game/RecordingAudio.h"
#include "scene/Node.h"
#include "support/game/ScopedRecordingBridge.h"

class TitleMenuLayer;

namespace e2d_test {

/**
 * The fixture of the game's screen tests: a `GameWorld` on the GL fixture's headless view and
 * clock, with saved data in a temporary folder, calendar time that moves only when told, seeded
 * random numbers, the recording bridge and the recording audio facade. Each test starts with a
 * fresh store, timers, sound manager and sprite-frame cache. A test picks its frame size and
 * pack by overriding `options()`; taps that find no node fail the test with the scene graph.
 */
class GameScreenFixture : public GLFixture
{
public:
    /** The pack contentgen writes from the game's manifests. */
    static std::string generatedPack();
    /** The pack of the play tests: the game's manifests with a short story of three acts. */
    static std::string fixturePack();

protected:
    /** 640 × 1136 on the fixture pack. */
    virtual GameWorld::Options options() const;

    void SetUp() override;
    void TearDown() override;

    GameWorld& world() { return *_world; }

    // The world's operations, failing the test where the world answers false.
    void tap(const std::string& path);
    void playLine();
    void answer(int k);
    void advance(float seconds) { _world->advance(seconds); }
    void step(int frames = 1) { _world->step(frames); }
    /** The title with the game's real title menu open over it (tag 9); the screens the menu
     *  opens stay as the test set them. */
    TitleMenuLayer* openTitleMenu();
    template <typename T>
    T* find(const std::string& path) const
    {
        return _world->find<T>(path);
    }

    /** The hearts held. */
    static int hearts();
    /** Takes or adds hearts until `count` are held. */
    static void setHearts(int count);
    /** The message of a dialog (an `AlertLayerEx`); "(no dialog)" when the node is none. */
    static std::string dialogText(e2d::Node* dialog);
    /** How many children of the node are of the class (none of a null node). */
    template <typename T> static int childrenOf(e2d::Node* node)
    {
        int n = 0;
        if (node)
        {
            for (e2d::Node* child : node->getChildren())
                n += dynamic_cast<T*>(child) ? 1 : 0;
        }
        return n;
    }

    GameDataHome home;
    VirtualWallClock wallClock{1700000000};
    SeededGameRandom random{20};
    ScopedRecordingBridge bridge;
    RecordingAudio audio;

private:
    std::unique_ptr<GameWorld> _world;
};

} // namespace e2d_test
