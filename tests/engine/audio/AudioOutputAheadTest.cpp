#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "AudioTestSupport.h"
#include "audio/linux/AudioOutput.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

/** A by-hand loopback factory that counts its calls and notes the thread of the last one. */
class CountingFactory
{
public:
    CountingFactory()
    {
        AudioOutput::setMixerSampleRate(kAudioRate);
        AudioOutput::setDeviceFactory([this](int) {
            ++calls;
            thread = std::this_thread::get_id();
            return AudioOutput::openLoopbackDevice(OutputRender::ByHand);
        });
    }
    ~CountingFactory() { AudioOutput::setDeviceFactory(nullptr); }

    std::atomic<int> calls{0};
    // Written on the opening thread; read after `shared()` or `discardAhead()` joined it.
    std::thread::id thread;
};

TEST(AudioOutputAheadTest, TheOutputOpenedAheadIsTheSharedOneWithItsContextsMade)
{
    CountingFactory factory;
    AudioOutput::openAhead();
    AudioOutput::openAhead(); // a second call while the first runs or holds: nothing more
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(factory.calls.load(), 1);
    EXPECT_NE(factory.thread, std::this_thread::get_id()) << "opened on a thread of its own";

    // The context made ahead is handed over once; later ones are new, the music one stays apart.
    ALCcontext* effects = output->createContext();
    ALCcontext* another = output->createContext();
    ALCcontext* music = output->musicContext();
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(another, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_NE(effects, another);
    EXPECT_NE(effects, music);
    EXPECT_NE(another, music);
    ALCint frequency = 0;
    alcGetIntegerv(output->device(), ALC_FREQUENCY, 1, &frequency);
    EXPECT_EQ(frequency, kAudioRate);
    output->destroyContext(another);
    output->destroyContext(effects);

    // Taken, the output is the caller's alone: it closes with its last holder.
    AudioOutput::discardAhead();
    EXPECT_EQ(AudioOutput::current(), output);
    output.reset();
    EXPECT_EQ(AudioOutput::current(), nullptr);
}

TEST(AudioOutputAheadTest, AnOutputNobodyTookClosesWhenDiscardedAndALivingOneIsKept)
{
    {
        CountingFactory factory;
        AudioOutput::openAhead();
        AudioOutput::discardAhead();
        EXPECT_EQ(factory.calls.load(), 1);
        EXPECT_EQ(AudioOutput::current(), nullptr) << "the context made ahead went with it";
        AudioOutput::discardAhead(); // nothing left to drop
    }
    {
        CountingFactory factory;
        std::shared_ptr<AudioOutput> living = AudioOutput::shared();
        ASSERT_NE(living, nullptr);
        AudioOutput::openAhead();
        AudioOutput::discardAhead();
        EXPECT_EQ(factory.calls.load(), 1) << "no second device beside the living output";
        EXPECT_EQ(AudioOutput::current(), living);
    }
    EXPECT_EQ(AudioOutput::current(), nullptr);
}

TEST(AudioOutputAheadTest, AFailedOpeningAheadLeavesTheFirstUserToTryAgain)
{
    std::atomic<int> calls{0};
    AudioOutput::setDeviceFactory([&calls](int) {
        return ++calls == 1 ? OutputDevice()
                            : AudioOutput::openLoopbackDevice(OutputRender::ByHand);
    });
    AudioOutput::openAhead();
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    EXPECT_NE(output, nullptr);
    EXPECT_EQ(calls.load(), 2);
    ALCcontext* context = output ? output->createContext() : nullptr;
    EXPECT_NE(context, nullptr);
    if (context)
        output->destroyContext(context);
    output.reset();
    AudioOutput::setDeviceFactory(nullptr);
}

} // namespace
