/*
 * Connects the view's text-field slot to one edit box's desktop field. openKeyboard runs the began
 * step, then puts this owner in the slot and makes it first responder; after that insertText and
 * deleteBackward change the field and raise changed. When resign arrives during editing,
 * textFieldShouldEndEditing sends ended and return to the delegate and the script handler, brings
 * back the inactive labels and leaves the slot. _editState decides whether keys are taken, and
 * _destroying keeps resign quiet while the owner is destroyed. BoxHold keeps the box retained
 * around listener calls.
 */
#include "ui/controls/DesktopTextFieldOwner.h"

#include <cstring>
#include <string>

#include "foundation/base/ConvertUTF.h"
#include "foundation/base/ScriptEngineManager.h"
#include "scene/SceneDirector.h"
#include "foundation/time/Scheduler.h"
#include "ui/controls/DesktopTextField.h"
#include "ui/controls/EditBoxImplDesktop.h"
#include "platform/GLView.h"

namespace e2d {
namespace extension {

namespace {

// Names the one-shot scheduled notice, so the destructor can unschedule it by this key and this
// owner as target.
const char* const kAnotherEditKey = "E2DDesktopTextField.anotherEdit";

// Null while there is no director, GL view or view yet; every caller checks for that.
E2DEAGLView* currentEAGLView()
{
    SceneDirector* director = SceneDirector::peekInstance();
    GLView* glView = director != nullptr ? director->getOpenGLView() : nullptr;
    return glView != nullptr ? glView->getEAGLView() : nullptr;
}

/** Keeps the box alive while its listener runs: the listener may let it go. */
class BoxHold
{
public:
    explicit BoxHold(EditBox* box) : _box(box) { _box->retain(); }
    ~BoxHold() { _box->release(); }
    BoxHold(const BoxHold&) = delete;
    BoxHold& operator=(const BoxHold&) = delete;

private:
    EditBox* _box;
};

} // namespace

DesktopTextFieldOwner::DesktopTextFieldOwner(const Rect& frame, EditBoxImplDesktop* editBox)
    : _textField(nullptr), _editBox(editBox), _editState(false), _destroying(false), _frame(frame)
{
    // The frame size is already in view points. A 30-point-high frame gives a 20-point font, with
    // an empty font name.
    _textField = DesktopTextField::create(frame.size);
    // Retained so the field outlives its autorelease; the owner releases it in the destructor.
    _textField->retain();
    _textField->setTextColor(Color3B::WHITE);
    _textField->setFont("", frame.size.height * 2 / 3);
}

DesktopTextFieldOwner::~DesktopTextFieldOwner()
{
    // Set first, so that a resign reached while the slot is cleared below returns without a word
    // to listeners.
    _destroying = true;
    if (E2DEAGLView* view = currentEAGLView())
    {
        if (view->getTextField() == this)
            view->setTextField(nullptr);
    }
    if (SceneDirector* director = SceneDirector::peekInstance())
        director->getScheduler()->unschedule(kAnotherEditKey, this);
    _textField->release();
}

void DesktopTextFieldOwner::openKeyboard()
{
    E2DEAGLView* view = currentEAGLView();
    if (view == nullptr)
        return;
    // The began listeners may let go of the box.
    BoxHold hold(_editBox->getEditBox());
    textFieldShouldBeginEditing();
    // After began, as the platform posts them: the keyboard's notices follow.
    view->setTextField(this);
    view->textFieldBecomeFirstResponder();
}

void DesktopTextFieldOwner::closeKeyboard()
{
    E2DEAGLView* view = currentEAGLView();
    if (view == nullptr || view->getTextField() != this)
        return;
    // If the view will not give up first responder, the slot is still cleared so keys stop coming
    // here, and _editState is left unchanged.
    if (!view->textFieldResignFirstResponder())
        leaveSlot();
}

void DesktopTextFieldOwner::doAnimationWhenKeyboardMoveWithDuration(float duration,
                                                                    float distance)
{
    if (E2DEAGLView* view = currentEAGLView())
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void DesktopTextFieldOwner::textFieldShouldBeginEditing()
{
    // Set before the listeners run, so isEditing already answers true inside them and insertText
    // accepts keys.
    _editState = true;
    E2DEAGLView* view = currentEAGLView();
    if (view != nullptr && view->isKeyboardShown())
    {
        // The keyboard is up for another field: its show notice is posted again, so that the
        // view moves for this one.
        SceneDirector::getInstance()->getScheduler()->schedule(
            [](float) {
                if (E2DEAGLView* current = currentEAGLView())
                    current->doAnimationWhenAnotherEditBeClicked();
            },
            this, 0.0f, 0, 0.0f, false, kAnotherEditKey);
    }
    EditBox* box = _editBox->getEditBox();
    if (EditBoxDelegate* delegate = _editBox->getDelegate())
        delegate->editBoxEditingDidBegin(box);
    sendScriptEvent("began");
}

void DesktopTextFieldOwner::textFieldShouldEndEditing()
{
    EditBox* box = _editBox->getEditBox();
    BoxHold hold(box);
    _editState = false;
    _editBox->updateInactiveLabels();
    if (EditBoxDelegate* delegate = _editBox->getDelegate())
    {
        delegate->editBoxEditingDidEnd(box);
        // Return follows every end, whatever ended editing.
        delegate->editBoxReturn(box);
    }
    sendScriptEvent("ended");
    sendScriptEvent("return");
    // A text the listener set on return shows now.
    _editBox->finishEditing();
    leaveSlot();
}

void DesktopTextFieldOwner::textChanged()
{
    EditBox* box = _editBox->getEditBox();
    BoxHold hold(box);
    if (EditBoxDelegate* delegate = _editBox->getDelegate())
        delegate->editBoxTextChanged(box, _editBox->getText());
    sendScriptEvent("changed");
}

void DesktopTextFieldOwner::leaveSlot()
{
    E2DEAGLView* view = currentEAGLView();
    if (view != nullptr && view->getTextField() == this)
        view->setTextField(nullptr);
}

void DesktopTextFieldOwner::sendScriptEvent(const char* name)
{
    // A handler of 0 means the box has no script listener.
    const int handler = _editBox->getEditBox()->getScriptEditBoxHandler();
    ScriptEngineProtocol* engine = ScriptEngineManager::peekScriptEngine();
    if (handler == 0 || engine == nullptr)
        return;
    EditBoxScriptData data{};
    data.handler = handler;
    // The zeroed struct keeps the last byte a terminator, so a name that is too long is cut but
    // stays terminated.
    std::strncpy(data.eventName, name, sizeof data.eventName - 1);
    data.eventSource = _editBox->getEditBox();
    ScriptEvent event(kEditBoxEvent, &data);
    engine->sendEvent(&event);
}

void DesktopTextFieldOwner::insertText(const char* text, std::size_t len)
{
    // Keys that arrive before began or after end are dropped, and so is empty input.
    if (text == nullptr || len == 0 || !_editState)
        return;
    // One line only: what a paste brings beyond printable text goes.
    const std::string typed = singleLineText(wellFormedUTF8(std::string(text, len)));
    // A paste made only of control characters leaves nothing to insert.
    if (typed.empty())
        return;
    // The caret stays at the end, so nothing is ever selected.
    if (!fitsLengthLimit(characterCount(_textField->getText()), 0, characterCount(typed),
                         _editBox->getMaxLength()))
        return;
    _textField->appendText(typed);
    textChanged();
}

void DesktopTextFieldOwner::deleteBackward()
{
    // Changed is raised only when a character was actually removed, so backspace on an empty text
    // raises no event.
    if (_editState && _textField->deleteBackward())
        textChanged();
}

void DesktopTextFieldOwner::returnPressed()
{
    if (E2DEAGLView* view = currentEAGLView())
        view->textFieldResignFirstResponder();
}

void DesktopTextFieldOwner::escapePressed()
{
    // Escape does the same as return: the typed text is kept.
    returnPressed();
}

bool DesktopTextFieldOwner::hitTest(float x, float y) const
{
    // The frame is in view pixels, with its origin not halved.
    return _editBox->textFieldFrameInPixels().containsPoint(Vec2(x, y));
}

void DesktopTextFieldOwner::resign()
{
    // Destroyed in the slot: the listener may be gone, so it hears nothing.
    if (_destroying)
        return;
    // While editing, the full end sequence runs; otherwise only the slot is cleared.
    if (_editState)
        textFieldShouldEndEditing();
    else
        leaveSlot();
}

} // namespace extension
} // namespace e2d
