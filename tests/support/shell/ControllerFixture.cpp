/*
 * Builds the real root view controller on top of ShellGLFixture without its test root. A local
 * configuration server is made on demand, and its scripted answers are what the controller's
 * remote-value requests receive. The shell's run loop is turned in real time until a condition
 * holds. TearDown drops the controller first, then stops the remote configuration and the server,
 * and only then the base fixture.
 */
#include "support/shell/ControllerFixture.h"

#include <chrono>
#include <thread>

#include "app/RootViewController.h"
#include "base/ShellRunLoop.h"
#include "base/ShellSettings.h"
#include "overlay/OverlayHost.h"
#include "services/RemoteConfig.h"

namespace e2d_test {

void ControllerFixture::SetUp()
{
    ShellGLFixture::SetUp();
    // After the shell's state was made fresh, which refuses every start.
    opener.install();
}

void ControllerFixture::TearDown()
{
    _controller.reset();
    RemoteConfig::getInstance()->shutdown();
    _server.reset();
    ShellGLFixture::TearDown();
}

RootViewController& ControllerFixture::makeController()
{
    _controller.reset(new RootViewController());
    // The controller becomes the shell's current root before its view is attached; the fixture
    // keeps ownership through `_controller`.
    ShellRoot::setCurrent(_controller.get());
    _controller->getView()->attach();
    return *_controller;
}

OverlayHost* ControllerFixture::host()
{
    return _controller ? _controller->getView() : nullptr;
}

LocalHttpServer& ControllerFixture::server()
{
    if (!_server)
    {
        _server.reset(new LocalHttpServer());
        EXPECT_TRUE(_server->isListening());
        ShellSettings::get().setConfigHost(_server->hostOption());
    }
    return *_server;
}

void ControllerFixture::answer(const std::string& key, const std::string& body)
{
    // Each key maps to one path: answer("END01", body) scripts a 200 reply with `body` for
    // /v1/value_of/QKV/END01.
    server().setReplyForPath("/v1/value_of/QKV/" + key, LocalHttpServer::answer(200, body));
}

RootViewController& ControllerFixture::makeControllerWithAnswers()
{
    // The server has to exist, and be the configuration host, before the controller's
    // initialisation sends its requests.
    server();
    RootViewController& made = makeController();
    // POPNEW01 and SPL01 go out at once.
    const bool done = runUntil([&] { return made.getRemoteReplyCount() >= 2; });
    EXPECT_TRUE(done) << "the answers did not come";
    return made;
}

bool ControllerFixture::runUntil(const std::function<bool()>& done, int limitMs)
{
    // The limit is wall time, not the virtual clock. Each turn runs due tasks and tests `done`
    // before it checks the deadline, so `done` is tested at least once even with a limit of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (true)
    {
        ShellRunLoop::getInstance()->runDue();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace e2d_test
