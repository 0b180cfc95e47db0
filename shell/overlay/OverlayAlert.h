#pragma once

#include <functional>
#include <string>
#include <vector>

#include "overlay/OverlayView.h"

class OverlayButton;
class OverlayHost;
class OverlayText;

/**
 * The overlays' alert: a title, a message and a column of buttons in a box over a dimmed, modal
 * backdrop. Buttons are numbered as the platform numbers them: the cancel button 0 when there is
 * one, the others after it in their order. A button closes the alert, then tells the handler
 * its index. The node's tag is the alert's tag.
 */
class OverlayAlert : public OverlayView
{
public:
    using Handler = std::function<void(OverlayAlert* alert, int buttonIndex)>;

    /** `cancel` empty: no cancel button. */
    static OverlayAlert* create(const std::string& title, const std::string& message,
                                const std::string& cancel, const std::vector<std::string>& others,
                                int tag = 0, Handler handler = nullptr);

    /** Shows the alert in the current root's overlays; false, with a log line naming its title,
     *  when there is no root. */
    bool show();
    void showIn(OverlayHost* host);

    /** What a tap on the button does: closes the alert, then the handler. An index without a
     *  button does nothing. */
    void dismissWithButtonIndex(int index);

    const std::string& getTitle() const { return _title; }
    const std::string& getMessage() const { return _message; }
    int getButtonCount() const { return static_cast<int>(_buttons.size()); }
    /** −1 without a cancel button. */
    int getCancelButtonIndex() const { return _hasCancel ? 0 : -1; }
    OverlayButton* getButton(int index) const;
    const e2d::Rect& getBoxFrame() const;

    /** The alerts standing in the host, back to front. */
    static std::vector<OverlayAlert*> alertsIn(OverlayHost* host);

protected:
    void layoutSubviews() override;

private:
    bool init(const std::string& title, const std::string& message, const std::string& cancel,
              const std::vector<std::string>& others, int tag, Handler handler);

    std::string _title;
    std::string _message;
    bool _hasCancel = false;
    Handler _handler;
    OverlayView* _box = nullptr;
    OverlayText* _titleText = nullptr;
    OverlayText* _messageText = nullptr;
    std::vector<OverlayButton*> _buttons;
};
