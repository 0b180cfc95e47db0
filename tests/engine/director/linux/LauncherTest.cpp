/*
 * Tests the Linux launcher in two ways: parsing of the command line into LaunchOptions, and the
 * default window fitted to a work area. It also runs the smoke program as a child process with
 * chosen arguments and environment. The child runs check its exit codes, its stdout and stderr
 * lines, and the screenshot PNG it writes, whose pixels must show the test card. kBadOptions is
 * shared, so each bad command line is checked both against the parser's message and against the
 * child's stderr and exit code.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "director/linux/Launcher.h"
#include "platform/linux/WindowView.h"
#include "support/FileHelpers.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

using e2d::LaunchOptions;
using e2d::Launcher;
using e2d_test::lines;
using e2d_test::ProgramRun;
using e2d_test::Png;
using e2d_test::readPng;
using e2d_test::runProgram;

namespace {

// ---------------------------------------------------------------------------------------------
// Options

TEST(LauncherOptionsTest, GoodCommandLines)
{
    // consolePort defaults to -1, which the parser leaves when no --console-port is given; width
    // and height stay 0 without --window-size.
    struct Case
    {
        std::vector<std::string> arguments;
        bool headless;
        int frames;
        std::string screenshot;
        int width, height;
        int consolePort = -1;
    };
    // Both the separate and the "=" forms are accepted, and a repeated option keeps its last
    // value, as in the two --frames.
    const Case cases[] = {
        {{}, false, 0, "", 0, 0},
        {{"--headless"}, true, 0, "", 0, 0},
        {{"--frames", "3", "--screenshot", "a.png"}, false, 3, "a.png", 0, 0},
        {{"--frames=1000000", "--headless"}, true, 1000000, "", 0, 0},
        {{"--window-size", "640x1136"}, false, 0, "", 640, 1136},
        {{"--window-size=1x16384", "--screenshot=out/b.png"}, false, 0, "out/b.png", 1, 16384},
        {{"--frames", "2", "--frames", "5"}, false, 5, "", 0, 0},
        {{"--console-port", "0"}, false, 0, "", 0, 0, 0},
        {{"--console-port=65535", "--headless"}, true, 0, "", 0, 0, 65535},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        LaunchOptions options;
        std::string error;
        ASSERT_TRUE(Launcher::parseCommandLine(c.arguments, &options, &error)) << error;
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.frames, c.frames);
        EXPECT_EQ(options.screenshot, c.screenshot);
        EXPECT_EQ(options.width, c.width);
        EXPECT_EQ(options.height, c.height);
        EXPECT_EQ(options.consolePort, c.consolePort);
    }
}

struct BadOption
{
    std::vector<std::string> arguments;
    const char* message;
};

// Frames must be 1 to 1000000, sides 1 to 16384 and ports 0 to 65535; an empty value after "=" is
// reported as bad, not as missing.
const BadOption kBadOptions[] = {
    {{"--frames", "0"}, "--frames needs a whole number from 1 to 1000000, not '0'"},
    {{"--frames", "x"}, "--frames needs a whole number from 1 to 1000000, not 'x'"},
    {{"--frames", "-3"}, "--frames needs a whole number from 1 to 1000000, not '-3'"},
    {{"--frames", "1000001"}, "--frames needs a whole number from 1 to 1000000, not '1000001'"},
    {{"--frames=", "--headless"}, "--frames needs a whole number from 1 to 1000000, not ''"},
    {{"--frames"}, "--frames needs a value"},
    {{"--window-size", "0x5"}, "--window-size needs WIDTHxHEIGHT with sides from 1 to 16384, not '0x5'"},
    {{"--window-size", "99999x1"},
     "--window-size needs WIDTHxHEIGHT with sides from 1 to 16384, not '99999x1'"},
    {{"--window-size", "480"}, "--window-size needs WIDTHxHEIGHT with sides from 1 to 16384, not '480'"},
    {{"--window-size", "4x5x6"}, "--window-size needs WIDTHxHEIGHT with sides from 1 to 16384, not '4x5x6'"},
    {{"--window-size"}, "--window-size needs a value"},
    {{"--console-port", "65536"}, "--console-port needs a port from 0 to 65535, not '65536'"},
    {{"--console-port", "-1"}, "--console-port needs a port from 0 to 65535, not '-1'"},
    {{"--console-port=x"}, "--console-port needs a port from 0 to 65535, not 'x'"},
    {{"--console-port"}, "--console-port needs a value"},
    {{"--screenshot"}, "--screenshot needs a value"},
    {{"--screenshot="}, "--screenshot needs a file path"},
    {{"--headless=yes"}, "--headless takes no value"},
    {{"--fullscreen"}, "unknown option '--fullscreen'"},
    {{"game.plist"}, "unexpected argument 'game.plist'"},
};

TEST(LauncherOptionsTest, BadCommandLinesSayWhatIsWrong)
{
    for (const BadOption& c : kBadOptions)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        LaunchOptions options;
        // A sentinel: on failure the parser must leave the options untouched, even when an earlier
        // argument was valid.
        options.frames = 77;
        std::string error;
        EXPECT_FALSE(Launcher::parseCommandLine(c.arguments, &options, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(options.frames, 77) << "nothing is taken from a bad command line";
    }
}

TEST(LauncherOptionsTest, TheDefaultWindowFitsTheWorkAreaKeepingItsProportions)
{
    struct Case
    {
        int areaWidth, areaHeight, width, height;
    };
    // The design size is 480x852. A 1366x700 area gives height 700 and width 480*700/852, about
    // 394.4, so 394. A 400x2000 area gives width 400 and height 852*400/480, which is 710. A
    // larger area or a 0x0 one keeps 480x852.
    const Case cases[] = {
        {1280, 1024, 480, 852}, {480, 852, 480, 852}, {0, 0, 480, 852},
        {1366, 700, 394, 700},  {400, 2000, 400, 710}, {240, 426, 240, 426},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight));
        int width = 0;
        int height = 0;
        e2d::WindowView::fitToArea(480, 852, c.areaWidth, c.areaHeight, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// ---------------------------------------------------------------------------------------------
// The smoke program on the command line

/** The smoke program's name, as it names itself in its lines. */
const std::string kProgram = "e2d_smoke";

/** Runs the smoke program with the arguments; `env` sets (or, with a null value, removes)
 *  environment variables of the child. */
ProgramRun runSmoke(const std::vector<std::string>& arguments,
                    const std::map<std::string, const char*>& env = {})
{
    // runProgram applies env to the child only, leaving this process's environment as it is.
    return runProgram(E2D_SMOKE_PROGRAM, arguments, env);
}

using Rgba = std::array<std::uint8_t, 4>;

// The smoke program's test card: eight bars of 40 design points, and along the bottom quarter
// the same bars right to left.
const Rgba kBars[] = {
    {255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
    {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {128, 128, 128, 255},
};

// Bars are 40*scale pixels wide, and the band is 568/4 = 142 design points tall. At scale 1.5,
// bars are 60 wide and the band starts at 852 - 213 = 639, with y counting from the top. The first
// and last column of each bar are sampled at three rows above the band and two rows in it, where
// the colours run in reverse.
void expectTestCard(const Png& png, float scale)
{
    const int bar = static_cast<int>(40 * scale);
    const int bandTop = png.height - static_cast<int>(568 / 4 * scale);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE("bar " + std::to_string(i));
        const int left = i * bar;
        const int right = left + bar - 1;
        for (int y : {0, bandTop / 2, bandTop - 1})
        {
            EXPECT_EQ(png.at(left, y), kBars[i]) << "y " << y;
            EXPECT_EQ(png.at(right, y), kBars[i]) << "y " << y;
        }
        for (int y : {bandTop, png.height - 1})
        {
            EXPECT_EQ(png.at(left, y), kBars[7 - i]) << "y " << y;
            EXPECT_EQ(png.at(right, y), kBars[7 - i]) << "y " << y;
        }
    }
}

// Removing both variables leaves the child no display to open a window on.
const std::map<std::string, const char*> kNoDisplay = {{"DISPLAY", nullptr},
                                                       {"WAYLAND_DISPLAY", nullptr}};

// With no --window-size the screenshot is 480x852, a content scale of 1.5 over the 320x568 design.
// A second identical run must produce identical file bytes.
TEST(LauncherCommandLineTest, HeadlessFramesWriteAScreenshotOfTheWindowSizeWithTheBars)
{
    e2d_test::TempDir dir;
    const std::string first = dir.file("first.png");
    const ProgramRun run = runSmoke({"--headless", "--frames", "3", "--screenshot", first});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "e2d 1.0");
    EXPECT_EQ(out.back(),
              kProgram + ": done, 3 frames drawn headless, screenshot written to " + first);
    EXPECT_EQ(run.err, "");

    const Png png = readPng(first);
    ASSERT_EQ(png.width, 480);
    ASSERT_EQ(png.height, 852);
    expectTestCard(png, 1.5f);

    // The same run again gives the same bytes.
    const std::string second = dir.file("second.png");
    ASSERT_EQ(runSmoke({"--headless", "--frames", "3", "--screenshot", second}).exitCode, 0);
    const std::string a = e2d_test::readFile(first);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == e2d_test::readFile(second)) << "the two screenshots differ";
}

TEST(LauncherCommandLineTest, TheWindowSizeSetsTheFramebufferAndTheBarsFollowTheContentScale)
{
    e2d_test::TempDir dir;
    const std::string path = dir.file("big.png");
    // E2D_HEADLESS forces headless drawing even with a DISPLAY set, so the output must not mention
    // GLFW. At 640x1136 the scale is 2, giving 80-pixel bars and a band from row 852.
    const ProgramRun run = runSmoke({"--window-size=640x1136", "--frames=2", "--screenshot", path},
                             {{"E2D_HEADLESS", "1"}, {"DISPLAY", ":9999"}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("GLFW"), std::string::npos) << "E2D_HEADLESS never tries a window";
    const Png png = readPng(path);
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 1136);
    expectTestCard(png, 2.0f);
}

TEST(LauncherCommandLineTest, WithoutADisplayOrWithAFailingGlfwItDrawsHeadlessWithOneLine)
{
    struct Case
    {
        std::map<std::string, const char*> env;
        const char* line;
    };
    // With no display variables, or with a display that cannot be reached, the program falls back
    // to headless drawing and still exits 0.
    const Case cases[] = {
        {{{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"E2D_HEADLESS", nullptr}},
         "e2d: Launcher: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "drawing headless"},
        {{{"DISPLAY", ":9999"}, {"WAYLAND_DISPLAY", nullptr}, {"E2D_HEADLESS", nullptr}},
         "e2d: Launcher: GLFW could not start"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const ProgramRun run = runSmoke({"--frames", "1"}, c.env);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::vector<std::string> out = lines(run.out);
        // rfind with position 0 is a prefix test. Exactly one line must start with the expected
        // message and exactly one with the engine's "e2d: " prefix, so no other engine line is
        // printed.
        int matching = 0;
        int engineLines = 0;
        for (const std::string& line : out)
        {
            matching += line.rfind(c.line, 0) == 0 ? 1 : 0;
            engineLines += line.rfind("e2d: ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(matching, 1) << run.out;
        EXPECT_EQ(engineLines, 1) << run.out;
        EXPECT_EQ(out.back(), kProgram + ": done, 1 frame drawn headless") << run.out;
    }
}

TEST(LauncherCommandLineTest, BadOptionsExitWithTwoAndOneLine)
{
    for (const BadOption& c : kBadOptions)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Run without a display so a failure can only come from the options. Exit code 2 goes with
        // the one stderr line, and stdout holds only the version line.
        const ProgramRun run = runSmoke(c.arguments, kNoDisplay);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, kProgram + ": " + c.message + "\n");
        EXPECT_EQ(run.out, "e2d 1.0\n");
    }
}

TEST(LauncherCommandLineTest, AnUnwritableScreenshotExitsWithOneAndLeavesNoFile)
{
    e2d_test::TempDir dir;
    // A folder where the file should go: the rename over it fails after the image was written.
    const std::string folder = dir.file("taken");
    std::filesystem::create_directory(folder);
    const std::string missing = dir.file("no/such/folder/shot.png");
    for (const std::string& path : {folder, missing})
    {
        SCOPED_TRACE(path);
        const ProgramRun run = runSmoke({"--headless", "--frames", "1", "--screenshot", path});
        EXPECT_EQ(run.exitCode, 1);
        const std::vector<std::string> err = lines(run.err);
        ASSERT_EQ(err.size(), 1u) << run.err;
        // Only the start of the line is fixed; the system's reason follows the colon and space.
        EXPECT_EQ(err[0].rfind(kProgram + ": cannot write the screenshot " + path + ": ", 0), 0u)
            << err[0];
        EXPECT_EQ(run.out.find("done"), std::string::npos);
    }
    // The temporary folder must hold only the directory made above, and that directory must stay
    // empty.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"taken"}) << "no partial or temporary file";
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(LauncherCommandLineTest, WithoutAnEs2ContextItExitsWithOneAndSaysWhy)
{
    // Mesa held below ES 2.0 refuses the context the view asks for.
    const ProgramRun run = runSmoke({"--headless", "--frames", "1"},
                                  {{"MESA_GLES_VERSION_OVERRIDE", "1.1"}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, kProgram + ": the engine could not start (no OpenGL ES 2.0 view)\n");
    // The engine's own line goes to stdout while the smoke program's reason goes to stderr, so
    // each stream is checked separately.
    EXPECT_NE(run.out.find("e2d: OpenGL ES 2.O is required.\n"), std::string::npos) << run.out;
}

} // namespace
