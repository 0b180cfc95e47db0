// The layout members of Label: the full layout, the quads, and the layout of a text that only
// grew since the last one.

#include "text/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Log.h"
#include "core/frame/Director.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"
#include "text/LabelTextFormatter.h"

namespace e2d {

namespace {

// Passed as snapAt to updateQuadsFrom when no per-page quad counts are to be recorded; no letter
// index or show count reaches it.
constexpr std::size_t kNoSnapshot = std::numeric_limits<std::size_t>::max();

// The director's content scale factor. Pen values are in pixels, and letter positions are those
// values divided by this factor.
float contentScale()
{
    return Director::getInstance()->getContentScaleFactor();
}

// Shifts the vertex positions of all four corners by (dx, dy) and leaves colours and texture
// coordinates as they are.
void moveQuad(V3F_C4B_T2F_Quad& quad, float dx, float dy)
{
    for (V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr})
    {
        corner->vertices.x += dx;
        corner->vertices.y += dy;
    }
}

} // namespace

// Grows _lettersInfo so that slot spriteIndex exists, then fills it. Each call adds one to
// _limitShowCount whatever the index, so callers place units in ascending order from the current
// show count: createStringSprites resets it to 0, and layoutAppendedText sets it to its resume
// index. Returns whether the letter has an image.
bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef,
                             int spriteIndex)
{
    const auto index = static_cast<std::size_t>(spriteIndex);
    if (index >= _lettersInfo.size())
        _lettersInfo.resize(index + 1);
    LetterInfo& letter = _lettersInfo[index];
    letter.def = letterDef;
    letter.position = point;
    letter.contentSize = Size(letterDef.width, letterDef.height);
    ++_limitShowCount;
    return letterDef.validDefinition;
}

// The record of a line feed. Only validDefinition is written (false), so the slot's position and
// size keep whatever it held before. It still counts toward _limitShowCount.
bool Label::recordPlaceholderInfo(int spriteIndex)
{
    const auto index = static_cast<std::size_t>(spriteIndex);
    if (index >= _lettersInfo.size())
        _lettersInfo.resize(index + 1);
    _lettersInfo[index].def.validDefinition = false;
    ++_limitShowCount;
    return false;
}

bool Label::computeHorizontalKernings(const std::u16string& text)
{
    // The entries the font's getHorizontalKerningForTextUTF16 gives, pair by pair, into storage
    // the label keeps: a layout makes no new array.
    fillKernings(text, 0);
    // Returns false only for an empty text. Every entry is recomputed because filling starts at 0.
    return !text.empty();
}

// _kerningKind chooses the font class the atlas font is read as: 1 a FreeType font, 2 a bitmap
// (FNT) font. Any other value gives no kerning.
int Label::pairKerning(char16_t first, char16_t second) const
{
    switch (_kerningKind)
    {
    case 1:
        return static_cast<const FontFreeType*>(_fontAtlas->getFont())
            ->getHorizontalKerningForChars(first, second);
    case 2:
        return static_cast<const FontFNT*>(_fontAtlas->getFont())
            ->getHorizontalKerningForChars(first, second);
    default:
        return 0;
    }
}

// Recomputes the entries of the current text from unit `from` on and keeps the earlier ones, for a
// text that changed only from `from`.
void Label::updateKerningsFrom(std::size_t from)
{
    fillKernings(_currentUTF16String, from);
}

// Resizes the table to the text length and refills it from `from`; entries before that survive the
// resize. The kinds index pairs differently, so each refill starts at the first entry whose pair
// touches a changed unit.
void Label::fillKernings(const std::u16string& text, std::size_t from)
{
    const std::size_t n = text.size();
    _horizontalKernings.resize(n);
    if (n == 0)
        return;
    switch (_kerningKind)
    {
    case 1:
        // Entry i: the pair ending at unit i.
        if (from == 0)
            _horizontalKernings[0] = 0;
        // Entry `from` pairs units from - 1 and from, so the refill never needs an earlier entry.
        for (std::size_t i = std::max<std::size_t>(from, 1); i < n; ++i)
            _horizontalKernings[i] = pairKerning(text[i - 1], text[i]);
        break;
    // The refill starts at from - 1 because that entry pairs the unchanged unit from - 1 with the
    // changed unit from. For example, "AV" growing to "AVA" with from 2 recomputes entry 1 (V, A)
    // and sets entry 2 to 0.
    case 2:
        // Entry i: the pair starting at unit i; the last is 0.
        for (std::size_t i = from > 0 ? from - 1 : 0; i + 1 < n; ++i)
            _horizontalKernings[i] = pairKerning(text[i], text[i + 1]);
        _horizontalKernings[n - 1] = 0;
        break;
    default:
        // Units from `from` on, clamped to the length, get no kerning.
        std::fill(_horizontalKernings.begin() + static_cast<std::ptrdiff_t>(std::min(from, n)),
                  _horizontalKernings.end(), 0);
        break;
    }
}

// True when the content scale is a power of two and the line height is a positive integer below
// 65536. frexp yields a mantissa of exactly 0.5 only for a power of two: 2 gives 0.5 × 2^2, while
// 1.5 gives 0.75. Dividing by such a scale adds no rounding. alignText stores resume state only
// under these conditions.
bool Label::layoutIsExact() const
{
    int exponent = 0;
    const float scale = contentScale();
    return std::frexp(scale, &exponent) == 0.5f && _commonLineHeight > 0.0f
           && _commonLineHeight < 65536.0f && _commonLineHeight == std::floor(_commonLineHeight);
}

// Creates a batch node for each atlas page beyond those already held, so a batch's position in
// _batchNodes is its page number. It stops at the first page with no texture or no batch, and
// later pages then have none; updateQuadsFrom gives their letters atlas index -1.
void Label::addPageBatches()
{
    for (int page = static_cast<int>(_batchNodes.size()); page < _fontAtlas->getPageCount(); ++page)
    {
        Texture2D* texture = _fontAtlas->getTexture(page);
        SpriteBatchNode* batch =
            texture != nullptr ? SpriteBatchNode::createWithTexture(texture) : nullptr;
        if (batch == nullptr)
            break;
        batch->setAnchorPoint(Vec2(0.0f, 1.0f));
        batch->setPosition(Vec2::ZERO);
        attachOwnChild(batch);
        _batchNodes.push_back(batch);
    }
}

// Letter sprites are batch children with a non-negative tag, which names a letter index; negative
// tags are other children. Neither layout keeps or uses resume state while such a sprite exists.
bool Label::hasLetterSprites() const
{
    for (SpriteBatchNode* batch : _batchNodes)
    {
        for (Node* child : batch->getChildren())
        {
            if (child->getTag() >= 0)
                return true;
        }
    }
    return false;
}

// Removes or refreshes letter sprites after the records changed; a sprite's tag is its letter's
// index. It runs after the records are written and before renumberLetterSprites.
void Label::dropStaleLetterSprites()
{
    const std::size_t length = _currentUTF16String.size();
    for (std::size_t page = 0; page < _batchNodes.size(); ++page)
    {
        SpriteBatchNode* batch = _batchNodes[page];
        // Walks the children from the last, so a removal does not shift the children still to
        // visit.
        for (ptrdiff_t c = batch->getChildrenCount() - 1; c >= 0; --c)
        {
            Node* child = batch->getChildren().at(c);
            const int tag = child->getTag();
            if (tag < 0)
                continue;
            const auto index = static_cast<std::size_t>(tag);
            // The letter went, has no image, or lies on another page: its sprite goes (its quad
            // went with the layout already, which the batch skips).
            const bool keep = index < length && tag < _limitShowCount
                              && _lettersInfo[index].def.validDefinition
                              && _lettersInfo[index].def.textureID == static_cast<int>(page);
            if (!keep)
            {
                batch->removeChild(child, true);
                continue;
            }
            if (auto* sprite = dynamic_cast<Sprite*>(child))
            {
                // After a font change the page is another texture. A batched sprite takes no
                // texture (it draws the batch's), so it leaves the batch for the moment; the
                // renumbering below gives it its slot again.
                Texture2D* texture = _fontAtlas->getTexture(static_cast<int>(page));
                if (texture != nullptr && sprite->getTexture() != texture)
                {
                    sprite->setBatchNode(nullptr);
                    sprite->setTexture(texture);
                    sprite->setBatchNode(batch);
                }
                // The sprite takes its letter's new rect, so it shows the glyph the layout now
                // gives that index.
                const FontLetterDefinition& def = _lettersInfo[index].def;
                sprite->setTextureRect(Rect(def.U, def.V, def.width, def.height), false,
                                       Size(def.width, def.height));
            }
        }
    }
}

// Points each letter sprite at the quad slot updateQuadsFrom just gave its letter, so it must run
// after that call. A letter whose page had no room holds -1 there.
void Label::renumberLetterSprites()
{
    for (SpriteBatchNode* batch : _batchNodes)
    {
        for (Node* child : batch->getChildren())
        {
            const int tag = child->getTag();
            auto* sprite = tag >= 0 ? dynamic_cast<Sprite*>(child) : nullptr;
            if (sprite == nullptr)
                continue;
            // Its letter's new slot: the old one may hold another letter now.
            sprite->setAtlasIndex(_lettersInfo[static_cast<std::size_t>(tag)].atlasIndex);
            sprite->setDirty(true);
        }
    }
}

// A full quad pass from the first letter that records no quad counts.
void Label::updateQuads()
{
    updateQuadsFrom(0, kNoSnapshot);
}

// Appends one quad for each letter with an image, from `from` up to the show count, at the end of
// its page's atlas, and writes that slot into the letter's atlasIndex. When the loop reaches
// snapAt (the start of the last line), it first records each page's quad count. layoutAppendedText
// later cuts the atlases back to that line start.
void Label::updateQuadsFrom(std::size_t from, std::size_t snapAt)
{
    auto snapshot = [this]() {
        _resume.quadsAtLineStart.resize(_batchNodes.size());
        for (std::size_t page = 0; page < _batchNodes.size(); ++page)
            _resume.quadsAtLineStart[page] =
                static_cast<int>(_batchNodes[page]->getTextureAtlas()->getTotalQuads());
    };
    const auto limit = static_cast<std::size_t>(_limitShowCount);
    for (std::size_t i = from; i < limit; ++i)
    {
        if (i == snapAt)
            snapshot();
        LetterInfo& letter = _lettersInfo[i];
        // Units without an image, such as line feeds and missing glyphs, take no quad, and their
        // atlasIndex is left unchanged.
        if (!letter.def.validDefinition)
            continue;
        const int page = letter.def.textureID;
        if (page < 0 || page >= static_cast<int>(_batchNodes.size()))
        {
            letter.atlasIndex = -1;
            continue;
        }
        SpriteBatchNode* batch = _batchNodes[static_cast<std::size_t>(page)];
        const ssize_t index = batch->getTextureAtlas()->getTotalQuads();
        // Reaching the cap is logged once per layout. _pageLimitLogged also keeps either layout
        // from storing resume state.
        if (index >= TextureAtlas::MAX_CAPACITY)
        {
            // The page holds as many quads as 16-bit indices can name.
            if (!_pageLimitLogged)
                log("Label: page %d of the text holds %lld letters already; the rest of the page "
                    "is not drawn",
                    page, static_cast<long long>(TextureAtlas::MAX_CAPACITY));
            _pageLimitLogged = true;
            letter.atlasIndex = -1;
            continue;
        }
        // _reusedLetter is the template for every quad. It is put on the page's batch and given
        // the letter's rect and position, and its quad is inserted at the page's current end.
        _reusedRect = Rect(letter.def.U, letter.def.V, letter.def.width, letter.def.height);
        _reusedLetter->setBatchNode(batch);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(letter.position);
        letter.atlasIndex = static_cast<int>(index);
        batch->insertQuadFromSprite(_reusedLetter, index);
    }
    // A last line that starts at the show count (the text ends with a line feed) gets its counts
    // after the loop.
    if (snapAt == limit)
        snapshot();
}

// With firstQuads, each page is coloured from its listed quad on, so an appended layout recolours
// only the quads it added; pages past the list start at 0. Nothing happens while _textureAtlas is
// null.
void Label::colorQuadsFrom(const std::vector<int>* firstQuads)
{
    // Every quad of every page: the displayed colour and opacity, the colour premultiplied when
    // opacity modifies it.
    if (_textureAtlas == nullptr)
        return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_isOpacityModifyRGB)
    {
        // Example: red 200 at opacity 128 becomes 200 × 128 / 255 ≈ 100.4, stored as 100.
        color.r = static_cast<GLubyte>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<GLubyte>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<GLubyte>(color.b * _displayedOpacity / 255.0f);
    }
    for (std::size_t page = 0; page < _batchNodes.size(); ++page)
    {
        TextureAtlas* atlas = _batchNodes[page]->getTextureAtlas();
        const ssize_t count = atlas->getTotalQuads();
        ssize_t first = 0;
        if (firstQuads != nullptr && page < firstQuads->size())
            first = (*firstQuads)[page];
        if (first >= count)
            continue;
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = first; i < count; ++i)
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
    }
}

// Moves the letter records [from, to) by (dx, dy), and on each page the quads from
// firstQuads[page] (0 without a list) up to endQuads[page]. Only valid letters move in x, matching
// alignment, which shifts only those; all records move in y. Pages with no endQuads entry stay.
void Label::moveLaidOut(std::size_t from, std::size_t to, const std::vector<int>* firstQuads,
                        const std::vector<int>& endQuads, float dx, float dy)
{
    if (dx == 0.0f && dy == 0.0f)
        return;
    for (std::size_t i = from; i < to; ++i)
    {
        // A line feed's record holds nothing a layout wrote.
        if (_currentUTF16String[i] == u'\n')
            continue;
        LetterInfo& letter = _lettersInfo[i];
        if (letter.def.validDefinition)
            letter.position.x += dx;
        letter.position.y += dy;
    }
    for (std::size_t page = 0; page < _batchNodes.size() && page < endQuads.size(); ++page)
    {
        const int first = firstQuads != nullptr && page < firstQuads->size() ? (*firstQuads)[page] : 0;
        const int end = endQuads[page];
        if (first >= end)
            continue;
        V3F_C4B_T2F_Quad* quads = _batchNodes[page]->getTextureAtlas()->getQuads();
        for (int q = first; q < end; ++q)
            moveQuad(quads[q], dx, dy);
    }
}

// Full layout. It clears every page's quads, prepares letter definitions for the text and places
// the letters. When the first pass is wider than _maxLineWidth, it wraps the text and places it
// again, then aligns lines and rebuilds sprites and quads. The order matters: definitions come
// before batches because preparing may add pages, records before dropStaleLetterSprites, and quads
// before renumberLetterSprites. If the result can be continued exactly, the pass's pen and wrap
// state go into _resume.
void Label::alignText()
{
    if (_fontAtlas == nullptr || _currentUTF16String.empty())
        return;
    ++_fullLayouts;
    // Only a layout of the whole set text can be resumed.
    const bool fromOriginal = _currentUTF16String == _originalUTF16String;
    _resume.valid = false;
    _pageLimitLogged = false;

    for (SpriteBatchNode* batch : _batchNodes)
        batch->getTextureAtlas()->removeAllQuads();
    _fontAtlas->prepareLetterDefinitions(_currentUTF16String);
    addPageBatches();

    LabelTextFormatter::createStringSprites(this);
    // The wrapping pass overwrites _pass, so the first pass's cut flag and end pen are taken now;
    // an append continues from that end pen.
    const bool firstPassCut = _pass.cut;
    const PenState firstPass = _pass.atEnd;
    bool wrapped = false;
    // _contentSize.width is in points here, since finishContentSize divides by the scale. No wrap
    // happens when the first pass fits.
    if (_maxLineWidth > 0 && _contentSize.width > static_cast<float>(_maxLineWidth)
        && LabelTextFormatter::multilineText(this))
    {
        LabelTextFormatter::createStringSprites(this);
        wrapped = true;
    }
    // Lines are aligned only with a fixed label width, or with several lines that are not
    // left-aligned; a single left-aligned line stays as placed.
    const bool aligned =
        _labelWidth > 0 || (_currentLineCount > 1 && _hAlignment != TextHAlignment::LEFT);
    // Cleared so that an unaligned layout stores no last-line shift for a later append.
    _pass.lastLineShift = 0.0f;
    _pass.lastLineHasEdge = false;
    if (aligned)
        LabelTextFormatter::alignText(this);

    dropStaleLetterSprites();
    // The quad counts are recorded at the last line's start, where an append may resume.
    updateQuadsFrom(0, _pass.lineStart);
    renumberLetterSprites();
    updateColor();

    // No resume state is stored after laying out a text other than the set one, a cut pass, a full
    // page, an inexact scale or line height, or while letter sprites exist; _resume was already
    // marked invalid above.
    if (!fromOriginal || firstPassCut || _pass.cut || _pageLimitLogged || !layoutIsExact()
        || hasLetterSprites())
        return;
    // layoutAppendedText checks the scale, the node's x scale and the line height again; any
    // change refuses the append.
    _resume.contentScale = contentScale();
    _resume.scaleX = getScaleX();
    _resume.lineHeight = _commonLineHeight;
    _resume.originalLength = _originalUTF16String.size();
    _resume.pass1 = firstPass;
    _resume.wrapped = wrapped;
    _resume.wrap = _pass.wrap;
    _resume.lineStart = _pass.lineStart;
    _resume.atLineStart = _pass.atLineStart;
    _resume.end = _currentUTF16String.size();
    _resume.atEnd = _pass.atEnd;
    _resume.startY = _pass.startY;
    _resume.aligned = aligned;
    _resume.contentWidth = _contentSize.width;
    _resume.lastLineShift = _pass.lastLineShift;
    _resume.lastLineEdge = _pass.lastLineEdge;
    _resume.lastLineHasEdge = _pass.lastLineHasEdge;
    _resume.valid = true;
}

// Lays out a set text that grew only by units appended after the last layout, placing only the new
// units and the line they join. Returns false when the stored state cannot reproduce what
// alignText would give. That covers no growth, no stored length, a changed scale or line height,
// letter sprites present, a kerned joint, a change of wrap or alignment, or a cut.
bool Label::layoutAppendedText()
{
    const std::u16string& original = _originalUTF16String;
    const std::size_t n0 = _resume.originalLength;
    const std::size_t n = original.size();
    const float scale = contentScale();
    // Letter sprites would need renumbering, which this path does not do.
    if (n <= n0 || n0 == 0 || scale != _resume.contentScale || getScaleX() != _resume.scaleX
        || _commonLineHeight != _resume.lineHeight || hasLetterSprites())
        return false;
    // The line height equals the stored one, an integer by layoutIsExact, so this conversion is
    // exact.
    const int lineHeight = static_cast<int>(_commonLineHeight);

    // Letters of the new units (the atlas renders those it has not seen).
    FontLetterDefinition probe;
    // One unknown unit makes the atlas prepare all new units at once.
    for (std::size_t i = n0; i < n; ++i)
    {
        if (!_fontAtlas->getLetterDefinitionForChar(original[i], probe))
        {
            _scratchUnits.assign(original, n0, n - n0);
            _fontAtlas->prepareLetterDefinitions(_scratchUnits);
            break;
        }
    }
    if (_fontAtlas->getPageCount() > static_cast<int>(_batchNodes.size()))
        addPageBatches();
    // A bitmap font kerns a pair at its first unit: a kerned pair would move the last old letter.
    if (_kerningKind == 2 && pairKerning(original[n0 - 1], original[n0]) != 0)
        return false;

    // The first pass over the new units, as the whole text's first pass would place them.
    int feeds = _resume.pass1.lineIndex;
    for (std::size_t i = n0; i + 1 < n; ++i)
        feeds += original[i] == u'\n' ? 1 : 0;
    int totalHeight = 0;
    bool cut = false;
    const int firstStartY = LabelTextFormatter::startPenY(this, 1 + feeds, &totalHeight, &cut);
    if (cut)
        return false;
    // The stored first-pass pen continues. Letters go to _appendLetters through the scratch form
    // of placeLetter, so _lettersInfo and the show count stay untouched. Kerning follows
    // fillKernings' pairing for each kind.
    PenState firstPass = _resume.pass1;
    int penY = firstStartY - firstPass.lineIndex * lineHeight;
    _appendLetters.resize(n - n0);
    for (std::size_t i = n0; i < n; ++i)
    {
        int kerning = 0;
        if (_kerningKind == 1)
            kerning = pairKerning(original[i - 1], original[i]);
        else if (_kerningKind == 2 && i + 1 < n)
            kerning = pairKerning(original[i], original[i + 1]);
        LabelTextFormatter::placeLetter(this, original, i, kerning, penY, firstPass,
                                        &_appendLetters[i - n0]);
    }
    // The same wrap test as alignText, with the pixel width divided by the scale. A text that
    // starts or stops needing a wrap is refused.
    const bool wrapped = _maxLineWidth > 0
                         && LabelTextFormatter::passWidth(firstPass) / scale
                                > static_cast<float>(_maxLineWidth);
    if (wrapped != _resume.wrapped)
        return false;

    // The laid-out text: the walk goes on from where it stood, or the units are appended.
    std::u16string& text = _currentUTF16String;
    WrapState wrap = _resume.wrap;
    std::size_t firstChanged = text.size();
    if (wrapped)
    {
        // firstChanged starts at the current length. wrapUnit lowers it when it trims spaces or
        // inserts a feed before the word being built, which reaches into text laid out earlier.
        wrap.firstChanged = text.size();
        for (std::size_t i = n0; i < n; ++i)
            LabelTextFormatter::wrapUnit(this, original, i, _appendLetters[i - n0], text, wrap);
        firstChanged = wrap.firstChanged;
    }
    else
    {
        text.append(original, n0, n - n0);
    }
    const std::size_t end = text.size();

    const std::size_t oldLineStart = _resume.lineStart;
    // Line count from the old last line: its line index plus the feeds after it, not counting the
    // last unit.
    feeds = _resume.atLineStart.lineIndex;
    for (std::size_t i = oldLineStart; i + 1 < end; ++i)
        feeds += text[i] == u'\n' ? 1 : 0;
    // The pen counted the feed before the old last line; when nothing followed it (the new units
    // were dropped), it is the text's last unit, which starts no line.
    if (oldLineStart == end && feeds > 0)
        --feeds;
    const int lines = 1 + feeds;
    const int startY = LabelTextFormatter::startPenY(this, lines, &totalHeight, &cut);
    // Alignment must match the stored layout, since a switch changes how every earlier line is
    // placed.
    const bool aligned =
        _labelWidth > 0 || (lines > 1 && _hAlignment != TextHAlignment::LEFT);
    if (cut || aligned != _resume.aligned)
        return false;
    _currentLineCount = lines;
    // Kerning entries are recomputed only from the first changed unit; earlier entries still
    // match.
    updateKerningsFrom(firstChanged);

    // Resume at the end of the last layout when nothing before it changed, else at the start of
    // its last line (a word that wrapped may have moved down).
    const std::size_t oldEnd = _resume.end;
    bool fromEnd = firstChanged >= oldEnd;
    // With a bitmap font, the old last unit was placed with kerning 0 as the text's end. A nonzero
    // entry now moves it, so the old last line is placed again.
    if (fromEnd && _kerningKind == 2 && oldEnd > 0 && _horizontalKernings[oldEnd - 1] != 0)
        fromEnd = false;
    const std::size_t from = fromEnd ? oldEnd : oldLineStart;
    PenState pen = fromEnd ? _resume.atEnd : _resume.atLineStart;
    // The new last line starts after the last feed in [from, end); without one it is still the old
    // last line. For example, "ab\ncd" + "ef" keeps 3, while "ab\ncd" + "\ngh" gives 6.
    std::size_t newLineStart = oldLineStart;
    for (std::size_t j = end; j > from; --j)
    {
        if (text[j - 1] == u'\n')
        {
            newLineStart = j;
            break;
        }
    }

    // Quads before `from` stay; those after it are placed again.
    _quadsFrom.resize(_batchNodes.size());
    // When resuming at the end, each page keeps all its quads. Otherwise each page's count goes
    // back to the one recorded at the old last line's start. _quadsFrom[page] is then the first
    // quad this layout writes.
    for (std::size_t page = 0; page < _batchNodes.size(); ++page)
    {
        TextureAtlas* atlas = _batchNodes[page]->getTextureAtlas();
        int keep = static_cast<int>(atlas->getTotalQuads());
        if (!fromEnd)
        {
            keep = page < _resume.quadsAtLineStart.size() ? _resume.quadsAtLineStart[page] : 0;
            atlas->removeAllQuads();
            atlas->increaseTotalQuadsWith(keep);
        }
        _quadsFrom[page] = keep;
    }

    ++_appendLayouts;
    _pageLimitLogged = false;
    // recordLetterInfo counts up from here, so the show count restarts at `from`.
    _limitShowCount = static_cast<int>(from);
    // The pen Y for the pen's line under the new start. The pen at the new last line's start is
    // taken when the loop reaches it, or after the loop when that start is the end.
    penY = startY - pen.lineIndex * lineHeight;
    PenState atNewLineStart = _resume.atLineStart;
    for (std::size_t i = from; i < end; ++i)
    {
        if (i == newLineStart)
            atNewLineStart = pen;
        LabelTextFormatter::placeLetter(this, text, i, _horizontalKernings[i], penY, pen);
    }
    if (newLineStart == end)
        atNewLineStart = pen;
    LabelTextFormatter::finishContentSize(this, pen, totalHeight);

    // Alignment: the line holding `from` is aligned again, later lines as new, earlier ones move.
    const float dy = static_cast<float>(startY - _resume.startY) / scale;
    float dxBefore = 0.0f;
    float dxLine = 0.0f;
    _pass.lastLineShift = 0.0f;
    _pass.lastLineHasEdge = false;
    if (aligned)
    {
        if (static_cast<float>(_labelWidth) > _contentSize.width)
            setContentSize(Size(static_cast<float>(_labelWidth), _contentSize.height));
        const float width = _contentSize.width;
        // The line holding `from` runs to the next feed. Its edge is the right side of its last
        // valid letter, or the edge stored by the previous layout when the appended part has no
        // valid letter. Edges are taken before any shift.
        std::size_t lineEnd = from;
        while (lineEnd < end && text[lineEnd] != u'\n')
            ++lineEnd;
        std::size_t last = lineEnd;
        while (last > from && !_lettersInfo[last - 1].def.validDefinition)
            --last;
        bool hasEdge = false;
        float edge = 0.0f;
        if (last > from)
        {
            hasEdge = true;
            edge = _lettersInfo[last - 1].position.x + _lettersInfo[last - 1].contentSize.width;
        }
        else if (fromEnd && _resume.lastLineHasEdge)
        {
            hasEdge = true;
            edge = _resume.lastLineEdge;
        }
        const float shift = hasEdge ? LabelTextFormatter::lineShift(this, edge, width) : 0.0f;
        // Only letters placed by this layout on that line get the shift here.
        if (shift != 0.0f)
        {
            for (std::size_t m = from; m < lineEnd; ++m)
            {
                if (_lettersInfo[m].def.validDefinition)
                    _lettersInfo[m].position.x += shift;
            }
        }
        // Letters kept from the old last line already carry the previous shift, so they move only
        // by the difference.
        dxLine = shift - (fromEnd ? _resume.lastLineShift : 0.0f);
        _pass.lastLineShift = shift;
        _pass.lastLineEdge = edge;
        _pass.lastLineHasEdge = hasEdge;
        // Complete lines after it are aligned as in a full layout; alignLines then leaves the last
        // line's shift and edge in _pass.
        if (lineEnd < end)
            LabelTextFormatter::alignLines(this, lineEnd + 1, width);
        // For lines before the old last line, the shift depends only on the content width:
        // lineShift(edge, w) differs from lineShift(0, w) by a term of the edge alone. Example:
        // centred, with the width growing from 100 to 120, they move by 60 − 50 = 10.
        dxBefore = LabelTextFormatter::lineShift(this, 0.0f, width)
                   - LabelTextFormatter::lineShift(this, 0.0f, _resume.contentWidth);
    }
    // Earlier lines: the records up to the old last line, and the quads up to the counts recorded
    // at its start.
    moveLaidOut(0, oldLineStart, nullptr, _resume.quadsAtLineStart, dxBefore, dy);
    // When resuming at the end, the kept part of the old last line moves by its own shift change;
    // otherwise that part was cut away and is placed again.
    if (fromEnd)
        moveLaidOut(oldLineStart, from, &_resume.quadsAtLineStart, _quadsFrom, dxLine, dy);

    // Counts are recorded only when the new last line starts at or after `from`; otherwise the
    // last line still starts at the old place, and the stored counts remain right.
    updateQuadsFrom(from, newLineStart >= from ? newLineStart : kNoSnapshot);
    // Only the quads written by this layout are coloured.
    colorQuadsFrom(&_quadsFrom);

    _resume.originalLength = n;
    _resume.pass1 = firstPass;
    if (wrapped)
        _resume.wrap = wrap;
    _resume.lineStart = newLineStart;
    _resume.atLineStart = atNewLineStart;
    _resume.end = end;
    _resume.atEnd = pen;
    _resume.startY = startY;
    _resume.contentWidth = _contentSize.width;
    _resume.lastLineShift = _pass.lastLineShift;
    _resume.lastLineEdge = _pass.lastLineEdge;
    _resume.lastLineHasEdge = _pass.lastLineHasEdge;
    // The stored state now describes this layout; it stays usable unless a page filled up.
    _resume.valid = !_pageLimitLogged;
    return true;
}

} // namespace e2d
