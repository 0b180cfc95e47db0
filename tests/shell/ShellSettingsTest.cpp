/*
 * Checks ShellSettings: which host options are accepted and what host name each gives, which hosts
 * count as loopback, how the player options are read from the environment when shell state is
 * reset, and the default limits and identifier lengths.
 */
#include <gtest/gtest.h>

#include "base/ShellSettings.h"
#include "support/LogLines.h"
#include "support/TempDir.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;

// Valid options are a name or an IPv4 address with an optional port from 1 to 65535, or an IPv6
// address in brackets with an optional port. For a valid option, hostName gives the host without
// port or brackets; for anything else it gives "".
TEST(ShellSettingsTest, HostOptionsAreHostAndPortOnly)
{
    struct Case
    {
        const char* option;
        bool valid;
        const char* host;
    };
    const Case cases[] = {
        {"config.example.com", true, "config.example.com"},
        {"127.0.0.1:8080", true, "127.0.0.1"},
        {"localhost:1", true, "localhost"},
        {"a-b.c:65535", true, "a-b.c"},
        {"[::1]:443", true, "::1"},
        {"[fe80::1]", true, "fe80::1"},
        {"", false, ""},
        {"host:0", false, ""},
        {"host:65536", false, ""},
        {"host:", false, ""},
        {":80", false, ""},
        {"host:80:81", false, ""},
        {"host/path", false, ""},
        {"user@host", false, ""},
        {"https://host", false, ""},
        {"host name", false, ""},
        {"host;rm -rf", false, ""},
        {"[::1", false, ""},
        {"[]:80", false, ""},
        {"[::1]x", false, ""},
        {"::1", false, ""},
        {"h\xC3\xA9st", false, ""},
        {"host:8O", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(ShellSettings::isValidHostOption(c.option), c.valid);
        EXPECT_EQ(ShellSettings::hostName(c.option), c.host);
    }
    EXPECT_TRUE(ShellSettings::isLoopbackHost("127.0.0.1:9"));
    EXPECT_TRUE(ShellSettings::isLoopbackHost("[::1]:9"));
    EXPECT_TRUE(ShellSettings::isLoopbackHost("localhost"));
    EXPECT_FALSE(ShellSettings::isLoopbackHost("127.0.0.2"));
    EXPECT_FALSE(ShellSettings::isLoopbackHost("localhost.example.com"));
}

TEST(ShellSettingsTest, PlayerOptionsComeFromTheEnvironment)
{
    {
        ScopedEnv host("VELMOR_CONFIG_HOST", "127.0.0.1:8443");
        ScopedEnv gameCenter("VELMOR_GAMECENTER", "0");
        // The reset comes after the variables are set, so get() reads them afresh.
        ShellStateReset reset;
        EXPECT_EQ(ShellSettings::get().getConfigHost(), "127.0.0.1:8443");
        EXPECT_FALSE(ShellSettings::get().gameCenterEnabled);
    }
    {
        LogLines log;
        ScopedEnv host("VELMOR_CONFIG_HOST", "evil.example.com/../x");
        ScopedEnv gameCenter("VELMOR_GAMECENTER", "1");
        ShellStateReset reset;
        // A host that is not HOST[:PORT] leaves the configuration host empty, while the other
        // option still applies.
        EXPECT_EQ(ShellSettings::get().getConfigHost(), "");
        EXPECT_TRUE(ShellSettings::get().gameCenterEnabled);
        EXPECT_EQ(log.countContaining("configuration host is not HOST[:PORT]"), 1)
            << log.joined();
        // The refused value is not repeated into the log.
        EXPECT_EQ(log.countContaining("evil"), 0);
    }
}

TEST(ShellSettingsTest, DefaultsAreInTheirClientsFormats)
{
    ShellStateReset reset;
    const ShellSettings& settings = ShellSettings::get();
    EXPECT_EQ(settings.limits.connectTimeoutMs, 5000);
    EXPECT_EQ(settings.limits.totalTimeoutMs, 15000);
    EXPECT_EQ(settings.limits.maxBodyBytes, 65536u);
    EXPECT_EQ(settings.videoLengthSeconds, 5.0);
    // The identifier defaults are checked only by length.
    EXPECT_EQ(settings.ids.analyticsKey.size(), 20u);
    EXPECT_EQ(settings.ids.networkNApiKey.size(), 40u);
    EXPECT_EQ(settings.ids.videoMMediaId.size(), 33u);
    EXPECT_EQ(settings.ids.adDialogMediaCode.size(), 15u);
    const std::string page = settings.storePageAddress();
    // The store page must end in "id" followed by the store id, so the substring starts that many
    // characters plus two from the end.
    EXPECT_EQ(page.substr(page.size() - settings.storeId.size() - 2), "id" + settings.storeId);
}

} // namespace
