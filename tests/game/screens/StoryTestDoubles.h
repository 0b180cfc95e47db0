#pragma once

// The story overlays' fixture and the doubles of the screens that come later: a game layer that
// plays lines through message windows, a game scene around it, and a screen that opens the save
// and load screen. Places are design points from the bottom left.

#include <string>
#include <utility>
#include <vector>

#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "director/Director.h"
#include "scene/Layer.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "story/ConversationLayer.h"
#include "story/GameLayerLink.h"
#include "story/GameSceneLink.h"
#include "story/LabelRPG.h"
#include "story/SaveLoadParent.h"
#include "story/StoryScenes.h"
#include "support/game/ScopedRecordingBridge.h"
#include "support/game/StoryFrames.h"
#include "ScreenTestSupport.h"

namespace e2d_test {

/** One line of a test conversation. */
struct TestLine
{
    std::string text;
    std::string speaker;
    int characterIndex = -1;
};

/**
 * The game layer as the overlays see it: it plays lines through one message window at a time
 * (tag 3), removing the window on each advance as the game does, and writes what happens into a
 * log ("next 0: <text shown>", "menu", "end"). Its hearts panel is two flags and a list of the
 * slides it was told about.
 */
class TestGameLayer : public e2d::Layer, public GameLayerLink
{
public:
    static TestGameLayer* create()
    {
        auto* layer = new TestGameLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }

    ConversationLayer* getConversationLayer() const override
    {
        return dynamic_cast<ConversationLayer*>(getChildByTag(3));
    }
    bool hasEnergyLayer() const override { return energyLayer; }
    bool isEnergyScreenOpen() const override { return energyScreenOpen; }
    void setEnergyLayerVisible(bool visible) override { energySlides.push_back(visible); }

    /** Shows the first line. */
    void play(std::vector<TestLine> lines)
    {
        _lines = std::move(lines);
        showLine(0);
    }

    void showLine(int index)
    {
        _index = index;
        const TestLine& line = _lines.at(static_cast<size_t>(index));
        ConversationLayer* window = ConversationLayer::create(
            [this] { nextMessage(); }, [this] { log.push_back("menu"); }, line.text.c_str(),
            line.speaker.c_str(), line.characterIndex, 0.0f);
        addChild(window, 3, 3);
    }

    /** The window's next callback: log, remove the window (freeing it), show the next line. */
    void nextMessage()
    {
        ConversationLayer* window = getConversationLayer();
        e2d::Label* label = window ? window->getMessageLabel() : nullptr;
        log.push_back("next " + std::to_string(_index) + ": " +
                      (label ? label->getString() : std::string("?")));
        removeChildByTag(3, true);
        if (_index + 1 < static_cast<int>(_lines.size()))
            showLine(_index + 1);
        else
            log.push_back("end");
    }

    std::vector<std::string> log;
    bool energyLayer = false;
    bool energyScreenOpen = false;
    std::vector<bool> energySlides;

private:
    std::vector<TestLine> _lines;
    int _index = 0;
};

/** The game scene as the overlays see it: flags, a menu that opens once (a modal layer at tag
 *  202), its game layer at tag 1, and a load stop that halts the layer's pending actions. */
class TestGameScene : public e2d::Scene, public GameSceneLink
{
public:
    static TestGameScene* create(int mode = 0)
    {
        auto* scene = new TestGameScene();
        scene->init();
        scene->mode = mode;
        scene->addChild(TestGameLayer::create(), 1, 1);
        scene->autorelease();
        return scene;
    }

    bool isPlaying() const override { return playing; }
    bool isEnded() const override { return ended; }
    void openGameMenu(e2d::Ref*) override
    {
        ++menuRequests;
        if (!getChildByTag(202))
            addChild(TestModal::create(), 202, 202);
    }
    GameLayerLink* getGameLayerLink() override { return gameLayer(); }
    void stopForLoad() override
    {
        ++loadStops;
        ended = true;
        if (TestGameLayer* layer = gameLayer())
        {
            layer->stopAllActions();
            if (ConversationLayer* window = layer->getConversationLayer())
                window->pauseConversation();
        }
    }

    TestGameLayer* gameLayer() const { return dynamic_cast<TestGameLayer*>(getChildByTag(1)); }
    bool menuOpen() const { return getChildByTag(202) != nullptr; }

    int mode = 0;
    bool playing = true;
    bool ended = false;
    int menuRequests = 0;
    int loadStops = 0;
};

/** A screen that opens the save and load screen: its screen id and the saves it heard of. */
class TestSaveLoadParent : public e2d::Layer, public SaveLoadParent
{
public:
    static TestSaveLoadParent* create(int sceneId)
    {
        auto* layer = new TestSaveLoadParent();
        layer->init();
        layer->sceneId = sceneId;
        layer->autorelease();
        return layer;
    }

    int getSaveLoadCloseSceneId() const override { return sceneId; }
    void saveCompleted() override { ++saves; }

    int sceneId = 0;
    int saves = 0;
};

/**
 * The overlays' fixture: the node fixture with the story sheet loaded, the game's TrueType
 * fonts in the pack, the recording bridge, and no scene factories.
 */
class StoryScreenFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (withFonts)
        {
            ASSERT_TRUE(pack.copyFonts({ConversationLayer::kFontFile, "dfleigasostdw9.ttf",
                                        "dflgs9.ttf"}));
        }
        loadSheet("story_test.plist", storyFrames());
    }

    void TearDown() override
    {
        StoryScenes::forgetForTesting();
        ScreenFixture::TearDown();
    }

    /** Replaces the plain scene by a game scene and steps until it runs. */
    TestGameScene* runGameScene()
    {
        TestGameScene* game = TestGameScene::create();
        director()->replaceScene(game);
        for (int i = 0; i < 3 && director()->getRunningScene() != game; ++i)
            step();
        EXPECT_EQ(director()->getRunningScene(), game);
        scene = game;
        return game;
    }

    /** A game layer on the running scene playing the lines (the first window built). */
    TestGameLayer* playLines(std::vector<TestLine> lines)
    {
        TestGameLayer* layer = TestGameLayer::create();
        scene->addChild(layer, 1);
        layer->play(std::move(lines));
        return layer;
    }

    /** Steps one frame at a time until the condition holds (at most `limit` frames); the frames
     *  stepped, or -1. */
    template <typename Condition>
    int stepUntil(Condition condition, int limit = 600)
    {
        for (int frames = 0; frames <= limit; ++frames)
        {
            if (condition())
                return frames;
            step();
        }
        return -1;
    }

    bool withFonts = true;
    ScopedRecordingBridge bridge;
};

} // namespace e2d_test
