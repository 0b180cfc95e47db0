#pragma once

// The option and energy screens' tests: each opens a screen over an empty scene of the harness
// (the fixture pack, a recording bridge and audio facade, seeded random numbers, virtual clocks).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/math/Vec2.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/PackOverlay.h"

namespace e2d_test {

class OptionScreenTest : public GameScreenFixture
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options options = GameScreenFixture::options();
        if (_frameWidth > 0)
        {
            options.frameWidth = _frameWidth;
            options.frameHeight = _frameHeight;
        }
        if (_overlay)
            options.resources = _overlay->root();
        return options;
    }

    /** Called in a test's constructor: the window's frame in pixels. */
    void useFrame(int width, int height)
    {
        _frameWidth = width;
        _frameHeight = height;
    }
    /** Called in a test's constructor: the screens open on the fixture pack with the changes
     *  the test makes to the overlay. */
    PackOverlay& useOverlay()
    {
        if (!_overlay)
            _overlay.reset(new PackOverlay(fixturePack()));
        return *_overlay;
    }

    /** A new empty scene runs with the node at tag and z 1 (the node may be null). */
    template <typename T> T* open(T* screen)
    {
        EXPECT_NE(screen, nullptr);
        e2d::Scene* scene = e2d::Scene::create();
        if (screen)
            scene->addChild(screen, 1, 1);
        world().runScene(scene);
        return screen;
    }

    /** The bridge's calls so far. */
    const std::vector<std::string>& calls() { return bridge.bridge().getCalls(); }
    /** How many of them are exactly the text. */
    int callCount(const std::string& call)
    {
        int n = 0;
        for (const std::string& c : calls())
            n += c == call ? 1 : 0;
        return n;
    }
    /** The calls that begin with the text, in order. */
    std::vector<std::string> callsStartingWith(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& c : calls())
        {
            if (c.compare(0, prefix.size(), prefix) == 0)
                found.push_back(c);
        }
        return found;
    }
    /** The clicks heard so far. */
    int clicks() const { return audio.count("playEffect SE_Enter.mp3"); }

    /** Whether the node is a sprite showing the named frame. */
    static bool shows(e2d::Node* node, const std::string& frameName)
    {
        auto* sprite = dynamic_cast<e2d::Sprite*>(node);
        e2d::SpriteFrame* frame =
            e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
        return sprite && frame && sprite->isFrameDisplayed(frame);
    }

    /** The middle of a node's box on the window. */
    static e2d::Vec2 middleOf(e2d::Node* node)
    {
        const e2d::Size size = node->getContentSize();
        return node->convertToWorldSpace(e2d::Vec2(size.width * 0.5f, size.height * 0.5f));
    }

private:
    int _frameWidth = 0;
    int _frameHeight = 0;
    std::unique_ptr<PackOverlay> _overlay;
};

} // namespace e2d_test
