#pragma once

#include <string>

#include "foundation/base/Ref.h"
#include "screens/ModalLayer.h"

namespace e2d {
class Label;
class Menu;
class Sprite;
} // namespace e2d

/**
 * The game's message box: the screen dimmed, a frame with a short message and one or two
 * buttons whose presses call member functions of a target. The caller adds it where it wants
 * it; a press closes it. The first button calls back before the click sound, the second after
 * it. The target is not kept by the dialog, but a press holds the dialog and the target until
 * its handler returns, so that a callback may remove the screen the dialog stands on.
 */
class AlertLayerEx : public ModalLayer
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagDim = 3,
        kTagFrame = 3,
        kTagMessage = 4,
        kTagFirstButton = 5,
        kTagSecondButton = 6,
        kTagMenu = 7,
    };
    /** The picture of the frame and the font of the message. */
    static const char* const kFrameName;
    static const char* const kFontFile;
    static constexpr float kFontSize = 16.0f;

    /** Two buttons, the first above the second. Null when the frame, a button picture or the
     *  message cannot be made (one log line). */
    static AlertLayerEx* create(const char* message, e2d::Ref* target, const char* firstImage,
                                e2d::SEL_MenuHandler firstCallback, const char* secondImage,
                                e2d::SEL_MenuHandler secondCallback);
    /** One button. */
    static AlertLayerEx* create(const char* message, e2d::Ref* target, const char* image,
                                e2d::SEL_MenuHandler callback);

    /** The screens' way of asking: the dialog (one or two buttons, as `create`) is added to
     *  the parent at the tag and z-order unless a dialog stands there already. The dialog, or
     *  null when none was added. */
    static AlertLayerEx* showOnce(e2d::Node* parent, int tag, const char* message,
                                  e2d::Ref* target, const char* firstImage,
                                  e2d::SEL_MenuHandler firstCallback,
                                  const char* secondImage = nullptr,
                                  e2d::SEL_MenuHandler secondCallback = nullptr);

    /** The dimming colour layer and a swallowing touch listener of the layer's own. */
    bool init() override;
    std::string getDescription() const override;
    /** Claims every touch. */
    bool onTouchBegan(e2d::Touch* touch, e2d::Event* event) override;

    /** The first callback (when there is a target), then as button2Touched. */
    void button1Touched(e2d::Ref* item);
    /** The click sound; the second callback when the item is the second button; close. */
    void button2Touched(e2d::Ref* item);

protected:
    AlertLayerEx() = default;
    bool setup(const char* message, e2d::Ref* target, const char* firstImage,
               e2d::SEL_MenuHandler firstCallback, const char* secondImage,
               e2d::SEL_MenuHandler secondCallback);

private:
    e2d::Ref* _target = nullptr;
    e2d::SEL_MenuHandler _firstCallback = nullptr;
    e2d::SEL_MenuHandler _secondCallback = nullptr;
};
