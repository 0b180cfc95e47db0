/*
 * Routes the engine's message boxes to a one-button alert over the current root, always logging
 * first; without a registered root the log line is the only trace.
 */
#include "overlay/ShellMessageBox.h"

#include "foundation/base/Log.h"
#include "overlay/OverlayAlert.h"
#include "overlay/ShellRoot.h"
#include "platform/Device.h"

void installShellMessageBox()
{
    e2d::setMessageBoxHandler([](const char* message, const char* title) {
        e2d::log("MessageBox: %s: %s", title != nullptr ? title : "(no title)",
                 message != nullptr ? message : "(no message)");
        if (ShellRoot::current() == nullptr)
            return;
        // A null title or message becomes an empty string for the alert.
        OverlayAlert* alert = OverlayAlert::create(title != nullptr ? title : "",
                                                   message != nullptr ? message : "", "OK", {});
        if (alert != nullptr)
            alert->show();
    });
}

void uninstallShellMessageBox()
{
    e2d::setMessageBoxHandler(nullptr);
}
