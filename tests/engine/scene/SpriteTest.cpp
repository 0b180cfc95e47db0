/*
 * Unit tests of Sprite, most built on a 16 × 16 texture made in SetUp. They cover the quad's
 * texture coordinates and vertices under rotation, flips and trimming, vertex colours and blend
 * function, the shared white texture, failed creation, frame round trips, culling, redrawing after
 * changes, and program-state reference counts. CountingSprite counts two overridable
 * recomputations so tests can show that repeating a setter does nothing. show starts a scene;
 * later steps use stepFrames and read drawCalls or pixels from the last drawn frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

#include "SheetTestSupport.h"

using namespace e2d;
using e2d_test::LogLines;

namespace {

/** A sprite that counts the recomputations a setter may trigger. */
class CountingSprite : public Sprite
{
public:
    // The object comes from new and is autoreleased. The counters are zeroed after initWithTexture
    // so that only calls made after creation are counted.
    static CountingSprite* create(Texture2D* texture, const Rect& rect)
    {
        auto* sprite = new CountingSprite();
        sprite->initWithTexture(texture, rect);
        sprite->autorelease();
        sprite->textureRects = sprite->colorUpdates = 0;
        return sprite;
    }

    using Sprite::setTextureRect;
    // This counts every call to the three-argument form. The using line keeps Sprite's other
    // setTextureRect overloads visible here despite the override.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) override
    {
        ++textureRects;
        Sprite::setTextureRect(rect, rotated, untrimmedSize);
    }
    void updateColor() override
    {
        ++colorUpdates;
        Sprite::updateColor();
    }

    int textureRects = 0;
    int colorUpdates = 0;
};

struct UV
{
    float u;
    float v;
};

// The comparison is exact; every expected coordinate is a multiple of 1/16, which a float holds
// exactly.
bool sameUV(const Tex2F& actual, const UV& expected)
{
    return actual.u == expected.u && actual.v == expected.v;
}

::testing::AssertionResult vertexIs(const Vec3& v, float x, float y)
{
    // The vertex also has to lie at z 0.
    if (v.x == x && v.y == y && v.z == 0.0f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y << ", 0)";
}

class SpriteTest : public e2d_test::SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Uses rawTexture's defaults, which the blend-function test shows give premultiplied
        // alpha.
        texture = rawTexture("sixteen", 16, 16);
    }

    /** Runs the scene until it has drawn `frames` frames (the first after a start is skipped). */
    void show(Scene* scene, int frames = 1)
    {
        use2DProjection();
        director()->runWithScene(scene);
        stepFrames(frames + 1);
    }

    // Counts the batches drawn in the most recent frame.
    ssize_t drawCalls() const { return director()->getRenderer()->getDrawnBatches(); }

    Texture2D* texture = nullptr;
};

TEST_F(SpriteTest, TextureCoordinatesFollowRotationAndFlips)
{
    // The region (2, 4, 6, 3) of a 16 × 16 texture. Turned, it is stored 3 wide and 6 high.
    const float l = 2 / 16.0f, r = 8 / 16.0f, t = 4 / 16.0f, b = 7 / 16.0f;
    // Turned, u runs from 2 to 5 sixteenths and v from 4 to 10.
    const float rl = 2 / 16.0f, rr = 5 / 16.0f, rt = 4 / 16.0f, rb = 10 / 16.0f;
    struct Case
    {
        bool rotated, flipX, flipY;
        UV bl, br, tl, tr;
    };
    // Unturned, flipX swaps u and flipY swaps v. Turned, flipX swaps v and flipY swaps u, because
    // the picture's x axis then runs along the texture's v.
    const Case cases[] = {
        {false, false, false, {l, b}, {r, b}, {l, t}, {r, t}},
        {false, true, false, {r, b}, {l, b}, {r, t}, {l, t}},
        {false, false, true, {l, t}, {r, t}, {l, b}, {r, b}},
        {false, true, true, {r, t}, {l, t}, {r, b}, {l, b}},
        // Turned: the picture's bottom-left is the region's top-left.
        {true, false, false, {rl, rt}, {rl, rb}, {rr, rt}, {rr, rb}},
        {true, true, false, {rl, rb}, {rl, rt}, {rr, rb}, {rr, rt}},
        {true, false, true, {rr, rt}, {rr, rb}, {rl, rt}, {rl, rb}},
        {true, true, true, {rr, rb}, {rr, rt}, {rl, rb}, {rl, rt}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rotated " << c.rotated << " flipX " << c.flipX
                                        << " flipY " << c.flipY);
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(2, 4, 6, 3), c.rotated);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        EXPECT_TRUE(sameUV(quad.bl.texCoords, c.bl));
        EXPECT_TRUE(sameUV(quad.br.texCoords, c.br));
        EXPECT_TRUE(sameUV(quad.tl.texCoords, c.tl));
        EXPECT_TRUE(sameUV(quad.tr.texCoords, c.tr));
        // The quad keeps the rect's upright size.
        EXPECT_TRUE(vertexIs(quad.tr.vertices, 6, 3));
    }
}

TEST_F(SpriteTest, TrimmedFramesSitAtTheirOffsetMirroredWhenFlipped)
{
    // A 4 × 3 picture cut out of 10 × 8, its centre 2 left of and 0.5 above the canvas centre.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 3), false,
                                                        Vec2(-2, 0.5f), Size(10, 8));
    struct Case
    {
        bool flipX, flipY;
        Vec2 lowerLeft;
    };
    // The flips mirror the offset inside the canvas: x becomes 10 − 1 − 4 = 5 and y becomes 8 − 3
    // − 3 = 2.
    const Case cases[] = {
        {false, false, Vec2(1, 3)},   // (10 - 4) / 2 - 2, (8 - 3) / 2 + 0.5
        {true, false, Vec2(5, 3)},
        {false, true, Vec2(1, 2)},
        {true, true, Vec2(5, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flipX " << c.flipX << " flipY " << c.flipY);
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        // The content size stays the untrimmed 10 × 8 whatever the flips.
        EXPECT_TRUE(sprite->getContentSize().equals(Size(10, 8)));
        EXPECT_EQ(sprite->getOffsetPosition(), c.lowerLeft);
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        EXPECT_TRUE(vertexIs(quad.bl.vertices, c.lowerLeft.x, c.lowerLeft.y));
        // The quad covers only the 4 × 3 picture, starting from its lower left.
        EXPECT_TRUE(vertexIs(quad.tr.vertices, c.lowerLeft.x + 4, c.lowerLeft.y + 3));
    }
}

TEST_F(SpriteTest, SettingTheSameFlagAgainRecomputesNothing)
{
    CountingSprite* sprite = CountingSprite::create(texture, Rect(0, 0, 4, 4));
    // Both flags are already false, so neither call may reach setTextureRect.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    EXPECT_EQ(sprite->textureRects, 0);
    sprite->setFlippedX(true);
    sprite->setFlippedX(true);
    // Two changes and two repeats must give one recomputation per change.
    sprite->setFlippedY(true);
    sprite->setFlippedY(true);
    EXPECT_EQ(sprite->textureRects, 2);

    // The default is true for this premultiplied texture, so setting true again must not update
    // the colours, and only the first false does.
    ASSERT_TRUE(sprite->isOpacityModifyRGB());
    sprite->setOpacityModifyRGB(true);
    EXPECT_EQ(sprite->colorUpdates, 0);
    sprite->setOpacityModifyRGB(false);
    sprite->setOpacityModifyRGB(false);
    EXPECT_EQ(sprite->colorUpdates, 1);
}

TEST_F(SpriteTest, VertexColoursTakeOpacityIntoTheChannelsWhenAsked)
{
    Sprite* premultiplied = Sprite::createWithTexture(texture);
    premultiplied->setOpacity(128);
    // Opacity scales the colour channels: 255 × 128 / 255 = 128.
    EXPECT_EQ(premultiplied->getQuad().tl.colors, Color4B(128, 128, 128, 128));

    Texture2D* straight = rawTexture("straight", 2, 2, {}, false);
    Sprite* plain = Sprite::createWithTexture(straight);
    plain->setOpacity(128);
    // With straight alpha the channels stay at 255 and only the alpha carries the opacity.
    EXPECT_EQ(plain->getQuad().br.colors, Color4B(255, 255, 255, 128));

    // Tint, in floats and truncated: 200 × 100 / 255 = 78.4.
    premultiplied->setColor(Color3B(200, 100, 0));
    premultiplied->setOpacity(100);
    // 100 × 100 / 255 = 39.2 truncates to 39, and blue stays 0.
    EXPECT_EQ(premultiplied->getQuad().bl.colors, Color4B(78, 39, 0, 100));
}

TEST_F(SpriteTest, TheBlendFunctionFollowsTheTexturesAlpha)
{
    Sprite* premultiplied = Sprite::createWithTexture(texture);
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());

    Sprite* straight = Sprite::createWithTexture(rawTexture("straight", 2, 2, {}, false));
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(straight->isOpacityModifyRGB());

    // Changing the texture changes the blend function with it.
    straight->setTexture(texture);
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST_F(SpriteTest, SpritesWithoutTextureShareOneWhiteTexture)
{
    // Counted first so the check below shows that both sprites together added a single texture.
    const size_t before = textureCache()->getTextureCount();
    Sprite* first = Sprite::create();
    Sprite* second = Sprite::createWithTexture(nullptr, Rect(0, 0, 5, 5));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getTexture(), second->getTexture());
    // The shared texture sits in the cache under Sprite::WHITE_TEXTURE_KEY; it is 2 × 2 and not
    // premultiplied.
    EXPECT_EQ(first->getTexture(), textureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY));
    EXPECT_EQ(textureCache()->getTextureCount(), before + 1);
    EXPECT_EQ(first->getTexture()->getPixelsWide(), 2);
    EXPECT_EQ(first->getTexture()->getPixelsHigh(), 2);
    EXPECT_FALSE(first->getTexture()->hasPremultipliedAlpha());
    // Without a rect the white sprite has zero size; the given rect makes it 5 × 5.
    EXPECT_TRUE(first->getContentSize().equals(Size::ZERO));
    EXPECT_TRUE(second->getContentSize().equals(Size(5, 5)));

    // A null texture set later also means white.
    Sprite* third = Sprite::createWithTexture(texture);
    third->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(third->getTexture(), first->getTexture());
}

TEST_F(SpriteTest, CreationAnswersNullForMissingPictures)
{
    LogLines lines;
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::create("missing.png", Rect(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("missing"), nullptr);
    // Four null results but only three "Sprite:" lines: not every failing path writes one.
    EXPECT_EQ(lines.countContaining("Sprite:"), 3) << lines.joined();

    // Made with new and never autoreleased, so the release below balances the allocation. Each
    // init must answer false.
    auto* sprite = new CountingSprite();
    EXPECT_FALSE(sprite->initWithSpriteFrame(nullptr));
    EXPECT_FALSE(sprite->initWithSpriteFrameName("missing"));
    EXPECT_FALSE(sprite->initWithFile("missing.png"));
    sprite->release();
}

TEST_F(SpriteTest, FramesRoundTripThroughTheSprite)
{
    director()->setContentScaleFactor(2.0f);
    // A turned frame with an offset and a 10 × 12 untrimmed size; at content scale 2 the sprite's
    // content size comes out as 5 × 6 points.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(2, 4, 6, 8), true,
                                                        Vec2(2, -2), Size(10, 12));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "f");
    Sprite* sprite = Sprite::createWithSpriteFrameName("f");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_TRUE(sprite->getContentSize().equals(Size(5, 6)));

    SpriteFrame* shown = sprite->getSpriteFrame();
    // The frame handed back is a different object from the one set, but it matches in pixel rect,
    // offset, untrimmed size, rotation and texture.
    EXPECT_NE(shown, frame);
    EXPECT_TRUE(shown->getRectInPixels().equals(frame->getRectInPixels()));
    EXPECT_EQ(shown->getOffsetInPixels(), frame->getOffsetInPixels());
    EXPECT_TRUE(shown->getOriginalSizeInPixels().equals(frame->getOriginalSizeInPixels()));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_EQ(shown->getTexture(), texture);
    // isFrameDisplayed accepts both the frame set and the copy handed back.
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    EXPECT_EQ(sprite->getDisplayFrame()->getTexture(), texture);

    SpriteFrame* other = SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2));
    EXPECT_FALSE(sprite->isFrameDisplayed(other));
    // Switching to an unturned frame with no offset clears both the turned flag and the offset.
    sprite->setDisplayFrame(other);
    EXPECT_TRUE(sprite->isFrameDisplayed(other));
    EXPECT_FALSE(sprite->isTextureRectRotated());
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2::ZERO);

    // By the name of an animation and a frame index.
    Vector<SpriteFrame*> frames;
    frames.pushBack(other);
    frames.pushBack(frame);
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f),
                                                "walk");
    // Index 1 of "walk" is frame; index 0 would be other.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
}

TEST_F(SpriteTest, DescriptionNamesTagAndTexture)
{
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setTag(7);
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = 7, TextureID = " + std::to_string(texture->getName()) + ">");
}

TEST_F(SpriteTest, ASpriteOutsideTheWindowQueuesNothing)
{
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    show(scene);
    // Inside the window, the sprite is drawn in one batch.
    EXPECT_EQ(drawCalls(), 1);

    sprite->setPosition(-100, 100);
    stepFrames(1);
    // Wholly past the left edge, the sprite queues nothing.
    EXPECT_EQ(drawCalls(), 0);
    stepFrames(1);
    EXPECT_EQ(drawCalls(), 0) << "the answer is kept while nothing moves";

    // Centred on its position, the 16-point sprite at kWidth − 4 still has 12 points inside; at
    // kWidth + 9 its left edge lies 1 past the window.
    sprite->setPosition(GLFixture::kWidth - 4.0f, 100);
    stepFrames(1);
    EXPECT_EQ(drawCalls(), 1) << "partly inside";
    sprite->setPosition(GLFixture::kWidth + 9.0f, 100);
    stepFrames(1);
    EXPECT_EQ(drawCalls(), 0);
    sprite->setPosition(100, 100);
    stepFrames(1);
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(SpriteTest, ASpriteThatStaysWhereItIsStillShowsWhatChangedOnItAndAbove)
{
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    scene->addChild(holder);
    Sprite* sprite = Sprite::createWithTexture(texture);
    // With a lower-left anchor the white square covers 40 to 56 on both axes, sampled at 48.
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(40, 40);
    holder->addChild(sprite);
    show(scene);
    EXPECT_TRUE(glPixelIs(48, 48, e2d_test::kWhite));

    // Each change without a move: the picture follows at the next frame.
    sprite->setColor(Color3B(255, 0, 0));
    stepFrames(1);
    EXPECT_TRUE(glPixelIs(48, 48, e2d_test::kRed)) << "colour";
    // The 4 × 4 rect shrinks the square to 40 to 44, so 42 is inside and 48 shows the cleared
    // black.
    sprite->setTextureRect(Rect(0, 0, 4, 4));
    stepFrames(1);
    EXPECT_TRUE(glPixelIs(42, 42, e2d_test::kRed)) << "rect";
    EXPECT_TRUE(glPixelIs(48, 48, e2d_test::kBlack)) << "rect";
    sprite->setOpacity(0);
    stepFrames(1);
    EXPECT_TRUE(glPixelIs(42, 42, e2d_test::kBlack)) << "opacity";
    // Opacity is restored so the later checks see the red square again.
    sprite->setOpacity(255);

    // An ancestor's move takes the sprite along.
    holder->setPosition(100, 0);
    stepFrames(1);
    EXPECT_TRUE(glPixelIs(142, 42, e2d_test::kRed)) << "ancestor";
    EXPECT_TRUE(glPixelIs(42, 42, e2d_test::kBlack)) << "ancestor";

    // Hidden and shown again after its parent moved while it was hidden.
    sprite->setVisible(false);
    stepFrames(1);
    // The holder moves while the sprite is hidden; once shown, the sprite must draw at 240, not
    // where it was last drawn.
    holder->setPosition(200, 0);
    stepFrames(1);
    EXPECT_TRUE(glPixelIs(142, 42, e2d_test::kBlack)) << "hidden";
    sprite->setVisible(true);
    stepFrames(1);
    EXPECT_TRUE(glPixelIs(242, 42, e2d_test::kRed)) << "shown";
    // Only the one sprite is drawn, so there is a single batch.
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(SpriteTest, NodesKeepTheirProgramStateCounted)
{
    GLProgram* textured =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgram* coloured =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    // getOrCreateWithGLProgram returns each program's shared state, the same object the node later
    // reports, so the counts taken here can be compared throughout.
    GLProgramState* texturedState = GLProgramState::getOrCreateWithGLProgram(textured);
    GLProgramState* colouredState = GLProgramState::getOrCreateWithGLProgram(coloured);
    const unsigned int texturedRefs = texturedState->getReferenceCount();
    const unsigned int colouredRefs = colouredState->getReferenceCount();

    // A node made with new starts without a program; the release at the end drops its only
    // reference.
    auto* node = new Node();
    EXPECT_EQ(node->getGLProgram(), nullptr);
    // Setting a program makes the node hold that program's shared state, adding one reference.
    node->setGLProgram(textured);
    EXPECT_EQ(node->getGLProgramState(), texturedState);
    EXPECT_EQ(node->getGLProgram(), textured);
    EXPECT_EQ(texturedState->getReferenceCount(), texturedRefs + 1);

    // Setting the same program or state again must neither retain nor release.
    node->setGLProgram(textured);
    node->setGLProgramState(texturedState);
    EXPECT_EQ(texturedState->getReferenceCount(), texturedRefs + 1) << "the same: nothing";

    // Switching states releases the old one and retains the new one.
    node->setGLProgramState(colouredState);
    EXPECT_EQ(texturedState->getReferenceCount(), texturedRefs);
    EXPECT_EQ(colouredState->getReferenceCount(), colouredRefs + 1);

    node->release();
    // Releasing the node gives up its hold on the coloured state.
    EXPECT_EQ(colouredState->getReferenceCount(), colouredRefs);
}

} // namespace
