/*
 * Tests how a quad particle system turns particles into vertex quads and draw calls. QuadProbe
 * reaches the protected updateQuadWithParticle, so a hand-made particle can be written into quad 0
 * and its corners, colours and texture coordinates read back. The fixture's stillParticle builds a
 * one-particle emitter that sits still, for pixel checks through the shown scene. Other tests
 * count draw calls and drawn vertices. The last test checks how setTotalParticles grows the
 * arrays, keeps them when shrinking and refuses totals outside its range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "renderer/Texture2D.h"

#include "ParticleTestSupport.h"

using namespace e2d;
using e2d_test::embedded;
using e2d_test::gravityList;
using e2d_test::kBlack;
using e2d_test::LogLines;
using e2d_test::Rgba;

namespace {

/** Writes quads directly. */
class QuadProbe : public ParticleSystemQuad
{
public:
    // A failed init deletes the object and returns null. Otherwise the object goes to autorelease,
    // so callers never release it themselves.
    static QuadProbe* create(int total)
    {
        auto* system = new QuadProbe();
        if (!system->initWithTotalParticles(total))
        {
            delete system;
            return nullptr;
        }
        system->autorelease();
        return system;
    }

    // Resets _particleIdx to 0 before the update, so the particle always lands in quad 0. The
    // returned reference points into the quad array, so the next write overwrites it.
    const V3F_C4B_T2F_Quad& write(float size, float rotation, const Color4F& colour,
                                  const Vec2& at)
    {
        Particle p{};
        p.size = size;
        p.rotation = rotation;
        p.color = colour;
        _particleIdx = 0;
        updateQuadWithParticle(&p, at);
        return getQuads()[0];
    }
};

// Compares a vertex position with a tolerance of 1e-4 and requires z to stay exactly 0; `which`
// names the failing corner.
void expectCorner(const V3F_C4B_T2F& v, float x, float y, const char* which)
{
    EXPECT_NEAR(v.vertices.x, x, 1e-4) << which;
    EXPECT_NEAR(v.vertices.y, y, 1e-4) << which;
    EXPECT_EQ(v.vertices.z, 0.0f) << which;
}

class ParticleQuadTest : public e2d_test::ParticleFixture
{
protected:
    /** A still emitter of one particle of `size` and colour at the window point, grouped. */
    ParticleSystemQuad* stillParticle(const Vec2& at, float size, const Color4F& colour)
    {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
        // With emission rate 0, only the explicit addParticle below creates a particle. A life of
        // 100 keeps it alive for the whole test.
        system->setEmissionRate(0.0f);
        system->setPositionType(ParticleSystem::PositionType::GROUPED);
        system->setPosition(at);
        system->setLife(100.0f);
        system->setStartSize(size);
        // START_SIZE_EQUAL_TO_END_SIZE keeps the particle at `size` for its whole life.
        system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        system->setStartColor(colour);
        system->setEndColor(colour);
        system->addParticle();
        // A zero time step runs the update over the new particle, which writes its quad without
        // advancing time.
        system->update(0.0f);
        return system;
    }
};

TEST_F(ParticleQuadTest, CornersSurroundTheParticleAndAPositiveRotationTurnsClockwise)
{
    QuadProbe* system = QuadProbe::create(1);
    ASSERT_NE(system, nullptr);
    // Size 10 gives a half size of 5, so around (100,50) the corners sit at x 95 or 105 and y 45
    // or 55.
    const V3F_C4B_T2F_Quad& q = system->write(10.0f, 0.0f, Color4F::WHITE, Vec2(100, 50));
    expectCorner(q.tl, 95, 55, "top left");
    expectCorner(q.bl, 95, 45, "bottom left");
    expectCorner(q.tr, 105, 55, "top right");
    expectCorner(q.br, 105, 45, "bottom right");

    // At 90 degrees each corner moves one place clockwise. Bottom left takes the old top-left
    // point (95,55), top left takes (105,55), and so on around the square.
    const V3F_C4B_T2F_Quad& turned = system->write(10.0f, 90.0f, Color4F::WHITE, Vec2(100, 50));
    expectCorner(turned.bl, 95, 55, "bottom left, turned");
    expectCorner(turned.tl, 105, 55, "top left, turned");
    expectCorner(turned.tr, 105, 45, "top right, turned");
    expectCorner(turned.br, 95, 45, "bottom right, turned");
}

TEST_F(ParticleQuadTest, ColourBytesAreStraightOrPremultipliedAndSaturate)
{
    QuadProbe* system = QuadProbe::create(1);
    const Color4F colour(1.0f, 0.5f, 0.0f, 0.5f);
    system->setOpacityModifyRGB(false);
    // Straight colour bytes: 1.0 gives 255, 0.5 gives 127 (truncated, not rounded), 0 gives 0, and
    // alpha 0.5 gives 127.
    EXPECT_EQ(system->write(1, 0, colour, Vec2::ZERO).tl.colors, Color4B(255, 127, 0, 127));
    system->setOpacityModifyRGB(true);
    // With opacity-modified colour, each channel is first multiplied by alpha 0.5. So 1.0 becomes
    // 0.5, giving 127, and 0.5 becomes 0.25, giving 63; all four corners must match.
    const V3F_C4B_T2F_Quad& q = system->write(1, 0, colour, Vec2::ZERO);
    for (const V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br})
        EXPECT_EQ(v->colors, Color4B(127, 63, 0, 127));
    system->setOpacityModifyRGB(false);
    // Channels clamp to the byte range: 1.5 gives 255, -0.5 gives 0, NaN gives 0, and alpha 2.0
    // gives 255.
    EXPECT_EQ(system->write(1, 0, Color4F(1.5f, -0.5f, std::nanf(""), 2.0f), Vec2::ZERO).br.colors,
              Color4B(255, 0, 0, 255));
}

TEST_F(ParticleQuadTest, TextureCoordinatesSpanTheTextureInPixels)
{
    // At content scale 2 the 128-pixel texture is 64 points wide. Coordinates are still worked out
    // in pixels, so the whole texture still spans 0 to 1.
    director()->setContentScaleFactor(2.0f);
    Texture2D* texture = rawTexture("big", 128, 128);
    QuadProbe* system = QuadProbe::create(3);
    system->setTexture(texture);
    EXPECT_EQ(texture->getContentSize().width, 64.0f);
    for (int i = 0; i < 3; ++i)
    {
        const V3F_C4B_T2F_Quad& q = system->getQuads()[i];
        EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.0f);
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.0f);
        EXPECT_FLOAT_EQ(q.br.texCoords.u, 1.0f);
        EXPECT_FLOAT_EQ(q.br.texCoords.v, 1.0f);
        EXPECT_FLOAT_EQ(q.bl.texCoords.v, 1.0f) << "v grows downwards";
    }
    // In points the rect is x 32..64 and y 0..16, which is 64..128 and 0..32 in pixels at scale 2.
    // On a 128-pixel texture, u runs from 0.5 to 1 and the bottom v is 32/128 = 0.25.
    system->setTextureWithRect(texture, Rect(32, 0, 32, 16));
    const V3F_C4B_T2F_Quad& q = system->getQuads()[0];
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 0.25f);
    // Puts the scale back to 1 so later tests start from the default.
    director()->setContentScaleFactor(1.0f);
}

TEST_F(ParticleQuadTest, TheSameTextureOnlyRecomputesTheCoordinates)
{
    Texture2D* straight = rawTexture("straight", 8, 8, {}, false);
    QuadProbe* system = QuadProbe::create(1);
    system->setTexture(straight);
    // This texture was created with the `false` argument and gets the non-premultiplied blend.
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    system->setOpacityModifyRGB(true);
    // Passing the same texture again only recomputes coordinates: the opacity flag set by hand
    // survives, and a 4-pixel rect on an 8-pixel texture gives u = 0.5.
    system->setTextureWithRect(straight, Rect(0, 0, 4, 4));
    EXPECT_TRUE(system->isOpacityModifyRGB()) << "the blend was not looked at again";
    EXPECT_FLOAT_EQ(system->getQuads()[0].br.texCoords.u, 0.5f);

    Texture2D* other = rawTexture("other", 8, 8, {}, false);
    // A different texture makes the system choose its blend and opacity flag again, which clears
    // the flag set by hand.
    system->setTexture(other);
    EXPECT_FALSE(system->isOpacityModifyRGB()) << "a new texture decides the blend again";
    EXPECT_EQ(system->getTexture(), other);
}

TEST_F(ParticleQuadTest, WithoutLiveParticlesNothingIsQueued)
{
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(10);
    system->setEmissionRate(0.0f);
    Scene* scene = Scene::create();
    scene->addChild(system);
    show(scene);
    // With emission rate 0 no particle exists, so the index stays 0 and nothing is queued for
    // drawing.
    EXPECT_EQ(system->getParticleIndex(), 0);
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(ParticleQuadTest, OneParticleIsDrawnInItsPlainColourOnTheWhiteTexture)
{
    Scene* scene = Scene::create();
    // A red square of size 20 centred at (160,284) covers 150..170 on both axes.
    ParticleSystemQuad* system = stillParticle(Vec2(160, 284), 20.0f, Color4F(1, 0, 0, 1));
    EXPECT_EQ(system->getTexture(), Sprite::getWhiteTexture());
    scene->addChild(system);
    show(scene);
    EXPECT_EQ(drawCalls(), 1);
    EXPECT_TRUE(glPixelIs(160, 284, e2d_test::kRed, 2));
    // (152,276) lies inside the square. (175,284) is 15 points right of the centre, past the half
    // size of 10, so it shows the black background.
    EXPECT_TRUE(glPixelIs(152, 276, e2d_test::kRed, 2));
    EXPECT_TRUE(glPixelIs(175, 284, kBlack));

    // A texture, then none again: the white one is back and the colour shows again.
    system->setTexture(rawTexture("blue", 4, 4, {}, true, e2d_test::kBlue));
    stepFrames(1);
    // Red times a blue texture gives black with alpha 255, so the particle is drawn but shows no
    // colour.
    EXPECT_TRUE(glPixelIs(160, 284, Rgba{0, 0, 0, 255}, 2)) << "red times blue";
    // A null texture puts the white texture back, so the plain red colour shows again.
    system->setTexture(nullptr);
    stepFrames(1);
    EXPECT_EQ(system->getTexture(), Sprite::getWhiteTexture());
    EXPECT_TRUE(glPixelIs(160, 284, e2d_test::kRed, 2));
}

TEST_F(ParticleQuadTest, TwoNamelessListsDrawTheirOwnPictures)
{
    const std::uint8_t red[4] = {255, 0, 0, 255};
    const std::uint8_t blue[4] = {0, 0, 255, 255};
    Scene* scene = Scene::create();
    int i = 0;
    for (const auto* colour : {&red, &blue})
    {
        ValueMap list = gravityList(1, 100.0f, -1.0f);
        list["startParticleSize"] = Value(20.0);
        list["finishParticleSize"] = Value(20.0);
        // Neither list has a textureFileName, so each system must keep its own embedded picture
        // rather than share one texture.
        list["textureImageData"] = Value(embedded(e2d_test::solidPng(4, 4, *colour), true));
        ParticleSystemQuad* system = systemOf("list" + std::to_string(i) + ".plist", list);
        ASSERT_NE(system, nullptr);
        // Each list allows one particle; a high rate fills that slot within the stepped frames.
        system->setEmissionRate(1000.0f);
        // i = 0 puts the red system at x 100 and i = 1 puts the blue one at x 200, where the
        // pixels are checked.
        system->setPosition(100.0f + 100.0f * static_cast<float>(i), 284.0f);
        scene->addChild(system);
        ++i;
    }
    show(scene);
    stepFrames(2);
    EXPECT_TRUE(glPixelIs(100, 284, e2d_test::kRed, 2));
    EXPECT_TRUE(glPixelIs(200, 284, e2d_test::kBlue, 2));
}

TEST_F(ParticleQuadTest, TwelveThousandLiveParticlesAreDrawnInTwoCalls)
{
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(12000);
    system->setLife(100.0f);
    system->setStartSize(4.0f);
    system->setEndSize(4.0f);
    system->setStartColor(Color4F::WHITE);
    system->setEndColor(Color4F::WHITE);
    // A rate of 1e9 over 0.01 s asks for far more than 12000 particles, so one update fills every
    // slot.
    system->setEmissionRate(1e9f);
    system->setPosition(10.0f, 10.0f);
    system->update(0.01f);
    ASSERT_EQ(system->getParticleCount(), 12000);
    Scene* scene = Scene::create();
    scene->addChild(system);
    show(scene);
    // 12000 quads do not fit the renderer's 10,922-quad array, so a second draw call takes the
    // rest. The vertex count is six per quad for all 12000.
    EXPECT_EQ(drawCalls(), 2) << "the renderer's array holds 10,922 quads";
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 12000 * 6);
    EXPECT_TRUE(glPixelIs(10, 10, e2d_test::kWhite, 2));
}

TEST_F(ParticleQuadTest, TheTotalGrowsBothArraysAndShrinksWithoutThem)
{
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(10);
    system->setLife(100.0f);
    // Fills every free slot at once, or lets only the restart act.
    auto fill = [system]() {
        system->setEmissionRate(1e9f);
        system->update(0.01f);
    };
    auto settle = [system]() {
        system->setEmissionRate(0.0f);
        system->update(0.0f);
    };
    fill();
    ASSERT_EQ(system->getParticleCount(), 10);

    // Growing past the allocation reallocates both the particle and quad arrays to 20 and restarts
    // the system.
    system->setTotalParticles(20);
    EXPECT_EQ(system->getTotalParticles(), 20);
    EXPECT_EQ(system->getAllocatedParticles(), 20);
    // Quad 19 is one of the new quads; u = 1 shows it got texture coordinates across the whole
    // texture.
    EXPECT_FLOAT_EQ(system->getQuads()[19].br.texCoords.u, 1.0f) << "new quads span the texture";
    settle();
    EXPECT_EQ(system->getParticleCount(), 0) << "a new total restarts the system";
    fill();
    EXPECT_EQ(system->getParticleCount(), 20);

    // Shrinking to 5 keeps all 20 allocated but caps the live count at 5.
    system->setTotalParticles(5);
    EXPECT_EQ(system->getTotalParticles(), 5);
    EXPECT_EQ(system->getAllocatedParticles(), 20) << "shrinking keeps the arrays";
    settle();
    EXPECT_EQ(system->getParticleCount(), 0);
    fill();
    EXPECT_EQ(system->getParticleCount(), 5);

    // 15 fits within the 20 already allocated, so nothing is reallocated.
    system->setTotalParticles(15);
    EXPECT_EQ(system->getAllocatedParticles(), 20);
    settle();
    fill();
    EXPECT_EQ(system->getParticleCount(), 15);

    LogLines lines;
    // -1 and 100001 fall outside the accepted range; each logs one refusal and leaves the total at
    // 15 and the allocation at 20.
    system->setTotalParticles(-1);
    system->setTotalParticles(100001);
    EXPECT_EQ(lines.countContaining("particles refused"), 2) << lines.joined();
    EXPECT_EQ(system->getTotalParticles(), 15);
    EXPECT_EQ(system->getAllocatedParticles(), 20);
}

} // namespace
