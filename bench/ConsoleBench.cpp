// The debug console's cost to the frame, and one command's round trip.
//   idle hook:   the main-loop pass's call into a console with no directive waiting.
//   log offer:   a log line offered to a console that is not forwarding, or is listening with
//                nobody connected; both should leave at once.
//   round trip:  "version" written to a client socket and its answer read back, through the
//                listener thread.
//   long line:   a line of 16,380 bytes of one-letter words and its one-line answer: the
//                listener's reading stays linear in the line's length, whatever its blanks.
//   swipe flood: 200 of the longest swipes sent while no frame runs (as under a stopped
//                director), then the one frame that delivers what the console took; only that
//                frame is timed. Counter: the events that were waiting for it.
// Counter: heap allocations per call (the target for the first two is none).

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HeadlessWorld.h"
#include "director/console/Console.h"
#include "director/Director.h"
#include "foundation/time/Scheduler.h"

namespace {

void BM_ConsoleIdleMainLoopHook(benchmark::State& state)
{
    e2d::Console* console = new e2d::Console();
    const auto before = e2d_bench::allocationCount();
    for (auto _ : state)
        console->runDirectorTasks();
    state.counters["allocs/call"] = benchmark::Counter(
        static_cast<double>(e2d_bench::allocationCount() - before),
        benchmark::Counter::kAvgIterations);
    console->release();
}
BENCHMARK(BM_ConsoleIdleMainLoopHook);

void BM_ConsoleLogOffer(benchmark::State& state)
{
    e2d::Console* console = new e2d::Console();
    if (state.range(0) == 1 && console->listenOnPort(0) < 0)
        state.SkipWithError("no loopback port");
    const char* line = "Label: the font has no glyph for U+4E2D\n";
    const auto before = e2d_bench::allocationCount();
    for (auto _ : state)
        console->log(line);
    state.counters["allocs/call"] = benchmark::Counter(
        static_cast<double>(e2d_bench::allocationCount() - before),
        benchmark::Counter::kAvgIterations);
    console->release();
}
BENCHMARK(BM_ConsoleLogOffer)->Arg(0)->Arg(1)->ArgName("listening");

/** A console with one client on a socket pair; the benchmark speaks for the client. */
class ConsoleClient
{
public:
    ConsoleClient()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, _pair) != 0)
            return;
        _console->addClient(_pair[0]);
        _ready = readToPrompt();
    }
    ~ConsoleClient()
    {
        if (_pair[1] >= 0)
            ::close(_pair[1]);
        _console->release();
    }
    ConsoleClient(const ConsoleClient&) = delete;
    ConsoleClient& operator=(const ConsoleClient&) = delete;

    e2d::Console* console() const { return _console; }

    /** Connected and greeted with the prompt. */
    bool ready() const { return _ready; }

    bool send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size())
        {
            const ssize_t n =
                ::send(_pair[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    /** Reads up to and including the prompt that ends every answer (the `answers`th one, for
     *  lines sent together: each is answered by the time its prompt arrives). */
    bool readToPrompt(int answers = 1)
    {
        static const std::string prompt("> \0", 3);
        std::string read;
        char chunk[4096];
        std::size_t searched = 0;
        int seen = 0;
        while (seen < answers)
        {
            pollfd poller{_pair[1], POLLIN, 0};
            if (::poll(&poller, 1, 5000) <= 0)
                return false;
            const ssize_t n = ::recv(_pair[1], chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            read.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t at; (at = read.find(prompt, searched)) != std::string::npos;)
            {
                ++seen;
                searched = at + prompt.size();
            }
        }
        return true;
    }

private:
    e2d::Console* _console = new e2d::Console();
    int _pair[2] = {-1, -1};
    bool _ready = false;
};

/** Sends `line` and waits for its answer, once per iteration. */
void roundTrips(benchmark::State& state, const std::string& line)
{
    ConsoleClient client;
    if (!client.ready())
    {
        state.SkipWithError("no connection or no prompt");
        return;
    }
    for (auto _ : state)
    {
        if (!client.send(line) || !client.readToPrompt())
        {
            state.SkipWithError("no answer");
            break;
        }
    }
}

void BM_ConsoleVersionRoundTrip(benchmark::State& state)
{
    roundTrips(state, "version\n");
}
BENCHMARK(BM_ConsoleVersionRoundTrip)->UseRealTime();

/** A line of 16 KB of short words: reading it must stay linear in its length. */
void BM_ConsoleLongLineOfWords(benchmark::State& state)
{
    std::string line;
    while (line.size() < 16380)
        line += "a ";
    line += "\n";
    roundTrips(state, line);
}
BENCHMARK(BM_ConsoleLongLineOfWords)->UseRealTime();

void BM_ConsoleSwipeFloodThenFrame(benchmark::State& state)
{
    e2d_bench::HeadlessWorld world(64, 64);
    if (!world.ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    // Made after the director, so that its console queues on the director's scheduler.
    ConsoleClient client;
    if (!client.ready())
    {
        state.SkipWithError("no connection or no prompt");
        return;
    }
    const int lines = 200;
    std::string flood;
    for (int i = 0; i < lines; ++i)
        flood += "touch swipe 0 0 0 16384\n";
    e2d::Scheduler* scheduler = e2d::Director::getInstance()->getScheduler();
    std::size_t waiting = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool answered = client.send(flood) && client.readToPrompt(lines);
        waiting = client.console()->getQueuedWork();
        state.ResumeTiming();
        if (!answered)
        {
            state.SkipWithError("no answer");
            break;
        }
        scheduler->update(1.0f / 60.0f);
    }
    state.counters["events/frame"] = static_cast<double>(waiting);
}
BENCHMARK(BM_ConsoleSwipeFloodThenFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
