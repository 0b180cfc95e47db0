/*
 * Draws a string either from a font atlas or from a system font. With an atlas (TTF, bitmap font
 * or character map), each letter is one quad, batched through the SpriteBatchNode the label
 * derives from. Without an atlas, the whole text is rendered into one texture and shown by a child
 * sprite. Setters only store values and raise dirty flags (_systemFontDirty, _contentDirty,
 * _layoutInvalid); the real work waits for visit, getContentSize or getLetter, which run
 * updateFont and then updateContent. updateContent either extends the last layout for appended
 * text or converts, kerns and aligns the whole text again; drawing queues a custom command whose
 * onDraw draws an unblurred shadow, then every page's quads. Atlases come shared from
 * FontAtlasCache, and every atlas the label gives up goes back through releaseAtlas.
 */
#include "text/Label.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "foundation/base/ConvertUTF.h"
#include "foundation/base/Log.h"
#include "foundation/base/StringFormat.h"
#include "foundation/base/StringUtils.h"
#include "foundation/events/EventCustom.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventListenerCustom.h"
#include "scene/SceneDirector.h"
#include "foundation/io/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"
#include "text/LabelTextFormatter.h"

namespace e2d {

// The label's event name is the atlas one, so the purge notice labels subscribe to in the
// constructor is the one font atlases announce.
const char* const Label::EVENT_PURGE_TEXTURES = FontAtlas::EVENT_PURGE_TEXTURES;

namespace {

/** The page 0 atlas capacity of a label made for a font. */
constexpr ssize_t kLabelCapacity = 30;

// Common ending of the factories: a label that was made and set up is autoreleased and returned,
// anything else is deleted and nullptr returned, so a caller never receives a half-initialised
// label.
Label* finish(Label* label, bool ok)
{
    if (label != nullptr && ok)
    {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// The director's content scale factor, used to turn shadow offsets and distance-field font sizes
// into node units.
float contentScale()
{
    return SceneDirector::getInstance()->getContentScaleFactor();
}

/** The characters each atlas has been reported lacking. */
std::unordered_map<const FontAtlas*, std::unordered_set<char16_t>>& missingLetters()
{
    // A function-local static: one table for the whole program, built on first use and keyed by
    // atlas pointer so releaseAtlas can drop an atlas's entry.
    static std::unordered_map<const FontAtlas*, std::unordered_set<char16_t>> reported;
    return reported;
}

/** The text of a code unit for a log line: its UTF-8, or U+XXXX for half a surrogate pair. */
std::string describeUnit(char16_t code)
{
    std::string utf8;
    // Surrogate halves (0xD800 to 0xDFFF) cannot be converted on their own, so only other units
    // are tried as UTF-8; for example 0xD83D falls through to "U+D83D".
    if ((code < 0xD800 || code > 0xDFFF) && StringUtils::UTF16ToUTF8(std::u16string(1, code), utf8))
        return utf8;
    return StringUtils::format("U+%04X", static_cast<unsigned int>(code));
}

} // namespace

// --- Creation -----------------------------------------------------------------------------------

Label* Label::create()
{
    return finish(new (std::nothrow) Label(), true);
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment)
{
    // No atlas at construction; setTTFConfig below supplies it, and any failure before the end
    // goes through finish, which deletes the label.
    Label* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (label == nullptr)
        return nullptr;
    // A missing font file fails before the atlas cache is asked for anything.
    if (!FileUtils::getInstance()->isFileExist(fontFile))
        return finish(label, false);
    TTFConfig config(fontFile.c_str(), LabelTextFormatter::truncate(fontSize),
                     GlyphCollection::DYNAMIC);
    if (!label->setTTFConfig(config))
        return finish(label, false);
    label->setDimensions(LabelTextFormatter::truncateUnsigned(dimensions.width),
                         LabelTextFormatter::truncateUnsigned(dimensions.height));
    // Nothing is laid out here: these setters only raise flags, and layout waits for the first
    // visit or size query.
    label->setString(text);
    return finish(label, true);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font,
                                   float fontSize, const Size& dimensions,
                                   TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    Label* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (label == nullptr)
        return nullptr;
    // A system-font label needs no atlas; name and size only mark the font dirty, and updateFont
    // clears that mark on the next visit.
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(LabelTextFormatter::truncateUnsigned(dimensions.width),
                         LabelTextFormatter::truncateUnsigned(dimensions.height));
    label->setString(text);
    return finish(label, true);
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                               TextHAlignment alignment, int maxLineWidth, const Vec2& imageOffset)
{
    Label* label = new (std::nothrow) Label(nullptr, alignment);
    if (label == nullptr)
        return nullptr;
    if (!label->setBMFontFilePath(bmfontFilePath, imageOffset))
        return finish(label, false);
    // A non-positive width becomes 0, for example -5 gives 0.
    const unsigned int width = maxLineWidth > 0 ? static_cast<unsigned int>(maxLineWidth) : 0u;
    // Same rule as setMaxLineWidth: a fixed box width takes precedence, and an unchanged width
    // raises no flags.
    if (label->_labelWidth == 0 && width != label->_maxLineWidth)
    {
        label->_maxLineWidth = width;
        label->_contentDirty = true;
        label->_layoutInvalid = true;
    }
    label->setString(text);
    return finish(label, true);
}

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment,
             bool useDistanceField, bool useA8Shader)
    : _fontAtlas(atlas),
      _hAlignment(hAlignment),
      _vAlignment(vAlignment),
      _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader)
{
    // Centred anchor, so position names the middle of the text box.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Bound once: the routine reads the transform the label keeps, so no frame makes a new one.
    _customCommand.func = [this]() { onDraw(); };
    // Room for a few pages and lines up front, so the first layouts do not reallocate these
    // vectors.
    _batchNodes.reserve(4);
    _resume.quadsAtLineStart.reserve(4);
    _quadsFrom.reserve(4);
    // reset puts the font, colour and effect fields into their system-font starting state and
    // makes the label its own first batch.
    reset();

    // The lambda captures this; the listener is registered against this node with scene-graph
    // priority.
    auto* purge = EventListenerCustom::create(
        FontAtlas::EVENT_PURGE_TEXTURES, [this](EventCustom* event) { handlePurgeTextures(event); });
    _eventDispatcher->addEventListenerWithSceneGraphPriority(purge, this);
}

Label::~Label()
{
    // Gives back the label's share of the atlas and the retained reusable letter sprite.
    if (_fontAtlas != nullptr)
        releaseAtlas(_fontAtlas);
    _fontAtlas = nullptr;
    if (_reusedLetter != nullptr)
        _reusedLetter->release();
}

// Every atlas the label stops using is released here; a count of 1 before the release means this
// is the last holder, whereas a count of 2 keeps the reported set for the other holder.
void Label::releaseAtlas(FontAtlas* atlas)
{
    // The last use takes the atlas with it: what was reported about it goes too.
    if (atlas->getReferenceCount() == 1)
        missingLetters().erase(atlas);
    FontAtlasCache::releaseFontAtlas(atlas);
}

void Label::reset()
{
    // Returns the label to a system-font label: default name and size, white colour, and no
    // effect, shadow, clipping or custom blend.
    _fontConfig = TTFConfig();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    _batchNodes.clear();
    // Page 0 is the label itself; any later pages are separate batch nodes appended after it.
    _batchNodes.push_back(this);
    if (_fontAtlas != nullptr)
    {
        releaseAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _currentLabelType = LabelType::STRING_TEXTURE;
    _currentLabelEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    // Letters, the text sprite and the shadow are all children, so all go here; the raw pointers
    // below are cleared because they named those nodes.
    removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    if (_reusedLetter != nullptr)
    {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    _textColor = Color4B::WHITE;
    _textColorF = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
    // The text stays: it is drawn with the system font from now on.
    _contentDirty = true;
    _layoutInvalid = true;
    _resume.valid = false;
}

void Label::handlePurgeTextures(EventCustom* event)
{
    // Only a TTF label that uses the purged atlas reacts; the event's user data names that atlas.
    if (_fontAtlas == nullptr || event->getUserData() != _fontAtlas
        || _currentLabelType != LabelType::TTF)
        return;
    // Letter sprites and later page batches are discarded, the resume point is invalid because the
    // quads it described are gone, and alignText lays the text out from scratch.
    removeAllChildrenWithCleanup(true);
    _batchNodes.clear();
    _batchNodes.push_back(this);
    _resume.valid = false;
    alignText();
}

// --- Font configuration -------------------------------------------------------------------------

bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    // The argument may be the label's own configuration, which the steps below replace.
    const TTFConfig config = ttfConfig;
    // Each cache lookup counts as a use: setFontAtlas keeps it, or releases it when the atlas is
    // already the current one or unusable.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
    // Choosing a TTF font overrides a pending system-font change.
    _systemFontDirty = false;
    if (!useFontAtlas(atlas, LabelType::TTF, config.distanceFieldEnabled, true))
        return false;
    _fontConfig = config;
    // Below 1 there is no outline. A distance-field font then scales the node by fontSize / 50
    // times the content scale; for example size 25 at scale 2 gives 0.5 × 2 = 1.0.
    if (_fontConfig.outlineSize < 1)
    {
        _currentLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        if (config.distanceFieldEnabled)
        {
            _fontScale = (static_cast<float>(config.fontSize) / 50.0f) * contentScale();
            // Node::setScale is called directly because Label::setScale would multiply by
            // _fontScale again.
            Node::setScale(_fontScale);
        }
    }
    else
    {
        // Outline and distance field are not combined here: the distance field and the A8 shader
        // are switched off, and the outline shader is used.
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currentLabelEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    // The path is kept only when the cache found the font; on failure useFontAtlas resets the
    // label.
    if (atlas != nullptr)
        _bmFontPath = bmfontFilePath;
    return useFontAtlas(atlas, LabelType::BMFONT);
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                       int startCharMap)
{
    FontAtlas* atlas =
        FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    return useFontAtlas(atlas, LabelType::CHARMAP);
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas =
        FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    return useFontAtlas(atlas, LabelType::CHARMAP);
}

bool Label::setCharMap(const std::string& plistFile)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    return useFontAtlas(atlas, LabelType::CHARMAP);
}

bool Label::useFontAtlas(FontAtlas* atlas, LabelType type, bool distanceFieldEnabled,
                         bool useA8Shader)
{
    // A missing or unusable atlas leaves the label empty rather than half set up.
    if (atlas == nullptr)
    {
        reset();
        return false;
    }
    // The type is set before setFontAtlas, because setFontAtlas reads it to decide whether the
    // effect resets to normal.
    _currentLabelType = type;
    if (!setFontAtlas(atlas, distanceFieldEnabled, useA8Shader))
    {
        reset();
        return false;
    }
    return true;
}

bool Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader)
{
    if (atlas == nullptr)
        return false;
    // The same atlas again: the cache handed out one more reference, which is dropped so the label
    // keeps holding exactly one.
    if (atlas == _fontAtlas)
    {
        releaseAtlas(atlas);
        return true;
    }
    // Page 0 becomes the texture of the label's own batch; an atlas without it cannot be used.
    Texture2D* page0 = atlas->getTexture(0);
    if (page0 == nullptr)
    {
        log("Label: the font atlas has no page to draw from");
        releaseAtlas(atlas);
        return false;
    }
    if (_fontAtlas != nullptr)
    {
        releaseAtlas(_fontAtlas);
        // Batches of the old atlas's later pages would draw its textures.
        while (_batchNodes.size() > 1)
        {
            Node::removeChild(_batchNodes.back(), true);
            _batchNodes.pop_back();
        }
    }
    _fontAtlas = atlas;

    // The label is initialised as a batch node with its first atlas only; later atlases just swap
    // the page 0 texture.
    if (_textureAtlas != nullptr)
    {
        _textureAtlas->setTexture(page0);
    }
    else if (!SpriteBatchNode::initWithTexture(page0, kLabelCapacity))
    {
        // On failure the label is left with no atlas, and the reference just taken is returned.
        _fontAtlas = nullptr;
        releaseAtlas(atlas);
        return false;
    }
    // One sprite is kept for the life of the label and reused; it is retained here and released in
    // reset or the destructor. Its anchor is the top-left corner.
    if (_reusedLetter == nullptr)
    {
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
    }
    _reusedLetter->setBatchNode(this);

    _commonLineHeight = _fontAtlas->getCommonLineHeight();
    _contentDirty = true;
    _layoutInvalid = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;

    // _kerningKind is 0 when neither case applies or the FreeType face has no kerning data, 1 for
    // a FreeType face with kerning, and 2 for an FNT font.
    _kerningKind = 0;
    if (auto* freeType = dynamic_cast<const FontFreeType*>(_fontAtlas->getFont()))
        _kerningKind = freeType->getFace() != nullptr && FT_HAS_KERNING(freeType->getFace()) ? 1 : 0;
    else if (dynamic_cast<const FontFNT*>(_fontAtlas->getFont()) != nullptr)
        _kerningKind = 2;

    // A TTF label keeps the effect setTTFConfig chose; every other type goes back to the normal
    // effect and its shader.
    if (_currentLabelType != LabelType::TTF)
    {
        _currentLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
    return true;
}

void Label::setSystemFontName(const std::string& systemFont)
{
    // Unchanged values raise no flag, so repeating a call costs nothing.
    if (systemFont == _systemFont)
        return;
    _systemFont = systemFont;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize)
{
    if (_systemFontSize == fontSize)
        return;
    _systemFontSize = fontSize;
    _systemFontDirty = true;
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    _fontDefinition = textDefinition;
    // The definition's fill is the text colour from now on, so that drawing finds them equal and
    // does not render the texture again every frame.
    _textColor = Color4B(textDefinition.fontFillColor.r, textDefinition.fontFillColor.g,
                         textDefinition.fontFillColor.b, _textColor.a);
    _textColorF = Color4F(_textColor);
    // The stored copy's shadow is switched off and the shadow applied through enableShadow, with
    // opacity scaled from 0..1 to 0..255. The rendered texture then has no shadow of its own, and
    // the label draws it as a separate sprite.
    if (_fontDefinition.shadow.shadowEnabled)
    {
        _fontDefinition.shadow.shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0,
                             static_cast<GLubyte>(LabelTextFormatter::truncate(
                                 _fontDefinition.shadow.shadowOpacity * 255.0f))),
                     _fontDefinition.shadow.shadowOffset,
                     LabelTextFormatter::truncate(_fontDefinition.shadow.shadowBlur));
    }
    // _compatibleMode stops updateContent from rebuilding the definition out of the label's own
    // font, box and colour fields.
    _compatibleMode = true;
}

// Applies a pending system-font change: dropping the atlas and its extra page batches makes
// updateContent take the system-font path.
void Label::updateFont()
{
    if (_fontAtlas != nullptr)
    {
        while (_batchNodes.size() > 1)
        {
            Node::removeChild(_batchNodes.back(), true);
            _batchNodes.pop_back();
        }
        releaseAtlas(_fontAtlas);
        _fontAtlas = nullptr;
        // The quads of the old font have nothing more to show.
        if (_textureAtlas != nullptr)
            _textureAtlas->removeAllQuads();
    }
    _contentDirty = true;
    _layoutInvalid = true;
    _systemFontDirty = false;
}

// --- Text and box -------------------------------------------------------------------------------

void Label::setString(const std::string& text)
{
    // The same text again is a no-op and keeps the current layout.
    if (text == _originalUTF8String)
        return;
    const std::size_t oldSize = _originalUTF8String.size();
    // Appending fast path: it applies only when the previous text converted cleanly and the new
    // text starts with it byte for byte; for example "abc" followed by "abcde" converts just "de".
    const bool extends = _utf8Converted && text.size() > oldSize
                         && text.compare(0, oldSize, _originalUTF8String) == 0;
    _originalUTF8String = text;
    _contentDirty = true;

    if (extends)
    {
        // Only the new bytes are converted; a text that started whole ends on a boundary.
        const auto* tail = reinterpret_cast<const UTF8*>(text.data() + oldSize);
        const auto* tailEnd = reinterpret_cast<const UTF8*>(text.data() + text.size());
        // A zero byte in the tail sends the text to the full conversion instead.
        if (std::memchr(tail, 0, static_cast<std::size_t>(tailEnd - tail)) == nullptr)
        {
            const std::size_t base = _originalUTF16String.size();
            bool ok = true;
            while (tail < tailEnd)
            {
                // Converted 128 units at a time; targetExhausted only means the buffer filled, and
                // the loop resumes where tail stopped.
                UTF16 units[128];
                UTF16* out = units;
                const ConversionResult result =
                    ConvertUTF8toUTF16(&tail, tailEnd, &out, units + 128, strictConversion);
                _originalUTF16String.append(units, static_cast<std::size_t>(out - units));
                if (result != conversionOK && result != targetExhausted)
                {
                    ok = false;
                    break;
                }
            }
            // The append path leaves _onlyAppendedSinceLayout as it is, so updateContent can lay
            // out just the new letters.
            if (ok)
                return;
            // Invalid UTF-8: the shown text stays.
            _originalUTF16String.resize(base);
            _utf8Converted = false;
            return;
        }
    }

    std::u16string converted;
    // On a failed conversion the UTF-16 text keeps its old value, and that is what the next layout
    // shows.
    if (StringUtils::UTF8ToUTF16(text, converted))
    {
        // Assigned, so that room reserved for the text stays.
        _originalUTF16String.assign(converted);
        _utf8Converted = true;
        // A full replacement cannot reuse the previous layout.
        _onlyAppendedSinceLayout = false;
    }
    else
    {
        _utf8Converted = false;
    }
}

// Reserves room for a text of up to units UTF-16 units; for example 100 units reserve 300 bytes of
// UTF-8 (up to three per unit) and 208 slots for laid-out data.
void Label::reserveText(std::size_t units)
{
    _originalUTF8String.reserve(units * 3);
    // Wrapping adds a line feed a line.
    const std::size_t laidOut = units * 2 + 8;
    _originalUTF16String.reserve(units + 8);
    _currentUTF16String.reserve(laidOut);
    _wrapBuffer.reserve(laidOut);
    _scratchUnits.reserve(units + 8);
    _appendLetters.reserve(units + 8);
    _lettersInfo.reserve(laidOut);
    _horizontalKernings.reserve(laidOut);
    for (SpriteBatchNode* batch : _batchNodes)
    {
        TextureAtlas* atlas = batch->getTextureAtlas();
        // Quad capacity is capped at the texture atlas maximum and never shrunk here.
        const auto wanted = static_cast<ssize_t>(std::min<std::size_t>(
            units, static_cast<std::size_t>(TextureAtlas::MAX_CAPACITY)));
        if (atlas != nullptr && atlas->getCapacity() < wanted)
            atlas->resizeCapacity(wanted);
    }
}

void Label::setDimensions(unsigned int width, unsigned int height)
{
    if (width == _labelWidth && height == _labelHeight)
        return;
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(static_cast<float>(width), static_cast<float>(height));
    // A fixed width also becomes the wrap width, which setMaxLineWidth then cannot change.
    _maxLineWidth = width;
    _contentDirty = true;
    _layoutInvalid = true;
}

void Label::setMaxLineWidth(unsigned int maxLineWidth)
{
    // Ignored while a box width is set, since that width is already the wrap width.
    if (_labelWidth != 0 || maxLineWidth == _maxLineWidth)
        return;
    _maxLineWidth = maxLineWidth;
    _contentDirty = true;
    _layoutInvalid = true;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment == _hAlignment && vAlignment == _vAlignment)
        return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
    _layoutInvalid = true;
}

// --- Content update -----------------------------------------------------------------------------

void Label::updateContent()
{
    // The cheap path needs an atlas, no system-font sprite, a valid resume point, nothing that
    // invalidated the layout, and only appends since the last layout; if layoutAppendedText
    // declines, the full path runs.
    const bool appended = _fontAtlas != nullptr && _textSprite == nullptr && _resume.valid
                          && !_layoutInvalid && _onlyAppendedSinceLayout;
    if (!(appended && layoutAppendedText()))
    {
        _resume.valid = false;
        // The full path starts from a copy of the original; alignment works on the copy, so the
        // original stays intact for the next append check.
        _currentUTF16String = _originalUTF16String;
        _currentLineCount = LabelTextFormatter::lineCountOf(_currentUTF16String);
        if (_fontAtlas != nullptr)
            computeHorizontalKernings(_currentUTF16String);
        // A previous system-font texture and its shadow are dropped whichever path follows.
        if (_textSprite != nullptr)
        {
            Node::removeChild(_textSprite, true);
            _textSprite = nullptr;
            if (_shadowNode != nullptr)
            {
                Node::removeChild(_shadowNode, true);
                _shadowNode = nullptr;
            }
        }
        if (_fontAtlas != nullptr)
        {
            alignText();
        }
        else
        {
            // Unless setFontDefinition took over, the definition is rebuilt each time from the
            // label's own font, box, colour and outline settings.
            if (!_compatibleMode)
            {
                _fontDefinition.fontName = _systemFont;
                _fontDefinition.fontSize = LabelTextFormatter::truncate(_systemFontSize);
                _fontDefinition.alignment = _hAlignment;
                _fontDefinition.vertAlignment = _vAlignment;
                _fontDefinition.dimensions = Size(static_cast<float>(_labelWidth),
                                                  static_cast<float>(_labelHeight));
                _fontDefinition.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
                // The shadow is drawn as a separate sprite, not baked into the texture.
                _fontDefinition.shadow.shadowEnabled = false;
                const bool stroke =
                    _currentLabelEffect == LabelEffect::OUTLINE && _outlineSize >= 1;
                _fontDefinition.stroke.strokeEnabled = stroke;
                if (stroke)
                {
                    _fontDefinition.stroke.strokeSize = static_cast<float>(_outlineSize);
                    _fontDefinition.stroke.strokeColor =
                        Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
                }
            }
            createSpriteWithFontDefinition();
        }
    }
    // After either path the label counts as laid out, and later appends can take the cheap path.
    _contentDirty = false;
    _layoutInvalid = false;
    _onlyAppendedSinceLayout = true;
}

void Label::createSpriteWithFontDefinition()
{
    // Choosing the system font makes this a string-texture label, so getLetter returns nullptr
    // from now on.
    _currentLabelType = LabelType::STRING_TEXTURE;
    // Nothing to draw (an empty text, or only spaces) is no failure: the box stays empty.
    if (std::all_of(_currentUTF16String.begin(), _currentUTF16String.end(),
                    [](char16_t ch) { return StringUtils::isUnicodeSpace(ch); }))
    {
        setContentSize(Size(static_cast<float>(_labelWidth), static_cast<float>(_labelHeight)));
        return;
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr)
        return;
    // The UTF-8 original is rendered, not the UTF-16 working copy.
    if (!texture->initWithString(_originalUTF8String.c_str(), _fontDefinition))
    {
        log("Label: the system font \"%s\" cannot draw the text; nothing is shown",
            _fontDefinition.fontName.c_str());
        texture->release();
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    // The creation reference is given up once the sprite is made.
    texture->release();
    if (_textSprite == nullptr)
        return;
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty)
        _textSprite->setBlendFunc(_blendFunc);
    // attachOwnChild avoids Label::addChild, which refuses children while there is no texture
    // atlas.
    attachOwnChild(_textSprite);
    // The new sprite takes the colour and opacity the label already shows.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

// --- Colour and effects -------------------------------------------------------------------------

void Label::setTextColor(const Color4B& color)
{
    // Only stored: TTF text reads _textColorF as a shader uniform in onDraw, and a system-font
    // label compares _textColor with the definition's fill in drawTextSprite.
    _textColor = color;
    _textColorF = Color4F(color);
}

// The blur argument is ignored; _shadowBlurRadius stays 0, which selects the unblurred shadow in
// visit and onDraw. The offset is scaled by the content scale, for example (2, -2) at scale 2
// gives (4, -4).
void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/)
{
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.0f;
    const float scale = contentScale();
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0;
    // An existing shadow sprite is updated in place; otherwise drawTextSprite creates one on the
    // next draw.
    if (_textSprite != nullptr && _shadowNode != nullptr)
    {
        _shadowNode->setColor(_shadowColor);
        _shadowNode->setOpacity(static_cast<uint8_t>(
            LabelTextFormatter::truncate(_shadowOpacity * _displayedOpacity)));
        _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    _effectColor = outlineColor;
    _effectColorF = Color4F(outlineColor);
    // The colour is stored even when a size below 1 changes nothing else.
    if (outlineSize < 1)
        return;
    _outlineSize = outlineSize;
    // A TTF outline needs an atlas rendered with that outline, so the font is loaded again through
    // setTTFConfig; if that fails, the effect is left unchanged.
    if (_currentLabelType == LabelType::TTF && _fontConfig.outlineSize != outlineSize)
    {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        if (!setTTFConfig(config))
            return;
        updateShaderProgram();
    }
    _currentLabelEffect = LabelEffect::OUTLINE;
    _contentDirty = true;
    _layoutInvalid = true;
}

void Label::enableGlow(const Color4B& glowColor)
{
    // Glow exists for TTF only; it needs a distance-field atlas, so any outline is dropped and the
    // font is loaded again.
    if (_currentLabelType != LabelType::TTF)
        return;
    if (!_fontConfig.distanceFieldEnabled)
    {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        if (!setTTFConfig(config))
            return;
        _contentDirty = true;
        _layoutInvalid = true;
    }
    _currentLabelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = Color4F(glowColor);
    updateShaderProgram();
}

void Label::disableEffect()
{
    // A TTF outline is undone by reloading the font without one, which also removes the outline
    // from the atlas glyphs.
    if (_currentLabelEffect == LabelEffect::OUTLINE)
    {
        if (_currentLabelType == LabelType::TTF)
        {
            TTFConfig config = _fontConfig;
            config.outlineSize = 0;
            setTTFConfig(config);
        }
        else
        {
            // A system-font stroke has no configuration to go back to.
            _outlineSize = 0;
        }
    }
    _currentLabelEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _layoutInvalid = true;
    // Disabling effects also removes the shadow, both the flag and any shadow sprite.
    _shadowEnabled = false;
    if (_shadowNode != nullptr)
    {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }
}

void Label::updateShaderProgram()
{
    const char* program = nullptr;
    bool effectUniform = false;
    // Glow without a distance field picks no program, so the current one stays.
    switch (_currentLabelEffect)
    {
    case LabelEffect::NORMAL:
        if (_useDistanceField)
            program = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
        else if (_useA8Shader)
            program = GLProgram::SHADER_NAME_LABEL_NORMAL;
        else
            program = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        break;
    case LabelEffect::OUTLINE:
        program = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        effectUniform = true;
        break;
    case LabelEffect::GLOW:
        if (_useDistanceField)
        {
            program = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
            effectUniform = true;
        }
        break;
    }
    if (program != nullptr)
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(program));
    GLProgram* glProgram = getGLProgram();
    // Locations are looked up again because the program may have changed; -1 marks a uniform that
    // is not in use.
    _uniformTextColor = glProgram != nullptr ? glProgram->getUniformLocation("u_textColor") : -1;
    _uniformEffectColor = effectUniform && glProgram != nullptr
                              ? glProgram->getUniformLocation("u_effectColor")
                              : -1;
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    // The dirty mark makes text and shadow sprites created later take this blend function too.
    _blendFuncDirty = true;
    if (_textSprite != nullptr)
    {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode != nullptr)
            _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor)
{
    // Colours multiply on a 0 to 255 scale; for example a real 200 under a parent 128 gives 200 ×
    // 128 / 255 ≈ 100.4, stored as 100.
    _displayedColor.r = static_cast<GLubyte>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<GLubyte>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<GLubyte>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_textSprite != nullptr)
    {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode != nullptr)
            _shadowNode->updateDisplayedColor(_displayedColor);
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = static_cast<GLubyte>(_realOpacity * parentOpacity / 255.0);
    // Atlas quads and any text and shadow sprites all show the new value.
    updateColor();
    if (_textSprite != nullptr)
    {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode != nullptr)
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    _isOpacityModifyRGB = isOpacityModifyRGB;
    // The reusable letter is not a child, so it is set on its own below.
    for (Node* child : _children)
        child->setOpacityModifyRGB(isOpacityModifyRGB);
    if (_reusedLetter != nullptr)
        _reusedLetter->setOpacityModifyRGB(isOpacityModifyRGB);
}

void Label::updateColor()
{
    colorQuadsFrom(nullptr);
}

// --- Scale --------------------------------------------------------------------------------------

void Label::setScale(float scale)
{
    // A distance-field label carries _fontScale inside the node scale: setters multiply it in and
    // getters divide it out. For example, with _fontScale 0.5, setScale(2) stores 1.0 and
    // getScaleX returns 2.
    Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

void Label::setScaleX(float scaleX)
{
    Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

float Label::getScaleX() const
{
    return _useDistanceField ? _scaleX / _fontScale : _scaleX;
}

void Label::setScaleY(float scaleY)
{
    Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleY() const
{
    return _useDistanceField ? _scaleY / _fontScale : _scaleY;
}

// --- Node ---------------------------------------------------------------------------------------

std::string Label::getDescription() const
{
    std::string text;
    StringUtils::UTF16ToUTF8(_currentUTF16String, text);
    return StringUtils::format("<Label | Tag = %d, Label = '%s'>", _tag, text.c_str());
}

const Size& Label::getContentSize() const
{
    // Asking for the size is the other moment the lazy layout runs.
    auto* self = const_cast<Label*>(this);
    if (_systemFontDirty)
        self->updateFont();
    if (_contentDirty)
        self->updateContent();
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const
{
    // The box is brought up to date before the node computes it.
    getContentSize();
    return Node::getBoundingBox();
}

// The tag overload accepts nothing; children arrive only through the name overload or
// attachOwnChild.
void Label::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/)
{
}

void Label::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (_textureAtlas == nullptr)
    {
        log("Label: a label without a font atlas takes no children; the child is refused");
        return;
    }
    SpriteBatchNode::addChild(child, localZOrder, name);
}

void Label::attachOwnChild(Node* child)
{
    Node::addChild(child, 0, Node::INVALID_TAG);
}

void Label::removeChild(Node* child, bool cleanup)
{
    // Sprites that belong to this batch are removed as batch children; other children, such as the
    // text sprite, are plain node children.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite != nullptr && _textureAtlas != nullptr && sprite->getBatchNode() == this)
        SpriteBatchNode::removeChild(child, cleanup);
    else
        Node::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    // Without a texture atlas the label was never set up as a batch, so only the node removal
    // applies.
    if (_textureAtlas != nullptr)
        SpriteBatchNode::removeAllChildrenWithCleanup(cleanup);
    else
        Node::removeAllChildrenWithCleanup(cleanup);
}

void Label::sortAllChildren()
{
}

// --- Drawing ------------------------------------------------------------------------------------

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden label or an empty text is neither laid out nor drawn.
    if (!_visible || _originalUTF8String.empty())
        return;
    if (_systemFontDirty)
        updateFont();
    if (_contentDirty)
        updateContent();

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The shadow transform is recomputed only when the shadow changed or the node's transform is
    // dirty.
    if (_shadowEnabled && _shadowBlurRadius <= 0 && (_shadowDirty || (flags & FLAGS_DIRTY_MASK)))
    {
        // The node's transform as if it stood at the shadow's place; the position is put back
        // exactly (subtracting the offset again could round it).
        const Vec2 position = _position;
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        _transformDirty = _inverseDirty = true;
        _shadowTransform = parentTransform * getNodeToParentTransform();
        _position = position;
        _transformDirty = _inverseDirty = true;
        _shadowDirty = false;
    }

    pushModelView();
    if (_textSprite != nullptr)
        drawTextSprite(renderer, flags);
    else if (_fontAtlas != nullptr)
        draw(renderer, _modelViewTransform, flags);
    popModelView();
}

void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags)
{
    const Color3B fill = _fontDefinition.fontFillColor;
    // A system-font texture carries its fill colour, so a changed text colour needs a new texture.
    if (fill.r != _textColor.r || fill.g != _textColor.g || fill.b != _textColor.b)
    {
        // A label that keeps to its definition takes the new colour into it, or every frame
        // would render the texture again.
        if (_compatibleMode)
            _fontDefinition.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
        // The full update renders the texture again; in compatible mode the definition was brought
        // in line first, otherwise updateContent rebuilds it from _textColor.
        updateContent();
    }
    if (_textSprite == nullptr)
        return;
    // The shadow sprite is made lazily from the same texture and placed at the scaled offset.
    if (_shadowEnabled && _shadowNode == nullptr)
    {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowNode != nullptr)
        {
            if (_blendFuncDirty)
                _shadowNode->setBlendFunc(_blendFunc);
            _shadowNode->setAnchorPoint(Vec2::ZERO);
            _shadowNode->setColor(_shadowColor);
            _shadowNode->setOpacity(static_cast<uint8_t>(
                LabelTextFormatter::truncate(_shadowOpacity * _displayedOpacity)));
            _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            attachOwnChild(_shadowNode);
        }
    }
    if (_shadowNode != nullptr)
        _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // The window test is asked again only when the transform changed.
    if (flags & FLAGS_TRANSFORM_DIRTY)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;
    // The transform is kept for onDraw, which runs later when the renderer processes the command.
    _drawTransform = transform;
    _customCommand.init(_globalZOrder);
    renderer->addCommand(&_customCommand);
}

void Label::onDraw()
{
    // Skipped when there is no batch, or when page 0 is the only page and holds no quads.
    if (_textureAtlas == nullptr
        || (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0))
        return;
    GLProgram* program = getGLProgram();
    if (program == nullptr)
        return;
    program->use();
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Only TTF labels feed the text colour uniform; effect colours go to the outline or glow
    // shader.
    if (_currentLabelType == LabelType::TTF)
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g,
                                          _textColorF.b, _textColorF.a);
    if (_currentLabelEffect == LabelEffect::OUTLINE || _currentLabelEffect == LabelEffect::GLOW)
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                          _effectColorF.b, _effectColorF.a);
    if (_shadowEnabled && _shadowBlurRadius == 0)
        drawShadowWithoutBlur();
    drawAllPages(_drawTransform);
}

void Label::drawAllPages(const Mat4& transform)
{
    // Built-in uniforms are set once for the shared program, then every page's quads are drawn
    // with it.
    getGLProgram()->setUniformsForBuiltins(transform);
    updateLetterSpriteTransforms();
    for (SpriteBatchNode* batch : _batchNodes)
        batch->getTextureAtlas()->drawQuads();
}

// Draws the quads once with the shadow colour and opacity swapped in through setColor and
// _displayedOpacity, then restores both; for example opacity 200 with shadow 0.5 draws at 100.
void Label::drawShadowWithoutBlur()
{
    const Color3B color = _realColor;
    const uint8_t opacity = _displayedOpacity;
    _displayedOpacity = static_cast<uint8_t>(LabelTextFormatter::truncate(_shadowOpacity * opacity));
    setColor(_shadowColor);
    drawAllPages(_shadowTransform);
    _displayedOpacity = opacity;
    setColor(color);
}

void Label::updateLetterSpriteTransforms()
{
    for (SpriteBatchNode* batch : _batchNodes)
    {
        for (Node* child : batch->getChildren())
        {
            // Letters fetched through getLetter carry their letter index as a non-negative tag and
            // update their quads before drawing.
            if (child->getTag() >= 0)
                child->updateTransform();
        }
    }
}

// --- Letters ------------------------------------------------------------------------------------

Sprite* Label::getLetter(int letterIndex)
{
    // String-texture labels have no letters, and a pending font change would make any letter
    // stale.
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE)
        return nullptr;
    if (_contentDirty)
        updateContent();
    if (_textSprite != nullptr || _fontAtlas == nullptr || letterIndex < 0
        || letterIndex >= _limitShowCount)
        return nullptr;
    // _lettersInfo is indexed by letter, and only the first _limitShowCount letters are valid
    // indexes.
    const LetterInfo& letter = _lettersInfo[static_cast<std::size_t>(letterIndex)];
    const int page = letter.def.textureID;
    if (!letter.def.validDefinition || letter.atlasIndex < 0 || page < 0
        || page >= static_cast<int>(_batchNodes.size()))
        return nullptr;
    SpriteBatchNode* batch = _batchNodes[static_cast<std::size_t>(page)];
    // A letter fetched before is returned again; its tag is its letter index.
    if (Node* child = batch->getChildByTag(letterIndex))
        return dynamic_cast<Sprite*>(child);

    const Rect rect(letter.def.U, letter.def.V, letter.def.width, letter.def.height);
    Sprite* sprite = Sprite::createWithTexture(_fontAtlas->getTexture(page), rect);
    if (sprite == nullptr)
        return nullptr;
    sprite->setBatchNode(batch);
    // letter.position is the top-left corner and the sprite is centred; for example position (10,
    // 40) with an 8 × 12 glyph puts it at (14, 34).
    sprite->setPosition(Vec2(letter.position.x + rect.size.width / 2,
                             letter.position.y - rect.size.height / 2));
    sprite->setOpacity(_realOpacity);
    // The sprite takes over the quad at the letter's atlas index instead of adding one.
    batch->addSpriteWithoutQuad(sprite, letter.atlasIndex, letterIndex);
    // A fetched letter ends the append fast path, so the next change lays the text out in full.
    _resume.valid = false;
    return sprite;
}

void Label::warnMissingLetter(char16_t code)
{
    auto& reported = missingLetters();
    auto found = reported.find(_fontAtlas);
    // Each code unit is logged at most once per atlas.
    if (found != reported.end() && found->second.count(code) != 0)
        return;
    reported[_fontAtlas].insert(code);
    log("WARNING: can't find letter definition in font file for letter: %s",
        describeUnit(code).c_str());
}

} // namespace e2d
