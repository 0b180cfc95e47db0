#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "platform/Device.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"

#include "engine/scene/LayerTestSupport.h"

namespace e2d_test {

/**
 * A running empty scene on the GL fixture (320 × 568 design points, one pixel each) with the 2D
 * projection, so touch positions are exact, and a screen of 160 dots per inch, so a drag's
 * threshold (7/160 inch) is exactly 7 points.
 */
class ExtensionFixture : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        e2d::Device::setDPIProvider([] { return 160; });
        director()->setProjection(e2d::Director::Projection::_2D);
        scene = runEmptyScene();
    }

    void TearDown() override
    {
        e2d::Device::setDPIProvider({});
        SceneFixture::TearDown();
    }

    /** A layer of one colour, `width` × `height`, its lower-left corner at (x, y). */
    static e2d::LayerColor* block(const Rgba& colour, float x, float y, float width, float height)
    {
        e2d::LayerColor* layer = e2d::LayerColor::create(
            e2d::Color4B(colour[0], colour[1], colour[2], colour[3]), width, height);
        layer->setPosition(e2d::Vec2(x, y));
        return layer;
    }

    e2d::Scene* scene = nullptr;
};

} // namespace e2d_test
