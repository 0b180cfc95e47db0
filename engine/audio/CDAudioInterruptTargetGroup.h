#pragma once

#include <cstddef>
#include <vector>

#include "audio/CDAudioInterruptProtocol.h"
#include "foundation/base/Ref.h"

namespace e2d {
namespace audio {

/** Passes mute and enable on to a set of targets; a target added later gets the group's state. */
class CDAudioInterruptTargetGroup : public Ref, public CDAudioInterruptProtocol
{
public:
    /** Autoreleased. */
    static CDAudioInterruptTargetGroup* create();
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;

    /** Gives the target the group's mute, then its enable, then keeps it (retained when it is a
     *  Ref). */
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    /** Removes that very object. */
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    std::size_t targetCount() const { return _children.size(); }

private:
    struct Child
    {
        CDAudioInterruptProtocol* target;
        Ref* ref;
    };

    bool _mute = false;
    bool _enabled = true;
    std::vector<Child> _children;
};

} // namespace audio
} // namespace e2d
