#pragma once

#include <functional>
#include <string>

#include "support/game/PlayBrain.h"

namespace e2d_test {

class GameWorld;

/**
 * Plays a `GameWorld` with a `PlayBrain`: every frame the brain reads the scene graph and its
 * step goes in through the view's touch entry (and, to type, the view's keyboard). Frames are
 * stepped without drawing. Plain class: no test framework is needed.
 */
class BrainPlayer
{
public:
    BrainPlayer(GameWorld& world, PlayBrain& brain) : _world(world), _brain(brain) {}

    /** Called after every frame the player steps. */
    std::function<void()> onFrame;

    /** Plays until the brain is done (true), fails, or `limitSeconds` of frames have passed
     *  (false, with the reason and the scene graph in `failure`). */
    bool play(double limitSeconds, std::string* failure);

    /** Frames stepped and taps made so far. */
    long frames() const { return _frames; }
    long taps() const { return _taps; }

private:
    void stepFrame();

    GameWorld& _world;
    PlayBrain& _brain;
    long _frames = 0;
    long _taps = 0;
};

} // namespace e2d_test
