#pragma once

#include "ui/controls/EditBox.h"

namespace e2d {
namespace extension {

/**
 * What the edit box asks of a platform's text field: it keeps the field over the box while the
 * player types and reports the field's events to the box's listener. The box owns its backend.
 */
class EditBoxImpl
{
public:
    explicit EditBoxImpl(EditBox* editBox) : _delegate(nullptr), _editBox(editBox) {}
    virtual ~EditBoxImpl() {}

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color3B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color3B& color) = 0;
    virtual void setInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    /** Moves the view up by `distance` (back for a negative one) over `duration` seconds. */
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    /** Re-places the field over the box. */
    virtual void updatePosition() = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    EditBox* getEditBox() const { return _editBox; }

protected:
    EditBoxDelegate* _delegate;
    EditBox* _editBox;
};

/** The backend of this platform, for `editBox`. */
EditBoxImpl* createEditBoxImpl(EditBox* editBox);

} // namespace extension
} // namespace e2d
