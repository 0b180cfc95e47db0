#pragma once

#include <cstddef>

#include "foundation/math/Rect.h"
#include "platform/E2DEAGLView.h"

namespace e2d {

class E2DEAGLView;

namespace extension {

class DesktopTextField;
class EditBoxImplDesktop;

/**
 * Owns an edit box's desktop text field and stands for it in the view's text-field slot: while it
 * is first responder the window's keys and pasted text come here. It turns them into the field's
 * changes and the box's events, in the platform's order: began (then the keyboard's will-show),
 * changed for every change, and when editing stops for whatever reason ended, then return.
 */
class DesktopTextFieldOwner : public TextFieldClient
{
public:
    /** `frame` in view points, as the platform's field would have it. */
    DesktopTextFieldOwner(const Rect& frame, EditBoxImplDesktop* editBox);
    /** Leaves the view's slot without a word to the listener: it may be gone already. */
    ~DesktopTextFieldOwner() override;

    DesktopTextField* getTextField() const { return _textField; }
    EditBoxImplDesktop* getEditBox() const { return _editBox; }
    bool isEditState() const { return _editState; }

    /** Begins editing, then takes the view's slot as first responder. Nothing while editing. */
    void openKeyboard();
    /** Ends editing through the view (or only leaves the slot when not first responder). */
    void closeKeyboard();
    void setPosition(const Vec2& origin) { _frame.origin = origin; }
    void setContentSize(const Size& size) { _frame.size = size; }
    const Rect& getFrame() const { return _frame; }
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);

    // The view's text-field slot.
    void insertText(const char* text, std::size_t len) override;
    void deleteBackward() override;
    void returnPressed() override;
    void escapePressed() override;
    bool hitTest(float x, float y) const override;
    void resign() override;

private:
    void textFieldShouldBeginEditing();
    void textFieldShouldEndEditing();
    void textChanged();
    void leaveSlot();
    void sendScriptEvent(const char* name);

    DesktopTextField* _textField;
    EditBoxImplDesktop* _editBox;
    bool _editState;
    bool _destroying;
    Rect _frame;
};

} // namespace extension
} // namespace e2d
