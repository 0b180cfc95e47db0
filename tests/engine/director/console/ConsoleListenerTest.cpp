/*
 * Exercises the console's listening side. Covered are: no thread before a listen; a TCP listener
 * bound only to loopback, checked against the kernel's /proc/net tables; refusal of bad ports and
 * taken ports; forwarding of log lines to clients; the eight-client cap; and surviving peers that
 * stop reading or disconnect. LogLines captures the engine log through its line observer for the
 * lifetime of one object. SigpipeCounter replaces the SIGPIPE action while it exists, so the tests
 * can prove no such signal was raised.
 */
#include "ConsoleFixture.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/base/Log.h"

namespace {

using e2d_test::ConsoleFixture;
using e2d_test::eventually;
using e2d_test::prompt;
using e2d_test::readPrompted;
using e2d_test::readQuietly;
using e2d_test::readToEnd;
using e2d_test::writeAll;

using ConsoleListenerTest = ConsoleFixture;

// Each thread of this process has an entry under /proc/self/task. Names starting with '.' are
// skipped, which drops "." and "..". Gives 0 if the directory cannot be opened.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task"))
    {
        while (dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

/** A TCP connection to 127.0.0.1:port, or -1. */
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A socket whose connect fails is closed, so a failure leaks nothing.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The format uses four upper-case hex digits, as the /proc/net tables print ports. For example,
// 8080 becomes "1F90".
std::string hexPort(int port)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(port));
    return hex;
}

/** The local addresses ("0100007F:1F90" style) of the listening TCP sockets on `port`, each
 *  once: the tables are read in pieces, and sockets other processes open or close between two
 *  pieces may list one socket twice (no two sockets listen on one address and port). */
std::set<std::string> listeningAddresses(int port)
{
    // The suffix is ":" plus four hex digits, hence the five-character comparison below.
    const std::string wanted = ":" + hexPort(port);
    std::set<std::string> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"})
    {
        std::ifstream in(table);
        std::string line;
        // The first line of each table is a header and is skipped.
        std::getline(in, line);
        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // "0A" is the state the kernel prints for a listening socket. Both IPv4 and IPv6
            // tables are searched, so a wildcard or IPv6 listener on the port would also show up.
            if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted)
                found.insert(local);
        }
    }
    return found;
}

/** Collects the log lines of one test. */
class LogLines
{
public:
    LogLines()
    {
        // Lines may be logged from the console's own thread as well as the test's, hence the
        // mutex.
        e2d::setLogLineObserver([this](const char* line) {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.emplace_back(line);
        });
    }
    // The observer is removed before the object goes away, because the lambda captures `this`.
    ~LogLines() { e2d::setLogLineObserver(nullptr); }

    bool contains(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const std::string& line : _lines)
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// The counter is atomic because the signal handler increments it while the test thread reads it.
std::atomic<int> g_sigpipes{0};

/** Counts SIGPIPE instead of letting it end the process. */
class SigpipeCounter
{
public:
    SigpipeCounter()
    {
        g_sigpipes = 0;
        struct sigaction action{};
        action.sa_handler = [](int) { ++g_sigpipes; };
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, &_previous);
    }
    // Restores whatever SIGPIPE action was installed before this object.
    ~SigpipeCounter() { ::sigaction(SIGPIPE, &_previous, nullptr); }

private:
    struct sigaction _previous;
};

TEST_F(ConsoleListenerTest, AConsoleIsOffUntilAskedToListen)
{
    // Constructing a console must not start a thread; only listenOnPort may.
    const int before = threadCount();
    e2d::Console* idle = new e2d::Console();
    EXPECT_EQ(threadCount(), before);
    EXPECT_EQ(idle->getListeningPort(), -1);
    EXPECT_EQ(idle->getClientCount(), 0u);
    // Lines are not held for clients that do not exist.
    idle->log("nobody hears this\n");
    idle->release();
}

TEST_F(ConsoleListenerTest, ListensOnTheLoopbackAddressOnlyAndAnswers)
{
    LogLines lines;
    // Port 0 lets the system choose, and the chosen port is returned.
    const int port = console->listenOnPort(0);
    ASSERT_GT(port, 0);
    EXPECT_EQ(console->getListeningPort(), port);
    EXPECT_TRUE(lines.contains("Console: listening on 127.0.0.1:" + std::to_string(port)));
    EXPECT_EQ(listeningAddresses(port), std::set<std::string>{"0100007F:" + hexPort(port)});

    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readPrompted(fd), prompt());
    writeAll(fd, "version\ndebugmsg\n");
    EXPECT_EQ(readPrompted(fd), "e2d 1.0\n" + prompt());
    EXPECT_EQ(readPrompted(fd), "Debug message is: off\n" + prompt());
    // Two clients: the fixture's peer plus this TCP connection.
    EXPECT_TRUE(eventually([this] { return console->getClientCount() == 2; }));

    // A second listener is refused; the first goes on.
    EXPECT_EQ(console->listenOnPort(0), -1);
    writeAll(fd, "exit\n");
    // After exit the connection closes with no further output.
    EXPECT_EQ(readToEnd(fd), "");
    ::close(fd);
    EXPECT_TRUE(eventually([this] { return console->getClientCount() == 1; }));
}

TEST_F(ConsoleListenerTest, ABindFailureLogsAndTheGameRunsOn)
{
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 on loopback and reading the assigned port back gives a port that is
    // certainly taken.
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    LogLines lines;
    EXPECT_EQ(console->listenOnPort(port), -1);
    EXPECT_TRUE(lines.contains("Console: cannot listen on 127.0.0.1:" + std::to_string(port)));
    // Out-of-range ports are refused before any bind. Only 65536 is checked for its log line.
    EXPECT_EQ(console->listenOnPort(-1), -1);
    EXPECT_EQ(console->listenOnPort(65536), -1);
    EXPECT_TRUE(lines.contains("Console: port 65536 is out of range"));
    // After the failures, no listener is recorded.
    EXPECT_EQ(console->getListeningPort(), -1);
    ::close(taken);

    // The clients it has are served as before, and a later listen works.
    EXPECT_EQ(ask("version"), "e2d 1.0\n" + prompt());
    EXPECT_GT(console->listenOnPort(0), 0);
}

TEST_F(ConsoleListenerTest, PendingLogLinesGoToEveryClientOnce)
{
    // The log offers its lines to the console, as the director sets it up.
    e2d::Console* forwarding = console;
    // The console gets every log line, but passes lines on only while debugmsg is on.
    e2d::setLogLineObserver([forwarding](const char* line) { forwarding->log(line); });
    const int other = connect();
    ASSERT_EQ(readPrompted(other), prompt());

    // This line is logged while debugmsg is off and reaches neither client.
    e2d::log("before %s", "debugmsg");
    EXPECT_EQ(ask("debugmsg on"), prompt());
    e2d::log("line %d", 1);
    e2d::log("line %d", 2);
    const std::string expected = "line 1\nline 2\n";
    EXPECT_EQ(e2d_test::readUntil(peer, [&](const std::string& r) { return r.size() >= expected.size(); }),
              expected);
    // The second client never sent "debugmsg on" yet still receives the lines, so the switch
    // applies to all clients.
    EXPECT_EQ(e2d_test::readUntil(other, [&](const std::string& r) { return r.size() >= expected.size(); }),
              expected);

    // The listener's own lines travel the same way without holding anything up.
    for (int i = 0; i < 7; ++i)
        connect();
    // The fixture's peer, `other` and six more make eight clients, so the seventh new connection
    // is the ninth and is refused.
    const int refused = peers.back();
    EXPECT_EQ(readToEnd(refused), "The console serves 8 clients at most; try again later.\n");
    const std::string notice = e2d_test::readUntil(other, [](const std::string& r) {
        return r.find("turned away") != std::string::npos && r.back() == '\n';
    });
    EXPECT_NE(notice.find("Console: a connection was turned away"), std::string::npos) << notice;
    // The refusal is logged by the listener thread and forwarded like any other line to both
    // connected clients.
    EXPECT_EQ(e2d_test::readUntil(peer, [&notice](const std::string& r) { return r.size() >= notice.size(); }),
              notice);

    EXPECT_EQ(ask("debugmsg off"), prompt());
    e2d::log("after debugmsg off");
    EXPECT_EQ(readQuietly(other), std::string());
    e2d::setLogLineObserver(nullptr);
}

TEST_F(ConsoleListenerTest, LinesLoggedWithNobodyConnectedAreDropped)
{
    EXPECT_EQ(ask("debugmsg on"), prompt());
    writeAll(peer, "exit\n");
    EXPECT_EQ(readToEnd(peer), "");
    ASSERT_TRUE(eventually([this] { return console->getClientCount() == 0; }));

    console->log("lost line\n");
    const int next = connect();
    EXPECT_EQ(readPrompted(next), prompt());
    console->log("kept line\n");
    // "kept line\n" is exactly 10 bytes, so the read stops there. A dropped line sent earlier
    // would have shown up ahead of it.
    EXPECT_EQ(e2d_test::readUntil(next, [](const std::string& r) { return r.size() >= 10; }),
              "kept line\n");
}

TEST_F(ConsoleListenerTest, EightClientsAtMost)
{
    std::vector<int> clients{peer};
    // The fixture's peer is the first of the eight.
    for (int i = 1; i < 8; ++i)
    {
        clients.push_back(connect());
        EXPECT_EQ(readPrompted(clients.back()), prompt());
    }
    ASSERT_TRUE(eventually([this] { return console->getClientCount() == 8; }));
    const int ninth = connect();
    // The ninth gets one line and is then closed.
    EXPECT_EQ(readToEnd(ninth), "The console serves 8 clients at most; try again later.\n");
    for (int fd : clients)
        EXPECT_EQ(ask("version", fd), "e2d 1.0\n" + prompt());
}

TEST_F(ConsoleListenerTest, APeerThatStopsReadingRaisesNoSigpipe)
{
    SigpipeCounter counter;

    // The peer shuts its reading side first: the answer's send fails at once.
    const int deaf = connect();
    ASSERT_EQ(readPrompted(deaf), prompt());
    // With its read side shut, a send to this peer fails, and the console drops the client instead
    // of dying.
    ASSERT_EQ(::shutdown(deaf, SHUT_RD), 0);
    writeAll(deaf, "help\n");
    EXPECT_TRUE(eventually([this] { return console->getClientCount() == 1; }));

    // A TCP peer that closes in the middle of a long answer.
    const int port = console->listenOnPort(0);
    ASSERT_GT(port, 0);
    const int leaving = connectTo(port);
    ASSERT_GE(leaving, 0);
    EXPECT_EQ(readPrompted(leaving), prompt());
    std::string lines;
    // Two thousand help requests queue long answers, and the peer closes after reading only the
    // first 1000 bytes.
    for (int i = 0; i < 2000; ++i)
        lines += "help\n";
    writeAll(leaving, lines);
    EXPECT_GE(e2d_test::readUntil(leaving, [](const std::string& r) { return r.size() >= 1000; }).size(),
              1000u);
    ::close(leaving);
    EXPECT_TRUE(eventually([this] { return console->getClientCount() == 1; }));

    // Neither failed send may raise SIGPIPE.
    EXPECT_EQ(g_sigpipes.load(), 0);
    EXPECT_EQ(ask("version"), "e2d 1.0\n" + prompt());
}

TEST_F(ConsoleListenerTest, AClientThatNeverReadsIsClosedBeforeItsAnswersGrowWithoutBound)
{
    LogLines lines;
    const int silent = connect();
    ASSERT_EQ(readPrompted(silent), prompt());
    std::string many;
    for (int i = 0; i < 8000; ++i)
        many += "help\n";
    // The peer never reads, so answers pile up until the console closes it and logs why.
    writeAll(silent, many);
    EXPECT_TRUE(eventually([this] { return console->getClientCount() == 1; }));
    EXPECT_TRUE(lines.contains("does not read its answers; closed"));
    EXPECT_EQ(ask("version"), "e2d 1.0\n" + prompt());
}

TEST_F(ConsoleListenerTest, WorkQueuedBeforeTheConsoleWentAwayFindsItClosed)
{
    // The texture report is queued by "texture", and "fps" queues its query as well.
    console->setTextureCacheAccess({nullptr, []() { return std::string("report\n"); }});
    EXPECT_EQ(ask("texture"), prompt());
    writeAll(peer, "fps\n");
    settle();
    // The console is released while both pieces of work are still waiting, and the peer's
    // connection ends with no output.
    console->release();
    console = nullptr;
    EXPECT_EQ(readToEnd(peer), "");
    // The queued report and query run against a console that is gone: nothing is sent.
    runScheduler();
}

} // namespace
