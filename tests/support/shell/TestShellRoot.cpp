/*
 * Owns a retained, attached overlay host and registers itself as the current root while it lives.
 * Each presented sheet is retained and tracked until it is dismissed or the root is destroyed, and
 * both calls are logged.
 */
#include "support/shell/TestShellRoot.h"

#include <algorithm>

#include "base/ShellRunLoop.h"
#include "overlay/OverlayHost.h"

namespace e2d_test {

TestShellRoot::TestShellRoot()
{
    _host = OverlayHost::create();
    _host->retain();
    _host->attach();
    ShellRoot::setCurrent(this);
}

TestShellRoot::~TestShellRoot()
{
    ShellRoot::setCurrent(nullptr);
    for (OverlayView* sheet : _sheets)
        sheet->release();
    _host->detach();
    _host->release();
}

void TestShellRoot::presentSheet(OverlayView* sheet, std::function<void()> presented)
{
    _calls.push_back("present");
    sheet->retain();
    _sheets.push_back(sheet);
    _host->addSubview(sheet);
    if (presented)
        ShellRunLoop::getInstance()->post(std::move(presented));
}

void TestShellRoot::dismissSheet(OverlayView* sheet)
{
    _calls.push_back("dismiss");
    auto found = std::find(_sheets.begin(), _sheets.end(), sheet);
    sheet->removeFromSuperview();
    // Only tracked sheets are released, so dismissing a sheet twice, or one never presented,
    // releases nothing.
    if (found != _sheets.end())
    {
        _sheets.erase(found);
        sheet->release();
    }
}

} // namespace e2d_test
