#include <gtest/gtest.h>

#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/linux/AudioOutput.h"
#include "support/HangGuard.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

ALCcontext* threadContext()
{
    auto get = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(
        alcGetProcAddress(nullptr, "alcGetThreadContext"));
    return get();
}

TEST(AudioOutputTest, OneSharedOutputClosesWithItsLastHolder)
{
    LoopbackOutput loopback;
    EXPECT_EQ(AudioOutput::current(), nullptr);
    std::shared_ptr<AudioOutput> first = AudioOutput::shared();
    ASSERT_NE(first, nullptr);
    std::shared_ptr<AudioOutput> second = AudioOutput::shared();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->renderMode(), OutputRender::ByHand);
    EXPECT_EQ(first->frequency(), kAudioRate);

    const ALCint* attributes = first->attributes();
    const std::vector<ALCint> list(attributes, attributes + 7);
    EXPECT_EQ(list,
              (std::vector<ALCint>{ALC_FREQUENCY, kAudioRate, ALC_FORMAT_CHANNELS_SOFT,
                                   ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, 0}));

    // Every context on the device gets the same attributes, so none re-formats the others.
    ALCcontext* effects = first->createContext();
    ALCcontext* music = first->musicContext();
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_NE(effects, music);
    EXPECT_EQ(first->musicContext(), music);
    ALCint frequency = 0;
    alcGetIntegerv(first->device(), ALC_FREQUENCY, 1, &frequency);
    EXPECT_EQ(frequency, kAudioRate);

    alcMakeContextCurrent(effects);
    first->destroyContext(effects);
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "a destroyed context is no longer current";

    first.reset();
    EXPECT_EQ(AudioOutput::current(), second);
    second.reset();
    EXPECT_EQ(AudioOutput::current(), nullptr);
    std::shared_ptr<AudioOutput> fresh = AudioOutput::shared();
    ASSERT_NE(fresh, nullptr);
}

TEST(AudioOutputTest, AFactoryWithoutADeviceGivesNoOutput)
{
    AudioOutput::setDeviceFactory([](int) { return OutputDevice(); });
    EXPECT_EQ(AudioOutput::shared(), nullptr);
    AudioOutput::setDeviceFactory(nullptr);
}

TEST(AudioOutputTest, TheMixerRateGoesToTheFactoryAndTheContexts)
{
    LoopbackOutput loopback;
    int asked = 0;
    AudioOutput::setMixerSampleRate(22050);
    AudioOutput::setDeviceFactory([&asked](int rate) {
        asked = rate;
        return AudioOutput::openLoopbackDevice(OutputRender::ByHand);
    });
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(asked, 22050);
    ASSERT_NE(output->musicContext(), nullptr);
    ALCint frequency = 0;
    alcGetIntegerv(output->device(), ALC_FREQUENCY, 1, &frequency);
    EXPECT_EQ(frequency, 22050);
    output.reset();
    AudioOutput::setMixerSampleRate(kAudioRate);
}

TEST(AudioOutputTest, TheGuardSetsTheThreadContextAndRestoresIt)
{
    LoopbackOutput loopback;
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    ALCcontext* effects = output->createContext();
    ALCcontext* music = output->musicContext();
    alcMakeContextCurrent(effects);
    ASSERT_EQ(threadContext(), nullptr);
    {
        ContextGuard guard(music);
        EXPECT_EQ(alcGetCurrentContext(), music);
        EXPECT_EQ(threadContext(), music);
        {
            ContextGuard inner(effects);
            EXPECT_EQ(alcGetCurrentContext(), effects);
        }
        EXPECT_EQ(threadContext(), music);
        // Another thread still sees the process's context.
        ALCcontext* seen = nullptr;
        std::thread([&seen] { seen = alcGetCurrentContext(); }).join();
        EXPECT_EQ(seen, effects);
    }
    EXPECT_EQ(threadContext(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), effects);
    output->destroyContext(effects);
}

TEST(AudioOutputTest, PumpCallsEveryStreamOnceAndRemovalIsSafeInsideAStep)
{
    LoopbackOutput loopback;
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    int a = 0;
    int b = 0;
    std::uint64_t tokenB = 0;
    const std::uint64_t tokenA = output->addStream([&] {
        ++a;
        output->removeStream(tokenB);
    });
    tokenB = output->addStream([&] { ++b; });
    EXPECT_EQ(output->addStream(nullptr), 0u);
    output->pump();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0) << "removed by an earlier step of the same pass";
    output->pump();
    EXPECT_EQ(a, 2);
    output->removeStream(tokenA);
    output->removeStream(tokenA);
    output->pump();
    EXPECT_EQ(a, 2);
}

// On a real-time output the streaming thread refills on its own; once removeStream returns, the
// step has finished and never runs again.
TEST(AudioOutputTest, TheStreamingThreadRefillsAndRemovalWaitsForIt)
{
    AudioOutput::setDeviceFactory(
        [](int) { return AudioOutput::openLoopbackDevice(OutputRender::RealTime); });
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->musicContext(), nullptr);
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    const std::uint64_t token = output->addStream([&] {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++calls;
        inside = false;
    });
    EXPECT_TRUE(waitFor([&calls] { return calls.load() >= 3; }));
    output->removeStream(token);
    EXPECT_FALSE(inside.load());
    const int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(calls.load(), after);
    output.reset();
    AudioOutput::setDeviceFactory(nullptr);
}

/** One way of changing the contexts of an output that already has one. */
struct ContextChange
{
    const char* name;
    // Real time: the output's own thread mixes; by hand: a thread of the test calls render().
    OutputRender render;
    // Whether `other` is made before the change.
    bool otherBefore;
    std::function<void(AudioOutput&, ALCcontext*& other)> change;
};

// Making or destroying a context re-formats a loopback device and reallocates its mixing buffers,
// so no thread may mix meanwhile. The change is held open (through the hook) until the mixing
// thread comes to the device for its next slice: it either waits, or mixes during the change.
TEST(AudioOutputTest, TheMixWaitsWhileAContextIsMadeOrDestroyed)
{
    const auto make = [](AudioOutput& output, ALCcontext*& other) {
        other = output.createContext();
    };
    const auto destroy = [](AudioOutput& output, ALCcontext*& other) {
        output.destroyContext(other);
        other = nullptr;
    };
    const std::vector<ContextChange> changes = {
        {"making a context, real time", OutputRender::RealTime, false, make},
        {"destroying a context, real time", OutputRender::RealTime, true, destroy},
        {"making a context, by hand", OutputRender::ByHand, false, make},
    };
    for (const ContextChange& change : changes)
    {
        SCOPED_TRACE(change.name);
        const OutputRender render = change.render;
        AudioOutput::setDeviceFactory(
            [render](int) { return AudioOutput::openLoopbackDevice(render); });
        std::shared_ptr<AudioOutput> output = AudioOutput::shared();
        ASSERT_NE(output, nullptr);
        ALCcontext* first = output->createContext();
        ASSERT_NE(first, nullptr);
        ALCcontext* other = change.otherBefore ? output->createContext() : nullptr;
        ASSERT_EQ(other != nullptr, change.otherBefore);
        // With a context the real-time thread mixes a slice about every 23 ms; by hand, a thread
        // mixes slice after slice.
        std::atomic<bool> mixing{true};
        std::thread mixer;
        if (render == OutputRender::ByHand)
        {
            mixer = std::thread([&] {
                std::vector<float> mix(2 * 256);
                while (mixing)
                    output->render(mix.data(), 256);
            });
        }

        std::mutex mutex;
        std::condition_variable wake;
        std::thread::id changer;
        bool changing = false;
        bool mixWaited = false;
        bool mixedDuringChange = false;
        bool mixedUnderHook = false;
        output->setDeviceHook([&](AudioOutput::DeviceStep step) {
            std::unique_lock<std::mutex> lock(mutex);
            const bool onChanger = std::this_thread::get_id() == changer;
            if (step == AudioOutput::DeviceStep::ChangingContexts && onChanger)
            {
                changing = true;
                EXPECT_TRUE(wake.wait_for(lock, std::chrono::milliseconds(kHangGuardMs),
                                          [&] { return mixWaited || mixedDuringChange; }))
                    << "the real-time thread never came to the device";
                changing = false;
            }
            else if (step == AudioOutput::DeviceStep::Waiting && !onChanger)
            {
                mixWaited = true;
                wake.notify_all();
            }
            else if (step == AudioOutput::DeviceStep::Rendering)
            {
                mixedUnderHook = true;
                if (changing)
                    mixedDuringChange = true;
                wake.notify_all();
            }
        });
        {
            // A mixing thread that told of its wait before the hook was set (while `other` was
            // made) may still be blocked on the device, and would tell nothing more while the
            // change holds it; once it has mixed under the hook, each later wait is told.
            std::unique_lock<std::mutex> lock(mutex);
            EXPECT_TRUE(wake.wait_for(lock, std::chrono::milliseconds(kHangGuardMs),
                                      [&] { return mixedUnderHook; }))
                << "the mixing thread never mixed";
        }
        std::thread thread([&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                changer = std::this_thread::get_id();
            }
            change.change(*output, other);
        });
        thread.join();
        mixing = false;
        if (mixer.joinable())
            mixer.join();
        output->setDeviceHook(nullptr);

        EXPECT_FALSE(mixedDuringChange) << "the device was mixed while its contexts changed";
        EXPECT_TRUE(mixWaited);
        EXPECT_EQ(other != nullptr, !change.otherBefore);
        output->destroyContext(other);
        output->destroyContext(first);
        output.reset();
        AudioOutput::setDeviceFactory(nullptr);
    }
}

TEST(AudioOutputTest, RenderingByHandOnly)
{
    LoopbackOutput loopback;
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    std::vector<float> mix(64, 1.0f);
    EXPECT_TRUE(output->render(mix.data(), 32)) << "no context yet: silence";
    EXPECT_EQ(peak(mix), 0.0f);
    EXPECT_FALSE(output->render(nullptr, 32));
    EXPECT_FALSE(output->render(mix.data(), 0));
    output.reset();

    AudioOutput::setDeviceFactory(
        [](int) { return AudioOutput::openLoopbackDevice(OutputRender::RealTime); });
    output = AudioOutput::shared();
    EXPECT_FALSE(output->render(mix.data(), 32));
    output.reset();
    AudioOutput::setDeviceFactory(nullptr);
}

TEST(AudioOutputTest, WithoutASoundDeviceTheDefaultFactoryRendersInRealTimeAndSaysSoOnce)
{
    LogCapture log;
    int opens = 0;
    OutputDevice device = AudioOutput::openDefaultDevice(kAudioRate, [&opens] {
        ++opens;
        return static_cast<ALCdevice*>(nullptr);
    });
    EXPECT_EQ(opens, 1);
    ASSERT_NE(device.device, nullptr);
    EXPECT_EQ(device.render, OutputRender::RealTime);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"audio: no output device; continuing without sound"}));
    alcCloseDevice(device.device);
}

TEST(AudioOutputTest, TheTestProgramsDefaultDeviceIsOpenALsNullOutputOnAnyHost)
{
    // Pinned by the test program before any test runs, unless the environment said otherwise.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    ASSERT_NE(drivers, nullptr);
    if (std::string(drivers) != "null")
        GTEST_SKIP() << "ALSOFT_DRIVERS=" << drivers << " was chosen for this run";
    // The null output opens whether or not the host has a sound card or a sound server.
    LogCapture log;
    OutputDevice device = AudioOutput::openDefaultDevice(kAudioRate);
    ASSERT_NE(device.device, nullptr);
    EXPECT_EQ(device.render, OutputRender::Device);
    EXPECT_TRUE(log.lines().empty());
    alcCloseDevice(device.device);
}

} // namespace
