#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "director/Director.h"
#include "renderer/Renderer.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

#include "SheetTestSupport.h"

namespace e2d_test {

/** RGBA bytes of a picture whose every pixel comes from `pixel(x, y)`, row 0 on top. */
inline Bytes picturePixels(int width, int height, const std::function<Rgba(int, int)>& pixel)
{
    Bytes rgba;
    rgba.reserve(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgba c = pixel(x, y);
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    return rgba;
}

/** A white disc filling a side × side square: opaque inside the circle, clear outside. */
inline Bytes discPixels(int side)
{
    const float r = side / 2.0f;
    return picturePixels(side, side, [r](int x, int y) {
        const float dx = x + 0.5f - r;
        const float dy = y + 0.5f - r;
        return std::sqrt(dx * dx + dy * dy) <= r ? kWhite : kClear;
    });
}

/** The drawing fixture of the effect nodes: 2D projection, resources in a temporary folder, a
 *  scene shown for a couple of frames. */
class EffectFixture : public SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (HasFatalFailure())
            return;
        use2DProjection();
    }

    /** Runs the scene (in place of the running one) and draws two frames. */
    void show(e2d::Scene* scene)
    {
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        stepFrames(2);
    }

    /** Shows the node alone in a new scene. */
    void showInScene(e2d::Node* node)
    {
        e2d::Scene* scene = e2d::Scene::create();
        scene->addChild(node);
        show(scene);
    }

    /** A sprite of a texture made from RGBA bytes (nearest filtering), anchored at its lower
     *  left at `origin`. */
    e2d::Sprite* pictureSprite(const std::string& key, int width, int height, const Bytes& rgba,
                               const e2d::Vec2& origin)
    {
        e2d::Texture2D* texture = rawTexture(key, width, height, rgba);
        if (!texture)
            return nullptr;
        texture->setAliasTexParameters();
        e2d::Sprite* sprite = e2d::Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(e2d::Vec2::ZERO);
        sprite->setPosition(origin);
        return sprite;
    }

    /** An opaque colour layer over the whole window. */
    static e2d::LayerColor* fullScreen(const Rgba& colour, int z = 0)
    {
        e2d::LayerColor* layer = e2d::LayerColor::create(e2d::Color4B(colour[0], colour[1],
                                                                      colour[2], colour[3]));
        layer->setLocalZOrder(z);
        return layer;
    }

    int drawCalls() const { return static_cast<int>(director()->getRenderer()->getDrawnBatches()); }
};

} // namespace e2d_test
