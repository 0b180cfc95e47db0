#pragma once

#include <new>
#include <string>

#include "foundation/base/Macros.h"
#include "foundation/math/Size.h"
#include "foundation/math/Vec2.h"
#include "scene/Scene.h"

/**
 * The first screen, and the one every way back leads to: the title picture, which is also the
 * start button, the title, a blinking sign that asks for a tap, and the side margins above it
 * all. A tap opens the title menu over it. Entering starts the title music and, after the first
 * good ending, shows once per visit the notice of the heart effect until its button is pressed.
 */
class TitleLayer : public e2d::Scene
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagStartButton = 1,
        kTagMenu = 2,
        kTagTitle = 7,
        kTagSign = 8,
        kTagTitleMenu = 9,
        kTagNotice = 10,
        kTagMargins = 11,
    };
    static const char* const kNoticeText;
    /** The sign fades in over this time and out again. */
    static constexpr float kBlinkSeconds = 1.5f;

    static TitleLayer* createScene();
    E2D_CREATE_FUNC(TitleLayer)

    bool init() override;
    std::string getDescription() const override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    /** The start button: the tap sound, the common ad layout, the title menu at tag 9. */
    void startTouched(e2d::Ref* sender);
    /** The notice's button: it is not shown again. */
    void noticeClosed(e2d::Ref* sender);

    const e2d::Size& getVisibleSize() const { return _visibleSize; }
    const e2d::Vec2& getCentre() const { return _centre; }

protected:
    TitleLayer() = default;
    /** Textures nothing holds any more are dropped. */
    ~TitleLayer() override;

private:
    void showNoticeOnce();

    e2d::Size _visibleSize;
    e2d::Vec2 _centre;
};
