#pragma once

#include <functional>
#include <string>

#include "overlay/OverlayView.h"

class OverlayText;

/**
 * A tappable view with a title: it darkens while a finger is on it and runs its action when the
 * finger is lifted over it.
 */
class OverlayButton : public OverlayView
{
public:
    static OverlayButton* create(const std::string& title, const e2d::Rect& frame,
                                 std::function<void()> action);
    bool initWithTitle(const std::string& title, const e2d::Rect& frame,
                       std::function<void()> action);

    const std::string& getTitle() const { return _title; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    bool isHighlighted() const { return _highlighted; }
    void setColours(const e2d::Color4B& normal, const e2d::Color4B& highlighted,
                    const e2d::Color4B& text);

    /** What a tap does (nothing while disabled). */
    void press();

    bool onTouchBegan(const e2d::Vec2& point) override;
    void onTouchEnded(const e2d::Vec2& point, bool inside) override;
    void onTouchCancelled() override;

protected:
    void layoutSubviews() override;

private:
    void setHighlighted(bool highlighted);

    std::string _title;
    std::function<void()> _action;
    bool _enabled = true;
    bool _highlighted = false;
    e2d::Color4B _normal;
    e2d::Color4B _pressed;
    OverlayText* _label = nullptr;
};
