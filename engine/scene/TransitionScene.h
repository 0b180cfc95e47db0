#pragma once

#include <cstdint>

#include "scene/Scene.h"

namespace e2d {

/**
 * A scene that the director runs in place of the next scene while the picture changes from the
 * outgoing scene (the one running when the transition was made) to the incoming one. It draws
 * both scenes itself, hands the enter and exit calls over between them, keeps the event
 * dispatcher off from its onEnter to its onExit, and at the end replaces itself by the incoming
 * scene. The director tells it apart from other scenes: around a transition it makes neither
 * scene enter or exit.
 *
 * Subclasses run the visible part from onEnter and call finish() when it is over. Until
 * initWithDuration succeeds the transition has no scenes and behaves as a plain scene.
 */
class TransitionScene : public Scene
{
public:
    TransitionScene();
    /** Releases both scenes. */
    ~TransitionScene() override;

    /** Retains the incoming scene and the running scene (a new empty scene when none runs) as
     *  the outgoing one; while another transition runs, its incoming scene is the outgoing one.
     *  False, with a log line, for a null incoming scene, the (outgoing) running scene or the
     *  transition itself: such a change would enter the running scene twice and leave it
     *  exited. A negative or NaN duration is taken as 0 (logged). */
    virtual bool initWithDuration(float t, Scene* scene);

    /** The visible part is over: both scenes are reset and the hand-over is scheduled for the
     *  next scheduler tick. */
    void finish();
    /** The incoming scene becomes visible, the outgoing one invisible. */
    void hideOutShowIn();
    /** Runs once: replaces the transition by the incoming scene at the director. */
    void setNewScene(float dt);

    /** Draws nothing of its own: visits the two scenes in order with what it received. */
    using Scene::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** Dispatcher off; the outgoing scene starts exiting, the incoming one enters. */
    void onEnter() override;
    /** Dispatcher on; the outgoing scene exits, the incoming one finishes entering. */
    void onExit() override;
    /** Also cleans the outgoing scene up when the director asked for clean-up at the hand-over. */
    void cleanup() override;

    /** True from the hand-over on: the director then takes the incoming scene from it. */
    bool isHandingOver() const { return _handingOver; }
    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

protected:
    /** Which scene is drawn on top; the incoming one here. */
    virtual void sceneOrder();

    Scene* _inScene;
    Scene* _outScene;
    float _duration;
    bool _isInSceneOnTop;
    bool _isSendCleanupToScene;
    bool _handingOver = false;

private:
    TransitionScene(const TransitionScene&) = delete;
    TransitionScene& operator=(const TransitionScene&) = delete;
};

} // namespace e2d
