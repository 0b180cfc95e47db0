/*
 * Draws a one-line text field: a label that shows the text, the placeholder when the text is
 * empty, or one mask character per character in secure entry, followed by a blinking one-pixel
 * caret. Every setter ends in refresh, which sets the label and moves label and caret so the caret
 * stays inside the field. Drawing is clipped to an inset rectangle by scissor commands queued
 * around the node's visit. Free helpers count UTF-8 characters, strip control characters and check
 * a length limit. The field starts hidden, and the caret blinks only while it is visible.
 */
#include "ui/controls/DesktopTextField.h"

#include <algorithm>

#include "foundation/base/StringUtils.h"
#include "scene/SceneDirector.h"
#include "renderer/Renderer.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace e2d {
namespace extension {

namespace {

const char* const kMaskCharacter = "\xE2\x97\x8F"; // ●

bool isContinuationByte(char c)
{
    // Continuation bytes have the bit pattern 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/** The code point of the well-formed sequence at `at`. */
char32_t codePointAt(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // The sequence length comes from the lead byte alone; for example "é" is C3 A9, and 0xC3 &
    // 0x1F = 3 gives (3 << 6) | 0x29 = 0xE9.
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    // A sequence cut short by the end of the string stops early and yields the bits read so far.
    for (int i = 1; i < length && at + i < text.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return cp;
}

/** The spaces a line of text ends without measuring (the no-break ones count as ink). */
bool isBreakingSpace(char32_t cp)
{
    // The limit to 0xFFFF is needed because isUnicodeSpace takes a char16_t.
    return cp <= 0xFFFF && cp != 0x00A0 && cp != 0x2007 && cp != 0x202F
           && StringUtils::isUnicodeSpace(static_cast<char16_t>(cp));
}

} // namespace

std::size_t characterCount(const std::string& text)
{
    // Counts lead bytes only; "aé" is three bytes but two characters.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

std::string singleLineText(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        // Clamping keeps a truncated sequence at the end from reading past the string.
        length = std::min(length, text.size() - i);
        // C0 controls and DEL are one byte; C1 controls are U+0080-U+009F, C2 80 to C2 9F.
        const bool control = lead < 0x20 || lead == 0x7F
                             || (length == 2 && lead == 0xC2
                                 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        // Example: "a\nb" keeps "a" and "b" and returns "ab".
        if (!control)
            kept.append(text, i, length);
        i += length;
    }
    return kept;
}

bool fitsLengthLimit(std::size_t current, std::size_t selected, std::size_t inserted, int limit)
{
    if (limit < 0)
        return true;
    // The selection is replaced, so only the unselected part counts; example: current 10, selected
    // 3, inserted 4, limit 10 gives 7 + 4 = 11, which does not fit. A negative limit means no
    // limit.
    const std::size_t kept = current > selected ? current - selected : 0;
    return kept + inserted <= static_cast<std::size_t>(limit);
}

DesktopTextField* DesktopTextField::create(const Size& size)
{
    auto* field = new DesktopTextField();
    if (!field->initWithSize(size))
    {
        delete field;
        return nullptr;
    }
    field->autorelease();
    return field;
}

DesktopTextField::DesktopTextField()
    : _fontSize(12.0f)
    , _textColor(Color3B::WHITE)
    , _placeholderColor(Color3B::GRAY)
    , _secureTextEntry(false)
    , _keyboardType(0)
    , _returnKeyType(0)
    , _autocorrectionType(0)
    , _autocapitalizationType(0)
    , _textRevision(0)
    , _label(nullptr)
    , _caret(nullptr)
    , _measure(nullptr)
    , _measuredRunWidth(0.0f)
{
    // The clip rectangle is turned into world coordinates at draw time, so moving or scaling the
    // field moves the clip with it.
    _beforeVisitCommand.func = [this] {
        _scissor.push(RectApplyAffineTransform(getClipRect(), getNodeToWorldAffineTransform()));
    };
    _afterVisitCommand.func = [this] { _scissor.pop(); };
}

DesktopTextField::~DesktopTextField()
{
    if (_measure != nullptr)
        _measure->release();
}

bool DesktopTextField::initWithSize(const Size& size)
{
    if (!Node::init())
        return false;
    _label = Label::createWithSystemFont("", _fontName, _fontSize);
    _caret = Sprite::createWithTexture(Sprite::getWhiteTexture(), Rect(0, 0, 1, 1));
    // A second, never-drawn label used only to measure trailing spaces.
    _measure = Label::createWithSystemFont("", _fontName, _fontSize);
    if (_label == nullptr || _caret == nullptr || _measure == nullptr)
        return false;
    // Not added as a child, so the field takes its own retain, released in the destructor.
    _measure->retain();
    _label->setAnchorPoint(Vec2(0.0f, 0.5f));
    _caret->setAnchorPoint(Vec2(0.0f, 0.5f));
    addChild(_label);
    addChild(_caret);
    setAnchorPoint(Vec2::ZERO);
    // Calls the base directly: hidden from the start without the refresh and blink scheduling the
    // override would do.
    Node::setVisible(false);
    setContentSize(size);
    return true;
}

void DesktopTextField::setText(const std::string& text)
{
    _text = text;
    ++_textRevision;
    refresh();
}

void DesktopTextField::appendText(const std::string& text)
{
    _text += text;
    ++_textRevision;
    refresh();
}

bool DesktopTextField::deleteBackward()
{
    if (_text.empty())
        return false;
    // A whole character goes, never a byte of one.
    std::size_t end = _text.size() - 1;
    // Example: "aé" is 61 C3 A9; end steps from the continuation byte A9 to C3, and erasing from
    // there leaves "a".
    while (end > 0 && isContinuationByte(_text[end]))
        --end;
    _text.erase(end);
    ++_textRevision;
    refresh();
    return true;
}

void DesktopTextField::setPlaceholder(const std::string& placeholder)
{
    _placeholder = placeholder;
    refresh();
}

void DesktopTextField::setFont(const std::string& fontName, float fontSize)
{
    _fontName = fontName;
    _fontSize = fontSize;
    _label->setSystemFontName(fontName);
    _label->setSystemFontSize(fontSize);
    _measure->setSystemFontName(fontName);
    _measure->setSystemFontSize(fontSize);
    // Cached widths belong to the old font, so the cache is dropped.
    _measuredRun.clear();
    refresh();
}

void DesktopTextField::setTextColor(const Color3B& color)
{
    _textColor = color;
    refresh();
}

void DesktopTextField::setPlaceholderColor(const Color3B& color)
{
    _placeholderColor = color;
    refresh();
}

void DesktopTextField::setSecureTextEntry(bool secure)
{
    _secureTextEntry = secure;
    refresh();
}

void DesktopTextField::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    // refresh needs the label, which does not exist until initWithSize creates it.
    if (_label != nullptr)
        refresh();
}

void DesktopTextField::setVisible(bool visible)
{
    Node::setVisible(visible);
    if (visible)
        refresh();
    else
        unschedule(E2D_SCHEDULE_SELECTOR(DesktopTextField::blink));
}

Rect DesktopTextField::getClipRect() const
{
    // The inset is taken off both sides, and a field narrower than both insets clips to zero width
    // rather than a negative one.
    return Rect(kInset, 0.0f, std::max(0.0f, _contentSize.width - 2 * kInset),
                _contentSize.height);
}

void DesktopTextField::refresh()
{
    const bool empty = _text.empty();
    if (empty)
    {
        _label->setString(_placeholder);
    }
    else if (_secureTextEntry)
    {
        std::string mask;
        for (std::size_t i = characterCount(_text); i > 0; --i)
            mask += kMaskCharacter;
        _label->setString(mask);
    }
    else
    {
        _label->setString(_text);
    }
    _label->setColor(empty ? _placeholderColor : _textColor);

    // The caret follows the text; the text moves left when the caret would leave the field.
    const float textWidth =
        empty ? 0.0f : _label->getContentSize().width + trailingSpaceWidth(_label->getString());
    const float caretX = kInset + textWidth;
    // Example: a caret end (caretX + 1) 20 past the right inset line gives a shift of -20, moving
    // label and caret left together; a caret inside the field gives 0.
    const float shift = std::min(0.0f, (_contentSize.width - kInset) - (caretX + 1.0f));
    const float middle = _contentSize.height / 2;
    _label->setPosition(Vec2(kInset + shift, middle));
    _caret->setPosition(Vec2(caretX + shift, middle));
    // The caret texture rectangle is 1x1, so this scale is its height: the font size, capped at
    // the field's height.
    _caret->setScaleY(std::min(_fontSize, _contentSize.height));
    _caret->setColor(_textColor);

    // Shown and its blink restarted after each change, so the caret is solid right after an edit.
    _caret->setVisible(true);
    restartBlink();
}

float DesktopTextField::trailingSpaceWidth(const std::string& shown)
{
    std::size_t start = shown.size();
    // Walks back one character at a time while the characters are breaking spaces; "ab  " stops at
    // the run "  ".
    while (start > 0)
    {
        std::size_t previous = start - 1;
        while (previous > 0 && isContinuationByte(shown[previous]))
            --previous;
        if (!isBreakingSpace(codePointAt(shown, previous)))
            break;
        start = previous;
    }
    if (start == shown.size())
        return 0.0f;
    const std::string run = shown.substr(start);
    // The width is cached per run, so typing more letters after the same spaces does not measure
    // again.
    if (run != _measuredRun)
    {
        // Between two letters the spaces are measured; the letters' own width is taken off.
        _measure->setString("x" + run + "x");
        const float withRun = _measure->getContentSize().width;
        _measure->setString("xx");
        _measuredRunWidth = std::max(0.0f, withRun - _measure->getContentSize().width);
        _measuredRun = run;
    }
    return _measuredRunWidth;
}

void DesktopTextField::restartBlink()
{
    // Unscheduling first keeps the blink from being scheduled twice.
    unschedule(E2D_SCHEDULE_SELECTOR(DesktopTextField::blink));
    if (_visible)
        schedule(E2D_SCHEDULE_SELECTOR(DesktopTextField::blink), kBlinkInterval);
}

void DesktopTextField::blink(float /*dt*/)
{
    _caret->setVisible(!_caret->isVisible());
}

void DesktopTextField::visit(Renderer* renderer, const Mat4& parentTransform,
                             uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Both scissor commands share the node's global z-order, so they bracket its children's
    // drawing.
    _beforeVisitCommand.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCommand);
    Node::visit(renderer, parentTransform, parentFlags);
    _afterVisitCommand.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCommand);
}

} // namespace extension
} // namespace e2d
