#pragma once

namespace e2d {

/** What the engine asks of the application object: the game's three handlers and the frame
 *  interval for the frame pump. */
class ApplicationProtocol
{
public:
    virtual ~ApplicationProtocol();

    /** The game sets itself up; true starts the frame pump. */
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    /** Seconds between frames; the director hands over its animation interval here. */
    virtual void setAnimationInterval(double interval) = 0;

protected:
    ApplicationProtocol() = default;

private:
    ApplicationProtocol(const ApplicationProtocol&) = delete;
    ApplicationProtocol& operator=(const ApplicationProtocol&) = delete;
};

} // namespace e2d
