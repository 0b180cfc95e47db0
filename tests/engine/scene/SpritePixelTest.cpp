/*
 * Draws sprites from a generated sprite sheet and reads back window pixels to check placement,
 * mirroring, trimming, rotation, blending, content scaling and frame changes that fail. SetUp
 * writes four frames of one 4 × 4 picture into a sheet, loads the sheet into the frame cache and
 * keeps its texture. drawCases crosses those frames with both flips, cellOrigin gives each case a
 * grid cell, caseSprite builds the sprite, and expectCase compares the centre of every scaled
 * block with the colour that case should show. Each test builds its scene, then calls show, and
 * only then reads pixels.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Configuration.h"
#include "director/Director.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/NoVAOSupport.h"

#include "SheetTestSupport.h"

using namespace e2d;
using e2d_test::LogLines;
using e2d_test::Rgba;
using e2d_test::SheetPicture;
using e2d_test::SheetWriter;

namespace {

constexpr int kSide = 4;    // the picture is 4 × 4
constexpr float kScale = 8; // each picture pixel covers 8 × 8 screen pixels

/** The picture's colour at (column, row), row 0 on top: 16 distinct opaque colours. */
Rgba pictureColour(int column, int row)
{
    // Red rises with the column and green with the row, in steps of 60 from 40, so no two of the
    // 16 cells match on both; blue falls as both grow. For example, (1, 2) is (100, 160, 185,
    // 255).
    return {static_cast<std::uint8_t>(40 + 60 * column), static_cast<std::uint8_t>(40 + 60 * row),
            static_cast<std::uint8_t>(255 - 50 * column - 10 * row), 255};
}

/** The picture placed at (left, top) inside a transparent canvas. */
SheetPicture canvasPicture(const std::string& name, int width, int height, int left, int top,
                           bool rotated)
{
    SheetPicture picture;
    picture.name = name;
    picture.width = width;
    picture.height = height;
    picture.rotated = rotated;
    // The canvas starts all zero, so every pixel outside the picture is transparent black.
    picture.rgba.assign(static_cast<size_t>(width * height * 4), 0);
    for (int row = 0; row < kSide; ++row)
    {
        for (int column = 0; column < kSide; ++column)
        {
            const Rgba c = pictureColour(column, row);
            // The buffer runs top row first, so picture pixel (column, row) starts at byte ((top +
            // row) × width + left + column) × 4.
            std::copy(c.begin(), c.end(),
                      &picture.rgba[static_cast<size_t>(((top + row) * width + left + column) * 4)]);
        }
    }
    return picture;
}

/** A frame of the test sheet: its untrimmed canvas and where the picture sits in it. */
struct SheetFrame
{
    const char* name;
    int width, height; // canvas
    int left, top;     // picture in the canvas, from the top left
    // Only the sheet writer reads this flag; the pixel checks ignore it, because a frame stored
    // turned must draw exactly like an upright one.
    bool rotated;
};

// Trimmed out of 8 × 6, off centre on both axes: margins 1 left, 3 right, 0 top, 2 bottom.
const SheetFrame kFrames[] = {
    {"plain", 4, 4, 0, 0, false},
    {"turned", 4, 4, 0, 0, true},
    {"trimmed", 8, 6, 1, 0, false},
    {"trimmedTurned", 8, 6, 1, 0, true},
};

struct DrawCase
{
    const SheetFrame* frame;
    bool flipX;
    bool flipY;
};

// Frames are the outer loop, then flipX, then flipY, giving 16 cases: case i is frame i / 4, with
// flipX = (i / 2) % 2 and flipY = i % 2.
std::vector<DrawCase> drawCases()
{
    std::vector<DrawCase> cases;
    for (const SheetFrame& frame : kFrames)
        for (bool flipX : {false, true})
            for (bool flipY : {false, true})
                cases.push_back({&frame, flipX, flipY});
    return cases;
}

std::string describeCase(const DrawCase& c)
{
    return std::string(c.frame->name) + (c.flipX ? " flipX" : "") + (c.flipY ? " flipY" : "");
}

class SpritePixelTest : public e2d_test::SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // If the base setup failed fatally, return before writing the sheet or touching the
        // caches.
        if (HasFatalFailure())
            return;
        SheetWriter writer;
        for (const SheetFrame& frame : kFrames)
            writer.add(canvasPicture(frame.name, frame.width, frame.height, frame.left, frame.top,
                                     frame.rotated));
        // All four canvases go into one image, so every sprite in these tests shares sheetTexture
        // and can be drawn in one batch.
        writeSheet(writer, "sheet.plist", "sheet.png", 2);
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        sheetTexture = textureCache()->getTextureForKey(resources.file("sheet.png"));
        ASSERT_NE(sheetTexture, nullptr);
        // Aliased sampling keeps each magnified picture pixel one flat colour, so a block's centre
        // reads the exact expected value.
        sheetTexture->setAliasTexParameters();
    }

    /** Where case i is drawn: a grid of 80 × 64 cells, in points. */
    static Vec2 cellOrigin(size_t i) { return Vec2(8.0f + 80.0f * (i % 4), 8.0f + 64.0f * (i / 4)); }

    /** A sprite of the case's frame at the cell's origin, anchored at its lower left. */
    static Sprite* caseSprite(const DrawCase& c, const Vec2& origin)
    {
        Sprite* sprite = Sprite::createWithSpriteFrameName(c.frame->name);
        // With a lower-left anchor, the canvas covers origin to origin + canvas size × 8, which is
        // the area expectCase walks over.
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(origin);
        sprite->setScale(kScale);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        return sprite;
    }

    /** Runs the scene for one drawn frame. */
    void show(Scene* scene)
    {
        use2DProjection();
        director()->runWithScene(scene);
        // The first step after a scene starts draws nothing, so two steps leave one drawn frame to
        // read.
        stepFrames(2);
    }

    /** Every 8 × 8 block of the case's canvas drawn at `origin` (screen pixels): the picture,
     *  mirrored by the flips and moved to its mirrored place, and nothing in the margin. */
    void expectCase(const DrawCase& c, const Vec2& origin, const std::string& label)
    {
        const SheetFrame& f = *c.frame;
        // Mirroring swaps the left and right margins. For example, trimmed with flipX puts the
        // picture 8 − 1 − 4 = 3 blocks from the left.
        const int left = c.flipX ? f.width - f.left - kSide : f.left;
        // Trimmed with flipY puts the picture 6 − 0 − 4 = 2 blocks from the top.
        const int top = c.flipY ? f.height - f.top - kSide : f.top;
        int wrong = 0;
        for (int row = 0; row < f.height; ++row)
        {
            for (int column = 0; column < f.width; ++column)
            {
                const int px = static_cast<int>(origin.x) + column * 8 + 4;
                // Window y grows upward while rows count down, so row 0 of a 6-row canvas is
                // sampled at origin.y + 44, 4 pixels into its block.
                const int py = static_cast<int>(origin.y) + (f.height - 1 - row) * 8 + 4;
                Rgba expected = e2d_test::kBlack;
                const int pr = row - top, pc = column - left;
                if (pr >= 0 && pr < kSide && pc >= 0 && pc < kSide)
                    expected = pictureColour(c.flipX ? kSide - 1 - pc : pc,
                                             c.flipY ? kSide - 1 - pr : pr);
                // Only the first three wrong blocks get a message of their own; the count still
                // fails the case below.
                if (!glPixelIs(px, py, expected) && ++wrong <= 3)
                    ADD_FAILURE() << label << ": block (" << column << ", " << row << ") "
                                  << glPixelIs(px, py, expected).message();
            }
        }
        EXPECT_EQ(wrong, 0) << label;
    }

    /** Draws every case, standalone or through one batch, and checks every block. */
    void drawTable(bool batched)
    {
        Scene* scene = Scene::create();
        Node* parent = scene;
        // Batched sprites go into one batch node on the sheet texture. Its atlas must use a VAO
        // exactly when the configuration reports shareable VAO support.
        if (batched)
        {
            SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheetTexture);
            EXPECT_EQ(batch->getTextureAtlas()->usesVAO(),
                      Configuration::getInstance()->supportsShareableVAO());
            scene->addChild(batch);
            parent = batch;
        }
        const std::vector<DrawCase> cases = drawCases();
        for (size_t i = 0; i < cases.size(); ++i)
            parent->addChild(caseSprite(cases[i], cellOrigin(i)));
        show(scene);
        // Standalone or batched, all sixteen sprites must come out as a single drawn batch.
        EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 1)
            << "sixteen sprites of one texture in one draw";
        for (size_t i = 0; i < cases.size(); ++i)
            expectCase(cases[i], cellOrigin(i), describeCase(cases[i]));
    }

    Texture2D* sheetTexture = nullptr;
};

TEST_F(SpritePixelTest, EveryFrameShowsTheUprightPictureFlippedAndTrimmedByPixels)
{
    drawTable(false);
}

TEST_F(SpritePixelTest, ABatchDrawsTheSameOnTheVAOPath)
{
    drawTable(true);
}

TEST_F(SpritePixelTest, ABatchDrawsTheSameOnThePlainPath)
{
    // The whole table is drawn while a ScopedNoVAOSupport is alive.
    e2d_test::ScopedNoVAOSupport noVAO;
    drawTable(true);
}

TEST_F(SpritePixelTest, RotationNinetyTurnsThePictureClockwise)
{
    Scene* scene = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheetTexture);
    scene->addChild(batch);
    // Standalone at x 60 and 120, batched at 180 and 240; each turns about its centre.
    const int xs[] = {60, 120, 180, 240};
    for (int i = 0; i < 4; ++i)
    {
        // Even indices use the upright frame and odd indices the frame stored turned; both must
        // look the same.
        Sprite* sprite = Sprite::createWithSpriteFrameName(i % 2 == 0 ? "plain" : "turned");
        sprite->setScale(kScale);
        sprite->setRotation(90);
        // With the default anchor, the 32 × 32 square is centred at (x, 60) and spans x − 16 to x
        // + 16 across and 44 to 76 up.
        sprite->setPosition(static_cast<float>(xs[i]), 60);
        (i < 2 ? static_cast<Node*>(scene) : batch)->addChild(sprite);
    }
    show(scene);
    for (int x : xs)
    {
        int wrong = 0;
        for (int row = 0; row < kSide; ++row)
            for (int column = 0; column < kSide; ++column)
            {
                // Turned clockwise, the picture's left column becomes its top row.
                const Rgba expected = pictureColour(row, kSide - 1 - column);
                // Block (column, row) has row 0 at the top and is sampled at its centre, so the
                // top-left block is read at (x − 12, 72).
                const int px = x - 16 + column * 8 + 4;
                const int py = 60 + 16 - row * 8 - 4;
                wrong += glPixelIs(px, py, expected) ? 0 : 1;
            }
        EXPECT_EQ(wrong, 0) << "sprite at x " << x;
    }
}

TEST_F(SpritePixelTest, TintAndOpacityBlendOverWhatIsBelow)
{
    Scene* scene = Scene::create();
    // A white sprite tinted blue as background; a tinted white square; a picture block at
    // opacity 128 over the blue.
    Sprite* background = Sprite::create();
    // Sprite::create uses the white texture, so this rect gives a solid 100 × 100 square that
    // setColor turns pure blue.
    background->setTextureRect(Rect(0, 0, 100, 100));
    background->setAnchorPoint(Vec2::ZERO);
    background->setColor(Color3B(0, 0, 255));
    scene->addChild(background);

    Sprite* tinted = Sprite::create();
    tinted->setTextureRect(Rect(0, 0, 20, 20));
    tinted->setAnchorPoint(Vec2::ZERO);
    // This sprite sits over nothing, so its sample at (160, 20) must be exactly the tint.
    tinted->setPosition(150, 10);
    tinted->setColor(Color3B(255, 128, 0));
    scene->addChild(tinted);

    Sprite* faded = Sprite::createWithSpriteFrameName("plain");
    faded->setAnchorPoint(Vec2::ZERO);
    faded->setPosition(10, 10);
    faded->setScale(kScale);
    // The sprite is weighted 128 / 255 and the blue below 127 / 255.
    faded->setOpacity(128);
    scene->addChild(faded);

    Sprite* fadedWhite = Sprite::create();
    fadedWhite->setTextureRect(Rect(0, 0, 10, 10));
    fadedWhite->setAnchorPoint(Vec2::ZERO);
    fadedWhite->setPosition(60, 60);
    fadedWhite->setOpacity(128);
    scene->addChild(fadedWhite);
    show(scene);

    EXPECT_TRUE(glPixelIs(160, 20, {255, 128, 0, 255}));
    // Each channel is blended and rounded. For example, picture colour (40, 40, 255) over blue
    // gives (20, 20, 255).
    const auto over = [](int value, int below) {
        return static_cast<std::uint8_t>((value * 128 + below * (255 - 128)) / 255.0 + 0.5);
    };
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column)
        {
            const Rgba c = pictureColour(column, row);
            // Alpha is expected at 255: 128 from the sprite plus 255 × 127 / 255 from the opaque
            // background.
            const Rgba expected = {over(c[0], 0), over(c[1], 0), over(c[2], 255), 255};
            EXPECT_TRUE(glPixelIs(10 + column * 8 + 4, 10 + (kSide - 1 - row) * 8 + 4, expected, 1));
        }
    // Not premultiplied: the source alpha scales the destination's alpha too (128² / 255 + 127).
    EXPECT_TRUE(glPixelIs(65, 65, {over(255, 0), over(255, 0), over(255, 255), 191}, 1));
}

TEST_F(SpritePixelTest, AtContentScaleTwoFramesAreHalfAsManyPoints)
{
    // A content scale of 2 with a design size half the window makes one point cover two screen
    // pixels.
    director()->setContentScaleFactor(2.0f);
    glView()->setDesignResolutionSize(GLFixture::kWidth / 2.0f, GLFixture::kHeight / 2.0f,
                                      ResolutionPolicy::EXACT_FIT);
    // The frames were made at scale 1: load them again at scale 2.
    SpriteFrameCache::destroyInstance();
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");

    Scene* scene = Scene::create();
    const std::vector<DrawCase> cases = drawCases();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // Half of cellOrigin, in points, lands on the same pixels as drawTable. Each picture pixel
        // is half a point × 8 × 2 = 8 pixels, so expectCase applies unchanged.
        Sprite* sprite = caseSprite(cases[i], cellOrigin(i) * 0.5f);
        // The content size is the canvas halved; for example, trimmed 8 × 6 gives 4 × 3 points.
        EXPECT_TRUE(sprite->getContentSize().equals(
            Size(cases[i].frame->width / 2.0f, cases[i].frame->height / 2.0f)));
        scene->addChild(sprite);
    }
    show(scene);
    for (size_t i = 0; i < cases.size(); ++i)
        expectCase(cases[i], cellOrigin(i), describeCase(cases[i]));
}

TEST_F(SpritePixelTest, MissingPicturesLeaveADrawnSpriteAsItWas)
{
    Scene* scene = Scene::create();
    // Using a trimmed frame means any fallback to another frame or to white would show up in the
    // margins or colours.
    Sprite* sprite = Sprite::createWithSpriteFrameName("trimmed");
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(8, 8);
    sprite->setScale(kScale);
    scene->addChild(sprite);
    // With only one frame in "one", index 1 lies past the end and −1 before the start.
    Vector<SpriteFrame*> frames;
    frames.pushBack(SpriteFrameCache::getInstance()->getSpriteFrameByName("plain"));
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f),
                                                "one");
    show(scene);
    const DrawCase shown{&kFrames[2], false, false};
    expectCase(shown, Vec2(8, 8), "before");

    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"unloadable file", [&] { sprite->setTexture(std::string("missing.png")); }},
        {"null frame", [&] { sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr)); }},
        {"unknown frame name", [&] { sprite->setSpriteFrame(std::string("missing")); }},
        {"unknown animation", [&] { sprite->setDisplayFrameWithAnimationName("missing", 0); }},
        {"index past the frames", [&] { sprite->setDisplayFrameWithAnimationName("one", 1); }},
        {"negative index", [&] { sprite->setDisplayFrameWithAnimationName("one", -1); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        // A fresh LogLines for each case means the count covers that single call, which must log
        // exactly one "Sprite:" line.
        LogLines lines;
        c.second();
        EXPECT_EQ(lines.countContaining("Sprite:"), 1) << lines.joined();
        // One more drawn frame shows whether the failed call changed the sprite.
        stepFrames(1);
        expectCase(shown, Vec2(8, 8), c.first);
    }
}

} // namespace
