// The debug console's cost to the frame, and one command's round trip.
//   idle hook:   the main-loop pass's call into a console with no directive waiting.
//   log offer:   a log line offered to a console that is not forwarding, or is listening with
//                nobody connected; both should leave at once.
//   round trip:  "version" written to a client socket and its answer read back, through the
//                listener thread.
//   long line:   a line of 16,380 bytes of one-letter words and its one-line answer: the
//                listener's reading stays linear in the line's length, whatever its blanks.
// Counter: heap allocations per call (the target for the first two is none).

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/console/Console.h"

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

void BM_ConsoleVersionRoundTrip(benchmark::State& state)
{
    e2d::Console* console = new e2d::Console();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        state.SkipWithError("no socket pair");
        console->release();
        return;
    }
    console->addClient(pair[0]);
    const std::string prompt("> \0", 3);
    const std::string answer = "e2d 1.0\n" + prompt;
    auto readBytes = [&pair](std::size_t count) {
        std::string read;
        char chunk[256];
        while (read.size() < count)
        {
            pollfd poller{pair[1], POLLIN, 0};
            if (::poll(&poller, 1, 5000) <= 0)
                return false;
            const ssize_t n = ::recv(pair[1], chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            read.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    };
    if (!readBytes(prompt.size()))
        state.SkipWithError("no prompt");
    for (auto _ : state)
    {
        if (::send(pair[1], "version\n", 8, MSG_NOSIGNAL) != 8 || !readBytes(answer.size()))
        {
            state.SkipWithError("no answer");
            break;
        }
    }
    ::close(pair[1]);
    console->release();
}
BENCHMARK(BM_ConsoleVersionRoundTrip)->UseRealTime();

void BM_ConsoleLongLineOfWords(benchmark::State& state)
{
    e2d::Console* console = new e2d::Console();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    {
        state.SkipWithError("no socket pair");
        console->release();
        return;
    }
    console->addClient(pair[0]);
    const std::string prompt("> \0", 3);
    std::string line;
    while (line.size() < 16380)
        line += "a ";
    line += "\n";
    // Up to and including the prompt after the answer.
    auto readToPrompt = [&pair, &prompt]() {
        std::string read;
        char chunk[256];
        while (read.size() < prompt.size()
               || read.compare(read.size() - prompt.size(), prompt.size(), prompt) != 0)
        {
            pollfd poller{pair[1], POLLIN, 0};
            if (::poll(&poller, 1, 5000) <= 0)
                return false;
            const ssize_t n = ::recv(pair[1], chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            read.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    };
    if (!readToPrompt())
        state.SkipWithError("no prompt");
    for (auto _ : state)
    {
        std::size_t sent = 0;
        while (sent < line.size())
        {
            const ssize_t n =
                ::send(pair[1], line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        if (sent != line.size() || !readToPrompt())
        {
            state.SkipWithError("no answer");
            break;
        }
    }
    ::close(pair[1]);
    console->release();
}
BENCHMARK(BM_ConsoleLongLineOfWords)->UseRealTime();

} // namespace
