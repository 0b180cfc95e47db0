#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioSession.h"

namespace e2d_test {

/** An audio session whose answers the test sets and whose requests it records. */
class ScriptedAudioSession : public e2d::audio::AudioSession
{
public:
    bool otherAudio = false;
    /** How many activations fail before one succeeds. */
    int activationFailures = 0;
    std::string route = "speaker";
    // When set, audioRoute fails and leaves the caller's name untouched.
    bool routeMissing = false;

    std::vector<Category> categories;
    int activationAttempts = 0;
    int deactivations = 0;

    bool setCategory(Category category) override
    {
        categories.push_back(category);
        return true;
    }

    // Deactivation always succeeds and is only counted. Each activation counts as an attempt,
    // whether it fails or not.
    bool setActive(bool active) override
    {
        if (!active)
        {
            ++deactivations;
            return true;
        }
        ++activationAttempts;
        // With activationFailures = 2, the first two activations return false and the third
        // returns true, with activationAttempts then at 3.
        if (activationFailures > 0)
        {
            --activationFailures;
            return false;
        }
        return true;
    }

    std::uint32_t otherAudioIsPlaying() override { return otherAudio ? 1u : 0u; }

    bool audioRoute(std::string& name) override
    {
        if (routeMissing)
            return false;
        name = route;
        return true;
    }
};

} // namespace e2d_test
