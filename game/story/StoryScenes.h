#pragma once

#include <functional>

namespace e2d {
class Scene;
} // namespace e2d

/**
 * Where the scenes that start each other come from: the title scene (the launch runs it) and
 * the game scene of a mode (a load fades into mode 0). The screens that make them register
 * their factories once, before the launch runs the title; until then a request gives null with
 * one log line, and the caller changes no scene. Main thread only.
 */
class StoryScenes
{
public:
    /** Autoreleased scenes, or null. */
    using TitleSceneFactory = std::function<e2d::Scene*()>;
    using GameSceneFactory = std::function<e2d::Scene*(int mode)>;

    /** Replaces the factory (an empty one removes it). */
    static void setTitleSceneFactory(TitleSceneFactory factory);
    static void setGameSceneFactory(GameSceneFactory factory);

    /** The factory's scene; null, with one log line, without a factory or when it made none. */
    static e2d::Scene* createTitleScene();
    static e2d::Scene* createGameScene(int mode);
    /** The title replaces the running scene through a fade of `seconds`; nothing changes when
     *  either cannot be made. */
    static void fadeToTitle(float seconds);

    /** Drops the textures only the texture cache holds. The title calls it as it goes and each
     *  new game scene as it is made, so that a long play keeps the pictures in use and not
     *  those of every act before. */
    static void forgetUnusedPictures();

    /** Test seam: no factories, as at start-up. */
    static void forgetForTesting();
};
