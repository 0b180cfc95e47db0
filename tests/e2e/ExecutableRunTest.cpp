// The real velmor executable played from its title to Anubis's first ending through its debug
// console: a store prepared with hearts enough, then scene graph, brain and taps in view pixels
// until the title is back after the run, and `director end`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"
#include "screens/ChapterEndLayer.h"
#include "story/SaveDataManager.h"
#include "story/StageLayer.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"
#include "support/game/AnswerPlans.h"
#include "support/game/GameScreenFixture.h"
#include "support/game/PlayBrain.h"
#include "support/game/VelmorProcess.h"
#include "support/shell/AnalyticsEvents.h"

namespace {

using namespace e2d_test;

/** The last part of the program's log, for failure messages. */
std::string logEnd(const VelmorProcess& process)
{
    // Keeps only the last 4000 characters, so a shorter log is returned whole.
    const std::string log = process.log();
    return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

TEST(ExecutableRun, VelmorPlaysAnubisFirstEndingThroughItsConsole)
{
    std::vector<AnswerPlan> plans;
    std::string error;
    ASSERT_TRUE(loadAnswerPlans(&plans, &error)) << error;
    // The plan is found by its ending's name; if several plans share it, the last one wins.
    const AnswerPlan* plan = nullptr;
    for (const AnswerPlan& p : plans)
    {
        if (p.ending == "anubis-19b")
            plan = &p;
    }
    ASSERT_NE(plan, nullptr);

    TempDir data;
    // The store is written before the start, so the run never waits for hearts.
    ASSERT_TRUE(writeStoreWithHearts(data.path()));
    VelmorProcess velmor;
    const std::string pack = GameScreenFixture::generatedPack();
    // The pack and the data folder come from the environment, so the store and the analytics file
    // the checks below read both land under data.path() + "/velmor".
    const std::map<std::string, const char*> env = {
        {"E2D_RESOURCES", pack.c_str()}, {"XDG_DATA_HOME", data.path().c_str()},
        {"VELMOR_CONFIG_HOST", nullptr},    {"DISPLAY", nullptr},
        {"WAYLAND_DISPLAY", nullptr},       {"E2D_CONSOLE_PORT", nullptr}};
    // The clock starts before launch, so the wall time printed below includes start-up and the
    // console's connection.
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
    ASSERT_TRUE(played) << failure << "\nlog (end):\n" << logEnd(velmor);
    // Playing ends with the title shown again, and the program then has up to 60 seconds to exit;
    // its status is checked only after the timings are printed.
    const int status = velmor.wait(60.0);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("velmor played %s: %ld polls, %ld taps, %.1f s wall (%.1f s waiting for the "
                "console, %.1f s in the brain)\n",
                plan->ending.c_str(), play.polls, play.taps, wall, play.consoleSeconds,
                play.brainSeconds);
    EXPECT_EQ(status, 0) << logEnd(velmor);
    // Equal counts mean the brain used every answer of the plan, no fewer.
    EXPECT_EQ(brain.answersGiven(), plan->answers.size());

    // The store the run left.
    const std::string storeText = readFile(data.path() + "/velmor/UserDefaults.plist");
    const e2d::ValueMap store = e2d::plist::readMap(storeText.data(), storeText.size());
    // A missing record reads as -999, which no expectation below accepts, so absence is never
    // mistaken for 0 or -1.
    auto number = [&store](const std::string& name) {
        auto found = store.find(SaveDataManager::makeKey(name));
        return found == store.end() ? -999 : found->second.asInt();
    };
    // A missing record reads as "(none)", so it fails the comparison with the empty route below.
    auto text = [&store](const std::string& name) {
        auto found = store.find(SaveDataManager::makeKey(name));
        return found == store.end() ? std::string("(none)") : found->second.asString();
    };
    // After one clear, slot 0 is expected back at its start: act 0, branch -1, no route letter,
    // conversation 0, and no points on any of the three routes.
    EXPECT_EQ(number("ClearCount"), 1);
    EXPECT_EQ(number("Act_0"), 0);
    EXPECT_EQ(number("ActBranch_0"), -1);
    EXPECT_EQ(text("ActBranchRoute_0"), "");
    EXPECT_EQ(number("ConversationID_0"), 0);
    for (int route = 1; route <= 3; ++route)
        EXPECT_EQ(number("AlternativePoint_0_" + std::to_string(route)), 0) << route;

    // The analytics the desktop backend recorded: every chapter's end, then the ending.
    std::vector<std::string> expected;
    // The expected sequence is the chapter-end event of each act from 2 through the plan's act,
    // then the ending's name built from act, letter and route; a plan at act 1 expects only the
    // ending.
    for (int act = 2; act <= plan->act; ++act)
        expected.push_back(ChapterEndLayer::chapterEventName(act, plan->route, ""));
    expected.push_back("CHAPTER_" + std::to_string(plan->act) + plan->letter + "_" +
                       StageLayer::routeName(plan->route));
    std::vector<std::string> events;
    ASSERT_TRUE(readAnalyticsEvents(data.path() + "/velmor/analytics.jsonl", &events, &error))
        << error;
    std::vector<std::string> chapters;
    for (const std::string& event : events)
    {
        // rfind at position 0 tests for a prefix; other events are dropped, but any game over
        // stays in the list and breaks the in-order comparison.
        if (event.rfind("CHAPTER_", 0) == 0 || event.rfind("GAMEOVER:", 0) == 0)
            chapters.push_back(event);
    }
    EXPECT_EQ(chapters, expected);
}

} // namespace
