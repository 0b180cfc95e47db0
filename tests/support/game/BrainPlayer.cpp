/*
 * Drives a GameWorld from a PlayBrain one frame at a time. Each pass lays out labels, asks the
 * brain for its next step from the scene graph, turns that step into taps or key presses and then
 * steps one frame, counting frames and taps. Play ends on Done, on Fail, or when world time
 * reaches the limit.
 */
#include "support/game/BrainPlayer.h"

#include "support/game/GameWorld.h"

namespace e2d_test {

namespace {

/** Backspaces that empty a name box of any allowed length. */
constexpr int kClearingBackspaces = 12;
enum Key
{
    kEnter = 0,
    kBackspace = 1,
};

} // namespace

void BrainPlayer::stepFrame()
{
    _world.step(1);
    ++_frames;
    if (onFrame)
        onFrame();
}

bool BrainPlayer::play(double limitSeconds, std::string* failure)
{
    // The limit is measured in world time, which advances only through the frames stepped below.
    const double end = _world.elapsed() + limitSeconds;
    while (_world.elapsed() < end)
    {
        _world.layOutLabels();
        const PlayBrain::Step step = _brain.next(_world.sceneGraph());
        switch (step.kind)
        {
        case PlayBrain::Step::Kind::Done:
            return true;
        case PlayBrain::Step::Kind::Fail:
            if (failure)
                *failure = step.text;
            return false;
        case PlayBrain::Step::Kind::Tap:
            _world.tapAt(step.point.x, step.point.y);
            ++_taps;
            break;
        case PlayBrain::Step::Kind::Type:
            _world.tapAt(step.point.x, step.point.y);
            ++_taps;
            // A frame is stepped between the tap on the box and the keys sent to it.
            stepFrame();
            // The backspaces clear any text already there before the new name is typed and Enter
            // is pressed.
            for (int i = 0; i < kClearingBackspaces; ++i)
                _world.pressKey(kBackspace);
            _world.type(step.text);
            _world.pressKey(kEnter);
            break;
        case PlayBrain::Step::Kind::Wait:
            break;
        }
        // Every step that does not return, Wait included, ends with one frame.
        stepFrame();
    }
    if (failure)
    {
        // Labels are laid out again so the reported scene graph matches the last one read.
        _world.layOutLabels();
        *failure = "no end within " + std::to_string(limitSeconds) + " s (" + _brain.lastReason() +
                   ")\nscene graph:\n" + _world.sceneGraph();
    }
    return false;
}

} // namespace e2d_test
