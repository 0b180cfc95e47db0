/*
 * Writes analytics events as JSON lines, and for fatal signals one crash line per signal through a
 * descriptor opened in advance. Startup opens the descriptor, prebuilds a line per crash signal
 * with a placeholder time and installs the handlers once. The handler only stamps the time,
 * appends the line and re-raises with the default action. Game counts are logged each time but
 * recorded only at milestones.
 */
#include "services/AnalyticsManager.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <jansson.h>
#include <unistd.h>

#include "base/ShellRecords.h"
#include "base/ShellSettings.h"
#include "foundation/base/Log.h"
#include "foundation/io/AtomicFile.h"
#include "story/WallClock.h"

namespace {

const char* const kFile = "analytics.jsonl";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers report faults themselves and need their own handlers for them.
const int kCrashSignals[] = {SIGABRT};
const char* const kCrashNames[] = {"SIGABRT"};
#else
const int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
const char* const kCrashNames[] = {"SIGABRT", "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL"};
#endif
// The number of signals handled; it sizes both tables below and every loop over them.
constexpr int kCrashSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];

// Prebuilt at the start; the handler only writes the time into its place.
constexpr size_t kCrashLineSize = 96;
const char kTimeMarker[] = "{\"time\":\"";
// One fixed buffer per signal, filled before any signal can arrive, so the handler needs no
// allocation or formatting beyond the time.
char g_crashLines[kCrashSignalCount][kCrashLineSize];
size_t g_crashLengths[kCrashSignalCount];
// Read by the handler, hence sig_atomic_t; -1 means there is no file, and then the handler writes
// nothing and only re-raises.
volatile sig_atomic_t g_crashFd = -1;
bool g_handlersInstalled = false;

void onFatalSignal(int signal)
{
    for (int i = 0; i < kCrashSignalCount; ++i)
    {
        if (kCrashSignals[i] != signal)
            continue;
        const int fd = g_crashFd;
        if (fd >= 0)
        {
            struct timespec now;
            if (clock_gettime(CLOCK_REALTIME, &now) == 0)
            {
                char stamp[21];
                ShellRecords::formatUtc(now.tv_sec, stamp);
                // The time sits right after the marker, whose length is its sizeof less the
                // terminator; the 20 characters overwrite the placeholder written at startup,
                // which must have that same width.
                std::memcpy(g_crashLines[i] + sizeof kTimeMarker - 1, stamp, 20);
            }
            // A disk too full for the line gets none of it.
            int error = 0;
            long long kept = 0;
            ShellRecords::appendWhole(fd, g_crashLines[i], g_crashLengths[i], &error, &kept);
        }
        break;
    }
    // The default action, as if no handler had been there.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Restoring the default and raising again lets the signal end the process with the same
    // signal, as it would have without this handler.
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void openCrashReporting()
{
    // A second start closes the previous descriptor before opening a new one.
    if (g_crashFd >= 0)
        ::close(g_crashFd);
    const std::string path = ShellRecords::pathOf(kFile);
    // Through the claimed folder, as every record is: a folder moved meanwhile gets no file at
    // its old path, where a second game may be.
    g_crashFd = e2d::openToAppend(path);
    if (g_crashFd < 0)
    {
        const int err = errno;
        e2d::log("analytics: cannot open %s: %s; crashes go unrecorded", path.c_str(),
                 e2d::unwritableReason(err).c_str());
    }
    const std::string placeholder = ShellRecords::utcText(0);
    for (int i = 0; i < kCrashSignalCount; ++i)
    {
        const std::string line = std::string(kTimeMarker) + placeholder + "\",\"event\":\"crash:"
                                 + kCrashNames[i] + "\"}\n";
        std::memcpy(g_crashLines[i], line.data(), line.size());
        g_crashLengths[i] = line.size();
    }
    // The lines are rebuilt on each start, but the handlers are installed only once, until
    // stopForTesting clears the flag.
    if (g_handlersInstalled)
        return;
    for (int i = 0; i < kCrashSignalCount; ++i)
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND returns the signal to its default as the handler is entered, so a second
        // fault inside the handler is not caught again.
        action.sa_flags = SA_RESETHAND;
        sigaction(kCrashSignals[i], &action, nullptr);
    }
    g_handlersInstalled = true;
}

void record(const std::string& event)
{
    json_t* object = json_object();
    json_object_set_new(object, "time",
                        json_string(ShellRecords::utcText(WallClock::now()).c_str()));
    json_object_set_new(object, "event", json_string(ShellRecords::jsonText(event).c_str()));
    ShellRecords::appendJsonLine(kFile, object);
    json_decref(object);
}

bool isClientKey(const std::string& key)
{
    // Only the shape is checked: exactly 20 characters, each A–Z or 0–9. A mismatch is logged and
    // the start still goes on.
    if (key.size() != 20)
        return false;
    for (char c : key)
    {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

void AnalyticsManager::startAnalytics()
{
    openCrashReporting();
    // The key only has to have the client's form; it is not written anywhere.
    if (!isClientKey(ShellSettings::get().ids.analyticsKey))
        e2d::log("analytics: the client key is not 20 capital letters and digits");
    record("start");
}

void AnalyticsManager::reportAnalyticsWithEvent(const char* eventName)
{
    reportAnalyticsWithEvent(std::string(eventName != nullptr ? eventName : ""));
}

void AnalyticsManager::reportAnalyticsWithEvent(const std::string& eventName)
{
    const std::string name = ShellRecords::jsonText(eventName);
    e2d::log("analytics: %s", name.c_str());
    record(name);
}

bool AnalyticsManager::isMilestone(int count)
{
    // Example: 1, 30, 300, 4000 and 50000 are milestones; 15, 250 and 120000 are not. 0 also
    // counts, as a multiple of ten no greater than 100.
    return count == 1 || (count <= 100 && count % 10 == 0) || (count <= 1000 && count % 100 == 0)
           || (count <= 10000 && count % 1000 == 0) || (count <= 100000 && count % 10000 == 0);
}

void AnalyticsManager::reportAnalyticsWithGameCount(int count, bool isDead)
{
    const std::string event =
        std::string(isDead ? "GAMEOVER_COUNT" : "CLEAR_COUNT") + ":" + std::to_string(count);
    e2d::log("analytics: %s", event.c_str());
    if (isMilestone(count))
        record(event);
}

void AnalyticsManager::stopForTesting()
{
    if (g_crashFd >= 0)
        ::close(g_crashFd);
    g_crashFd = -1;
    if (!g_handlersInstalled)
        return;
    for (int i = 0; i < kCrashSignalCount; ++i)
        std::signal(kCrashSignals[i], SIG_DFL);
    g_handlersInstalled = false;
}
