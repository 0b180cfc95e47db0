#pragma once

#include <functional>
#include <string>

#include "foundation/base/Macros.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "scene/Layer.h"

namespace e2d {
class Event;
class Label;
class Menu;
class MenuItemToggle;
class Touch;
} // namespace e2d

class LabelRPG;

/**
 * The message window of the story: one line of a conversation with the window picture, the
 * speaker's name plate, the text typing itself (`LabelRPG`), a next arrow once the text is
 * complete, and a row of four buttons (backlog, auto, skip, in-game menu). Its owner builds one
 * per line and removes it when it moves on.
 *
 * A tap on a line still typing completes it; any other tap, the arrow, or the auto (1.5 s) and
 * skip (at once) modes ask the owner for the next line through the next callback. That callback
 * usually removes the window: every handler holds the window until it returns and touches
 * nothing of it after the callback. A swipe down slides the window away; a tap where it was, or
 * below it, brings it back. Main thread only.
 */
class ConversationLayer : public e2d::Layer
{
public:
    using Callback = std::function<void()>;

    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagWindow = 1,
        kTagNamePlate = 3,
        kTagName = 4,
        kTagMessage = 5,
        kTagNextItem = 6,
        kTagCatcher = 7,
        kTagNext = 8,
        kTagLogButton = 9,
        kTagAutoButton = 10,
        kTagSkipButton = 11,
        kTagMenuButton = 12,
        kTagButtons = 13,
        kTagLogView = 14,
    };
    /** The tag of the auto or skip mode's pending advance. */
    static const int kAdvanceActionTag = 1;

    /** What the touch under way began as. */
    enum TouchState
    {
        kTouchNone = 0,
        kTouchOnWindow = 1,
        kTouchBelow = 2,
        kTouchSwipedDown = 3,
    };

    static const char* const kFontFile; // "M+1P+IPAG.ttf"
    static constexpr float kFontSize = 16.0f;
    /** The window stands this far above the ad banner. */
    static constexpr float kWindowRaise = 43.0f;
    /** The text's inset from the window's left and top edges. */
    static constexpr float kTextInset = 15.0f;
    /** Seconds a character in skip mode. */
    static constexpr float kSkipInterval = 0.001f;
    /** Seconds from a complete line to the auto mode's advance. */
    static constexpr float kAutoDelay = 1.5f;
    /** Seconds of the slide away. */
    static constexpr float kSlideDuration = 0.5f;
    /** The name "？？？" stands for speakers from this number on. */
    static const int kHiddenSpeakerIndex = 101;
    /** The name a line's speaker goes by, on the plate and in the backlog: none for narration
     *  (a number below 0), "？？？" for a masked speaker, the player's given name for "主人公",
     *  else the speaker as written. */
    static std::string shownName(const std::string& speaker, int characterIndex);

    /** An empty window, autoreleased; null when init fails. */
    E2D_CREATE_FUNC(ConversationLayer)
    /** A window built for the line (see setStyle); null when init fails. */
    static ConversationLayer* create(const Callback& next, const Callback& menu, const char* text,
                                     const char* name, int characterIndex, float delay);

    /** The window's size; fields reset; the per-frame update scheduled. */
    bool init() override;
    std::string getDescription() const override;

    /**
     * Builds the children for the line: window picture, name plate (for an index of 0 or more),
     * the typing text (after `delay` seconds when positive, its own copy of the text), the
     * hidden next arrow, the touch catcher and the button row. Without a next callback the text
     * shows whole at once and auto and skip are disabled; in skip mode auto is grey and
     * disabled. A picture or font that is missing leaves that child out with one log line.
     */
    void setStyle(const Callback& next, const Callback& menu, const char* text, const char* name,
                  int characterIndex, float delay);

    /** The text (tag 5), or null. */
    e2d::Label* getMessageLabel() const;

    /** Holds the window (its update, its actions, its typing) while a screen is open over it. */
    void pauseConversation();
    /** Releases it again: the label, then the layer. */
    void resumeConversation();

    /** The advance: the first tap of a line still typing completes it; otherwise the next
     *  callback. */
    void windowTouched(e2d::Ref* sender);
    /** The buttons: backlog, auto toggle, skip toggle, in-game menu. */
    void logTouched(e2d::Ref* sender);
    void autoTouched(e2d::Ref* sender);
    void skipTouched(e2d::Ref* sender);
    void menuTouched(e2d::Ref* sender);

    /** Watches the typing: in skip mode finishes it; once finished shows the arrow, stops
     *  itself and, in skip or auto mode, schedules the advance. */
    void update(float dt) override;

    /** Slides the window out (0.5 s, easing back first) or puts it back at once; the buttons
     *  are off meanwhile, and the hearts panel of the game follows. The slide goes 0.4 of the
     *  screen's height down, or further when that would leave some of the window (its name
     *  plate above all) on the screen. */
    void setVisibleMessageWindow(bool visible);
    void setButtonsEnabled(bool enabled);

    int getCharacterIndex() const { return _characterIndex; }
    bool isWindowVisible() const { return _windowVisible; }
    bool isSliding() const { return _sliding; }
    bool isTapSeen() const { return _tapSeen; }
    bool hasNoNext() const { return _noNext; }
    int getTouchState() const { return _touchState; }
    /** Seconds a character of the line being typed. */
    float getTypingInterval() const { return _typingInterval; }
    /** The window picture's box as the touch handlers keep it. */
    const e2d::Rect& getWindowRect() const { return _windowRect; }

protected:
    ConversationLayer() = default;
    ~ConversationLayer() override;

    /** The plate and name for the speaker at the point (bottom left); nothing for narration. */
    void createNamePlate(const e2d::Vec2& point, const std::string& name);

private:
    bool windowTouchBegan(e2d::Touch* touch, const e2d::Size& screen, const e2d::Rect& window);
    void windowTouchMoved(e2d::Touch* touch);
    void windowTouchEnded();
    void buildButtons(const e2d::Size& screen, float bannerHeight);
    /** A toggle of the row over "<prefix>off.png" and "<prefix>on.png", or null (one log line). */
    e2d::MenuItemToggle* makeToggle(const char* prefix, void (ConversationLayer::*action)(e2d::Ref*));
    e2d::MenuItemToggle* getAutoToggle() const;
    LabelRPG* getTypingLabel() const;
    void scheduleAdvance(float delay);
    /** How far down the layer must go for its highest picture or text to leave the visible
     *  rectangle (the layer's position at rest is 0). */
    float hiddenDepth() const;

    int _characterIndex = 0;
    Callback _next;
    Callback _menu;
    bool _tapSeen = false;
    e2d::Vec2 _touchStart;
    int _touchState = kTouchNone;
    bool _windowVisible = true;
    bool _sliding = false;
    bool _noNext = false;
    float _typingInterval = 0.0f;
    e2d::Rect _windowRect;
};
