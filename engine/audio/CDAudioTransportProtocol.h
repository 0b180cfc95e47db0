#pragma once

namespace e2d {
namespace audio {

/** The transport of one sound; each answers whether the call succeeded. */
class CDAudioTransportProtocol
{
public:
    virtual ~CDAudioTransportProtocol() = default;

    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

} // namespace audio
} // namespace e2d
