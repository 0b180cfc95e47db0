#pragma once

#include <cstddef>
#include <string>

#include "renderer/CustomCommand.h"
#include "renderer/ScissorClip.h"
#include "scene/Node.h"

namespace e2d {

class Label;
class Sprite;

namespace extension {

/** Characters (code points) of well-formed UTF-8. */
std::size_t characterCount(const std::string& text);
/** The text without the characters that have no place in one line: U+0000 to U+001F, U+007F
 *  and U+0080 to U+009F. `text` is well-formed UTF-8. */
std::string singleLineText(const std::string& text);
/** Whether `inserted` characters typed over a selection of `selected` in a text of `current`
 *  keep it within `limit`; a negative limit is none. */
bool fitsLengthLimit(std::size_t current, std::size_t selected, std::size_t inserted, int limit);

/**
 * The text field of the desktop edit box, drawn by the engine as a child of the box: the live
 * text in the box's font and colour (the placeholder, in its colour, while the text is empty)
 * and a one-point caret after the last character. The caret blinks half a second on, half a
 * second off, and shows again at every change. The text moves left to keep the caret inside
 * the field's inner area (5 points in from each side), and nothing is drawn outside that area.
 *
 * The keyboard kind, return key, correction and capitalisation are stored and answered only.
 * Password entry shows one "●" per character. Frame thread only.
 */
class DesktopTextField : public Node
{
public:
    /** Points kept free at the left and the right. */
    static constexpr float kInset = 5.0f;
    /** Seconds the caret stays on, then off. */
    static constexpr float kBlinkInterval = 0.5f;

    /** Initialised (hidden) and autoreleased. */
    static DesktopTextField* create(const Size& size);

    DesktopTextField();
    ~DesktopTextField() override;

    bool initWithSize(const Size& size);

    /** Well-formed UTF-8. */
    void setText(const std::string& text);
    const std::string& getText() const { return _text; }
    void appendText(const std::string& text);
    /** Removes the last character; false when there was none. */
    bool deleteBackward();
    /** Counts every change of the text. */
    unsigned getTextRevision() const { return _textRevision; }

    void setPlaceholder(const std::string& placeholder);
    const std::string& getPlaceholder() const { return _placeholder; }
    void setFont(const std::string& fontName, float fontSize);
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }
    void setTextColor(const Color3B& color);
    const Color3B& getTextColor() const { return _textColor; }
    void setPlaceholderColor(const Color3B& color);
    const Color3B& getPlaceholderColor() const { return _placeholderColor; }
    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const { return _secureTextEntry; }

    void setKeyboardType(int type) { _keyboardType = type; }
    int getKeyboardType() const { return _keyboardType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int getReturnKeyType() const { return _returnKeyType; }
    void setAutocorrectionType(int type) { _autocorrectionType = type; }
    int getAutocorrectionType() const { return _autocorrectionType; }
    void setAutocapitalizationType(int type) { _autocapitalizationType = type; }
    int getAutocapitalizationType() const { return _autocapitalizationType; }

    /** The box's size: the field covers it. */
    void setContentSize(const Size& size) override;
    /** Shown: the caret starts blinking from on. Hidden: it stops. */
    void setVisible(bool visible) override;
    /** The children between the two clipping commands. */
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    /** What the field shows: the text (masked for password entry) or the placeholder. */
    Label* getTextLabel() const { return _label; }
    Sprite* getCaret() const { return _caret; }
    /** The inner area in the field's own space. */
    Rect getClipRect() const;

protected:
    /** Lays the text and the caret out again and shows the caret. */
    void refresh();
    /** The advance of the spaces that end `shown`, which the label's width leaves out. */
    float trailingSpaceWidth(const std::string& shown);
    void blink(float dt);
    void restartBlink();

    std::string _text;
    std::string _placeholder;
    std::string _fontName;
    float _fontSize;
    Color3B _textColor;
    Color3B _placeholderColor;
    bool _secureTextEntry;
    int _keyboardType;
    int _returnKeyType;
    int _autocorrectionType;
    int _autocapitalizationType;
    unsigned _textRevision;

    Label* _label;
    Sprite* _caret;
    /** Measures runs of spaces in the field's font; not drawn. */
    Label* _measure;
    std::string _measuredRun;
    float _measuredRunWidth;
    ScissorClip _scissor;
    CustomCommand _beforeVisitCommand;
    CustomCommand _afterVisitCommand;
};

} // namespace extension
} // namespace e2d
