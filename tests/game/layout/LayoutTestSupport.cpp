/*
 * Supports layout tests run once per frame size in a desktop window, checking each drawn screen
 * against the pack's pictures and saving what was drawn. SetUp loads the pictures from the
 * manifests, builds a ScreenLayoutCheck that classes overlay nodes by role, and makes a folder for
 * the size. look draws, checks, writes the picture and records the faults in found. press and tap
 * first ask the check whether a player could press the node. TearDown resets the check before the
 * pictures it was built over.
 */
#include "LayoutTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "overlay/OverlayButton.h"
#include "overlay/OverlayView.h"
#include "platform/linux/PngWriter.h"
#include "scene/Node.h"

namespace e2d_test {

namespace {

// Makes each parent in turn, e.g. "a/b/c" makes "a", "a/b", then "a/b/c"; the search starts at
// index 1 so a leading slash yields no empty name, and mkdir failures such as an existing folder
// are ignored.
void makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

/** The shell's overlays as the check sees them: a modal view is a screen, a button takes taps. */
ScreenLayoutCheck::Role overlayRole(e2d::Node* node)
{
    if (dynamic_cast<OverlayButton*>(node))
        return ScreenLayoutCheck::Role::Button;
    // Non-modal views and every other node count as Plain.
    if (auto* view = dynamic_cast<OverlayView*>(node))
        return view->isModal() ? ScreenLayoutCheck::Role::Screen : ScreenLayoutCheck::Role::Plain;
    return ScreenLayoutCheck::Role::Plain;
}

} // namespace

std::vector<FrameSize> testedFrameSizes()
{
    return {FrameSize{640, 1136}, FrameSize{480, 852},  FrameSize{768, 1024}, FrameSize{320, 568},
            FrameSize{1280, 720}, FrameSize{1920, 1080}, FrameSize{852, 480},  FrameSize{900, 960},
            FrameSize{360, 800},  FrameSize{300, 900}};
}

// Gives each size's test instance a name such as "640x1136".
std::string frameSizeName(const ::testing::TestParamInfo<FrameSize>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

std::string layoutScreensFolder()
{
    // An empty value counts as unset and falls through to the build-time folder, then to
    // "layout-screens" relative to the working directory.
    if (const char* folder = std::getenv("VELMOR_LAYOUT_SCREENS_DIR"))
    {
        if (*folder)
            return folder;
    }
#ifdef VELMOR_LAYOUT_SCREENS_DIR
    return VELMOR_LAYOUT_SCREENS_DIR;
#else
    return "layout-screens";
#endif
}

ScreenExpectation Expect::in(const GameWorld& world) const
{
    ScreenExpectation expected = _expected;
    // A node given directly wins over looking up _path; the path still names the screen either
    // way.
    expected.screen = _given ? _node : world.findNode(_path);
    expected.screenName = _path;
    return expected;
}

GameWorld::Options LayoutFixture::lookOptions(const FrameSize& size)
{
    GameWorld::Options options;
    options.resources = GameScreenFixture::generatedPack();
    return options.inDesktopWindow(size.width, size.height);
}

GameWorld::Options LayoutFixture::options() const
{
    return lookOptions(GetParam());
}

void LayoutFixture::SetUp()
{
    GameScreenFixture::SetUp();
    // Stops if the base SetUp already failed fatally.
    if (HasFatalFailure())
        return;
    std::string error;
#ifdef VELMOR_MANIFEST_DIR
    _pictures = PackPictures::fromManifests(VELMOR_MANIFEST_DIR, generatedPack(), &error);
#else
    // Without the build-time manifest folder the assertion below fails with this message.
    error = "the manifests' folder is not known";
#endif
    ASSERT_TRUE(_pictures) << error;
    _check.reset(new ScreenLayoutCheck(*_pictures, overlayRole));
    _folder = layoutScreensFolder() + "/" + std::to_string(GetParam().width) + "x" +
              std::to_string(GetParam().height);
    makeFolders(_folder);
}

void LayoutFixture::TearDown()
{
    _check.reset();
    _pictures.reset();
    GameScreenFixture::TearDown();
}

std::vector<LayoutFault> LayoutFixture::faultsOf(const std::string& screen, const Expect& expect)
{
    // Draws first so both the check and the saved picture see the current scene.
    world().drawFrame();
    const ScreenExpectation expected = expect.in(world());
    return _check->check(screen, &expected);
}

void LayoutFixture::look(const std::string& screen, const Expect& expect)
{
    const std::vector<LayoutFault> faults = faultsOf(screen, expect);
    writePicture(screen, faults);
    found.emplace_back(screen, faults);
    if (!faults.empty())
        ADD_FAILURE() << faults.size() << " layout fault(s) on " << screen << ":\n"
                      << ScreenLayoutCheck::describe(faults);
}

void LayoutFixture::writePicture(const std::string& screen, const std::vector<LayoutFault>& faults)
{
    const int width = GetParam().width;
    const int height = GetParam().height;
    std::vector<std::uint8_t> pixels = readPixels(0, 0, width, height);
    const std::string base = _folder + "/" + screen;
    // Removes an older faults picture so a clean run leaves none beside the new picture.
    std::remove((base + ".faults.png").c_str());
    std::string error;
    EXPECT_TRUE(e2d::PngWriter::write(base + ".png", width, height, pixels, &error)) << error;
    if (faults.empty())
        return;
    // The same picture with each fault's rectangles outlined, the first of each in red.
    auto plot = [&](int x, int y, const std::uint8_t* colour) {
        // Clips points outside the frame; pixels are 4 bytes each, row by row.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::copy_n(colour, 4, &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]);
    };
    const std::uint8_t red[4] = {255, 0, 0, 255};
    const std::uint8_t yellow[4] = {255, 220, 0, 255};
    for (const LayoutFault& fault : faults)
    {
        for (size_t k = 0; k < fault.rects.size(); ++k)
        {
            const e2d::Rect& r = fault.rects[k];
            // Corners go from world to view pixels; min/max with floor/ceil cover the rectangle
            // whichever way y runs, e.g. y of 10.4 and 3.6 gives rows 3 to 11.
            const e2d::Vec2 a = GameWorld::toViewPixels(e2d::Vec2(r.getMinX(), r.getMaxY()));
            const e2d::Vec2 b = GameWorld::toViewPixels(e2d::Vec2(r.getMaxX(), r.getMinY()));
            const int x0 = int(std::floor(std::min(a.x, b.x))), x1 = int(std::ceil(std::max(a.x, b.x)));
            const int y0 = int(std::floor(std::min(a.y, b.y))), y1 = int(std::ceil(std::max(a.y, b.y)));
            const std::uint8_t* colour = k == 0 ? red : yellow;
            for (int x = x0; x <= x1; ++x)
            {
                plot(x, y0, colour);
                plot(x, y1, colour);
            }
            for (int y = y0; y <= y1; ++y)
            {
                plot(x0, y, colour);
                plot(x1, y, colour);
            }
        }
    }
    EXPECT_TRUE(e2d::PngWriter::write(base + ".faults.png", width, height, pixels, &error)) << error;
}

void LayoutFixture::press(e2d::Node* node, const std::string& what)
{
    if (!node)
    {
        ADD_FAILURE() << "nothing to press at " << what << "\n" << world().sceneGraph();
        return;
    }
    // Refuses a node the check says is not pressable, otherwise taps the centre of its world box
    // and steps once.
    const std::string why = ScreenLayoutCheck::whyNotPressable(node);
    if (!why.empty())
    {
        ADD_FAILURE() << "a player cannot press " << what << ": " << why;
        return;
    }
    const e2d::Rect box = GameWorld::worldBox(node);
    world().tapAt(box.getMidX(), box.getMidY());
    step();
}

void LayoutFixture::tap(const std::string& path)
{
    e2d::Node* node = find<e2d::Node>(path);
    // A missing node is left for GameScreenFixture::tap to report; only found but unpressable
    // nodes fail here.
    const std::string why = node ? ScreenLayoutCheck::whyNotPressable(node) : std::string();
    if (!why.empty())
    {
        ADD_FAILURE() << "a player cannot press " << path << ": " << why;
        return;
    }
    GameScreenFixture::tap(path);
}

bool LayoutFixture::waitFor(const std::string& path, float seconds)
{
    // Returns whether a node appears at path within the given seconds, as advanceUntil reports.
    return world().advanceUntil([this, path]() { return find<e2d::Node>(path) != nullptr; }, seconds);
}

} // namespace e2d_test
