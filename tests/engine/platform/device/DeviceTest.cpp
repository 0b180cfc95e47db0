/*
 * Tests device DPI lookup and message boxes. Device::getDPI asks the installed provider, or the
 * headless default that honours the E2D_DPI variable, once and caches the answer; setDPIProvider
 * resets the provider and the cache. DPIProvider::headless reads the variable on every call and
 * accepts only plain decimal values from 1 to 10000. fromMonitorSize turns pixels and millimetres
 * into dots per inch. MessageBox goes to an installed handler, or else writes one log line.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Device.h"
#include "platform/linux/DPIProvider.h"
#include "support/GLFixture.h"
#include "support/TempDir.h"

namespace {

using e2d::Device;
using e2d::DPIProvider;

/** Each test starts and ends with the default provider and nothing cached. */
class DeviceDPITest : public ::testing::Test
{
protected:
    // An empty function restores the default provider and clears the cached answer, so no test
    // inherits another's DPI.
    void SetUp() override { Device::setDPIProvider({}); }
    void TearDown() override { Device::setDPIProvider({}); }
};

TEST_F(DeviceDPITest, HeadlessIsTheDoubleDensityPhoneAndComputedOnce)
{
    // An empty value counts as no override, so the headless default of 326 applies.
    e2d_test::ScopedEnv noOverride("E2D_DPI", "");
    EXPECT_EQ(Device::getDPI(), 326);
    // The environment is read once: a later change does not reach the cached answer.
    e2d_test::ScopedEnv override("E2D_DPI", "200");
    EXPECT_EQ(Device::getDPI(), 326);
}

TEST_F(DeviceDPITest, EnvironmentOverridesTheHeadlessAnswerOnce)
{
    e2d_test::ScopedEnv override("E2D_DPI", "200");
    EXPECT_EQ(Device::getDPI(), 200);
    e2d_test::ScopedEnv later("E2D_DPI", "400");
    EXPECT_EQ(Device::getDPI(), 200);
}

TEST_F(DeviceDPITest, UnreadableOverridesFallBackTo326)
{
    // Rejected in turn: letters, trailing letters, zero, a sign, leading space, a value above
    // 10000, and one that overflows. Each falls back to 326, while exactly 10000 is accepted.
    for (const char* text :
         {"abc", "12abc", "0", "-5", "+7", " 7", "10001", "99999999999999999999"})
    {
        SCOPED_TRACE(text);
        e2d_test::ScopedEnv override("E2D_DPI", text);
        EXPECT_EQ(DPIProvider::headless(), 326);
    }
    e2d_test::ScopedEnv largest("E2D_DPI", "10000");
    EXPECT_EQ(DPIProvider::headless(), 10000);
}

// The provider runs once and its answer is cached; installing another clears the cache, so 96 is
// returned.
TEST_F(DeviceDPITest, InstalledProviderIsAskedOnceUntilReplaced)
{
    int calls = 0;
    Device::setDPIProvider([&calls] {
        ++calls;
        return 144;
    });
    EXPECT_EQ(Device::getDPI(), 144);
    EXPECT_EQ(Device::getDPI(), 144);
    EXPECT_EQ(calls, 1);

    Device::setDPIProvider([] { return 96; });
    EXPECT_EQ(Device::getDPI(), 96);
}

TEST(DPIProviderTest, MonitorDensityFromPixelsAndMillimetres)
{
    struct Case
    {
        int pixels;
        int millimetres;
        int dpi;
    };
    // dpi = pixels × 25.4 / mm, truncated: 1920 / (508 / 25.4) = 96. Missing, negative or absurd
    // sizes give 96.
    const Case cases[] = {
        {1920, 508, 96},    // 20 inches
        {3840, 600, 162},   // 162.56 truncated
        {2560, 0, 96},      // size unknown
        {0, 300, 96},       // mode unknown
        {1920, -3, 96},
        {1920, 1, 96},      // a bogus size, beyond any real screen
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pixels) + " px, " + std::to_string(c.millimetres) + " mm");
        EXPECT_EQ(DPIProvider::fromMonitorSize(c.pixels, c.millimetres), c.dpi);
    }
}

class MessageBoxTest : public ::testing::Test
{
protected:
    void TearDown() override { e2d::setMessageBoxHandler({}); }
};

TEST_F(MessageBoxTest, HandlerGetsBothTextsAndNulls)
{
    struct Seen
    {
        std::string msg;
        std::string title;
        bool msgNull;
        bool titleNull;
    };
    std::vector<Seen> seen;
    // Nulls reach the handler as they were passed; the lambda turns them into "" and records
    // separately that they were null.
    e2d::setMessageBoxHandler([&seen](const char* msg, const char* title) {
        seen.push_back({msg ? msg : "", title ? title : "", msg == nullptr, title == nullptr});
    });

    e2d::MessageBox("体力不足。", "お知らせ");
    e2d::MessageBox("only the message", nullptr);
    e2d::MessageBox(nullptr, nullptr);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].msg, "体力不足。");
    EXPECT_EQ(seen[0].title, "お知らせ");
    EXPECT_FALSE(seen[0].msgNull || seen[0].titleNull);
    EXPECT_EQ(seen[1].msg, "only the message");
    EXPECT_TRUE(seen[1].titleNull);
    EXPECT_FALSE(seen[1].msgNull);
    EXPECT_TRUE(seen[2].msgNull && seen[2].titleNull);
}

// With no handler installed, each call logs one line holding both texts, and a call with two nulls
// still logs one.
TEST_F(MessageBoxTest, DefaultLogsOneLineWithBoth)
{
    e2d_test::LogLines log;
    e2d::MessageBox("体力不足。", "お知らせ");
    ASSERT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_NE(log.lines()[0].find("体力不足。"), std::string::npos);
    EXPECT_NE(log.lines()[0].find("お知らせ"), std::string::npos);

    e2d::MessageBox(nullptr, nullptr);
    EXPECT_EQ(log.lines().size(), 2u) << log.joined();
}

} // namespace
