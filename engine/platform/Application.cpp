#include "platform/Application.h"

namespace e2d {

namespace {
Application* s_sharedApplication = nullptr;
}

Application::Application()
{
    s_sharedApplication = this;
}

Application::~Application()
{
    if (s_sharedApplication == this)
    {
        s_sharedApplication = nullptr;
    }
}

Application* Application::getInstance()
{
    return s_sharedApplication;
}

void Application::setAnimationInterval(double interval)
{
    _animationInterval = interval;
}

} // namespace e2d
