/*
 * Checks which addresses UrlOpener lets through and how it starts xdg-open. Most tests install a
 * RecordingUrlOpener that records each start's argument list. An accepted address must be started
 * once as exactly {xdg-open, url} with nothing logged, and a refused one must start nothing and
 * log one "refused" line. The last two tests call setSpawner(nullptr) for the real starter, with
 * PATH pointed at a fake xdg-open script or at an empty folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/UrlOpener.h"
#include "support/FileHelpers.h"
#include "support/HangGuard.h"
#include "support/LogLines.h"
#include "support/TempDir.h"
#include "support/shell/RecordingUrlOpener.h"
#include "support/shell/ShellTestEnvironment.h"

namespace {

using namespace e2d_test;

TEST(UrlOpenerTest, OnlyPlainWebAddressesReachTheBrowserAsOneArgument)
{
    ShellStateReset reset;
    RecordingUrlOpener opener;
    // Accepted: http or https in any letter case with a host, even with shell metacharacters in
    // the path. Refused: other schemes, spaces, control characters, DEL, a missing host, an empty
    // string, and a 3000-character address over the limit.
    const struct
    {
        std::string url;
        bool opens;
    } cases[] = {
        {"https://example.org/app?id=1&x=%20", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"https://example.org/a;b$(touch${IFS}x)`id`", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://example.org/a b", false},
        {"https://example.org/a\nb", false},
        {"https://example.org/a\tb", false},
        {std::string("https://example.org/\x7f"), false},
        {"https://" + std::string(3000 - 8, 'a'), false},
        {"https:///path", false},
        {"https://", false},
        {"ftp://example.org/file", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url.substr(0, 60));
        LogLines log;
        const std::size_t before = opener.starts().size();
        EXPECT_EQ(UrlOpener::open(c.url), c.opens);
        if (c.opens)
        {
            ASSERT_EQ(opener.starts().size(), before + 1);
            EXPECT_EQ(opener.starts().back(), (std::vector<std::string>{"xdg-open", c.url}));
            EXPECT_TRUE(log.lines().empty()) << log.joined();
        }
        else
        {
            EXPECT_EQ(opener.starts().size(), before) << "nothing is started";
            ASSERT_EQ(log.lines().size(), 1u) << log.joined();
            EXPECT_EQ(log.countContaining("open URL: refused"), 1);
        }
    }
    // The limit itself is allowed.
    EXPECT_TRUE(UrlOpener::isAcceptable("https://" + std::string(UrlOpener::kMaxLength - 8, 'a')));
    EXPECT_FALSE(
        UrlOpener::isAcceptable("https://" + std::string(UrlOpener::kMaxLength - 7, 'a')));
}

TEST(UrlOpenerTest, AFailedStartIsOneLine)
{
    ShellStateReset reset;
    RecordingUrlOpener opener;
    // Every start fails, so open returns false and the failure is one log line.
    opener.setFailStarts(true);
    LogLines log;
    EXPECT_FALSE(UrlOpener::open("https://example.org/"));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_EQ(log.countContaining("open URL: xdg-open cannot be started"), 1);
}

/** A folder with an "xdg-open" that writes its argument count and arguments to a file. */
struct FakeBrowser
{
    TempDir dir;
    std::string output = dir.file("arguments");

    FakeBrowser()
    {
        const std::string script = dir.file("xdg-open");
        // Writes the argument count, then each argument on its own line, to a .tmp file and
        // renames it, so the output file only ever appears complete.
        writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + output + ".tmp\"\n"
                          "mv \"" + output + ".tmp\" \"" + output + "\"\n");
        ::chmod(script.c_str(), 0755);
    }

    std::string waitForArguments() const
    {
        struct stat st;
        // Polls with eventually until the file exists. If it never appears, the empty result makes
        // the comparison fail instead of hanging.
        if (!e2d_test::eventually([&] { return ::stat(output.c_str(), &st) == 0; }))
            return std::string();
        return readFile(output);
    }
};

TEST(UrlOpenerTest, TheRealStarterPassesTheAddressUntouchedWithoutAShell)
{
    ShellStateReset reset;
    FakeBrowser browser;
    // The fake comes first; the shell's own tools stay reachable for the script.
    ScopedEnv path("PATH", browser.dir.path() + ":/usr/bin:/bin");
    UrlOpener::setSpawner(nullptr);
    // Quotes, backticks, $( ), |, & and * would all be acted on by a shell. The expected output
    // "1" followed by the url shows one untouched argument.
    const std::string url = "https://example.org/a;b$(id)`id`'\"|&*";
    LogLines log;
    EXPECT_TRUE(UrlOpener::open(url));
    EXPECT_EQ(browser.waitForArguments(), "1\n" + url + "\n");
    EXPECT_TRUE(log.lines().empty()) << log.joined();
}

TEST(UrlOpenerTest, NoBrowserOnThePathIsOneLine)
{
    ShellStateReset reset;
    TempDir empty;
    // With an empty folder as the whole PATH there is no xdg-open to find, so the real starter
    // fails.
    ScopedEnv path("PATH", empty.path());
    UrlOpener::setSpawner(nullptr);
    LogLines log;
    EXPECT_FALSE(UrlOpener::open("https://example.org/"));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_EQ(log.countContaining("open URL: xdg-open cannot be started"), 1) << log.joined();
}

} // namespace
