#pragma once

#include <string>

#include "scene/Layer.h"
#include "screens/ItemDelegate.h"

namespace e2d {
class Label;
class Menu;
} // namespace e2d

class EnergyDelegate;

/**
 * The panel of hearts in the top right corner of the title menu, the play screen and the chapter
 * end: the hearts held against their maximum ("%d/%d", not capped), a time frame with the
 * countdown to the next heart that a tap on the hearts shows or hides, and an item button that
 * opens the item screen. It only reads the "hearts" timer, refreshing both labels every frame;
 * a label is set only when its text changes. It slides out of the screen with the message
 * window and comes back with it.
 */
class EnergyLayer : public e2d::Layer, public ItemDelegate
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagTapCatcher = 1,
        kTagMenu = 3,
        kTagHeartsButton = 4,
        kTagItemButton = 5,
        kTagCountLabel = 6,
        kTagTimeFrame = 7,
        kTagTimeLabel = 8,
        kTagItemScreen = 9,
    };
    static const char* const kHeartsFrame; // "main_frame_energy.png"
    static const char* const kTimeFrame;   // "main_frame_energy_time.png"
    static const char* const kItemButton;  // "main_btn_energy.png"
    static const char* const kFontFile;    // "Velmor_Basic.ttf"
    static constexpr float kFontSize = 14.0f;
    static constexpr float kSlideSeconds = 0.5f;

    /** Null only when the layer cannot be made; the owner may be null. */
    static EnergyLayer* create(EnergyDelegate* delegate);

    bool init(EnergyDelegate* delegate);
    std::string getDescription() const override;

    e2d::Label* getCountLabel() const { return _countLabel; }
    void setCountLabel(e2d::Label* label) { _countLabel = label; }
    e2d::Label* getTimeLabel() const { return _timeLabel; }
    void setTimeLabel(e2d::Label* label) { _timeLabel = label; }
    /** The right edge of the centred picture column. */
    float getRightEdge() const { return _rightEdge; }

    /** The hearts button: the click, then the time frame shows or hides. */
    void toggleTimeFrame(e2d::Ref* sender);
    /** The item button: the click, the common ad layout, then the item screen unless one is
     *  open. */
    void itemButtonTouched(e2d::Ref* sender);
    /** Both labels from the "hearts" timer, every frame. */
    void update(float delta) override;
    /** Out (an easing slide up by a fifth of the panel's height, 0.5 s) or back (at once); the
     *  panel's buttons are off until the move has run. */
    void setVisibleLayer(bool visible);
    void setMenuEnabled(bool enabled);

    /** The item screen tells its owner. */
    void itemLayerClosed() override;
    /** The item screen (tag 9), or null. */
    e2d::Node* getItemLayer() const;
    /** The store screen open inside the item screen, or null. */
    e2d::Node* getStoreLayer() const;

    /** "%02ld:%02ld:%02ld" of whole seconds (hours uncapped). */
    static std::string formatTime(long seconds);

protected:
    EnergyLayer() = default;
    ~EnergyLayer() override;

private:
    using e2d::Layer::init;

    /** Sets the label only when the text differs. */
    static void setLabelText(e2d::Label* label, const char* text);

    EnergyDelegate* _delegate = nullptr;
    e2d::Label* _countLabel = nullptr;
    e2d::Label* _timeLabel = nullptr;
    float _rightEdge = 0.0f;
};
