#pragma once

#include <string>

#include "ui/controls/ControlButton.h"
#include "platform/IMEDelegate.h"

namespace e2d {
namespace extension {

class EditBox;
class EditBoxImpl;

/** Hears an edit box begin and end editing, each change of its text and the end of editing
 *  ("return", which follows every end, whatever ended it). Not retained by the box. */
class EditBoxDelegate
{
public:
    virtual ~EditBoxDelegate() {}
    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*editBox*/) {}
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

/**
 * The single-line text-entry control: a button with a nine-slice background that, tapped, opens
 * a text field of the platform backend over itself. While nobody types, engine labels show the
 * text (masked in password entry) or the placeholder. When the keyboard would cover the box the
 * whole view moves up out of its way, and back when it hides.
 *
 * Lengths are counted in characters (code points). Setters store their value and pass it to the
 * backend. Frame thread only.
 */
class EditBox : public ControlButton, public IMEDelegate
{
public:
    /** The keyboard shown; stored and answered, no filter. */
    enum class InputMode
    {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };

    /** PASSWORD masks the text; the others are stored and answered. */
    enum class InputFlag
    {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
    };

    enum class KeyboardReturnType
    {
        DEFAULT = 0,
        DONE = 1,
        SEND = 2,
        SEARCH = 3,
        GO = 4,
    };

    /** Null when the box cannot be made; the pressed and disabled backgrounds may be null. */
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite,
                           Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);

    EditBox();
    ~EditBox() override;

    /** The button with an empty title over the background, then the backend for the size;
     *  no zoom, every background at the size; a tap opens the keyboard. */
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    void setDelegate(EditBoxDelegate* delegate);
    EditBoxDelegate* getDelegate() const { return _delegate; }

    /** Null is ignored; invalid UTF-8 sequences are dropped (one log line). */
    void setText(const char* text);
    /** The current text; the storage stays valid until the text changes. Never null. */
    const char* getText();

    /** A null name keeps the font and stores the size only. */
    void setFont(const char* fontName, int fontSize);
    void setFontColor(const Color3B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    /** Null is ignored. */
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }
    void setInputMode(InputMode inputMode);
    InputMode getInputMode() const { return _editBoxInputMode; }
    void setInputFlag(InputFlag inputFlag);
    InputFlag getInputFlag() const { return _editBoxInputFlag; }
    /** In characters; 0 lets nothing be typed, a negative count sets no limit. */
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }
    void setReturnType(KeyboardReturnType returnType);

    /** A script handler for the text-field events; 0 is none. */
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    /** The distance the view last moved up for the keyboard. */
    float getAdjustHeight() const { return _adjustHeight; }
    EditBoxImpl* getEditBoxImpl() const { return _editBoxImpl; }

    void setPosition(const Vec2& position) override;
    using ControlButton::setPosition;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ControlButton::visit;
    /** Starts re-placing the field every 0.1 s. */
    void onEnter() override;
    /** Closes the keyboard. */
    void onExit() override;

    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

    /** The tap's action. */
    void touchDownAction(Ref* sender, Control::EventType controlEvent);

protected:
    void updatePosition(float dt);

    EditBoxImpl* _editBoxImpl;
    EditBoxDelegate* _delegate;
    InputMode _editBoxInputMode;
    InputFlag _editBoxInputFlag;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize;
    int _placeholderFontSize;
    Color3B _colText;
    Color3B _colPlaceHolder;
    int _maxLength;
    float _adjustHeight;
    int _scriptEditBoxHandler;

private:
    EditBox(const EditBox&) = delete;
    EditBox& operator=(const EditBox&) = delete;
};

} // namespace extension
} // namespace e2d
