#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/linux/AudioOutput.h"
#include "support/ProgramRun.h"

// GCC names a ThreadSanitizer build by a macro, clang by a feature test.
#if defined(__SANITIZE_THREAD__)
#define E2D_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define E2D_TEST_THREAD_SANITIZER 1
#endif
#endif

using namespace e2d::audio;
using namespace e2d_test;

namespace {

// Set for the child run: the test then makes the race instead of checking for its report.
constexpr const char* kChildVariable = "E2D_TEST_AUDIO_RACE_CHILD";
constexpr const char* kTestName =
    "AudioRaceReportTest.ABufferWrittenWhileTheLibraryCopiesItIsReportedAsARace";

// Its own frame, so that the report names our side of the race.
__attribute__((noinline)) void writeSamples(std::vector<short>& samples)
{
    for (short& sample : samples)
        sample = 1000;
}

// One thread of ours fills a sample block while another hands it to alBufferData, which copies
// it inside the library; nothing orders the two, so ThreadSanitizer has a race to report whatever
// order they run in.
void raceOnASampleBuffer()
{
    LoopbackOutput loopback;
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    ASSERT_NE(output, nullptr);
    ALCcontext* context = output->createContext();
    ASSERT_NE(context, nullptr);
    std::vector<short> samples(4096);
    ALenum error = AL_NO_ERROR;
    std::thread writer([&samples] { writeSamples(samples); });
    std::thread loader([context, &samples, &error] {
        ContextGuard guard(context);
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(short)), kAudioRate);
        error = alGetError();
        alDeleteBuffers(1, &buffer);
    });
    writer.join();
    loader.join();
    EXPECT_EQ(error, AL_NO_ERROR);
    output->destroyContext(context);
}

// The test programs' own ThreadSanitizer setting (tests/SanitizerOptions.cpp) leaves out a race
// inside OpenAL Soft; it must not leave out ours with the library. The race is made in a child
// run of this program, whose report and exit status the parent reads.
TEST(AudioRaceReportTest, ABufferWrittenWhileTheLibraryCopiesItIsReportedAsARace)
{
    if (std::getenv(kChildVariable))
    {
        raceOnASampleBuffer();
        return;
    }
#if !defined(E2D_TEST_THREAD_SANITIZER)
    GTEST_SKIP() << "ThreadSanitizer is not in this build";
#else
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Only the program's own settings: the run's TSAN_OPTIONS could add suppressions.
    const ProgramRun run = runProgram(self, {std::string("--gtest_filter=") + kTestName},
                                      {{kChildVariable, "1"}, {"TSAN_OPTIONS", nullptr}});
    EXPECT_NE(run.exitCode, 0) << run.err;
    // One report holds both sides: our writer's frame and the library's copy.
    const std::string marker = "WARNING: ThreadSanitizer: data race";
    bool found = false;
    for (std::size_t at = run.err.find(marker); at != std::string::npos && !found;)
    {
        const std::size_t next = run.err.find(marker, at + marker.size());
        const std::string report = run.err.substr(at, next - at);
        found = report.find("writeSamples") != std::string::npos &&
                report.find("libopenal.so.1") != std::string::npos;
        at = next;
    }
    EXPECT_TRUE(found) << "no race between writeSamples and the library's copy:\n" << run.err;
#endif
}

} // namespace
