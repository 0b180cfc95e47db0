#pragma once

#include <string>
#include <unordered_map>

#include "foundation/base/Map.h"
#include "ui/controls/Control.h"
#include "ui/controls/Scale9Sprite.h"

namespace e2d {

class SpriteFrame;

namespace extension {

/**
 * A push button: a title label over a nine-slice background, with a title, a title colour, a
 * label node and a background per control state (a state without its own falls back to the
 * normal state's), a short zoom while pressed, and the touch-to-event rules of a button.
 *
 * The background follows the title (its size plus the margins) unless a preferred size is set.
 * Every change of state, or of the current state's entries, lays the button out again. The
 * title label must also answer the label text interface (LabelProtocol).
 */
class ControlButton : public Control
{
public:
    /** Tag of the press zoom. */
    static const int kZoomActionTag;

    /** An empty "Helvetica" 12 title over an empty nine-slice sprite. */
    static ControlButton* create();
    /** Null for a null label or background, or a label without the text interface. */
    static ControlButton* create(Node* label, Scale9Sprite* backgroundSprite);
    static ControlButton* create(const std::string& title, const std::string& fontName,
                                 float fontSize);
    /** An empty "Arial" 30 title over the sprite. */
    static ControlButton* create(Scale9Sprite* sprite);

    ControlButton();
    ~ControlButton() override;

    bool init() override;
    virtual bool initWithLabelAndBackgroundSprite(Node* label, Scale9Sprite* backgroundSprite);
    virtual bool initWithBackgroundSprite(Scale9Sprite* sprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title,
                                                     const std::string& fontName,
                                                     float fontSize);

    // Per-state entries; a getter falls back to the normal state, then to the default.

    /** Empty when neither the state nor normal has one. */
    virtual std::string getTitleForState(State state);
    /** An empty title only removes the state's entry. */
    virtual void setTitleForState(const std::string& title, State state);
    /** White when neither the state nor normal has one. */
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    /** Shown at z-order 1 when the state is current; a null label is refused. */
    virtual void setTitleLabelForState(Node* label, State state);
    /** A system-font label of the state's title in that font at size 12. */
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    /** A bitmap-font label of the state's title; nothing when the font cannot be loaded. */
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual Scale9Sprite* getBackgroundSpriteForState(State state);
    /** A null sprite is refused. */
    virtual void setBackgroundSpriteForState(Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);

    virtual void setMargins(int marginH, int marginV);
    int getVerticalMargin() const { return _marginV; }
    int getHorizontalMargin() const { return _marginH; }

    const std::string& getCurrentTitle() const { return _currentTitle; }
    const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    Node* getTitleLabel() const { return _titleLabel; }
    virtual void setTitleLabel(Node* label);
    Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Scale9Sprite* sprite);

    /** Zero: the backgrounds follow the title; any other size goes to every background. */
    virtual void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    float getScaleRatio() const { return _scaleRatio; }
    virtual void setLabelAnchorPoint(const Vec2& anchorPoint);
    const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    bool isPushed() const { return _isPushed; }

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    /** Also zooms: to the scale ratio in 0.05 s when highlighted, enabled and not selected,
     *  else back to 1; a zoom still running stops first. */
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    bool _isPushed;
    /** Layout does nothing until initialisation is done. */
    bool _parentInited;
    bool _doesAdjustBackgroundImage;
    std::string _currentTitle;
    Color3B _currentTitleColor;
    Node* _titleLabel;
    Scale9Sprite* _backgroundSprite;
    Size _preferredSize;
    bool _zoomOnTouchDown;
    float _scaleRatio;
    Vec2 _labelAnchorPoint;

    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    Map<int, Node*> _titleLabelDispatchTable;
    Map<int, Scale9Sprite*> _backgroundSpriteDispatchTable;

    int _marginV;
    int _marginH;

private:
    ControlButton(const ControlButton&) = delete;
    ControlButton& operator=(const ControlButton&) = delete;
};

} // namespace extension
} // namespace e2d
