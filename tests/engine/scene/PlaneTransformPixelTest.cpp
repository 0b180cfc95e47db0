#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "foundation/math/Mat4.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

#include "SheetTestSupport.h"

using namespace e2d;
using e2d_test::Bytes;

namespace {

constexpr int kTextureSide = 8;

/** Every texel a different colour, so that a quad placed a little differently samples
 *  differently. */
Bytes gradientTexels()
{
    Bytes rgba;
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(30 + 28 * x),
                                     static_cast<std::uint8_t>(30 + 28 * y),
                                     static_cast<std::uint8_t>(240 - 13 * (x + y)), 255});
    return rgba;
}

/** A matrix that tilts z by x and leaves x and y as they are: not a plane transform, so that a
 *  node holding it, and everything below it, takes the 4 × 4 products. */
Mat4 zTilt()
{
    Mat4 tilt;
    tilt.m[2] = 0.001f;
    return tilt;
}

Sprite* sprite(Texture2D* texture, const Rect& rect)
{
    return Sprite::createWithTexture(texture, rect);
}

/**
 * The same tree every time: a rotated, scaled and skewed node three levels above standalone
 * sprites (a leaf, one with children in front and behind, rotation parts that differ, a mirrored
 * scale, an ignored anchor) and a turned batch of nested sprites. Through space, the top node and
 * the batch's first sprite carry the z tilt.
 */
Node* buildTree(Texture2D* texture, bool throughSpace)
{
    Node* top = Node::create();
    top->setContentSize(Size(120, 90));
    top->setAnchorPoint(Vec2(0.3f, 0.6f));
    top->setPosition(150, 260);
    top->setRotation(23.5f);
    top->setScale(1.3f, 0.85f);
    top->setSkewX(11.0f);
    if (throughSpace)
    {
        Mat4 tilt = zTilt();
        top->setAdditionalTransform(&tilt);
    }

    Node* middle = Node::create();
    middle->setPosition(30, 20);
    middle->setRotation(-17.25f);
    middle->setSkewY(6.5f);
    middle->setScale(1.15f);
    top->addChild(middle);

    Sprite* leaf = sprite(texture, Rect(0, 0, 8, 8));
    leaf->setPosition(10, 15);
    leaf->setScale(4.7f);
    leaf->setRotation(-41.0f);
    middle->addChild(leaf);

    Sprite* parent = sprite(texture, Rect(1, 2, 6, 5));
    parent->setPosition(60, -10);
    parent->setScale(3.3f, -2.9f);
    parent->setRotationSkewX(37.0f);
    parent->setRotationSkewY(52.0f);
    parent->setFlippedX(true);
    middle->addChild(parent);

    Sprite* behind = sprite(texture, Rect(0, 0, 8, 8));
    behind->setPosition(2, 7);
    behind->setRotation(71.0f);
    behind->setScale(0.6f);
    parent->addChild(behind, -1);

    Sprite* front = sprite(texture, Rect(2, 0, 5, 8));
    front->setIgnoreAnchorPointForPosition(true);
    front->setPosition(4.25f, 1.5f);
    front->setSkewX(-14.0f);
    front->setRotation(9.0f);
    parent->addChild(front, 1);

    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    batch->setPosition(-40, 110);
    batch->setRotation(13.0f);
    batch->setScale(1.1f);
    top->addChild(batch);

    Sprite* batched = sprite(texture, Rect(0, 0, 8, 8));
    batched->setPosition(20, 30);
    batched->setRotation(33.0f);
    batched->setSkewX(7.0f);
    batched->setScale(2.9f, 4.1f);
    if (throughSpace)
    {
        Mat4 tilt = zTilt();
        batched->setAdditionalTransform(&tilt);
    }
    batch->addChild(batched);

    Sprite* nested = sprite(texture, Rect(3, 3, 5, 5));
    nested->setPosition(6, 9);
    nested->setRotation(-12.0f);
    nested->setScale(0.7f);
    batched->addChild(nested);

    return top;
}

class PlaneTransformPixelTest : public e2d_test::SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (HasFatalFailure())
            return;
        texture = rawTexture("plane_gradient", kTextureSide, kTextureSide, gradientTexels());
        ASSERT_NE(texture, nullptr);
        use2DProjection();
    }

    /** The whole picture of the tree, drawn as the only child of a fresh scene. */
    std::vector<std::uint8_t> draw(bool throughSpace, Node** tree)
    {
        Scene* scene = Scene::create();
        *tree = buildTree(texture, throughSpace);
        scene->addChild(*tree);
        if (director()->getRunningScene() == nullptr)
            director()->runWithScene(scene);
        else
            director()->replaceScene(scene);
        stepFrames(2);
        return readPixels(0, 0, kWidth, kHeight);
    }

    Texture2D* texture = nullptr;
};

/** The first node, depth first, whose transform to the world is not a plane transform. */
const Node* firstNodeInSpace(const Node* node)
{
    if (!node->getNodeToWorldTransform().isAffine2D())
        return node;
    for (const Node* child : node->getChildren())
        if (const Node* found = firstNodeInSpace(child))
            return found;
    return nullptr;
}

TEST_F(PlaneTransformPixelTest, ANestedTurnedSkewedSceneDrawsTheSameThroughPlaneAndSpaceProducts)
{
    Node* planeTree = nullptr;
    const std::vector<std::uint8_t> plane = draw(false, &planeTree);
    EXPECT_EQ(firstNodeInSpace(planeTree), nullptr) << "the first way stays in the plane";

    Node* spaceTree = nullptr;
    const std::vector<std::uint8_t> space = draw(true, &spaceTree);
    EXPECT_EQ(firstNodeInSpace(spaceTree), spaceTree) << "the second way is tilted from the top";

    // Something was drawn, with many colours: the comparison below is not between two empty
    // pictures.
    std::set<std::uint32_t> colours;
    for (size_t i = 0; i + 3 < plane.size(); i += 4)
        colours.insert(static_cast<std::uint32_t>(plane[i] << 16 | plane[i + 1] << 8 |
                                                  plane[i + 2]));
    EXPECT_GT(colours.size(), 50u);

    ASSERT_EQ(plane.size(), space.size());
    size_t differing = 0;
    size_t first = plane.size();
    for (size_t i = 0; i < plane.size(); ++i)
    {
        if (plane[i] != space[i])
        {
            ++differing;
            first = std::min(first, i);
        }
    }
    EXPECT_EQ(differing, 0u) << "first difference at pixel (" << (first / 4) % kWidth << ", "
                             << (first / 4) / kWidth << ") from the top left";
}

} // namespace
