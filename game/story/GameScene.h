#pragma once

#include <functional>
#include <string>

#include "scene/Scene.h"
#include "screens/GameMenuDelegate.h"
#include "story/GameSceneLink.h"

class GameLayer;
class InputLayer;

/**
 * The scene in which an act is played: the game layer and the side margins, the in-game menu
 * over the play when asked. When its entry transition has finished it starts the act, or resumes
 * it at the saved conversation. It ends the play once: after the act's end it fades to the
 * chapter-end scene, from the menu back to the title. Slot 0 that names no chapter or no
 * scenario sends the player back to the title with one log line. A play whose saves cannot be
 * written is told so once, in the message box, and goes on unsaved.
 */
class GameScene : public e2d::Scene, public GameMenuDelegate, public GameSceneLink
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagGameLayer = 1,
        kTagGameMenu = 202,
        kTagMargins = 203,
        /** The message box that says the play is not being saved, over everything. */
        kTagSaveFailure = 204,
    };
    /** The play goes on, but nothing of it is saved. */
    static const char* const kCannotSave; // "没能保存游戏。\n之后的进度不会被保存。"
    /** Seconds from the act's end to the chapter-end scene, and of that scene's fade in. */
    static constexpr float kEndDelay = 2.0f;
    static constexpr float kChapterEndFade = 0.3f;
    /** The fade back to the title. */
    static constexpr float kTitleFade = 0.8f;
    static constexpr float kUpdateInterval = 1.0f / 60.0f;

    /** Makes the scene that follows the act: the chapter end, or null when it cannot be
     *  made. */
    using ChapterEndFactory = std::function<e2d::Scene*(bool gameOver)>;

    static GameScene* create(int mode);
    /** Registers the title and the game scene with `StoryScenes`; the launch does it first. */
    static void registerStoryScenes();

    /** Also drops the pictures no scene uses any more (an act before, a screen gone). */
    bool init(int mode);
    std::string getDescription() const override;

    virtual int getMode() const { return _mode; }
    bool isPlaying() const override { return _playing; }
    virtual void setPlaying(bool playing) { _playing = playing; }
    bool isEnded() const override { return _ended; }
    virtual void setEnded(bool ended) { _ended = ended; }

    /** The game layer (tag 1), or null. */
    GameLayer* getGameLayer() const;
    GameLayerLink* getGameLayerLink() override;
    /** The in-game menu is open (tag 202). */
    bool isGameMenuOpen() const;

    /** Updates of the scene and the game layer run from now on; playing. A second call changes
     *  nothing. */
    void startPlay();
    /** Ends the play once (the first call wins): the music stops, and 2.0 s later the
     *  chapter-end scene follows, told whether the run is over. */
    void gameEnd(bool gameOver);
    /** The in-game menu at tag 202 unless one is open; input off; the stage pauses. */
    void openGameMenu(e2d::Ref* sender = nullptr) override;
    /** The click, the stage goes on, the music, input and an open message window resume. */
    void gameMenuClosed() override;
    /** The click; play ends; the title after a 0.8 s fade. Slot 0 keeps its saved position. */
    void backToTitle() override;
    /** Nothing of this game writes slot 0 any more; its stage and message window stop. */
    void stopForLoad() override;
    /** A save of this play could not be written (a folder that cannot be written, a full
     *  disk). The first failure of a run of them says so in the message box, over the play, with
     *  one log line; later failures say nothing, in this scene or the next act's, until a line
     *  is saved whole again (`saveWorked`). Play goes on as it was, unsaved. */
    void saveFailed();
    /** A line's position and backlog were both written: a later failure is a new run, said
     *  again. */
    static void saveWorked();
    /** Test seam: forgets a run of failures already told, as a new process would. */
    static void forgetSaveFailureForTesting();
    /** The message box of `saveFailed` was closed. */
    void saveFailureClosed(e2d::Ref* sender);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void update(float delta) override;

    /** Test seam: the scene that follows the act (an empty factory restores the chapter end). */
    static void setChapterEndFactoryForTesting(ChapterEndFactory factory);

protected:
    GameScene() = default;

private:
    using e2d::Scene::init;

    InputLayer* getInputLayer() const;
    /** The title after the fade; nothing when no title scene can be made. */
    void fadeToTitle();

    int _mode = 0;
    bool _playing = false;
    bool _ended = false;
};
