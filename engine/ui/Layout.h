#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "renderer/CustomCommand.h"
#include "renderer/ScissorClip.h"
#include "renderer/StencilClipper.h"
#include "ui/LayoutManager.h"
#include "ui/Widget.h"

namespace e2d {

class DrawNode;
class LayerColor;
class LayerGradient;

namespace ui {

/**
 * The container widget: clips its children to its own rectangle (stencil or scissor), shows an
 * image and a solid or gradient colour behind them, arranges its widget children in a row, a
 * column or against named siblings at the first draw after anything changed, and steers focus
 * moves between its children.
 *
 * A child added without a layout parameter of the layout's kind gets one. Backgrounds are
 * protected children (image at z-order −1, colour at −2, both tag −1). Nested stencil layouts
 * take one stencil bit per level, shared with clipping nodes; a level with no bit left is clipped
 * by the outer levels only. Nested scissor layouts clip to the intersection of their boxes.
 *
 * Filed in the object factory as "Layout" at program start. Frame thread only.
 */
class Layout : public Widget, public LayoutProtocol
{
public:
    enum class Type : int32_t
    {
        /** No manager: children stay where they are put. */
        ABSOLUTE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        RELATIVE = 3,
    };

    enum class ClippingType : int32_t
    {
        STENCIL = 0,
        SCISSOR = 1,
    };

    enum class BackgroundColorType : int32_t
    {
        NONE = 0,
        SOLID = 1,
        GRADIENT = 2,
    };

    /** An empty absolute layout of size 0 × 0 anchored at its lower left; null when `init`
     *  fails. */
    static Layout* create();
    /** The object factory's creator: `create()` as a Ref. */
    static Ref* createInstance();

    ~Layout() override;

    bool init() override;
    std::string getDescription() const override;

    // Background

    /** The picture behind the children, centred: an image file (LOCAL) or a sprite frame
     *  (PLIST). An empty name does nothing; a missing file or frame leaves no picture. */
    void setBackgroundImage(const std::string& fileName,
                            TextureResType texType = TextureResType::LOCAL);
    const std::string& getBackgroundImageFileName() const { return _backGroundImageFileName; }
    /** Insets of the nine-slice background, kept while nine-slicing is off. */
    void setBackgroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackgroundImageCapInsets() const { return _backGroundImageCapInsets; }
    /** Whether the background picture is nine-sliced (stretched to the layout's size). The
     *  picture is made again from the kept name, source and insets. */
    void setBackgroundImageScale9Enabled(bool enabled);
    bool isBackgroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    /** The content size of the loaded background picture. */
    const Size& getBackgroundImageTextureSize() const { return _backGroundImageTextureSize; }
    void setBackgroundImageColor(const Color3B& color);
    const Color3B& getBackgroundImageColor() const { return _backGroundImageColor; }
    void setBackgroundImageOpacity(uint8_t opacity);
    uint8_t getBackgroundImageOpacity() const { return _backGroundImageOpacity; }

    /** Solid or gradient colour under everything; one colour layer at a time. */
    void setBackgroundColorType(BackgroundColorType type);
    BackgroundColorType getBackgroundColorType() const { return _colorType; }
    /** The solid colour. */
    void setBackgroundColor(const Color3B& color);
    const Color3B& getBackgroundColor() const { return _color; }
    /** The gradient's start and end colours. */
    void setBackgroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackgroundStartColor() const { return _startColor; }
    const Color3B& getBackgroundEndColor() const { return _endColor; }
    void setBackgroundColorOpacity(uint8_t opacity);
    uint8_t getBackgroundColorOpacity() const { return _cOpacity; }
    void setBackgroundColorVector(const Vec2& vector);
    const Vec2& getBackgroundColorVector() const { return _alongVector; }

    // Clipping

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    /** A value outside the table is refused with a log line. */
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    /** The world rectangle the scissor clips to, trimmed to the clipping layouts above. */
    const Rect& getClippingRect();

    // Arrangement

    /** Children without a parameter of the new kind get one. A value outside the table is kept
     *  and arranges nothing. */
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    /** The children are arranged again at the next draw. */
    void requestDoLayout() { _doLayoutDirty = true; }

    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return getContentSize(); }
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }
    /** Arranges the children when something changed since the last pass. */
    void doLayout() override;

    // Children: a widget added without a parameter of the layout's kind gets one.

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Node

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void onEnter() override;
    void onExit() override;

    // Focus

    /** Focus wraps around inside this layout. */
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    /** Focus entering the layout goes on to one of its children. */
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }

    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    /** The next (previous) focus-enabled child after (before) `current` in the direction. */
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    /** Hands focus entering the layout to the child the search picks; this layout itself when
     *  no child takes focus. */
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    /** Picks the nearest or the farthest search for focus arriving from `base` (null: the
     *  nearest, whose rule for null is the first focus-enabled child). */
    void findProperSearchingFunctor(FocusDirection direction, Widget* base);
    /** Index of the focus-enabled child nearest to (farthest from) `base`; the earlier child of
     *  equals. Null or this layout gives the first focus-enabled child. */
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* base);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* base);
    /** The first child's index that takes focus, else 0. */
    int findFirstFocusEnabledWidgetIndex();
    /** Smallest (largest) whole distance from `base` to a focus-enabled widget below. */
    float calculateNearestDistance(Widget* base);
    float calculateFarthestDistance(Widget* base);
    /** The centre of the widget (of a layout's accumulated size) in world space. */
    Vec2 getWorldCenterPoint(Widget* widget) const;
    /** The size the children take with their margins, along the layout's line. */
    Size getLayoutAccumulatedSize() const;
    /** Depth first, the first widget below that is not a layout, or null. */
    Widget* findFirstNonLayoutWidget();
    /** The first widget child at index ≥ i, else the first before it, else null. */
    Widget* getChildWidgetByIndex(ptrdiff_t index) const;
    /** Whether some child takes focus: a focus-enabled widget, or a focus-enabled layout with
     *  such a child somewhere below it. */
    bool checkFocusEnabledChild() const;
    /** Whether the widget stands at the layout edge the direction leaves by, all the way up. */
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    /** Whether a layout above the widget wraps focus in the direction. */
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;

    /** Picks the child index that receives focus; `init` binds it to the nearest search. */
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

protected:
    Layout();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    /** Gives the widget a parameter of the layout's kind when its current one is not. */
    void supplyMissingLayoutParameter(Widget* widget);

    /** Walks the children from `current` by `step` (1 forward, -1 back) to the next one that
     *  takes focus, wrapping round when the layout loops focus. */
    Widget* stepFocusedWidget(FocusDirection direction, Widget* current, ptrdiff_t step);
    /** The nearest or farthest search: the child index, and the distance below a layout. */
    int findExtremeChildWidgetIndex(Widget* base, bool farthest);
    float calculateExtremeDistance(Widget* base, bool farthest);

    void addBackgroundImage();
    /** The stencil shape covers the content rectangle. */
    void setStencilClippingSize();

    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform,
                              uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform,
                              uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    bool _clippingEnabled;
    bool _backGroundScale9Enabled;
    Node* _backGroundImage;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackgroundColorType _colorType;
    TextureResType _bgImageTexType;
    LayerColor* _colorRender;
    LayerGradient* _gradientRender;
    Color3B _color;
    Color3B _startColor;
    Color3B _endColor;
    Vec2 _alongVector;
    uint8_t _cOpacity;
    Size _backGroundImageTextureSize;
    Type _layoutType;
    ClippingType _clippingType;
    DrawNode* _clippingStencil;
    Rect _clippingRect;
    bool _doLayoutDirty;
    bool _clippingRectDirty;
    Color3B _backGroundImageColor;
    uint8_t _backGroundImageOpacity;

    /** The stencil bit of this level, the state it puts back and the commands around the
     *  visit. */
    StencilClipper _stencilClipper;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
    /** The box this layout clips to, intersected with any box already active. */
    ScissorClip _scissorClip;

    bool _loopFocus;
    bool _passFocusToChild;
    bool _isFocusPassing;

private:
    /** Whether focus can land on the widget: a layout takes it only through a child. */
    static bool takesFocus(const Widget* widget);

    /** Set while this layout hands focus on; a layout asked again meanwhile would go round. */
    bool _handingFocusOn = false;

    /** Outcome of a move that reaches the layout's edge with nowhere to go: `previous` when it
     *  is a layout that takes focus, else the current focused widget. */
    static Widget* edgeAnswer(Widget* previous);

    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

} // namespace ui
} // namespace e2d
