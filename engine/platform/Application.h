#pragma once

#include "platform/ApplicationProtocol.h"

namespace e2d {

/** The process's application object. Constructing one registers it as the shared instance; the
 *  game derives its delegate from it and constructs exactly one. */
class Application : public ApplicationProtocol
{
public:
    Application();
    ~Application() override;

    /** The registered application, or null while none exists (headless runs and tests). */
    static Application* getInstance();

    /** Stores the interval for the frame pump, which plugs in here. */
    void setAnimationInterval(double interval) override;
    double getAnimationInterval() const { return _animationInterval; }

private:
    double _animationInterval = 0.0;
};

} // namespace e2d
