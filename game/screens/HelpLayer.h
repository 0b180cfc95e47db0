#pragma once

#include <new>
#include <string>

#include "foundation/base/Macros.h"
#include "foundation/base/Vector.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"

/**
 * The help picture over a dimmed backdrop. A tap anywhere (on the full-window backdrop, which
 * is all that takes touches: the layer has no listener of its own) fades it out; the layer then
 * removes itself and reports the screen id its opener asked for. While the director is paused
 * nothing can fade, so it goes at once and reports the in-game menu's id.
 */
class HelpLayer : public e2d::Layer
{
public:
    /** Tags (and z-orders) of the children. */
    enum
    {
        kTagBackdrop = 2,
        kTagPicture = 3,
    };
    static constexpr int kBackdropOpacity = 208;
    static constexpr float kBackdropFade = 0.3f;
    static constexpr float kPictureFade = 0.2f;
    /** The picture keeps its size on a window of this visible width. */
    static constexpr float kDesignWidth = 320.0f;

    /** Reports screen id 0 when it goes. */
    E2D_CREATE_FUNC(HelpLayer)
    /** Reports the given screen id when it goes. */
    static HelpLayer* createWithScene(int sceneIdOnClose);

    /** The help's ad layout (3), the backdrop and the picture. */
    bool init() override;
    std::string getDescription() const override;

    int getSceneIdOnClose() const { return _sceneIdOnClose; }
    /** The pictures shown (the one help picture). */
    const e2d::Vector<e2d::Sprite*>& getPages() const { return _pages; }

    /** The click, then the fade (or, paused, the layer goes at once). */
    void closeTouched(e2d::Ref* sender);
    /** The end of a fade: the layer goes and reports its screen id. */
    void removeAfterFade();

protected:
    HelpLayer() = default;
    ~HelpLayer() override = default;

private:
    int _sceneIdOnClose = 0;
    e2d::Vector<e2d::Sprite*> _pages;
};
