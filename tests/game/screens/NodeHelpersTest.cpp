// The node helpers of the screens: sprites by name, numbered animations, frame swaps and the
// enlarged touch area.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "scene/actions/ActionManager.h"
#include "scene/actions/Animate.h"
#include "director/Director.h"
#include "scene/Animation.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "screens/AnimationHelper.h"
#include "screens/CommonHelper.h"
#include "support/LogLines.h"
#include "ScreenTestSupport.h"

namespace {

using namespace e2d_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Three 20 × 20 frames of one sheet, red, green and blue, named anim_1.png to anim_3.png.
class NodeHelpersTest : public NodeFixture
{
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        if (HasFatalFailure())
            return;
        loadSheet("anim_test.plist", {{"anim_1.png", 20, 20, e2d::Color4B(255, 0, 0, 255)},
                                      {"anim_2.png", 20, 20, e2d::Color4B(0, 255, 0, 255)},
                                      {"anim_3.png", 20, 20, e2d::Color4B(0, 0, 255, 255)}});
    }

    static e2d::SpriteFrame* frame(const std::string& name)
    {
        return e2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // Frames in animation order, compared by pointer against the cache's frames.
    static std::vector<e2d::SpriteFrame*> framesOf(const e2d::Animation* animation)
    {
        std::vector<e2d::SpriteFrame*> frames;
        for (e2d::AnimationFrame* each : animation->getFrames())
            frames.push_back(each->getSpriteFrame());
        return frames;
    }

    /** A sprite of the frame at (x, y) on the scene. */
    e2d::Sprite* spriteAt(const std::string& name, float x, float y)
    {
        e2d::Sprite* sprite = CommonHelper::createSpriteByName(name);
        // A failed lookup is reported, but the null result is still returned so each test can
        // decide what follows.
        EXPECT_NE(sprite, nullptr) << name;
        if (sprite)
        {
            sprite->setPosition(x, y);
            scene->addChild(sprite);
        }
        return sprite;
    }
};

TEST_F(NodeHelpersTest, SpritesByNameFindAFrameFirstThenAFile)
{
    // Files named like a frame and like no frame, both blue, set the frame apart from the file.
    pack.writePicture("images/red_btn.png", {"", 10, 10, e2d::Color4B(0, 0, 255, 255)});
    pack.writePicture("images/file_only.png", {"", 30, 12, e2d::Color4B(0, 0, 255, 255)});
    LogLines lines;
    spriteAt("red_btn.png", 100, 100);
    e2d::Sprite* fromFile = spriteAt("file_only.png", 250, 100);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getContentSize().width, 30.0f);
    step();
    EXPECT_TRUE(pixelNear(100, 100, kRed, 0)) << "the frame, not the blue file";
    // x 140 is 40 right of the centre, outside the 10-wide file, so red there shows the frame's
    // size was used.
    EXPECT_TRUE(pixelNear(140, 100, kRed, 0)) << "at the frame's size";
    EXPECT_TRUE(pixelNear(250, 100, kBlue, 0));

    // An empty name gives null and logs nothing.
    EXPECT_EQ(CommonHelper::createSpriteByName(""), nullptr);
    EXPECT_EQ(lines.lines().size(), 0u) << "an empty name is no picture, quietly";
    EXPECT_EQ(CommonHelper::createSpriteByName("nowhere.png"), nullptr);
    // A name found neither as frame nor as file logs one line that names it.
    EXPECT_EQ(lines.countContaining("nowhere.png"), 1) << lines.joined();
}

TEST_F(NodeHelpersTest, APageFrameStandsAtTheMiddleWithItsPlateHalfWayUp)
{
    const e2d::Size window = e2d::Director::getInstance()->getWinSize();
    e2d::Node* page = e2d::Node::create();
    ASSERT_NE(page, nullptr);
    scene->addChild(page);
    {
        LogLines lines;
        // With no page pictures loaded, nothing is added and the boxes have no size.
        const CommonHelper::PageFrame bare = CommonHelper::addPageFrame(page, 1, 2, 3);
        EXPECT_TRUE(page->getChildren().empty()) << "no picture is loaded yet";
        // The frame's box sits at the window centre and the plate's at three quarters of the
        // height.
        EXPECT_TRUE(bare.frame.equals(e2d::Rect(window.width / 2, window.height / 2, 0, 0)));
        EXPECT_TRUE(bare.plate.equals(e2d::Rect(window.width / 2, window.height * 0.75f, 0, 0)));
    }

    // Back, frame and plate pictures, added as children 5, 6 and 7.
    loadSheet("page_test.plist", {{"main_back_common.png", 320, 568, e2d::Color4B(0, 0, 255, 255)},
                                  {"main_frame_3.png", 300, 300, e2d::Color4B(0, 255, 0, 255)},
                                  {"main_pagetitle_back.png", 200, 40, e2d::Color4B(255, 0, 0, 255)}});
    const CommonHelper::PageFrame boxes = CommonHelper::addPageFrame(page, 5, 6, 7);
    ASSERT_EQ(page->getChildren().size(), 3u);
    for (int tag : {5, 6, 7})
    {
        e2d::Node* child = page->getChildByTag(tag);
        ASSERT_NE(child, nullptr) << tag;
        // Each child's z order equals its tag.
        EXPECT_EQ(child->getLocalZOrder(), tag);
    }
    EXPECT_TRUE(boxes.frame.equals(page->getChildByTag(6)->getBoundingBox()));
    EXPECT_FLOAT_EQ(boxes.frame.getMidY(), window.height / 2);
    EXPECT_TRUE(boxes.plate.equals(page->getChildByTag(7)->getBoundingBox()));
    // The plate is centred between the window's top and the frame's top; with a window 568 high,
    // the 300-high frame reaches 434 and the plate is centred at (568 + 434) / 2 = 501.
    EXPECT_FLOAT_EQ(boxes.plate.getMidY(), (window.height + boxes.frame.getMaxY()) / 2);
    step();
    EXPECT_TRUE(pixelNear(int(window.width / 2), int(boxes.plate.getMidY()), kRed, 0));
}

TEST_F(NodeHelpersTest, AnimationsTakeBothEndsInEitherDirection)
{
    struct Row
    {
        int from, to;
        std::vector<std::string> frames;
    };
    // A range runs downwards when from is above to, and from equal to to gives one frame.
    const Row rows[] = {
        {1, 3, {"anim_1.png", "anim_2.png", "anim_3.png"}},
        {3, 1, {"anim_3.png", "anim_2.png", "anim_1.png"}},
        {2, 2, {"anim_2.png"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.from << " to " << row.to);
        e2d::Animation* animation = AnimationHelper::createAnimation("anim_%d.png", row.from, row.to, 0.25f);
        ASSERT_NE(animation, nullptr);
        std::vector<e2d::SpriteFrame*> expected;
        for (const std::string& name : row.frames)
            expected.push_back(frame(name));
        EXPECT_EQ(framesOf(animation), expected);
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.25f);
        // One loop with no restore, so the last frame stays up.
        EXPECT_EQ(animation->getLoops(), 1u);
        EXPECT_FALSE(animation->getRestoreOriginalFrame());
    }
}

TEST_F(NodeHelpersTest, MissingFramesAreLeftOutAndNoneLeftIsNull)
{
    LogLines lines;
    // Frames 0 and 4 are missing: each is logged once and left out, leaving 1 to 3.
    e2d::Animation* animation = AnimationHelper::createAnimation("anim_%d.png", 0, 4, 0.1f);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(framesOf(animation),
              (std::vector<e2d::SpriteFrame*>{frame("anim_1.png"), frame("anim_2.png"), frame("anim_3.png")}));
    EXPECT_EQ(lines.countContaining("anim_0.png"), 1);
    EXPECT_EQ(lines.countContaining("anim_4.png"), 1);

    // No frame of the pattern exists, so there is no animation and no animate.
    EXPECT_EQ(AnimationHelper::createAnimation("light_%02d.png", 1, 8, 0.1f), nullptr);
    EXPECT_EQ(AnimationHelper::createAnimate("light_%02d.png", 1, 8, 0.1f), nullptr);
    // A null pattern gives null as well.
    EXPECT_EQ(AnimationHelper::createAnimate(nullptr, 1, 8, 0.1f), nullptr);
    // The ends of int are no trouble to the count.
    EXPECT_EQ(AnimationHelper::createAnimation("anim_%d.png", INT_MAX - 1, INT_MAX, 0.1f), nullptr);
}

TEST_F(NodeHelpersTest, AnAnimateShowsTheFramesInTurnAndKeepsTheLast)
{
    e2d::Sprite* sprite = spriteAt("anim_1.png", 50, 50);
    ASSERT_NE(sprite, nullptr);
    // From 3 down to 1, 0.25 s per frame: blue, then green, then red.
    e2d::Animate* animate = AnimationHelper::createAnimate("anim_%d.png", 3, 1, 0.25f);
    ASSERT_NE(animate, nullptr);
    sprite->runAction(animate);
    step();
    EXPECT_TRUE(pixelNear(50, 50, kBlue, 0));
    // At 0.3 s the second frame, green, shows.
    stepSeconds(0.3f);
    EXPECT_TRUE(pixelNear(50, 50, kGreen, 0));
    // At 0.55 s the third frame, red, shows.
    stepSeconds(0.25f);
    EXPECT_TRUE(pixelNear(50, 50, kRed, 0));
    // At 1.05 s, past the 0.75 s of the three frames, the last frame still shows.
    stepSeconds(0.5f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame("anim_1.png"))) << "no restore at the end";
}

TEST_F(NodeHelpersTest, ASingleFrameAnimationSwapsThePictureForGood)
{
    e2d::Sprite* sprite = spriteAt("anim_1.png", 50, 50);
    ASSERT_NE(sprite, nullptr);
    CommonHelper::runSingleFrameAnimation(sprite, "anim_3.png");
    step();
    EXPECT_TRUE(pixelNear(50, 50, kBlue, 0));
    step(5);
    EXPECT_TRUE(pixelNear(50, 50, kBlue, 0)) << "the earlier frame is not put back";
    // The swap leaves no action running on the sprite.
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActionsInTarget(sprite), 0);

    LogLines lines;
    CommonHelper::runSingleFrameAnimation(nullptr, "anim_2.png");
    CommonHelper::runSingleFrameAnimation(sprite, nullptr);
    // A null sprite or a null name is ignored without a log line.
    EXPECT_EQ(lines.lines().size(), 0u);
    CommonHelper::runSingleFrameAnimation(sprite, "no_frame.png");
    // A frame no sheet has is logged once, and the sprite keeps its blue frame.
    EXPECT_EQ(lines.countContaining("no_frame.png"), 1);
    step(2);
    EXPECT_TRUE(pixelNear(50, 50, kBlue, 0));
}

TEST_F(NodeHelpersTest, AButtonsPicturesAllTakeTheFrame)
{
    auto* withAll = MenuItemSpriteFrame::create("anim_1.png", "anim_1.png", "anim_1.png");
    // Made with two pictures; the swap must also handle the missing disabled picture.
    auto* withTwo = MenuItemSpriteFrame::createWithTwoFrames("anim_1.png", "anim_1.png", nullptr);
    scene->addChild(e2d::Menu::create(withAll, withTwo, nullptr));
    CommonHelper::setMenuItemSpriteFrame(withAll, "anim_2.png");
    CommonHelper::setMenuItemSpriteFrame(withTwo, "anim_2.png");
    // A null item is ignored.
    CommonHelper::setMenuItemSpriteFrame(nullptr, "anim_2.png");
    step(2);
    for (e2d::Node* image : {withAll->getNormalImage(), withAll->getSelectedImage(),
                             withAll->getDisabledImage(), withTwo->getNormalImage(),
                             withTwo->getSelectedImage()})
        EXPECT_TRUE(static_cast<e2d::Sprite*>(image)->isFrameDisplayed(frame("anim_2.png")));
}

/** A button of the small 40 × 20 picture in all three states at the window centre, enlarged. */
class TouchAreaTest : public NodeHelpersTest
{
protected:
    MenuItemSpriteFrame* addSmallButton()
    {
        e2d::Menu* menu = buttonAt("small_blue.png", 160, 284, "pressed", &button);
        // A disabled picture is added, so the button has all three pictures that scaling needs.
        button->setDisabledImage(CommonHelper::createSpriteByName("small_blue.png"));
        scene->addChild(menu);
        return button;
    }

    MenuItemSpriteFrame* button = nullptr;
};

TEST_F(TouchAreaTest, TheFactorTwoDoublesTheTouchAreaAndKeepsThePicture)
{
    addSmallButton();
    // Doubling makes the touch box 80 × 40 around the 40 × 20 picture.
    CommonHelper::scaleMenuItem(button, "small_blue.png", 2.0f);
    EXPECT_FLOAT_EQ(button->getBoundingBox().size.width, 80.0f);
    EXPECT_FLOAT_EQ(button->getBoundingBox().size.height, 40.0f);
    step();
    EXPECT_TRUE(pixelNear(160, 284, kBlue, 0));
    // Offsets 18 and 8 lie inside the picture's half size of 20 by 10.
    EXPECT_TRUE(pixelNear(160 + 18, 284 + 8, kBlue, 0)) << "the picture at its own size";
    EXPECT_TRUE(pixelNear(160 - 18, 284 - 8, kBlue, 0));
    // Just past 20 across and 10 up it is black, so the scaled button's own pictures do not show
    // at twice the size.
    EXPECT_TRUE(pixelNear(160 + 23, 284, kBlack, 0)) << "the button's own pictures are clear";
    EXPECT_TRUE(pixelNear(160, 284 + 13, kBlack, 0));

    // Offsets 38 and 18 lie inside the doubled half size of 40 by 20, so both corners press the
    // button.
    tap(160 + 38, 284 + 18);
    tap(160 - 38, 284 - 18);
    EXPECT_THAT(log, ElementsAre("pressed", "pressed")) << "the corners of twice the picture";
    log.clear();
    // Offsets of 43 across and 23 up lie outside the doubled box.
    tap(160 + 43, 284);
    tap(160, 284 + 23);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(TouchAreaTest, WhatCannotBeScaledStaysAsItWas)
{
    addSmallButton();
    struct Row
    {
        const char* what;
        std::string frame;
        float sx, sy;
    };
    // A missing frame and a factor of zero on either axis are each refused.
    const Row rows[] = {
        {"a frame no sheet has", "nowhere.png", 2, 2},
        {"a factor of zero", "small_blue.png", 0, 2},
        {"a factor of zero", "small_blue.png", 2, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        LogLines lines;
        CommonHelper::scaleMenuItemXY(button, row.frame, row.sx, row.sy);
        // Each refusal logs one line.
        EXPECT_EQ(lines.lines().size(), 1u) << lines.joined();
        EXPECT_EQ(button->getScaleX(), 1.0f);
        EXPECT_EQ(button->getScaleY(), 1.0f);
        // Nothing is added, the scale stays 1 and the normal picture stays opaque.
        EXPECT_EQ(button->getChildrenCount(), 3);
        EXPECT_EQ(button->getNormalImage()->getOpacity(), 255);
    }

    LogLines lines;
    auto* twoPictures = MenuItemSpriteFrame::createWithTwoFrames("small_blue.png", "small_blue.png", nullptr);
    CommonHelper::scaleMenuItem(twoPictures, "small_blue.png", 2.0f);
    // With no disabled picture the scale is refused.
    EXPECT_EQ(twoPictures->getScaleX(), 1.0f) << "all three pictures must be there";
    EXPECT_EQ(twoPictures->getNormalImage()->getOpacity(), 255);
    CommonHelper::scaleMenuItem(nullptr, "small_blue.png", 2.0f);
    // A button of no width cannot be scaled.
    button->setContentSize(e2d::Size(0, 20));
    CommonHelper::scaleMenuItem(button, "small_blue.png", 2.0f);
    EXPECT_EQ(button->getScaleX(), 1.0f) << "a button of no width";
    // The three refused calls log three lines in all.
    EXPECT_EQ(lines.lines().size(), 3u) << lines.joined();
}

} // namespace
