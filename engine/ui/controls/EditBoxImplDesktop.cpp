/*
 * Desktop backend of the edit box. The text field is an engine node drawn as the box's child and
 * is owned through a DesktopTextFieldOwner, which also takes the view's keys. Two labels stand in
 * while nobody types: _label holds the text or its mask, and _labelPlaceHolder holds the
 * placeholder. openKeyboard hides both labels and shows the field; finishEditing hides the field
 * and shows one label, picked by whether the text is empty. The field's frame is kept in view
 * coordinates, taken from the box's world rectangle, the GL view's scale and viewport, halved in
 * retina mode, and recomputed on the box's timer.
 */
#include "ui/controls/EditBoxImplDesktop.h"

#include <algorithm>
#include <cmath>

#include "scene/SceneDirector.h"
#include "ui/controls/DesktopTextField.h"
#include "ui/controls/DesktopTextFieldOwner.h"
#include "platform/E2DEAGLView.h"
#include "platform/GLView.h"
#include "text/Label.h"

namespace e2d {
namespace extension {

namespace {

const char* const kObjectReplacementCharacter = "\xEF\xBF\xBC"; // U+FFFC
const char* const kMaskCharacter = "\xE2\x97\x8F";              // ●
// The labels keep this far from the box's left edge.
constexpr float kLabelInset = 5.0f;

// Null until a director with a GL view exists.
GLView* currentGLView()
{
    SceneDirector* director = SceneDirector::peekInstance();
    return director != nullptr ? director->getOpenGLView() : nullptr;
}

} // namespace

EditBoxImpl* createEditBoxImpl(EditBox* editBox)
{
    return new EditBoxImplDesktop(editBox);
}

// Gives the box's top-left corner in view coordinates. Example: world rectangle x 100, y 50, 200
// by 40, scale 1, viewport origin 0, view height 600: the corner is (100, 90), flipped to (100,
// 510), and halved to (50, 255).
Vec2 placeTextField(const AffineTransform& nodeToWorld, const Size& boxSize, float scaleX,
                    float scaleY, const Vec2& viewportOrigin, float viewHeightInPixels,
                    bool halfScale)
{
    const Rect world =
        RectApplyAffineTransform(Rect(0, 0, boxSize.width, boxSize.height), nodeToWorld);
    Vec2 corner(world.getMinX() * scaleX + viewportOrigin.x,
                world.getMaxY() * scaleY + viewportOrigin.y);
    // The view counts y downwards from its top.
    corner.y = viewHeightInPixels - corner.y;
    if (halfScale)
        corner = corner * 0.5f;
    return corner;
}

EditBoxImplDesktop::EditBoxImplDesktop(EditBox* editBox)
    : EditBoxImpl(editBox)
    , _label(nullptr)
    , _labelPlaceHolder(nullptr)
    , _anchorPoint(0.5f, 0.5f)
    , _maxTextLength(-1)
    , _inRetinaMode(false)
{
}

EditBoxImplDesktop::~EditBoxImplDesktop() = default;

bool EditBoxImplDesktop::initWithSize(const Size& size)
{
    GLView* glView = currentGLView();
    E2DEAGLView* view = glView != nullptr ? glView->getEAGLView() : nullptr;
    if (view == nullptr)
        return false;
    // Only a factor of exactly 2 counts as retina mode; any other factor leaves sizes and
    // positions unhalved.
    _inRetinaMode = view->getContentScaleFactor() == 2.0f;

    // The frame starts at the origin; its position comes later, when the box's setPosition reaches
    // placeTextField.
    _systemControl.reset(new DesktopTextFieldOwner(Rect(Vec2::ZERO, fieldSize(size)), this));
    // The engine draws the field, so it is the box's child, over the labels.
    _editBox->addChild(_systemControl->getTextField(), kTextFieldZOrder);

    // Must follow the owner's creation, because the labels read the field's font; setContentSize
    // must come after, because it positions the labels.
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplDesktop::initInactiveLabels(const Size& size)
{
    const std::string fontName = _systemControl->getTextField()->getFontName();

    _label = Label::create();
    _label->setAnchorPoint(Vec2(0.0f, 0.5f));
    _label->setColor(Color3B::WHITE);
    // At start the text is empty, so only the placeholder label shows.
    _label->setVisible(false);
    _editBox->addChild(_label, kLabelZOrder);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->setAnchorPoint(Vec2(0.0f, 0.5f));
    _labelPlaceHolder->setColor(Color3B::GRAY);
    _editBox->addChild(_labelPlaceHolder, kLabelZOrder);

    // Two thirds of the box height, truncated: a 40-point box gives 26.
    const int fontSize = static_cast<int>(size.height * 2 / 3);
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

void EditBoxImplDesktop::placeInactiveLabels()
{
    // Anchored at their left middle: 5 points in, vertically centred.
    const Vec2 position(kLabelInset, _contentSize.height / 2);
    _label->setPosition(position);
    _labelPlaceHolder->setPosition(position);
}

void EditBoxImplDesktop::setFont(const char* fontName, int fontSize)
{
    const std::string name = fontName != nullptr ? fontName : "";
    // The field draws in the box's points, so it takes the size as given.
    _systemControl->getTextField()->setFont(name, static_cast<float>(fontSize));
    _label->setSystemFontName(name);
    _label->setSystemFontSize(static_cast<float>(fontSize));
    _labelPlaceHolder->setSystemFontName(name);
    _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplDesktop::setFontColor(const Color3B& color)
{
    _systemControl->getTextField()->setTextColor(color);
    _label->setColor(color);
}

void EditBoxImplDesktop::setPlaceholderFont(const char* /*fontName*/, int /*fontSize*/)
{
}

void EditBoxImplDesktop::setPlaceholderFontColor(const Color3B& color)
{
    _systemControl->getTextField()->setPlaceholderColor(color);
    _labelPlaceHolder->setColor(color);
}

void EditBoxImplDesktop::setInputMode(EditBox::InputMode inputMode)
{
    // The platform's keyboard kinds, kept for whoever asks.
    int keyboardType = 0;
    // Any other mode, ANY and SINGLE_LINE included, keeps 0.
    switch (inputMode)
    {
    case EditBox::InputMode::EMAIL_ADDRESS: keyboardType = 7; break;
    case EditBox::InputMode::NUMERIC:
    case EditBox::InputMode::DECIMAL: keyboardType = 8; break;
    case EditBox::InputMode::PHONE_NUMBER: keyboardType = 5; break;
    case EditBox::InputMode::URL: keyboardType = 3; break;
    default: break;
    }
    _systemControl->getTextField()->setKeyboardType(keyboardType);
}

void EditBoxImplDesktop::setInputFlag(EditBox::InputFlag inputFlag)
{
    DesktopTextField* field = _systemControl->getTextField();
    // Each flag sets only its own setting and none clears another, so once PASSWORD has been set,
    // later flags leave the entry masked.
    switch (inputFlag)
    {
    case EditBox::InputFlag::PASSWORD: field->setSecureTextEntry(true); break;
    case EditBox::InputFlag::SENSITIVE: field->setAutocorrectionType(1); break;
    case EditBox::InputFlag::INITIAL_CAPS_WORD: field->setAutocapitalizationType(1); break;
    case EditBox::InputFlag::INITIAL_CAPS_SENTENCE: field->setAutocapitalizationType(2); break;
    case EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS:
        field->setAutocapitalizationType(3);
        break;
    }
}

void EditBoxImplDesktop::setMaxLength(int maxLength)
{
    _maxTextLength = maxLength;
}

void EditBoxImplDesktop::setReturnType(EditBox::KeyboardReturnType returnType)
{
    int key = 0;
    switch (returnType)
    {
    case EditBox::KeyboardReturnType::DONE: key = 9; break;
    case EditBox::KeyboardReturnType::SEND: key = 7; break;
    case EditBox::KeyboardReturnType::SEARCH: key = 6; break;
    case EditBox::KeyboardReturnType::GO: key = 1; break;
    default: break;
    }
    _systemControl->getTextField()->setReturnKeyType(key);
}

bool EditBoxImplDesktop::isEditing()
{
    return _systemControl->isEditState();
}

void EditBoxImplDesktop::setText(const char* text)
{
    DesktopTextField* field = _systemControl->getTextField();
    // An equal text leaves the field alone, so its layout and caret are not touched.
    if (text != nullptr && field->getText() != text)
        field->setText(text);
    // Runs even for a null text.
    updateInactiveLabels();
}

const char* EditBoxImplDesktop::getText()
{
    // Copied into a member buffer, so the returned pointer stays valid until the next getText
    // call.
    _textBuffer = _systemControl->getTextField()->getText();
    for (std::size_t at = _textBuffer.find(kObjectReplacementCharacter);
         at != std::string::npos; at = _textBuffer.find(kObjectReplacementCharacter, at))
        _textBuffer.erase(at, 3);
    return _textBuffer.c_str();
}

void EditBoxImplDesktop::setPlaceHolder(const char* text)
{
    if (text == nullptr)
        return;
    _systemControl->getTextField()->setPlaceholder(text);
    _labelPlaceHolder->setString(text);
}

void EditBoxImplDesktop::doAnimationWhenKeyboardMove(float duration, float distance)
{
    // Moving up, or by zero, needs editing to be on; moving back down is always passed on.
    if (distance >= 0 && !isEditing())
        return;
    _systemControl->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void EditBoxImplDesktop::openKeyboard()
{
    // A second tap while editing does nothing, so began is not sent twice.
    if (isEditing())
        return;
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(false);
    // The field is shown before began is sent, so listeners already see it visible.
    _systemControl->getTextField()->setVisible(true);
    _systemControl->openKeyboard();
}

void EditBoxImplDesktop::closeKeyboard()
{
    _systemControl->closeKeyboard();
}

void EditBoxImplDesktop::setPosition(const Vec2& position)
{
    _position = position;
    // placeTextField works from the box's world transform; _position is only kept, for
    // setAnchorPoint.
    placeTextField();
}

void EditBoxImplDesktop::setVisible(bool /*visible*/)
{
}

void EditBoxImplDesktop::setContentSize(const Size& size)
{
    _contentSize = size;
    placeInactiveLabels();
    // The field node takes the box size in points, and the owner's frame takes it in view points.
    _systemControl->getTextField()->setContentSize(size);
    _systemControl->setContentSize(fieldSize(size));
}

Size EditBoxImplDesktop::fieldSize(const Size& size) const
{
    GLView* glView = currentGLView();
    // A 200 by 40 box at a scale of 1.5 becomes 300 by 60, and 150 by 30 in retina mode.
    Size frame(size.width * (glView != nullptr ? glView->getScaleX() : 1.0f),
               size.height * (glView != nullptr ? glView->getScaleY() : 1.0f));
    if (_inRetinaMode)
        frame = frame * 0.5f;
    return frame;
}

void EditBoxImplDesktop::setAnchorPoint(const Vec2& anchorPoint)
{
    _anchorPoint = anchorPoint;
    // Re-placed, because the anchor moves the box's world rectangle through its transform.
    setPosition(_position);
}

void EditBoxImplDesktop::updatePosition()
{
    if (_systemControl != nullptr)
        placeTextField();
}

void EditBoxImplDesktop::visit()
{
}

void EditBoxImplDesktop::onEnter()
{
    placeTextField();
    // Refreshes the label's string with the current text; which label is visible is left as it
    // was.
    setInactiveText(getText());
}

void EditBoxImplDesktop::updateInactiveLabels()
{
    // While the field is shown, the labels stay hidden and untouched.
    if (_systemControl->getTextField()->isVisible())
        return;
    const char* text = getText();
    setInactiveText(text);
    // An empty text shows the placeholder alone.
    const bool empty = text[0] == '\0';
    _label->setVisible(!empty);
    _labelPlaceHolder->setVisible(empty);
}

void EditBoxImplDesktop::finishEditing()
{
    // Hiding the field also stops its caret.
    _systemControl->getTextField()->setVisible(false);
    const char* text = getText();
    const bool empty = text[0] == '\0';
    _label->setVisible(!empty);
    _labelPlaceHolder->setVisible(empty);
    // An empty text leaves the hidden label's old string in place.
    if (!empty)
        setInactiveText(text);
}

void EditBoxImplDesktop::setInactiveText(const char* text)
{
    if (_systemControl->getTextField()->isSecureTextEntry())
    {
        // One mark per byte, as the platform's own label shows them.
        std::string mask;
        for (std::size_t i = std::char_traits<char>::length(text); i > 0; --i)
            mask += kMaskCharacter;
        _label->setString(mask);
    }
    else
    {
        _label->setString(text);
    }
    // A 200-point box leaves 190 points; the label is narrowed only when its text is wider than
    // that.
    const float width = _contentSize.width - 2 * kLabelInset;
    const Size labelSize = _label->getContentSize();
    if (labelSize.width > width)
        _label->setDimensions(static_cast<unsigned int>(std::max(0.0f, width)),
                              static_cast<unsigned int>(labelSize.height));
}

Vec2 EditBoxImplDesktop::fieldOrigin(bool halve)
{
    GLView* glView = currentGLView();
    E2DEAGLView* view = glView != nullptr ? glView->getEAGLView() : nullptr;
    // Without a view the origin is zero.
    if (view == nullptr)
        return Vec2::ZERO;
    return extension::placeTextField(_editBox->getNodeToWorldAffineTransform(), _contentSize,
                                     glView->getScaleX(), glView->getScaleY(),
                                     glView->getViewPortRect().origin,
                                     static_cast<float>(view->getHeight()), halve);
}

void EditBoxImplDesktop::placeTextField()
{
    // Halved only in retina mode, so the frame matches the view's point space.
    _systemControl->setPosition(fieldOrigin(_inRetinaMode));
}

Rect EditBoxImplDesktop::textFieldFrameInPixels()
{
    GLView* glView = currentGLView();
    const float scaleX = glView != nullptr ? glView->getScaleX() : 1.0f;
    const float scaleY = glView != nullptr ? glView->getScaleY() : 1.0f;
    const Rect world = RectApplyAffineTransform(Rect(0, 0, _contentSize.width, _contentSize.height),
                                                _editBox->getNodeToWorldAffineTransform());
    // For a world width of 200 at a scale of 1.5 the frame is 300 pixels wide, with its origin not
    // halved.
    return Rect(fieldOrigin(false), Size(world.size.width * scaleX, world.size.height * scaleY));
}

} // namespace extension
} // namespace e2d
