#pragma once

#include <functional>
#include <string>

#include "foundation/math/Color.h"
#include "scene/MenuItemSprite.h"

/**
 * The image button of the game's screens: its pictures are named (a sprite frame of a loaded
 * sheet, else an image file; an empty or unknown name gives no picture), and while a finger is
 * on it the button takes its pressed colour and runs a short scale to its press scale. A release
 * scales it back and restores its colour; an activation restores both at once, then calls back.
 * A disabled button keeps its looks.
 */
class MenuItemSpriteFrame : public e2d::MenuItemSprite
{
public:
    /** The tag of the press's scale action. */
    static const int kPressActionTag;
    /** Seconds of the press's and the release's scale action. */
    static constexpr float kPressDuration = 0.1f;

    /** With an empty callback. */
    static MenuItemSpriteFrame* create(const std::string& normal, const std::string& selected,
                                       const std::string& disabled);
    /** A name that finds no picture leaves that image out (a button without a normal picture
     *  has no size, so no finger finds it). */
    static MenuItemSpriteFrame* createWithCallback(const std::string& normal,
                                                   const std::string& selected,
                                                   const std::string& disabled,
                                                   const std::function<void(e2d::Ref*)>& callback);
    /** Without a disabled picture. */
    static MenuItemSpriteFrame* createWithTwoFrames(const std::string& normal,
                                                    const std::string& selected,
                                                    const std::function<void(e2d::Ref*)>& callback);

    /** The colour while pressed (white until set; the screens use grey). */
    void setSelectedColor(const e2d::Color3B& color) { _selectedColor = color; }
    const e2d::Color3B& getSelectedColor() const { return _selectedColor; }
    /** The scale factor while pressed (1: a press changes the colour only). */
    void setPressScale(float scale) { _pressScale = scale; }
    float getPressScale() const { return _pressScale; }

    /** Nothing when disabled; otherwise scale and colour as before the press, then the
     *  callback. */
    void activate() override;
    /** The selected picture; when enabled, the press look. A press while the last release still
     *  scales back keeps the looks remembered at the first press, so the button never drifts. */
    void selected() override;
    /** The normal picture; when enabled, back to the looks from before the press. */
    void unselected() override;

protected:
    MenuItemSpriteFrame() = default;

private:
    float _pressScale = 1.0f;
    float _rememberedScaleX = 1.0f;
    float _rememberedScaleY = 1.0f;
    e2d::Color3B _rememberedColor = e2d::Color3B::WHITE;
    e2d::Color3B _selectedColor = e2d::Color3B::WHITE;
};
