// What the autorelease pool still holds when the program ends goes while the engine's statics
// stand: the game's application object lets go of the pool as it ends, and a chapter in it stops
// its sounds through the audio session on the way. The program holds the application object as
// velmor does (AppController::withGame); the audio session's static is made after it, as the
// first sound makes it. Exit status 0 means the late release found the session; a crash or a
// sanitizer report fails the test.

#include <cstdio>
#include <cstdlib>

#include "app/AppController.h"
#include "audio/AudioSession.h"
#include "core/base/Ref.h"

namespace {

/** Reaches the audio session as it goes, as a chapter's end does through the sound engine. */
class SessionUser : public e2d::Ref
{
public:
    ~SessionUser() override
    {
        if (!e2d::audio::AudioSession::sharedInstance())
        {
            std::fprintf(stderr, "GameExitOrder: no audio session at the release\n");
            std::_Exit(1);
        }
    }
};

} // namespace

int main()
{
    return AppController::withGame([] {
        e2d::audio::AudioSession::sharedInstance();
        (new SessionUser())->autorelease();
        return 0;
    });
}
