/*
 * A desktop ad-dialog agent. startLoading schedules, on the shared run loop, a block that marks
 * the agent as having content after the configured delay, unless the fill switch is off. show then
 * puts up an overlay alert and counts each alert that appeared.
 */
#include "services/PlaceholderAdDialog.h"

#include "base/ShellSettings.h"
#include "foundation/base/Log.h"
#include "overlay/OverlayAlert.h"

std::unique_ptr<PlaceholderAdDialog> PlaceholderAdDialog::agentWithMediaCode(
    const std::string& mediaCode)
{
    return std::unique_ptr<PlaceholderAdDialog>(new PlaceholderAdDialog(mediaCode));
}

PlaceholderAdDialog::PlaceholderAdDialog(std::string mediaCode) : _mediaCode(std::move(mediaCode))
{
}

PlaceholderAdDialog::~PlaceholderAdDialog() = default;

void PlaceholderAdDialog::startLoading()
{
    // Resetting the owner first drops a load still pending from an earlier call, so calling
    // startLoading again restarts the delay. _hasContent is not cleared, so content the agent
    // already has stays.
    _loading.reset();
    if (!ShellSettings::get().fill.adDialog)
    {
        e2d::log("ad dialog: no ad");
        return;
    }
    // The block is tied to _loading's token, so a reset of the owner drops it before it runs.
    ShellRunLoop::getInstance()->performBlock([this] { _hasContent = true; },
                                              ShellSettings::get().adDialogLoadSeconds,
                                              _loading.token());
}

bool PlaceholderAdDialog::show()
{
    if (!_hasContent)
        return false;
    OverlayAlert* alert =
        OverlayAlert::create(kTitle, "An advertisement would stand here.", "Close", {});
    if (alert == nullptr || !alert->show())
        return false;
    // Content is not used up by a show, so the dialog can be shown again; only shows that appeared
    // are counted.
    ++_shown;
    return true;
}
