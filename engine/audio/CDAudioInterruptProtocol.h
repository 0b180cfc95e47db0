#pragma once

namespace e2d {
namespace audio {

/** Something that can be muted and disabled as a whole: the engine, the manager, channels,
 *  sources and groups of them. */
class CDAudioInterruptProtocol
{
public:
    virtual ~CDAudioInterruptProtocol() = default;

    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace audio
} // namespace e2d
