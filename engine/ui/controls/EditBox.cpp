/*
 * Implements the edit box control. Each setter stores its value and forwards it to the backend
 * that createEditBoxImpl makes during init, and the button's touch-up-inside opens the keyboard.
 * Position, size, anchor, visibility and drawing go to the button first, then to the backend.
 * While the box is on stage, a timer re-places the field every tenth of a second so it follows
 * moves of the box's parents. The keyboard notices move the view up by the distance the keyboard
 * overlaps the box, and down by that same stored distance when it hides. Every backend call checks
 * for a null backend, which the destructor relies on.
 */
#include "ui/controls/EditBox.h"

#include "foundation/base/ConvertUTF.h"
#include "foundation/base/Log.h"
#include "foundation/base/ScriptEngineManager.h"
#include "ui/controls/EditBoxImpl.h"

namespace e2d {
namespace extension {

namespace {

// The field follows the box (and its parents) this often while the box runs.
constexpr float kPlacementInterval = 0.1f;
// How far under the box the keyboard may come before it counts as covering it.
constexpr float kKeyboardMargin = 4.0f;

} // namespace

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite,
                         Scale9Sprite* pressedSprite, Scale9Sprite* disabledSprite)
{
    auto* box = new EditBox();
    // On failure the box is deleted, not autoreleased, and the caller gets null.
    if (!box->initWithSizeAndBackgroundSprite(size, normalSprite))
    {
        delete box;
        return nullptr;
    }
    if (pressedSprite != nullptr)
        box->setBackgroundSpriteForState(pressedSprite, State::HIGH_LIGHTED);
    if (disabledSprite != nullptr)
        box->setBackgroundSpriteForState(disabledSprite, State::DISABLED);
    box->autorelease();
    return box;
}

EditBox::EditBox()
    : _editBoxImpl(nullptr)
    , _delegate(nullptr)
    , _editBoxInputMode(InputMode::SINGLE_LINE)
    , _editBoxInputFlag(InputFlag::INITIAL_CAPS_ALL_CHARACTERS)
    , _fontSize(-1)
    , _placeholderFontSize(-1)
    , _colText(Color3B::WHITE)
    , _colPlaceHolder(Color3B::GRAY)
    , _maxLength(0)
    , _adjustHeight(0.0f)
    , _scriptEditBoxHandler(0)
{
}

EditBox::~EditBox()
{
    // Taken out first: destroying the backend closes the keyboard, whose notices reach this box.
    EditBoxImpl* impl = _editBoxImpl;
    _editBoxImpl = nullptr;
    delete impl;
    unregisterScriptEditBoxHandler();
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite)
{
    if (!initWithBackgroundSprite(normalSprite))
        return false;

    // Made after the button is set up, because the backend adds its field and labels as children
    // of this box.
    _editBoxImpl = createEditBoxImpl(this);
    if (_editBoxImpl == nullptr || !_editBoxImpl->initWithSize(size))
    {
        log("EditBox: the text field cannot be made");
        return false;
    }
    // Set on the backend only, so the stored _editBoxInputMode stays SINGLE_LINE while the backend
    // has ANY.
    _editBoxImpl->setInputMode(InputMode::ANY);

    setZoomOnTouchDown(false);
    setPreferredSize(size);
    // Runs this class's override, which also places the backend's field.
    setPosition(Vec2::ZERO);
    // Registered for TOUCH_UP_INSIDE despite the name: the keyboard opens when a press ends inside
    // the box.
    addTargetWithActionForControlEvent(this, E2D_CONTROL_SELECTOR(EditBox::touchDownAction),
                                       EventType::TOUCH_UP_INSIDE);
    return true;
}

void EditBox::touchDownAction(Ref* /*sender*/, Control::EventType /*controlEvent*/)
{
    if (_editBoxImpl != nullptr)
        _editBoxImpl->openKeyboard();
}

void EditBox::setDelegate(EditBoxDelegate* delegate)
{
    _delegate = delegate;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setDelegate(delegate);
}

void EditBox::setText(const char* text)
{
    if (text == nullptr)
        return;
    std::string clean = wellFormedUTF8(text);
    // wellFormedUTF8 drops bad sequences, so a shorter result shows something was dropped: a
    // 5-byte input with one stray byte comes back as 4 bytes and gets logged.
    if (clean.size() != std::char_traits<char>::length(text))
        log("EditBox::setText: invalid UTF-8 sequences are dropped");
    _text = std::move(clean);
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setText(_text.c_str());
}

const char* EditBox::getText()
{
    if (_editBoxImpl != nullptr)
    {
        // The backend's own buffer; "" stands in when there is no backend or it returns null.
        const char* text = _editBoxImpl->getText();
        if (text != nullptr)
            return text;
    }
    return "";
}

void EditBox::setFont(const char* fontName, int fontSize)
{
    // The size is stored even when a null name stops the call here.
    _fontSize = fontSize;
    if (fontName == nullptr)
        return;
    _fontName = fontName;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontColor(const Color3B& color)
{
    _colText = color;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    _placeholderFontSize = fontSize;
    if (fontName == nullptr)
        return;
    _placeholderFontName = fontName;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    _colPlaceHolder = color;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setPlaceHolder(const char* text)
{
    if (text == nullptr)
        return;
    _placeHolder = text;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setPlaceHolder(text);
}

void EditBox::setInputMode(InputMode inputMode)
{
    _editBoxInputMode = inputMode;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setInputMode(inputMode);
}

void EditBox::setInputFlag(InputFlag inputFlag)
{
    // Forwarded too: without it password entry could never be switched on.
    _editBoxInputFlag = inputFlag;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setInputFlag(inputFlag);
}

void EditBox::setMaxLength(int maxLength)
{
    _maxLength = maxLength;
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setMaxLength(maxLength);
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    // Not stored on the box; only the backend keeps it.
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setReturnType(returnType);
}

void EditBox::registerScriptEditBoxHandler(int handler)
{
    // Any earlier handler is dropped before the new one is set.
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    _scriptEditBoxHandler = 0;
}

void EditBox::setPosition(const Vec2& position)
{
    ControlButton::setPosition(position);
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setPosition(position);
}

void EditBox::setVisible(bool visible)
{
    ControlButton::setVisible(visible);
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setVisible(visible);
}

void EditBox::setContentSize(const Size& size)
{
    ControlButton::setContentSize(size);
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setContentSize(size);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint)
{
    ControlButton::setAnchorPoint(anchorPoint);
    if (_editBoxImpl != nullptr)
        _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    ControlButton::visit(renderer, parentTransform, parentFlags);
    if (_editBoxImpl != nullptr)
        _editBoxImpl->visit();
}

void EditBox::onEnter()
{
    ControlButton::onEnter();
    if (_editBoxImpl != nullptr)
        _editBoxImpl->onEnter();
    // Repeats every 0.1 s from now on, calling the backend's updatePosition.
    schedule(E2D_SCHEDULE_SELECTOR(EditBox::updatePosition), kPlacementInterval);
}

void EditBox::updatePosition(float /*dt*/)
{
    if (_editBoxImpl != nullptr)
        _editBoxImpl->updatePosition();
}

void EditBox::onExit()
{
    ControlButton::onExit();
    // Leaving the stage ends editing, so a box that is off screen does not keep taking keys.
    if (_editBoxImpl != nullptr)
        _editBoxImpl->closeKeyboard();
}

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    // The box's own rectangle in world space.
    Rect tracked = RectApplyAffineTransform(Rect(0, 0, _contentSize.width, _contentSize.height),
                                            getNodeToWorldAffineTransform());
    // Moved down by the margin, so a keyboard whose top ends up to 4 points under the box still
    // counts as covering it.
    tracked.origin.y -= kKeyboardMargin;
    // No overlap: the view stays put and _adjustHeight keeps its last value.
    if (!tracked.intersectsRect(info.end))
        return;
    // With the box's bottom at 100 and the keyboard's top at 150, the tracked bottom is 96 and the
    // view moves up 54, leaving the box 4 points above the keyboard.
    _adjustHeight = info.end.getMaxY() - tracked.getMinY();
    if (_editBoxImpl != nullptr)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/)
{
}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    // Moves back by the last stored height; a negative distance passes the backend's editing check
    // whether or not editing is on.
    if (_editBoxImpl != nullptr)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/)
{
}

} // namespace extension
} // namespace e2d
