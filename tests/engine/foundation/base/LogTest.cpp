/*
 * Checks e2d::log by capturing what it writes to standard output. Each call prints "e2d: ", the
 * text and one line feed, and the text is cut at 16380 characters. Formatting uses the C locale
 * whatever the process locale is, lines from several threads stay whole, each finished line is
 * offered to an observer, and control characters are escaped so that one call gives one line.
 * StdoutCapture puts a temporary file behind standard output and puts the real one back in stop.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/base/Log.h"
#include "support/LocaleGuard.h"
#include "support/TempDir.h"

namespace {

/** Sends standard output into a file until stop(), then hands back what was written. */
class StdoutCapture
{
public:
    // _dir is declared before _path, so it is built first and _path can be taken from it.
    StdoutCapture() : _path(_dir.file("stdout.txt"))
    {
        // Flushing first keeps text buffered before the capture out of the file.
        std::fflush(stdout);
        // A duplicate of the real standard output is kept so that stop can restore it.
        _saved = dup(STDOUT_FILENO);
        int fd = open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The file now sits behind descriptor 1, so its own descriptor is no longer needed.
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~StdoutCapture() { stop(); }

    std::string stop()
    {
        // Only the first call restores standard output; later calls, such as the destructor's
        // after a test's own stop, just read the file again.
        if (_saved >= 0)
        {
            // Flushing makes everything written so far reach the file before it is read.
            std::fflush(stdout);
            dup2(_saved, STDOUT_FILENO);
            close(_saved);
            _saved = -1;
        }
        std::ifstream in(_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    e2d_test::TempDir _dir;
    std::string _path;
    int _saved = -1;
};

TEST(LogTest, PrintsOneLineCutAt16380Characters)
{
    struct Case
    {
        size_t length;
        size_t printed;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {16379, 16379}, {16380, 16380}, {16381, 16380},
                          {20000, 16380}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A letter every 101 characters makes a shifted or misplaced cut show up in the
        // comparison.
        for (size_t i = 0; i < c.length; i += 101)
            text[i] = static_cast<char>('A' + i % 26);

        StdoutCapture capture;
        e2d::log("%s", text.c_str());
        const std::string out = capture.stop();
        EXPECT_EQ(out, "e2d: " + text.substr(0, c.printed) + "\n");
    }
}

TEST(LogTest, FormatsArgumentsInTheCLocale)
{
    // The guard sets a locale that writes 1.5 as "1,5", as the final check shows.
    E2D_REQUIRE_COMMA_LOCALE(guard);
    StdoutCapture capture;
    e2d::log("%.1f", 1.5);
    e2d::log("%d apples, %s", 3, "ok");
    const std::string out = capture.stop();
    EXPECT_EQ(out, "e2d: 1.5\ne2d: 3 apples, ok\n");

    // The process locale is as it was.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");
}

TEST(LogTest, LinesFromSeveralThreadsStayWhole)
{
    const int threads = 8;
    const int linesEach = 40;
    // Longer than the stream's buffer, so a line takes more than one write.
    const size_t width = 9000;

    StdoutCapture capture;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([t, width] {
            const std::string body(width, static_cast<char>('a' + t));
            for (int i = 0; i < linesEach; ++i)
                e2d::log("%s", body.c_str());
        });
    }
    for (auto& w : workers)
        w.join();
    const std::string out = capture.stop();

    std::istringstream lines(out);
    std::string line;
    std::vector<int> perThread(threads, 0);
    int bad = 0;
    while (std::getline(lines, line))
    {
        // A whole line is the prefix followed by width copies of one thread's letter and nothing
        // else, so any interleaving breaks either the length or the uniformity.
        const bool whole = line.size() == width + 5 && line.compare(0, 5, "e2d: ") == 0 &&
                           line.find_first_not_of(line[5], 5) == std::string::npos &&
                           line[5] >= 'a' && line[5] < 'a' + threads;
        if (whole)
            perThread[line[5] - 'a']++;
        else
            bad++;
    }
    EXPECT_EQ(bad, 0);
    // Every thread's 40 lines arrive, none lost or merged.
    EXPECT_EQ(perThread, std::vector<int>(threads, linesEach));
}

TEST(LogTest, OffersEachFinishedLineToTheObserver)
{
    std::vector<std::string> offered;
    e2d::setLogLineObserver([&](const char* line) { offered.push_back(line); });
    StdoutCapture capture;
    e2d::log("first %d", 1);
    // Once the observer is removed, the next line is still printed but no longer offered.
    e2d::setLogLineObserver(nullptr);
    e2d::log("second");
    const std::string out = capture.stop();
    EXPECT_EQ(out, "e2d: first 1\ne2d: second\n");
    // The observer gets the line without the "e2d: " prefix but with its line feed.
    EXPECT_EQ(offered, std::vector<std::string>{"first 1\n"});
}

TEST(LogTest, ControlCharactersAreWrittenEscapedSoThatOneCallIsOneLine)
{
    struct Case
    {
        std::string text;
        std::string printed;
    };
    // A line feed in the text would start a forged second line, so it is printed as \n. Escape
    // sequences, DEL and a two-byte C1 control are escaped byte by byte, while a C2 followed by
    // DEL is no control, so the C2 stays.
    const Case cases[] = {
        {"answer: ok\ne2d: forged line", "answer: ok\\ne2d: forged line"},
        {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"a\r\tb\x7F", "a\\r\\tb\\x7F"},
        {"csi \xC2\x9B" "31m", "csi \\xC2\\x9B31m"},
        // What is not a control stays as it is: text, a backslash, U+00A0, U+0085's neighbours.
        {"中文 😀 a\\nb \xC2\xA0 \xC2\x7F", "中文 😀 a\\nb \xC2\xA0 \xC2\\x7F"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.printed);
        std::vector<std::string> offered;
        e2d::setLogLineObserver([&](const char* line) { offered.push_back(line); });
        StdoutCapture capture;
        e2d::log("%s", c.text.c_str());
        const std::string out = capture.stop();
        e2d::setLogLineObserver(nullptr);
        EXPECT_EQ(out, "e2d: " + c.printed + "\n");
        EXPECT_EQ(offered, std::vector<std::string>{c.printed + "\n"});
        // The same escaping for a text that goes into a line of another report.
        EXPECT_EQ(e2d::escapeControlCharacters(c.text), c.printed);
    }

    // A NUL in the formatted text is a control too.
    StdoutCapture capture;
    e2d::log("a%cb", 0);
    // %c with 0 puts a NUL in the middle, which is printed as \x00 instead of ending the text
    // there.
    EXPECT_EQ(capture.stop(), "e2d: a\\x00b\n");
    EXPECT_EQ(e2d::escapeControlCharacters(std::string("a\0b", 3)), "a\\x00b");
    // Outside the log no line length cuts it: every C1 control of a long text is escaped.
    std::string expected;
    for (int i = 0; i < 9000; ++i)
        expected += "\\xC2\\x85";
    std::string c1;
    for (int i = 0; i < 9000; ++i)
        c1 += "\xC2\x85";
    // 9000 two-byte controls become 72000 characters, far past the log's 16380 limit.
    EXPECT_EQ(e2d::escapeControlCharacters(c1), expected);
}

TEST(LogTest, EscapesAreCutWholeAt16380Characters)
{
    // 8190 line feeds fill the line exactly; one character more drops the last escape whole.
    for (size_t before : {0u, 1u})
    {
        SCOPED_TRACE(before);
        const std::string text = std::string(before, 'x') + std::string(9000, '\n');
        StdoutCapture capture;
        e2d::log("%s", text.c_str());
        const std::string out = capture.stop();
        std::string expected = "e2d: " + std::string(before, 'x');
        // Each line feed becomes two characters. With no prefix, 16380 / 2 = 8190 escapes fit;
        // with one x, 16379 / 2 leaves 8189 and a 16379-character line, because half an escape is
        // never printed.
        for (size_t i = 0; i < (16380 - before) / 2; ++i)
            expected += "\\n";
        EXPECT_EQ(out, expected + "\n");
    }
}

} // namespace
