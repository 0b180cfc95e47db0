#pragma once

#include <memory>
#include <string>

#include "base/ShellRunLoop.h"

/**
 * The ad-dialog client on the desktop: an agent per media code that has content
 * `ShellSettings::adDialogLoadSeconds` after it starts loading (never when the settings' fill
 * switch says no), and shows it as an alert of the overlays with one "Close" button. The media
 * code is handed over and never shown or logged.
 */
class PlaceholderAdDialog
{
public:
    static constexpr const char* kTitle = "ad dialog";

    static std::unique_ptr<PlaceholderAdDialog> agentWithMediaCode(const std::string& mediaCode);
    ~PlaceholderAdDialog();
    PlaceholderAdDialog(const PlaceholderAdDialog&) = delete;
    PlaceholderAdDialog& operator=(const PlaceholderAdDialog&) = delete;

    void setPreferredCreativeStyle(int style) { _creativeStyle = style; }
    int getPreferredCreativeStyle() const { return _creativeStyle; }
    void startLoading();
    bool hasContent() const { return _hasContent; }
    /** Shows the dialog when it has content; false otherwise or without a root. */
    bool show();
    int getShownCount() const { return _shown; }

private:
    explicit PlaceholderAdDialog(std::string mediaCode);

    std::string _mediaCode;
    int _creativeStyle = 0;
    bool _hasContent = false;
    int _shown = 0;
    RunLoopOwner _loading;
};
