// The real velmor executable played from its title to Anubis's first ending through its debug
// console: a store prepared with hearts enough, then scene graph, brain and taps in view pixels
// until the title is back after the run, and `director end`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/Value.h"
#include "core/io/Plist.h"
#include "screens/ChapterEndLayer.h"
#include "story/SaveDataManager.h"
#include "story/StageLayer.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"
#include "support/game/AnswerPlans.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/PlayBrain.h"
#include "support/game/VelmorProcess.h"

namespace {

using namespace e2d_test;

/** The text of a JSON string starting at `at` (just after its opening quote). */
std::string jsonString(const std::string& line, size_t at)
{
    std::string out;
    for (size_t i = at; i < line.size() && line[i] != '"'; ++i)
    {
        if (line[i] != '\\' || i + 1 >= line.size())
        {
            out += line[i];
            continue;
        }
        const char escaped = line[++i];
        if (escaped == 'u' && i + 4 < line.size())
        {
            const unsigned code = unsigned(std::stoul(line.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (code < 0x80)
                out += char(code);
            else if (code < 0x800)
                out += {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
            else
                out += {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)),
                        char(0x80 | (code & 0x3F))};
        }
        else
        {
            out += escaped == 'n' ? '\n' : escaped;
        }
    }
    return out;
}

/** The "event" of each line of analytics.jsonl, in order. */
std::vector<std::string> analyticsEvents(const std::string& file)
{
    std::vector<std::string> events;
    size_t start = 0;
    while (start < file.size())
    {
        size_t end = file.find('\n', start);
        if (end == std::string::npos)
            end = file.size();
        const std::string line = file.substr(start, end - start);
        start = end + 1;
        const size_t key = line.find("\"event\"");
        const size_t quote = key == std::string::npos ? key : line.find('"', line.find(':', key));
        if (quote != std::string::npos)
            events.push_back(jsonString(line, quote + 1));
    }
    return events;
}

/** The store's timers as the executable should find them: hearts enough for a run. */
void writeStore(const std::string& path)
{
    e2d::ValueMap store;
    store["TimersManager_hearts_slots"] = e2d::Value(40);
    store["TimersManager_hearts_max_slots"] = e2d::Value(5);
    // A missing start would make the timers anew, at five.
    store["TimersManager_hearts_seconds"] = e2d::Value("0");
    store["TimersManager_hearts_elapsed_seconds"] = e2d::Value("3600");
    writeFile(path, e2d::plist::writeXml(e2d::Value(store)));
}

TEST(ExecutableRun, VelmorPlaysAnubisFirstEndingThroughItsConsole)
{
    std::vector<AnswerPlan> plans;
    std::string error;
    ASSERT_TRUE(loadAnswerPlans(&plans, &error)) << error;
    const AnswerPlan* plan = nullptr;
    for (const AnswerPlan& p : plans)
    {
        if (p.ending == "anubis-19b")
            plan = &p;
    }
    ASSERT_NE(plan, nullptr);

    TempDir data;
    writeStore(data.path() + "/velmor/UserDefaults.plist");
    VelmorProcess velmor;
    const std::string pack = GameScreenFixture::generatedPack();
    const std::map<std::string, const char*> env = {
        {"E2D_RESOURCES", pack.c_str()}, {"XDG_DATA_HOME", data.path().c_str()},
        {"VELMOR_CONFIG_HOST", nullptr},    {"DISPLAY", nullptr},
        {"WAYLAND_DISPLAY", nullptr},       {"E2D_CONSOLE_PORT", nullptr}};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(velmor.start(VELMOR_PROGRAM,
                             {"--headless", "--window-size", "640x1136", "--frames", "1000000",
                              "--console-port", "0"},
                             env, data.file("velmor.log"), &error))
        << error;
    ASSERT_TRUE(velmor.connectConsole(60.0, &error)) << error;

    PlayBrain::Options options;
    options.newGame = true;
    options.answers = plan->answers;
    PlayBrain brain(options);
    ConsolePlay play;
    std::string failure;
    const bool played = playThroughConsole(velmor, brain, 2.0f, 568.0f, &play, &failure);
    ASSERT_TRUE(played) << failure << "\nlog (end):\n" << velmor.log().substr(velmor.log().size() > 4000 ? velmor.log().size() - 4000 : 0);
    const int status = velmor.wait(60.0);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("velmor played %s: %ld polls, %ld taps, %.1f s wall\n", plan->ending.c_str(),
                play.polls, play.taps, wall);
    EXPECT_EQ(status, 0) << velmor.log().substr(velmor.log().size() > 4000 ? velmor.log().size() - 4000 : 0);
    EXPECT_EQ(brain.answersGiven(), plan->answers.size());

    // The store the run left.
    const e2d::ValueMap store = e2d::plist::readMap(
        readFile(data.path() + "/velmor/UserDefaults.plist").data(),
        readFile(data.path() + "/velmor/UserDefaults.plist").size());
    auto number = [&store](const std::string& name) {
        auto found = store.find(SaveDataManager::makeKey(name));
        return found == store.end() ? -999 : found->second.asInt();
    };
    auto text = [&store](const std::string& name) {
        auto found = store.find(SaveDataManager::makeKey(name));
        return found == store.end() ? std::string("(none)") : found->second.asString();
    };
    EXPECT_EQ(number("ClearCount"), 1);
    EXPECT_EQ(number("Act_0"), 0);
    EXPECT_EQ(number("ActBranch_0"), -1);
    EXPECT_EQ(text("ActBranchRoute_0"), "");
    EXPECT_EQ(number("ConversationID_0"), 0);
    for (int route = 1; route <= 3; ++route)
        EXPECT_EQ(number("AlternativePoint_0_" + std::to_string(route)), 0) << route;

    // The analytics the desktop backend recorded: every chapter's end, then the ending.
    std::vector<std::string> expected;
    for (int act = 2; act <= plan->act; ++act)
        expected.push_back(ChapterEndLayer::chapterEventName(act, plan->route, ""));
    expected.push_back("CHAPTER_" + std::to_string(plan->act) + plan->letter + "_" +
                       StageLayer::routeName(plan->route));
    std::vector<std::string> chapters;
    for (const std::string& event : analyticsEvents(readFile(data.path() + "/velmor/analytics.jsonl")))
    {
        if (event.rfind("CHAPTER_", 0) == 0 || event.rfind("GAMEOVER:", 0) == 0)
            chapters.push_back(event);
    }
    EXPECT_EQ(chapters, expected);
}

} // namespace
