#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/HangGuard.h"
#include "support/LocalHttpServer.h"
#include "support/shell/RecordingUrlOpener.h"
#include "support/shell/ShellGLFixture.h"

class OverlayHost;
class RootViewController;

namespace e2d_test {

/**
 * The drawing fixture of the root view controller: ShellGLFixture's world (320 × 568 points,
 * fresh shell, saved data in a temporary folder, virtual clocks) without the test root; the test
 * makes the real root view controller, registered as the shell's root with its root view
 * attached, after it has set up what the controller's initialisation should meet (stored keys, a
 * configuration server's answers). URL opener starts are recorded.
 */
class ControllerFixture : public ShellGLFixture
{
protected:
    ControllerFixture() : ShellGLFixture(false) {}
    void SetUp() override;
    void TearDown() override;

    /** The controller: its initialisation runs now. */
    RootViewController& makeController();
    RootViewController& controller() { return *_controller; }
    OverlayHost* host();

    /** A configuration server on 127.0.0.1, made on first use and set as the configuration
     *  host. */
    LocalHttpServer& server();
    /** Scripts the answer body of one remote value ("POPNEW01", "END01", "SPL01"). */
    void answer(const std::string& key, const std::string& body);
    /** Makes the controller and waits (real time, running the shell's loop) until the answers
     *  of POPNEW01 and SPL01 have been handled; END01 comes 3 s of virtual time later. */
    RootViewController& makeControllerWithAnswers();
    /** Runs the shell's loop (no frames) until `done`, for answers from worker threads. */
    bool runUntil(const std::function<bool()>& done, int limitMs = kHangGuardMs);

    RecordingUrlOpener opener;

private:
    std::unique_ptr<LocalHttpServer> _server;
    std::unique_ptr<RootViewController> _controller;
};

} // namespace e2d_test
