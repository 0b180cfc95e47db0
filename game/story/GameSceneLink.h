#pragma once

namespace e2d {
class Ref;
} // namespace e2d

class GameLayerLink;

/**
 * What the application delegate and the story's overlays need of the scene that plays an act.
 * The game scene implements it; the running scene is that scene when it casts to this
 * interface.
 */
class GameSceneLink
{
public:
    virtual ~GameSceneLink() = default;

    /** The running scene when it is a game scene, else null. */
    static GameSceneLink* running();

    /** Play has started. */
    virtual bool isPlaying() const = 0;
    /** Play has ended (the act's end, or the way back to the title); stays true. */
    virtual bool isEnded() const = 0;
    /** Opens the in-game menu over the play unless it is open already. */
    virtual void openGameMenu(e2d::Ref* sender) = 0;
    /** The layer that plays the act, or null. */
    virtual GameLayerLink* getGameLayerLink() = 0;
    /**
     * A load is about to replace this scene: from now on the outgoing game writes nothing more
     * to slot 0 (no position, backlog or points from a pending start, an auto or skip advance,
     * or an answer while the fade runs), and its stage and message window stop. The scene
     * counts as ended afterwards.
     */
    virtual void stopForLoad() = 0;
};
