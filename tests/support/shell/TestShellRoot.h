#pragma once

#include <string>
#include <vector>

#include "overlay/ShellRoot.h"

class OverlayHost;

namespace e2d_test {

/**
 * A root view controller of the tests: its own overlay host (attached to the director when it is
 * made, detached when it goes), an icon-ad flag the test sets, and sheets that stand at once and
 * report "presented" on the next run-loop turn. Registered as the current root while it lives.
 * Writes "present" and "dismiss" calls down.
 */
class TestShellRoot : public ShellRoot
{
public:
    TestShellRoot();
    ~TestShellRoot() override;

    OverlayHost* getOverlayHost() override { return _host; }
    bool getIsNeedToDisplay() const override { return _iconAd; }
    void presentSheet(OverlayView* sheet, std::function<void()> presented) override;
    void dismissSheet(OverlayView* sheet) override;

    void setIconAdFlag(bool flag) { _iconAd = flag; }
    const std::vector<std::string>& calls() const { return _calls; }
    void clearCalls() { _calls.clear(); }
    /** Sheets presented and not dismissed, oldest first. */
    const std::vector<OverlayView*>& sheets() const { return _sheets; }

private:
    OverlayHost* _host = nullptr;
    bool _iconAd = false;
    std::vector<std::string> _calls;
    std::vector<OverlayView*> _sheets;
};

} // namespace e2d_test
