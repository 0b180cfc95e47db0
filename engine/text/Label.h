#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/math/BlendFunc.h"
#include "foundation/math/Color.h"
#include "foundation/math/Mat4.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"
#include "platform/FontDefinition.h"
#include "renderer/CustomCommand.h"
#include "scene/SpriteBatchNode.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/LabelProtocol.h"

namespace e2d {

class EventCustom;
class Sprite;
class Texture2D;

/** What a label draws around or instead of its plain letters. */
enum class LabelEffect
{
    NORMAL = 0,
    OUTLINE = 1,
    GLOW = 3,
};

/**
 * The text node. A label takes its glyphs from a shared font atlas (TrueType at a size, a bitmap
 * font or a character map, through FontAtlasCache) and lays its text out into one quad per
 * visible letter, in the texture atlas of one batch per atlas page; the label itself is the batch
 * of page 0 and draws every page with one custom command, through the program its effect needs.
 * Without a font it renders the whole text once into a texture with the system font and shows it
 * through a sprite.
 *
 * Setters only mark the label dirty; the layout runs at the next visit or size query. A text that
 * extends the one laid out last (a message typed one character at a time) is laid out from the
 * start of its last line only, with the same result as a layout from scratch.
 *
 * The label's own children (page batches, the text sprite, its shadow, letter sprites handed out
 * by getLetter) are attached as plain nodes; the label never visits them itself.
 */
class Label : public SpriteBatchNode, public LabelProtocol
{
public:
    enum class LabelType
    {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        STRING_TEXTURE = 3,
    };

    /** One character of the laid-out text. Positions are the top-left corner of the letter's
     *  rectangle in points, y growing upwards. */
    struct LetterInfo
    {
        FontLetterDefinition def;
        Vec2 position;
        Size contentSize;
        /** The quad's slot in the atlas of its page's batch. */
        int atlasIndex = 0;
    };

    ~Label() override;

    /** The event labels listen for to rebuild their letters (nothing posts it). */
    static const char* const EVENT_PURGE_TEXTURES;

    /** A label with no font: the system font "Helvetica" at 12. */
    static Label* create();
    /** Null (nothing asked of the font-atlas cache) when the file does not exist, or when its
     *  atlas cannot be made. Negative or NaN dimensions count as 0. */
    static Label* createWithTTF(const std::string& text, const std::string& fontFile,
                                float fontSize, const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    /** Never null. */
    static Label* createWithSystemFont(const std::string& text, const std::string& font,
                                       float fontSize, const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    /** Null when the bitmap font cannot be loaded. `imageOffset` in pixels. */
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   TextHAlignment alignment = TextHAlignment::LEFT,
                                   int maxLineWidth = 0, const Vec2& imageOffset = Vec2::ZERO);

    // Font configuration: true on success; a failure resets the label to the system font and
    // answers false.

    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath,
                                   const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    /** Item sizes in points. */
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                            int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    /** Switches to the system font at the next update. */
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    /** Takes over one use of `atlas` from the font-atlas cache (given back when the same atlas is
     *  held already). False, with the use given back, for an atlas without a page 0. */
    virtual bool setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false,
                              bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    /** Stored as given; with a shadow it turns into enableShadow. The label then keeps to the
     *  definition instead of rebuilding it from its own fields. */
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    LabelType getLabelType() const { return _currentLabelType; }

    // Text and box

    /** Invalid UTF-8 is kept as the text (getString answers it) while the shown text stays. */
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _originalUTF8String; }
    /** UTF-16 units of the laid-out text (with the line feeds wrapping inserted). */
    int getStringLength() const { return static_cast<int>(_currentUTF16String.length()); }
    /** Lines of the laid-out text; −1 before the first update. */
    int getStringNumLines() const { return _currentLineCount; }
    /**
     * Room for a text of `units` UTF-16 units: its UTF-8 and UTF-16 forms, the letter records,
     * the kernings and the quads of the pages the atlas has now. Appending up to that length
     * then allocates nothing while every letter is in the atlas already.
     */
    void reserveText(std::size_t units);

    /** Points; 0 leaves a side unbounded. The width also becomes the maximum line width. */
    void setDimensions(unsigned int width, unsigned int height);
    Size getDimensions() const { return _labelDimensions; }
    void setWidth(unsigned int width) { setDimensions(width, _labelHeight); }
    unsigned int getWidth() const { return _labelWidth; }
    void setHeight(unsigned int height) { setDimensions(_labelWidth, height); }
    unsigned int getHeight() const { return _labelHeight; }
    /** Points; 0 means no wrapping. */
    void setMaxLineWidth(unsigned int maxLineWidth);
    unsigned int getMaxLineWidth() const { return _maxLineWidth; }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    // Colour and effects

    /** The TrueType text colour, the system font's fill colour; lays nothing out again. */
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    /** `offset` in points, stored in pixels; the blur radius is not used. */
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK,
                              const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    /** A size below 1 only stores the colour. */
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    /** TrueType labels only. */
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    LabelEffect getLabelEffectType() const { return _currentLabelEffect; }
    const Color4B& getEffectColor() const { return _effectColor; }
    int getOutlineSize() const { return _outlineSize; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    /** Pixels. */
    const Size& getShadowOffset() const { return _shadowOffset; }
    void setBlendFunc(const BlendFunc& blendFunc) override;

    // Letters

    /** A sprite standing for letter `letterIndex` (the same one when asked again); null for
     *  system-font labels, an index outside the shown letters or a letter without an image. */
    virtual Sprite* getLetter(int letterIndex);
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    /** Records filled by the last layout; those at and beyond it are stale. */
    int getShownLetterCount() const { return _limitShowCount; }
    /** Entry i draws atlas page i; entry 0 is the label itself. */
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    /** The kerning before each character of the laid-out text, pixels (empty without). */
    const std::vector<int>& getHorizontalKernings() const { return _horizontalKernings; }
    float getCommonLineHeight() const { return _commonLineHeight; }
    /** The system-font sprite and its shadow, when shown that way. */
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowNode() const { return _shadowNode; }
    /** The uniform locations the current program answered (−1 for none). */
    int getTextColorUniform() const { return _uniformTextColor; }
    int getEffectColorUniform() const { return _uniformEffectColor; }
    /** How many full and appended layouts ran (for tests and benchmarks). */
    unsigned int getFullLayoutCount() const { return _fullLayouts; }
    unsigned int getAppendLayoutCount() const { return _appendLayouts; }

    virtual void updateContent();
    virtual void alignText();
    virtual void updateShaderProgram();

    // Node

    /** "<Label | Tag = %d, Label = '%s'>" */
    std::string getDescription() const override;
    using Node::setScale;
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    /** Brings the label up to date first. */
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;

    using SpriteBatchNode::addChild;
    /** Attaches nothing. */
    void addChild(Node* child, int localZOrder, int tag) override;
    /** The batch's add; refused (logged) while the label has no atlas. */
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    /** Does nothing: the children keep the order the label gave them. */
    void sortAllChildren() override;

    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    friend class LabelTextFormatter;

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false,
          bool useA8Shader = false);


    void updateColor() override;

    /** Back to the system font "Helvetica" 12 with no atlas and no effect. */
    void reset();
    /** Makes the label one of `type` drawn from `atlas` (see setFontAtlas); a null atlas or one
     *  that cannot be used resets the label and gives false. */
    bool useFontAtlas(FontAtlas* atlas, LabelType type, bool distanceFieldEnabled = false,
                      bool useA8Shader = false);
    void updateFont();
    /** The system-font texture and the sprite that shows it. */
    void createSpriteWithFontDefinition();
    /** Draws the system-font sprite (and its shadow under it). */
    void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
    /** The custom command's routine. */
    void onDraw();
    void drawShadowWithoutBlur();
    /** Every page's quads with the program's built-ins set for `transform`. */
    void drawAllPages(const Mat4& transform);
    /** Each letter sprite (tag 0 or more, in any page batch) rewrites its quad. */
    void updateLetterSpriteTransforms();
    void handlePurgeTextures(EventCustom* event);
    /** A node attached without the batch's bookkeeping. */
    void attachOwnChild(Node* child);

    // Layout (LabelLayout.cpp)

    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    bool recordPlaceholderInfo(int spriteIndex);
    bool computeHorizontalKernings(const std::u16string& text);
    void updateQuads();
    /** Letter quads from record `from` on, appended to their pages; the quads each page holds
     *  when record `snapAt` is reached go to the resume state. */
    void updateQuadsFrom(std::size_t from, std::size_t snapAt);
    /** Colours the quads of each page from `firstQuads[page]` on (all without). */
    void colorQuadsFrom(const std::vector<int>* firstQuads);
    /** Moves records [from, to) and, per page, quads [firstQuads[p], endQuads[p]) (from 0
     *  without firstQuads): valid letters by (dx, dy), others but line feeds by (0, dy). */
    void moveLaidOut(std::size_t from, std::size_t to, const std::vector<int>* firstQuads,
                     const std::vector<int>& endQuads, float dx, float dy);
    /** Kernings of the laid-out text recomputed from unit `from` on. */
    void updateKerningsFrom(std::size_t from);
    /** The kerning entries of `text` from unit `from` on, as the font's array has them. */
    void fillKernings(const std::u16string& text, std::size_t from);
    int pairKerning(char16_t first, char16_t second) const;
    /** Whether layout arithmetic is exact (a power-of-two content scale, whole line height), so
     *  that moving laid-out letters gives what laying them out again would. */
    bool layoutIsExact() const;
    /** Batches for the atlas pages that have none yet. */
    void addPageBatches();
    /** Step 8 of the layout before the quads are placed: letter sprites whose letter went or has
     *  no quad on the sprite's page leave. */
    void dropStaleLetterSprites();
    /** After the quads are placed: each letter sprite takes its letter's image and quad slot. */
    void renumberLetterSprites();
    bool hasLetterSprites() const;
    /** The layout of a text that extends the one laid out last; false (nothing to undo) when it
     *  cannot show its result to equal a full layout. */
    bool layoutAppendedText();
    void saveResumeAfterFullLayout(bool wrapped, bool aligned);
    /** Logs a character the font lacks, once per code unit and atlas. */
    void warnMissingLetter(char16_t code);
    /** Gives the atlas back to the cache. */
    static void releaseAtlas(FontAtlas* atlas);

    /** Where the letter walk stands: pen, line, widest line so far and the last look-up. */
    struct PenState
    {
        int penX = 0;
        int lineIndex = 0;
        int longestLine = 0;
        int lastAdvance = 0;
        FontLetterDefinition lookup;
    };
    /** Where the line-wrapping walk stands over its output: units [0, committed) are committed,
     *  the rest is the word being written; the line being filled starts at lineStart. */
    struct WrapState
    {
        std::size_t committed = 0;
        std::size_t lineStart = 0;
        float startOfLine = -1.0f;
        float startOfWord = -1.0f;
        bool lineSet = false;
        bool wordSet = false;
        /** The first output unit written since the walk (re)started. */
        std::size_t firstChanged = 0;
    };
    /** What the next appended layout resumes from. */
    struct ResumeState
    {
        bool valid = false;
        // What the layout was made with.
        float contentScale = 1.0f;
        float scaleX = 1.0f;
        float lineHeight = 0.0f;
        // The first pass over the original text.
        std::size_t originalLength = 0;
        PenState pass1;
        bool wrapped = false;
        WrapState wrap;
        // The final pass over the laid-out text: at the start of its last line and at its end.
        std::size_t lineStart = 0;
        PenState atLineStart;
        std::vector<int> quadsAtLineStart;
        std::size_t end = 0;
        PenState atEnd;
        int startY = 0;
        bool aligned = false;
        float contentWidth = 0.0f;
        /** The last line's shift and the right edge of its last valid letter before it. */
        float lastLineShift = 0.0f;
        float lastLineEdge = 0.0f;
        bool lastLineHasEdge = false;
    };

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    std::vector<SpriteBatchNode*> _batchNodes;
    FontAtlas* _fontAtlas = nullptr;
    std::vector<LetterInfo> _lettersInfo;
    TTFConfig _fontConfig;
    Sprite* _textSprite = nullptr;
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _limitShowCount = 0;
    float _commonLineHeight = 0.0f;
    std::vector<int> _horizontalKernings;
    unsigned int _maxLineWidth = 0;
    Size _labelDimensions;
    unsigned int _labelWidth = 0;
    unsigned int _labelHeight = 0;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    int _currentLineCount = -1;
    std::u16string _currentUTF16String;
    std::string _originalUTF8String;
    float _fontScale = 1.0f;
    bool _useDistanceField;
    bool _useA8Shader;
    LabelEffect _currentLabelEffect = LabelEffect::NORMAL;
    Color4B _effectColor;
    Color4F _effectColorF;
    int _uniformEffectColor = -1;
    int _uniformTextColor = -1;
    CustomCommand _customCommand;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor;
    float _shadowOpacity = 0.0f;
    Sprite* _shadowNode = nullptr;
    int _outlineSize = 0;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    bool _blendFuncDirty = false;
    bool _insideBounds = true;
    bool _clipEnabled = false;

    // The unwrapped text as UTF-16 (the current text is laid out from it), and whether every
    // change since the last layout only appended to it.
    std::u16string _originalUTF16String;
    bool _utf8Converted = true;
    bool _onlyAppendedSinceLayout = false;
    // Set by every change other than appended text: the next layout starts from scratch.
    bool _layoutInvalid = true;
    // Output of the wrapping walk, swapped with the current text.
    std::u16string _wrapBuffer;
    std::u16string _scratchUnits;
    // First-pass letters of appended units, and per-page quad counts.
    std::vector<LetterInfo> _appendLetters;
    std::vector<int> _quadsFrom;
    // Where a pair's kerning goes: 0 nowhere (no kerning: a character map, a face without
    // kerning data), 1 at the pair's second unit (TrueType), 2 at its first (bitmap fonts).
    int _kerningKind = 0;
    /** What the passes of one layout leave for the next. */
    struct LayoutPass
    {
        int startY = 0;
        bool cut = false;
        std::size_t lineStart = 0;
        PenState atLineStart;
        PenState atEnd;
        WrapState wrap;
        float lastLineShift = 0.0f;
        float lastLineEdge = 0.0f;
        bool lastLineHasEdge = false;
    };
    LayoutPass _pass;
    ResumeState _resume;
    // The transform the custom command draws with, kept here so its routine is bound once.
    Mat4 _drawTransform;
    unsigned int _fullLayouts = 0;
    unsigned int _appendLayouts = 0;
    // One log line per layout for a page past the atlas limit.
    bool _pageLimitLogged = false;

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
};

} // namespace e2d
