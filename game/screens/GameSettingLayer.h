#pragma once

#include <new>
#include <string>

#include "foundation/base/Macros.h"
#include "screens/ModalLayer.h"
#include "screens/ModalSheet.h"

namespace e2d {
class Node;
} // namespace e2d

/**
 * The settings screen: music volume, effect volume, text speed, notifications and, once a good
 * ending has been reached, the heart effect, each a row of steps with the current one drawn "on"
 * and arrows that step it down or up. The volumes are heard at once; the records change only on
 * decide, which stores all five, reports them and closes the screen. A share panel slides in
 * under the decide button. Stored values out of range are taken clamped.
 */
class GameSettingLayer : public ModalLayer
{
public:
    /** Tags (and z-orders) of the children and of the buttons. */
    enum
    {
        kTagDim = 1,
        kTagTitle = 3,
        kTagFrame = 4,
        kTagRowTitle = 5,  // + row
        kTagRowFrame = 10, // + row
        kTagStep = 15,     // + 4 × row + step
        kTagSharePanel = 35,
        kTagMenu = 36,
        kTagArrow = 37, // + 2 × row (left), + 1 (right)
        kTagShare = 47,
        kTagDecide = 48,
    };
    enum Row
    {
        kRowBGM = 0,
        kRowSE = 1,
        kRowTextSpeed = 2,
        kRowNotification = 3,
        kRowEffect = 4,
        kRows = 5,
    };
    static constexpr int kSteps = 4;
    /** The frame's height in the units the rows are placed in. */
    static constexpr float kFrameUnits = 586.0f;
    static constexpr float kSlideDelay = 0.25f;
    static constexpr float kSlideSeconds = 0.6f;

    /** "bgm", "se", "textspeed", "notification", "effect"; "" outside. */
    static const char* rowWord(int row);
    /** The word of a step in the row's image names; "" for a step the row does not offer. */
    static const char* valueWord(int row, int step);
    /** The smallest and largest value the arrows reach. */
    static int lowestStep(int row);
    static int highestStep(int row);
    /** Row places in frame units with four or five rows. */
    static float rowTitleUnits(int rowCount, int row);
    static float rowFrameUnits(int rowCount, int row);
    /** "main_setting_<value>_<on|off>.png". */
    static std::string stepImageName(int row, int step, bool on);

    E2D_CREATE_FUNC(GameSettingLayer)

    bool init() override;
    std::string getDescription() const override;

    virtual int getVolumeBGM() const { return _volumeBGM; }
    virtual void setVolumeBGM(int step) { _volumeBGM = step; }
    virtual int getVolumeSE() const { return _volumeSE; }
    virtual void setVolumeSE(int step) { _volumeSE = step; }
    virtual int getTextSpeed() const { return _textSpeed; }
    virtual void setTextSpeed(int step) { _textSpeed = step; }
    virtual int getPushNotification() const { return _pushNotification; }
    virtual void setPushNotification(int value) { _pushNotification = value; }
    virtual int getEffect() const { return _effect; }
    virtual void setEffect(int value) { _effect = value; }
    virtual int getRowCount() const { return _rowCount; }
    virtual void setRowCount(int count) { _rowCount = count; }
    virtual bool isEffectUnlocked() const { return _effectUnlocked; }
    virtual void setEffectUnlocked(bool unlocked) { _effectUnlocked = unlocked; }

    /** The value a row edits. */
    int getRowValue(int row) const;
    /** Whether the share panel came in from the left (flipped). */
    bool isShareFlipped() const { return _shareFlipped; }

    void bgmLeftTouched(e2d::Ref* sender);
    void bgmRightTouched(e2d::Ref* sender);
    void seLeftTouched(e2d::Ref* sender);
    void seRightTouched(e2d::Ref* sender);
    void textSpeedLeftTouched(e2d::Ref* sender);
    void textSpeedRightTouched(e2d::Ref* sender);
    void notificationLeftTouched(e2d::Ref* sender);
    void notificationRightTouched(e2d::Ref* sender);
    void effectLeftTouched(e2d::Ref* sender);
    void effectRightTouched(e2d::Ref* sender);
    /** Stores the five values, applies the volumes, reports them, closes. */
    void decideTouched(e2d::Ref* sender);
    /** Shares the game's text and picture; no reward comes of it. */
    void shareTouched(e2d::Ref* sender);
    /** Redraws the row's steps with `value` on and applies its immediate effect. */
    void updateRow(int row, int value);
    /** The click, the opener's ad layout, and the screen goes. */
    void closeTouched(e2d::Ref* sender);

protected:
    GameSettingLayer() = default;
    ~GameSettingLayer() override = default;

private:
    /** The click; a step within the row's range changes the value and redraws the row. */
    void stepRow(int row, int delta);
    int* rowField(int row);
    /** The step's picture; a picture that cannot be made leaves an empty node in its place, so
     *  that the row can still be redrawn. */
    static e2d::Node* makeStepImage(int row, int step, bool on);
    void addRows(const e2d::Rect& frame, const e2d::Vec2& centre);
    void addSharePanel(const e2d::Rect& decide, const e2d::Vec2& centre, e2d::Node* menu);

    ModalSheet _sheet;
    int _volumeBGM = 2;
    int _volumeSE = 2;
    int _textSpeed = 2;
    int _pushNotification = 1;
    int _effect = 0;
    int _rowCount = 4;
    bool _effectUnlocked = false;
    bool _shareFlipped = false;
};
