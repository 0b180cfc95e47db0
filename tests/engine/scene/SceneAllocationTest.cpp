/*
 * Checks that a steady frame allocates no memory. The scene holds 1000 free sprites, 1000 sprites
 * inside a SpriteBatchNode, and 100 sprites running a repeating eight-frame animation. Every frame
 * moves the 2000 sprites in moving before stepping once. Five uncounted frames run first, then
 * CountingScope counts what five more allocate, and that count must be zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/actions/Actions.h"
#include "director/Director.h"
#include "renderer/Renderer.h"
#include "scene/Animation.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "support/AllocationCounting.h"

#include "SheetTestSupport.h"

using namespace e2d;

namespace {

class SceneAllocationTest : public e2d_test::SheetFixture
{
};

TEST_F(SceneAllocationTest, ASteadyFrameOfMovingAndAnimatedSpritesAllocatesNothing)
{
    Texture2D* texture = rawTexture("sprites", 16, 16);
    Vector<SpriteFrame*> frames;
    for (int i = 0; i < 8; ++i)
        frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(i * 2.0f, 0, 2, 2)));

    Scene* scene = Scene::create();
    std::vector<Sprite*> moving;
    for (int i = 0; i < 1000; ++i)
    {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 4, 4));
        scene->addChild(sprite);
        moving.push_back(sprite);
    }
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    for (int i = 0; i < 1000; ++i)
    {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 4, 4));
        batch->addChild(sprite);
        moving.push_back(sprite);
    }
    scene->addChild(batch);
    Animation* animation = Animation::createWithSpriteFrames(frames, 1.0f / 30.0f);
    for (int i = 0; i < 100; ++i)
    {
        Sprite* sprite = Sprite::createWithSpriteFrame(frames.at(0));
        sprite->setPosition(static_cast<float>(i), 200);
        scene->addChild(sprite);
        sprite->runAction(RepeatForever::create(Animate::create(animation)));
    }

    use2DProjection();
    director()->runWithScene(scene);
    int tick = 0;
    const auto frame = [&] {
        ++tick;
        for (size_t i = 0; i < moving.size(); ++i)
            moving[i]->setPosition(static_cast<float>((i * 7 + tick) % 300),
                                   static_cast<float>((i * 13 + tick) % 500));
        stepFrames(1);
    };
    for (int i = 0; i < 5; ++i)
        frame();
    // Makes sure the warm-up frames really drew before allocations are counted.
    ASSERT_GE(director()->getRenderer()->getDrawnBatches(), 2);

    long allocations = 0;
    {
        e2d_test::CountingScope scope;
        for (int i = 0; i < 5; ++i)
            frame();
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace
