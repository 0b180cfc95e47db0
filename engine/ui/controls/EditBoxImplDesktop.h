#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "foundation/math/AffineTransform.h"
#include "ui/controls/EditBoxImpl.h"

namespace e2d {

class E2DEAGLView;
class Label;

namespace extension {

class DesktopTextFieldOwner;

/**
 * Where a text field goes over a box, in view points, the y axis pointing down: the box's
 * rectangle (0, 0, width, height) carried to the world by `nodeToWorld`, its top-left corner
 * scaled by the GL view's scales plus its viewport origin, the y then taken from the view's
 * height in pixels; both halved when `halfScale` (a 2× screen counts in points).
 */
Vec2 placeTextField(const AffineTransform& nodeToWorld, const Size& boxSize, float scaleX,
                    float scaleY, const Vec2& viewportOrigin, float viewHeightInPixels,
                    bool halfScale);

/**
 * The desktop backend of the edit box. While nobody types, two labels of the box show its text
 * (one "●" per byte for password entry) or its placeholder; while editing, an engine-drawn text
 * field (DesktopTextField) above them takes the window's keys through the view's text-field
 * slot. Keyboard moves go to the view. No log line ever holds a box's text.
 */
class EditBoxImplDesktop : public EditBoxImpl
{
public:
    /** Over the labels. */
    static const int kTextFieldZOrder = 10000;
    static const int kLabelZOrder = 9999;

    explicit EditBoxImplDesktop(EditBox* editBox);
    ~EditBoxImplDesktop() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color3B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color3B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxTextLength; }
    void setReturnType(EditBox::KeyboardReturnType returnType) override;
    bool isEditing() override;
    void setText(const char* text) override;
    /** The field's text without U+FFFC; valid until the text changes. */
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& position) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition() override;
    void visit() override;
    void onEnter() override;

    /** While the field is hidden: the text label or the placeholder, whichever applies. */
    void updateInactiveLabels();
    /** Hides the field and shows the label that applies. */
    void finishEditing();

    /** The field's top-left corner in view pixels (before any halving) and its size. */
    Rect textFieldFrameInPixels();

    Label* getTextLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    DesktopTextFieldOwner* getTextFieldOwner() const { return _systemControl.get(); }
    bool isHalfScale() const { return _inRetinaMode; }

private:
    void initInactiveLabels(const Size& size);
    void placeInactiveLabels();
    void setInactiveText(const char* text);
    void placeTextField();
    /** The field's size in view pixels for a box of `size` points (halved in retina mode). */
    Size fieldSize(const Size& size) const;
    /** The scale and viewport figures placeTextField needs, from the current GL view. */
    Vec2 fieldOrigin(bool halve);

    Label* _label;
    Label* _labelPlaceHolder;
    Size _contentSize;
    Vec2 _position;
    Vec2 _anchorPoint;
    std::unique_ptr<DesktopTextFieldOwner> _systemControl;
    int _maxTextLength;
    bool _inRetinaMode;
    std::string _textBuffer;
};

} // namespace extension
} // namespace e2d
