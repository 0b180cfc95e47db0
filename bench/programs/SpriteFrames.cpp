// Draws frames of many sprites of one 32 × 32 texture, each showing a 2 × 2 corner of it, into a
// 16 × 16 headless view, so that what a frame costs is the CPU's work on the sprites rather than
// the filling of pixels. Made to be
// counted from outside (bench/instructions runs it under callgrind at two frame counts and takes
// the difference); it prints nothing but errors.
//
//     e2d_sprite_frames CASE FRAMES [SPRITES]
//
// CASE is standalone-moving, standalone-static, batched-moving or batched-static; "moving" gives
// every sprite a new position and a new angle before each frame. SPRITES defaults to 10,000.
// Two frames are drawn before the counted ones, so that every cache is warm.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../HeadlessWorld.h"

#include "foundation/base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

namespace {

constexpr int kViewSide = 16;
constexpr int kTextureSide = 32;
constexpr float kSpriteSide = 2.0f;
constexpr int kWarmUpFrames = 2;
constexpr std::int64_t kFrameMicroseconds = 16667;

struct Case
{
    const char* name;
    bool batched;
    bool moving;
};

const Case kCases[] = {
    {"standalone-moving", false, true},
    {"standalone-static", false, false},
    {"batched-moving", true, true},
    {"batched-static", true, false},
};

/** Where a sprite stands and how it is turned: inside the view, a little different every frame.
 *  Stepped rather than computed, so that the program's own share of the counts stays small. */
struct Pose
{
    float x;
    float y;
    float angle;

    static Pose first(int i)
    {
        return Pose{static_cast<float>(1 + i % 14), static_cast<float>(1 + i * 7 % 14),
                     static_cast<float>(i * 13 % 360)};
    }

    void step()
    {
        x = x >= 14.0f ? 1.0f : x + 1.0f;
        y = y >= 14.0f ? 1.0f : y + 1.0f;
        angle = angle >= 353.0f ? angle - 353.0f : angle + 7.0f;
    }
};

int usage()
{
    std::fprintf(stderr, "usage: e2d_sprite_frames CASE FRAMES [SPRITES]\nCASE:");
    for (const Case& c : kCases)
        std::fprintf(stderr, " %s", c.name);
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        return usage();
    const Case* chosen = nullptr;
    for (const Case& c : kCases)
        if (std::strcmp(argv[1], c.name) == 0)
            chosen = &c;
    const int frames = std::atoi(argv[2]);
    const int count = argc == 4 ? std::atoi(argv[3]) : 10000;
    if (chosen == nullptr || frames < 0 || count < 1)
        return usage();

    e2d_bench::HeadlessWorld world(kViewSide, kViewSide);
    if (!world.ready())
    {
        std::fprintf(stderr, "e2d_sprite_frames: no headless view\n");
        return 1;
    }
    e2d::Texture2D* texture = e2d_bench::solidTexture("sprite_frames", kTextureSide);
    if (texture == nullptr)
    {
        std::fprintf(stderr, "e2d_sprite_frames: no texture\n");
        return 1;
    }

    e2d::Scene* scene = e2d::Scene::create();
    e2d::SpriteBatchNode* batch = nullptr;
    std::vector<e2d::Sprite*> sprites;
    std::vector<Pose> poses;
    sprites.reserve(static_cast<size_t>(count));
    poses.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        e2d::Sprite* sprite = e2d::Sprite::createWithTexture(texture, e2d::Rect(0, 0, kSpriteSide, kSpriteSide));
        poses.push_back(Pose::first(i));
        sprite->setPosition(e2d::Vec2(poses.back().x, poses.back().y));
        if (chosen->batched)
        {
            if (!batch || batch->getChildrenCount() == e2d::TextureAtlas::MAX_CAPACITY)
            {
                batch = e2d::SpriteBatchNode::createWithTexture(texture, 0);
                scene->addChild(batch);
            }
            batch->addChild(sprite);
        }
        else
        {
            scene->addChild(sprite);
        }
        sprites.push_back(sprite);
    }
    e2d::Director* director = e2d::Director::getInstance();
    director->runWithScene(scene);
    e2d::PoolManager::getInstance()->getCurrentPool()->clear();

    for (int frame = 1; frame <= kWarmUpFrames + frames; ++frame)
    {
        if (chosen->moving)
        {
            for (size_t i = 0; i < sprites.size(); ++i)
            {
                Pose& pose = poses[i];
                pose.step();
                sprites[i]->setPosition(e2d::Vec2(pose.x, pose.y));
                sprites[i]->setRotation(pose.angle);
            }
        }
        world.clock().advance(kFrameMicroseconds);
        director->mainLoop();
    }
    return 0;
}
