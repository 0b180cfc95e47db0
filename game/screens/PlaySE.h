#pragma once

#include <string>

#include "scene/actions/Action.h"

/**
 * A sound effect as a step of an action sequence: when the sequence reaches it, it plays the file
 * once through `SoundManager::playEffect` (so only while sound is on). Run on a node by itself it
 * plays nothing: only a containing action's update plays it.
 */
class PlaySE : public e2d::ActionInstant
{
public:
    /** Pitch 1, pan 0, gain 1. */
    static PlaySE* create(const std::string& file, bool loop);
    static PlaySE* create(const std::string& file, bool loop, float pitch, float pan, float gain);

    PlaySE* clone() const override;
    /** The same effect again. */
    PlaySE* reverse() const override;
    bool isDone() const override;
    /** Nothing: a sequence plays the effect through `update`. */
    void step(float dt) override;
    /** Plays the effect. */
    void update(float t) override;

    std::string getFile() const { return _file; }
    bool isLoop() const { return _loop; }
    float getPitch() const { return _pitch; }
    float getPan() const { return _pan; }
    float getGain() const { return _gain; }

protected:
    PlaySE() = default;

private:
    bool _loop = false;
    std::string _file;
    float _pitch = 1.0f;
    float _pan = 0.0f;
    float _gain = 1.0f;
};
