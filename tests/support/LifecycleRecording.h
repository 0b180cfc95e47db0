#pragma once

namespace e2d_test {

/** A node class of `Base` whose enter, exit and cleanup calls go to `record` first, then do what
 *  the base class does. The recording class names the calls' sink (and records its own
 *  destruction: a base destructor cannot reach it). */
template <class Base>
class LifecycleRecording : public Base
{
public:
    void onEnter() override
    {
        record("onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        record("onEnterTransitionDidFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        record("onExitTransitionDidStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override
    {
        record("onExit");
        Base::onExit();
    }
    void cleanup() override
    {
        record("cleanup");
        Base::cleanup();
    }

protected:
    virtual void record(const char* call) = 0;
};

} // namespace e2d_test
