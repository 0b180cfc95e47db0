// The text finder on pictures the engine draws: a name printed in the pack's face is found at
// any size, place and colours; other words, flat faces and borders are not taken for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackLayout.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "support/game/PictureText.h"
#include "support/game/ScreenFixture.h"
#include "text/Label.h"

namespace {

using namespace e2d_test;

class PictureTextTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pack.copyFonts());
        finder.reset(new PictureTextFinder(pack.root() + "/" + content::layout::font("M+1P+IPAG.ttf")));
        ASSERT_TRUE(finder->ready()) << finder->error();
    }

    /** A 240 × 120 panel of the face colour with a border, the texts printed on it, read back. */
    RgbaPicture panel(const e2d::Color4B& face, const std::vector<std::pair<std::string, e2d::Vec2>>& texts,
                      float size, const e2d::Color3B& ink)
    {
        scene->removeAllChildren();
        scene->addChild(e2d::LayerColor::create(e2d::Color4B(ink.r, ink.g, ink.b, 255), 240, 120));
        auto* inside = e2d::LayerColor::create(face, 236, 116);
        inside->setPosition(2, 2);
        scene->addChild(inside);
        for (const auto& text : texts)
        {
            e2d::Label* label = e2d::Label::createWithTTF(text.first, "M+1P+IPAG.ttf", size);
            label->setAnchorPoint(e2d::Vec2(0, 1));
            label->setPosition(text.second);
            label->setColor(ink);
            scene->addChild(label);
        }
        step();
        RgbaPicture picture;
        picture.width = 240;
        picture.height = 120;
        const std::vector<std::uint8_t> pixels = readPixels(0, kHeight - 120, 240, 120);
        picture.rgba.assign(pixels.begin(), pixels.end());
        return picture;
    }

    std::unique_ptr<PictureTextFinder> finder;
};

TEST_F(PictureTextTest, ANamePrintedAtAnySizePlaceAndColoursIsFound)
{
    struct Case
    {
        float size;
        e2d::Vec2 at; // top left, points from the panel's bottom left
        e2d::Color4B face;
        e2d::Color3B ink;
    };
    const std::vector<Case> cases = {
        {10, e2d::Vec2(4.5f, 116), e2d::Color4B(90, 160, 220, 230), e2d::Color3B::BLACK},
        {13, e2d::Vec2(60, 60), e2d::Color4B(40, 40, 60, 255), e2d::Color3B::WHITE},
        {24, e2d::Vec2(8.25f, 100), e2d::Color4B(200, 120, 220, 255), e2d::Color3B(250, 250, 250)},
        {17, e2d::Vec2(30, 40), e2d::Color4B(240, 230, 200, 255), e2d::Color3B(60, 40, 20)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("size " + std::to_string(c.size));
        const RgbaPicture picture = panel(c.face, {{"main_frame_log", c.at}, {"说明文字", e2d::Vec2(40, 20)}},
                                          c.size, c.ink);
        const PixelBox found = finder->find(picture, "main_frame_log");
        ASSERT_FALSE(found.empty());
        // Where it was printed: its left edge and top (y from the picture's top).
        EXPECT_NEAR(found.x, c.at.x, 3.0);
        EXPECT_NEAR(found.y, 120 - c.at.y, c.size * 0.5f);
        EXPECT_GT(found.width, c.size * 4);
    }
}

TEST_F(PictureTextTest, ANameCutByANarrowPictureIsFoundByItsFirstGlyphs)
{
    const RgbaPicture wide = panel(e2d::Color4B(230, 120, 200, 255), {{"main_margin_left", e2d::Vec2(4, 116)}}, 24,
                                   e2d::Color3B::WHITE);
    // A 20-point strip keeps "ma" of it.
    const RgbaPicture strip = wide.crop(0, 0, 40, 120);
    const PixelBox found = finder->find(strip, "main_margin_left");
    ASSERT_FALSE(found.empty());
    EXPECT_NEAR(found.x, 4, 3);
    EXPECT_TRUE(finder->find(strip, "help_help").empty());
}

TEST_F(PictureTextTest, OtherWordsFacesAndBordersAreNotTheName)
{
    const e2d::Color4B face(90, 160, 220, 255);
    EXPECT_TRUE(finder->find(panel(face, {}, 12, e2d::Color3B::BLACK), "main_frame_log").empty());
    EXPECT_TRUE(finder->find(panel(face, {{"帮助说明", e2d::Vec2(20, 100)}, {"关闭", e2d::Vec2(20, 50)}}, 24,
                                   e2d::Color3B::BLACK),
                             "main_frame_log")
                    .empty());
    // Another panel's name is not this one's.
    EXPECT_TRUE(finder->find(panel(face, {{"help_help", e2d::Vec2(8, 110)}}, 12, e2d::Color3B::BLACK),
                             "main_frame_log")
                    .empty());
    // Half of the name is not the name.
    EXPECT_TRUE(finder->find(panel(face, {{"main_fr", e2d::Vec2(8, 110)}}, 12, e2d::Color3B::BLACK),
                             "main_frame_log")
                    .empty());
}

} // namespace
