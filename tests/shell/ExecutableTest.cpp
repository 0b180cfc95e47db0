// The program itself, run as a player runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <iostream>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"
#include "story/SaveDataManager.h"
#include "support/FileHelpers.h"
#include "support/HangGuard.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/game/PackOverlay.h"
#include "support/game/VelmorProcess.h"

namespace {

using namespace e2d_test;

/** velmor on the generated pack, with a data folder of the test's own, offline. */
class ExecutableTest : public ::testing::Test
{
protected:
    /** The environment of velmor's runs: `env` over the pack, the data folder and no display. */
    std::map<std::string, const char*> environment(
        std::map<std::string, const char*> env = {}) const
    {
        env.emplace("E2D_RESOURCES", VELMOR_PACK_DIR);
        env.emplace("XDG_DATA_HOME", data.path().c_str());
        env.emplace("VELMOR_CONFIG_HOST", nullptr);
        env.emplace("DISPLAY", nullptr);
        env.emplace("WAYLAND_DISPLAY", nullptr);
        return env;
    }

    ProgramRun velmor(const std::vector<std::string>& arguments,
                      std::map<std::string, const char*> env = {},
                      const std::function<void(pid_t)>& whileRunning = nullptr)
    {
        return runProgram(VELMOR_PROGRAM, arguments, environment(std::move(env)), whileRunning);
    }

    std::string dataFile(const std::string& name) const
    {
        return data.path() + "/velmor/" + name;
    }

    TempDir data;
    TempDir out;
};

TEST_F(ExecutableTest, HelpListsTheOptions)
{
    const ProgramRun run = velmor({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    for (const char* option : {"--headless", "--frames N", "--screenshot PATH",
                               "--window-size WxH", "--console-port N",
                               "--config-host HOST[:PORT]", "--help"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_NE(run.out.find("Usage: velmor"), std::string::npos) << run.out;
}

TEST_F(ExecutableTest, BadOptionsExitWithTwoAndOneLine)
{
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--frame", "3"}, "velmor: unknown option '--frame'\n"},
        {{"--config-host"}, "velmor: --config-host needs a value\n"},
        {{"--config-host", "bad host"},
         "velmor: --config-host needs HOST[:PORT] (a host name or an address in brackets, port 1 "
         "to 65535), not 'bad host'\n"},
        {{"--config-host=127.0.0.1:99999"},
         "velmor: --config-host needs HOST[:PORT] (a host name or an address in brackets, port 1 "
         "to 65535), not '127.0.0.1:99999'\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ProgramRun run = velmor(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(ExecutableTest, WithoutAContentPackItSaysWhereItLookedAndExitsWithOne)
{
    TempDir empty;
    const ProgramRun run = velmor({"--headless", "--frames", "1"},
                                  {{"E2D_RESOURCES", empty.path().c_str()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "velmor: no content pack at " + empty.path() + " (scripts/play builds one)\n");
    EXPECT_EQ(run.out, "");
    struct stat st;
    EXPECT_NE(::stat(dataFile("analytics.jsonl").c_str(), &st), 0) << "nothing started";
}

TEST_F(ExecutableTest, ADamagedPackIsNamedAtLaunchAndExitsWithOne)
{
    const std::string sheet = "images/title_gameimage.png";
    const std::string bytes = readFile(std::string(VELMOR_PACK_DIR) + "/" + sheet);
    ASSERT_GT(bytes.size(), 1000u);
    PackOverlay pack(VELMOR_PACK_DIR);
    ASSERT_TRUE(pack.writeFile(sheet, bytes.substr(0, 1000)));
    const ProgramRun run = velmor({"--headless", "--frames", "1"},
                                  {{"E2D_RESOURCES", pack.root().c_str()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "velmor: the content pack at " + pack.root() + " is damaged: " + sheet +
                           " has 1000 bytes instead of " + std::to_string(bytes.size()) +
                           " (scripts/play builds it again)\n");
    EXPECT_EQ(run.out, "");
    struct stat st;
    EXPECT_NE(::stat(dataFile("analytics.jsonl").c_str(), &st), 0) << "nothing started";
}

TEST_F(ExecutableTest, AHeadlessRunDrawsTheTitleTheSameEveryTime)
{
    const std::string first = out.file("title.png");
    const ProgramRun run = velmor({"--headless", "--frames", "90", "--screenshot", first});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(lines(run.out).back(),
              "velmor: done, 90 frames drawn headless, screenshot written to " + first);
    const Png png = readPng(first);
    ASSERT_EQ(png.width, 480);
    ASSERT_EQ(png.height, 852);
    // The title screen: its night sky (darker towards the top), the name's badge and the sand.
    const struct
    {
        int x;
        int y;
        std::array<std::uint8_t, 4> colour;
    } points[] = {
        {240, 100, {26, 34, 67, 255}},
        {20, 300, {31, 48, 89, 255}},
        {240, 520, {38, 42, 82, 255}},
        {20, 840, {236, 214, 160, 255}},
        {460, 840, {236, 214, 160, 255}},
    };
    for (const auto& p : points)
    {
        const std::array<std::uint8_t, 4> at = png.at(p.x, p.y);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(at[c], p.colour[c], 2) << "(" << p.x << ", " << p.y << ") channel " << c;
    }

    const std::string second = out.file("again.png");
    ASSERT_EQ(velmor({"--headless", "--frames", "90", "--screenshot", second}).exitCode, 0);
    const std::string a = readFile(first);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == readFile(second)) << "the two screenshots differ";

    // The shell's records of the two launches.
    const std::string analytics = readFile(dataFile("analytics.jsonl"));
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), '\n'), 2) << analytics;
    const std::string store = readFile(dataFile("UserDefaults.plist"));
    EXPECT_NE(store.find("<key>LaunchCount</key>\n\t<integer>2</integer>"), std::string::npos)
        << store;
}

/** Waits (real time) until the file exists. */
bool waitForFile(const std::string& path)
{
    struct stat st;
    return e2d_test::eventually([&] { return ::stat(path.c_str(), &st) == 0; });
}

TEST_F(ExecutableTest, SigintAndSigtermCloseAsTheWindowDoes)
{
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        std::remove(dataFile("analytics.jsonl").c_str());
        bool started = false;
        const ProgramRun run = velmor({"--headless", "--frames", "1000000"}, {}, [&](pid_t child) {
            // The root view controller has started analytics: the launch road is done.
            started = waitForFile(dataFile("analytics.jsonl"));
            ::kill(child, signal);
        });
        EXPECT_TRUE(started);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::vector<std::string> out = lines(run.out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().rfind("velmor: done, ", 0), 0u) << out.back();
    }
}

/** A number of the store file; -1 when it or the store is missing. */
int storedInt(const std::string& storePath, const std::string& key)
{
    const std::string bytes = readFile(storePath);
    const e2d::ValueMap store = e2d::plist::readMap(bytes.data(), bytes.size());
    const auto found = store.find(key);
    return found == store.end() ? -1 : found->second.asInt();
}

/** Whether the child has ended; it is left for its waiter to reap. */
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

/** For runProgram, a hang guard only: a run still going after it is killed. */
void killIfHung(pid_t child)
{
    if (!eventually([&] { return hasEnded(child); }))
        ::kill(child, SIGKILL);
}

/** How long a second game waits for the game that holds its data folder to let go (as the
 *  README tells players) before it is refused. */
constexpr std::chrono::milliseconds kClaimPatience{1500};

TEST_F(ExecutableTest, ASecondGameOnTheSameDataFolderIsRefusedAfterTheWaitAndTouchesNothing)
{
    // Slot 1, saved by an earlier play.
    const std::string store = dataFile("UserDefaults.plist");
    const std::string act = SaveDataManager::makeKey("Act_1");
    e2d::ValueMap records;
    records[act] = e2d::Value(4);
    writeFile(store, e2d::plist::writeXml(e2d::Value(records)));

    bool launched = false;
    bool removed = false;
    ProgramRun seconds[2];
    std::chrono::steady_clock::duration took[2];
    const auto second = [&](int k) {
        const auto start = std::chrono::steady_clock::now();
        seconds[k] = velmor({"--headless", "--frames", "1"}, {}, killIfHung);
        took[k] = std::chrono::steady_clock::now() - start;
    };
    const ProgramRun first = velmor({"--headless", "--frames", "1000000"}, {}, [&](pid_t child) {
        // The first game has counted its launch: it is well into its folder.
        launched = eventually([&] { return storedInt(store, "LaunchCount") == 1; });
        second(0);
        // No file in the folder takes part in the claim: with the lock file removed, another
        // game is refused as well.
        removed = ::unlink(dataFile(".lock").c_str()) == 0;
        second(1);
        ::kill(child, SIGKILL);
    });
    ASSERT_TRUE(launched) << first.err;
    EXPECT_EQ(first.exitCode, -1) << "killed";
    EXPECT_TRUE(removed);

    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(seconds[k].exitCode, 1);
        EXPECT_EQ(seconds[k].err, "velmor: the data folder " + data.path() +
                                      "/velmor/ is in use by another running game (one data "
                                      "folder serves one game at a time)\n");
        EXPECT_EQ(seconds[k].out, "");
        // The holder might be a game killed a moment ago, still letting go: the refusal comes
        // only once the wait is over. Timed from outside, around the whole run; a slow machine
        // only makes it later.
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(took[k]).count(),
                  kClaimPatience.count());
    }
    // The second games wrote nothing: neither a launch of their own nor a record of one.
    EXPECT_EQ(storedInt(store, "LaunchCount"), 1);
    EXPECT_EQ(storedInt(store, act), 4);
    const std::string analytics = readFile(dataFile("analytics.jsonl"));
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), '\n'), 1) << analytics;

    // The kill -9 took the first game's claim with it.
    const ProgramRun third = velmor({"--headless", "--frames", "1"});
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(storedInt(store, "LaunchCount"), 2);
    EXPECT_EQ(storedInt(store, act), 4);
}

/** Tells when something opens the folder or a file in it (an inotify watch). */
class FolderOpens
{
public:
    explicit FolderOpens(const std::string& folder)
        : _fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        _watching = _fd >= 0 && ::inotify_add_watch(_fd, folder.c_str(), IN_OPEN) >= 0;
        _error = _watching ? 0 : errno;
    }
    ~FolderOpens()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    FolderOpens(const FolderOpens&) = delete;
    FolderOpens& operator=(const FolderOpens&) = delete;

    bool watching() const { return _watching; }
    /** Why the folder is not watched. */
    int error() const { return _error; }
    /** Waits up to the time for an opening (and forgets those that came); false when none came. */
    bool next(int milliseconds)
    {
        pollfd ready = {_fd, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) != 1)
            return false;
        char events[4096];
        while (::read(_fd, events, sizeof events) > 0)
        {
        }
        return true;
    }
    /** Waits until nothing has opened anything in the folder for the time; false when that does
     *  not come within the hang guard. */
    bool quietFor(int milliseconds)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
        while (next(milliseconds))
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
        return true;
    }

private:
    int _fd;
    bool _watching = false;
    int _error = 0;
};

TEST_F(ExecutableTest, AGameStartedAsTheOldOneIsKilledRunsThoughTheKilledOneIsNotYetReaped)
{
    // A player's restart: the game killed with SIGKILL and a new one started at once on the same
    // data folder. This test, the killed game's parent, reaps it only after the new game runs:
    // while it dies, the kernel may still hold its claim, and the new game waits that out. That
    // moment is short, so each round lets the kill land at another instant: just before the new
    // game starts (as a player types it), or once the new game is at its claim (when it opens
    // the data folder: the old game is still whole then). Each new game is the next round's old
    // one.
    const std::string store = dataFile("UserDefaults.plist");
    const std::vector<std::string> playing = {"--headless", "--frames", "1000000"};
    std::string error;
    auto old = std::make_unique<VelmorProcess>();
    ASSERT_TRUE(old->start(VELMOR_PROGRAM, playing, environment(), out.file("game0.log"), &error))
        << error;
    int launches = 1;
    ASSERT_TRUE(eventually([&] { return storedInt(store, "LaunchCount") == launches; }))
        << old->log();

    for (int round = 1; round <= 4; ++round)
    {
        const bool atTheClaim = round % 2 == 0;
        SCOPED_TRACE(std::to_string(round) + (atTheClaim ? ": killed once the new game is at "
                                                           "its claim"
                                                         : ": killed, then a new game started"));
        auto next = std::make_unique<VelmorProcess>();
        const std::string log = out.file("game" + std::to_string(round) + ".log");
        if (!atTheClaim)
        {
            ::kill(old->pid(), SIGKILL);
            ASSERT_TRUE(next->start(VELMOR_PROGRAM, playing, environment(), log, &error)) << error;
        }
        else
        {
            FolderOpens opens(data.path() + "/velmor");
            if (!opens.watching())
            {
                std::cout << "[   NOTE   ] not tried here (no inotify watch: "
                          << std::strerror(opens.error()) << "): a kill at the new game's claim\n";
                continue;
            }
            // The old game's launch has written what it writes: the next opening is the new
            // game's claim (or an old game's write, which only brings the kill sooner).
            ASSERT_TRUE(opens.quietFor(500));
            ASSERT_TRUE(next->start(VELMOR_PROGRAM, playing, environment(), log, &error)) << error;
            EXPECT_TRUE(opens.next(kHangGuardMs)) << "the new game never opened its folder";
            ::kill(old->pid(), SIGKILL);
        }
        ++launches;
        // A hang guard only: the new game launches or is refused within moments.
        eventually([&] {
            return storedInt(store, "LaunchCount") == launches || hasEnded(next->pid());
        });
        EXPECT_FALSE(hasEnded(next->pid())) << "the new game ended:\n" << next->log();
        EXPECT_EQ(storedInt(store, "LaunchCount"), launches) << next->log();
        EXPECT_EQ(old->wait(kHangGuardSeconds), -1) << "the old game was killed";
        old = std::move(next);
        if (HasFailure())
            break;
    }
}

TEST_F(ExecutableTest, ADataFolderThatCannotBeClaimedIsSaidOnceAndTheGamePlaysOn)
{
    // A file where the data folder's parent should be: nothing can be made or saved there, as
    // before the claim; the game still runs, with its data in memory.
    const std::string blocked = out.file("blocked");
    writeFile(blocked, "a file");
    const ProgramRun run =
        velmor({"--headless", "--frames", "1"}, {{"XDG_DATA_HOME", blocked.c_str()}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> err = lines(run.err);
    EXPECT_EQ(std::count(err.begin(), err.end(),
                         "velmor: the data folder " + blocked + "/velmor/ cannot be claimed (" +
                             std::strerror(ENOTDIR) + "); the game runs unclaimed"),
              1)
        << run.err;
}

TEST_F(ExecutableTest, AGibibyteStoreIsSetAsideAndTheGameStarts)
{
    // Sparse: no disk is used for its bytes.
    const long long size = 1LL << 30;
    const std::string store = dataFile("UserDefaults.plist");
    writeSparseFile(store, size);
    const ProgramRun run = velmor({"--headless", "--frames", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;

    const std::string said = "UserDefault: " + store + " is larger than the read limit (" +
                             std::to_string(64 << 20) + " bytes); set aside as ";
    std::string aside;
    for (const std::string& line : lines(run.err))
    {
        if (line.rfind(said, 0) == 0)
        {
            EXPECT_TRUE(aside.empty()) << "said once";
            aside = line.substr(said.size(), line.rfind("; starting empty") - said.size());
        }
    }
    ASSERT_FALSE(aside.empty()) << run.err;
    struct stat st;
    ASSERT_EQ(::stat(aside.c_str(), &st), 0) << aside;
    EXPECT_EQ(st.st_size, size) << "kept whole";
    EXPECT_EQ(storedInt(store, "LaunchCount"), 1) << "a new store took its place";
}

TEST_F(ExecutableTest, TheConfigurationHostIsAskedOnlyWhenNamed)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.setReply(LocalHttpServer::answer(200, "{}"));
    // END01 goes out three seconds (180 frames) after the launch; the run ends once all three
    // were asked.
    ProgramRun run = velmor({"--headless", "--frames", "1000000", "--config-host",
                             server.hostOption()},
                            {}, [&](pid_t child) {
                                const auto deadline =
                                    std::chrono::steady_clock::now() +
                                    std::chrono::milliseconds(e2d_test::kHangGuardMs);
                                while (server.requestLines().size() < 3 &&
                                       std::chrono::steady_clock::now() < deadline)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                ::kill(child, SIGTERM);
                            });
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::vector<std::string> asked = server.requestLines();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"GET /v1/value_of/QKV/END01 HTTP/1.1",
                                                "GET /v1/value_of/QKV/POPNEW01 HTTP/1.1",
                                                "GET /v1/value_of/QKV/SPL01 HTTP/1.1"}));

    run = velmor({"--headless", "--frames", "200"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(server.requestLines().size(), 3u) << "offline by default";
}

} // namespace
