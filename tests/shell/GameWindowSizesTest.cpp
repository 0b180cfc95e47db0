// The game in windows of the sizes a player meets (tall, narrow, wide, nearly square), on its
// generated pack, each laid out as the desktop's launch lays it out: the share sheet's picture
// fills its frame at the game's content scale (two pixels of a texture a point), and the message
// window slid away by a downward drag leaves nothing of itself (picture, name plate, text, arrow,
// buttons) on the window, while a tap where it stood brings it back. (The room left for the
// shell's banner is held at every size of the layout check, by its LookWindow test.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/ShellRecords.h"
#include "base/ShellRunLoop.h"
#include "director/Director.h"
#include "overlay/OverlayHost.h"
#include "overlay/OverlaySheet.h"
#include "platform/linux/HeadlessView.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "services/SocialManager.h"
#include "story/ConversationLayer.h"
#include "story/GameScene.h"
#include "story/SaveDataManager.h"
#include "support/FileHelpers.h"
#include "support/ImageWriters.h"
#include "support/game/GameScreenFixture.h"
#include "support/shell/ShellTestEnvironment.h"
#include "support/shell/TestShellRoot.h"
#include "text/Label.h"

namespace {

using namespace e2d_test;

struct WindowSize
{
    int width;
    int height;
};

// Test names and failures show the size, not the struct's bytes.
void PrintTo(const WindowSize& size, std::ostream* os)
{
    *os << size.width << "x" << size.height;
}

std::string windowName(const ::testing::TestParamInfo<WindowSize>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

/** The game's world in a window of the parameter's size, laid out as the desktop lays it out
 *  (the view's scale as its launch gives it). */
class GameWindow : public GameScreenFixture, public ::testing::WithParamInterface<WindowSize>
{
protected:
    GameWorld::Options options() const override
    {
        GameWorld::Options options = GameScreenFixture::options();
        options.resources = generatedPack();
        return options.inDesktopWindow(GetParam().width, GetParam().height);
    }

    /** Frames, each with a turn of the shell's run loop, as the launcher runs them. */
    void turn(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            step();
            ShellRunLoop::getInstance()->runDue();
        }
    }

    /** The whole drawable, top row first. */
    std::vector<std::uint8_t> drawnPixels()
    {
        e2d::HeadlessView* view = world().view();
        view->makeCurrent();
        return view->readPixels(0, 0, view->getWidth(), view->getHeight());
    }
};

// The picture's four quarters, top row first: a picture drawn smaller than its frame, or moved
// in it, shows the sheet (or the wrong quarter) where a quarter should be.
constexpr Rgba kQuarters[2][2] = {{{220, 30, 30, 255}, {30, 200, 40, 255}},
                                  {{30, 40, 220, 255}, {230, 210, 20, 255}}};
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

/** The picture of the four quarters as a PNG file. */
std::string writeQuarters(const std::string& path)
{
    Bytes rgb(static_cast<size_t>(kPictureWidth) * kPictureHeight * 3);
    // Rows top first: the first half of the rows is the top row of quarters.
    for (int y = 0; y < kPictureHeight; ++y)
    {
        const Rgba* row = kQuarters[y < kPictureHeight / 2 ? 0 : 1];
        for (int x = 0; x < kPictureWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<size_t>(y) * kPictureWidth + x) * 3 + c] =
                    row[x < kPictureWidth / 2 ? 0 : 1][c];
    }
    const Bytes png = writePng(kPictureWidth, kPictureHeight, 3, rgb);
    writeFile(path, std::string(png.begin(), png.end()));
    return path;
}

class SharePicture : public GameWindow
{
};

TEST_P(SharePicture, FillsItsFrame)
{
    ShellStateReset reset;
    TestShellRoot root;
    root.getOverlayHost()->fitToWindow();
    world().runScene(e2d::Scene::create());
    const std::string picture = writeQuarters(ShellRecords::pathOf("quarters.png"));

    SocialManager::launchTwitterWithImage("text", picture, false);
    turn(2);
    ASSERT_EQ(root.sheets().size(), 1u);
    auto* sheet = dynamic_cast<OverlaySheet*>(root.sheets().back());
    ASSERT_NE(sheet, nullptr);
    OverlayView* preview = sheet->getBodyView();
    ASSERT_NE(preview, nullptr);
    // The picture's half size, 320 × 240, brought down to 288 points wide.
    EXPECT_EQ(preview->getFrame().size.width, 288.0f);
    EXPECT_EQ(preview->getFrame().size.height, 216.0f);

    world().drawFrame();
    const e2d::Rect frame = GameWorld::worldBox(preview);
    const e2d::Size design = world().designSize();
    // Points across the frame, from near each edge to the middle of each quarter; bottom-left
    // origin as the design counts, so a fraction f of the height is 1 − f from the top.
    const float fractions[] = {0.02f, 0.2f, 0.45f, 0.55f, 0.8f, 0.98f};
    int looked = 0;
    for (float fy : fractions)
    {
        for (float fx : fractions)
        {
            const float x = frame.getMinX() + fx * frame.size.width;
            const float y = frame.getMaxY() - fy * frame.size.height;
            ASSERT_TRUE(x >= 1.0f && x <= design.width - 1.0f && y >= 1.0f && y <= design.height - 1.0f)
                << "the frame leaves the window at " << fx << ", " << fy;
            ++looked;
            const Rgba& expected = kQuarters[fy < 0.5f ? 0 : 1][fx < 0.5f ? 0 : 1];
            const Rgba drawn = world().pixel(x, y);
            EXPECT_TRUE(near(drawn, expected, 6))
                << "at " << fx << " of the width and " << fy << " of the height from the top left "
                << "(design point " << x << ", " << y << "): " << describe(drawn)
                << ", the picture has " << describe(expected);
        }
    }
    EXPECT_EQ(looked, 36);
    ShellRoot::dismissFromCurrent(sheet);
    turn(2);
}

INSTANTIATE_TEST_SUITE_P(Windows, SharePicture,
                         ::testing::Values(WindowSize{480, 852}, WindowSize{360, 800},
                                           WindowSize{1280, 720}),
                         windowName);

/** Every picture and text of the node's tree. */
void collectDrawn(e2d::Node* node, std::vector<e2d::Node*>* drawn)
{
    if (dynamic_cast<e2d::Sprite*>(node) || dynamic_cast<e2d::Label*>(node))
        drawn->push_back(node);
    for (e2d::Node* child : node->getChildren())
        collectDrawn(child, drawn);
}

class HiddenMessageWindow : public GameWindow
{
};

TEST_P(HiddenMessageWindow, LeavesNothingOnTheWindowAndATapWhereItStoodBringsItBack)
{
    SaveDataManager::writeNewGame("奈奈", "郁田");
    world().runScene(GameScene::create(0));
    ASSERT_TRUE(world().advanceUntil(
        [this] { return find<ConversationLayer>("1/3") != nullptr; }, 3.0f))
        << world().sceneGraph();
    auto* window = find<ConversationLayer>("1/3");
    e2d::Node* plate = window->getChildByTag(ConversationLayer::kTagNamePlate);
    ASSERT_NE(plate, nullptr) << "the first line has a speaker\n" << world().sceneGraph();
    const e2d::Rect picture =
        GameWorld::worldBox(window->getChildByTag(ConversationLayer::kTagWindow));
    const e2d::Vec2 middle(picture.getMidX(), picture.getMidY());

    world().drag(middle, middle - e2d::Vec2(0.0f, 60.0f));
    world().advance(ConversationLayer::kSlideDuration + 0.1f);
    ASSERT_FALSE(window->isWindowVisible());
    ASSERT_FALSE(window->isSliding());

    // Every picture and text of the window lies below the visible rectangle.
    const float bottom = director()->getVisibleOrigin().y;
    std::vector<e2d::Node*> drawn;
    collectDrawn(window, &drawn);
    ASSERT_GE(drawn.size(), 4u);
    for (e2d::Node* node : drawn)
    {
        const e2d::Rect box = GameWorld::worldBox(node);
        EXPECT_LE(box.getMaxY(), bottom)
            << node->getDescription() << " reaches " << box.getMaxY() - bottom
            << " points into the window";
    }

    // And the frame is the frame drawn without the window.
    world().drawFrame();
    const std::vector<std::uint8_t> with = drawnPixels();
    window->setVisible(false);
    world().drawFrame();
    const std::vector<std::uint8_t> without = drawnPixels();
    window->setVisible(true);
    ASSERT_EQ(with.size(), without.size());
    ASSERT_FALSE(with.empty());
    const int width = world().view()->getWidth();
    int differ = 0;
    std::ostringstream first;
    for (size_t i = 0; i + 3 < with.size(); i += 4)
    {
        bool same = true;
        for (int c = 0; c < 4; ++c)
            same = same && std::abs(int(with[i + c]) - int(without[i + c])) <= 2;
        if (same)
            continue;
        if (differ++ < 5)
            first << " (" << (i / 4) % width << ", " << (i / 4) / width << ")";
    }
    EXPECT_EQ(differ, 0) << "pixels of the hidden window, from the top left:" << first.str();

    // A tap where it stood brings it back at once.
    world().tapAt(middle.x, middle.y);
    step();
    EXPECT_TRUE(window->isWindowVisible());
    EXPECT_FLOAT_EQ(window->getPositionY(), 0.0f);
    EXPECT_GT(GameWorld::worldBox(plate).getMinY(), bottom);
}

INSTANTIATE_TEST_SUITE_P(Windows, HiddenMessageWindow,
                         ::testing::Values(WindowSize{480, 852}, WindowSize{360, 800},
                                           WindowSize{1280, 720}, WindowSize{768, 1024}),
                         windowName);

} // namespace
