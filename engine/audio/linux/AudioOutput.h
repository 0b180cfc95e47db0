#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace e2d {
namespace audio {

/** How the mix of an output leaves the process. */
enum class OutputRender
{
    /** A real device mixes on its own thread. */
    Device,
    /** A loopback device that only mixes when `AudioOutput::render` is called (tests). */
    ByHand,
    /** A loopback device that an output thread renders at wall-clock pace and discards: the game
     *  runs on, silently, where no sound device exists. */
    RealTime,
};

/** What a device factory hands over. For a loopback device `channels` and `sampleType` are the
 *  ALC_FORMAT_CHANNELS_SOFT / ALC_FORMAT_TYPE_SOFT values every context on it is created with. */
struct OutputDevice
{
    ALCdevice* device = nullptr;
    OutputRender render = OutputRender::Device;
    ALCint channels = 0x1501;   // ALC_STEREO_SOFT
    ALCint sampleType = 0x1406; // ALC_FLOAT_SOFT
};

/**
 * The sound output of the process: one OpenAL device, one attribute list for every context on it
 * (the mixer rate, plus the sample format on a loopback device), a context for the effects and a
 * second one for the music, and the streaming thread that refills the music players.
 *
 * Contexts on one device must agree on their attributes (a context with others re-formats the
 * device for all) and closing a device destroys its contexts, so the effects engine and the music
 * players share one output through `shared()`; it closes when the last holder lets go.
 *
 * Effect calls use the process-wide current context; music calls run under a `ContextGuard` that
 * sets the calling thread's context, so the effects listener gain (the effects volume and mute)
 * never reaches the music.
 */
class AudioOutput
{
public:
    /** Opens a device at the given mixer rate; an empty result (no device) leaves the engine not
     *  functioning. */
    using DeviceFactory = std::function<OutputDevice(int mixerRate)>;
    /** One music player's refill step, called from `pump()` or the streaming thread. */
    using StreamRefill = std::function<void()>;

    static constexpr int kDefaultMixerRate = 44100;
    static constexpr const char* kNoDeviceLogLine =
        "audio: no output device; continuing without sound";

    /** The living output, or a new one opened through the factory at the mixer rate; null when
     *  the factory gives no device. Thread-safe. */
    static std::shared_ptr<AudioOutput> shared();
    /** The living output without opening one. */
    static std::shared_ptr<AudioOutput> current();

    /** Opens the shared output, its music context and one more context on a thread of its own,
     *  so that a launch does not wait for them (making a context writes megabytes of mixing
     *  buffers). The output is held until `shared()` is asked for it, which waits for the thread
     *  when it still runs, or until `discardAhead()`. Does nothing when an output lives or an
     *  opening ahead was started. */
    static void openAhead();
    /** Waits for an opening ahead and lets go of what it holds: an output nobody else took
     *  closes. */
    static void discardAhead();

    /** Replaces the factory used by the next output opened; an empty function restores the
     *  default (`openDefaultDevice`). Outputs already open keep their device. */
    static void setDeviceFactory(DeviceFactory factory);
    /** The rate the next output opens at (44100 until set). */
    static void setMixerSampleRate(int rate);
    static int mixerSampleRate();

    /** What a thread is about to do with the device, as told to a `DeviceHook`. */
    enum class DeviceStep
    {
        /** Another thread uses the device: this one waits for it. */
        Waiting,
        /** Mixing into a loopback device (by hand or on the real-time thread). */
        Rendering,
        /** Making or destroying a context. */
        ChangingContexts,
    };
    /** Called on the acting thread at each step, the device already held for Rendering and
     *  ChangingContexts (tests order threads with it). */
    using DeviceHook = std::function<void(DeviceStep)>;

    /** The default factory: `alcOpenDevice(nullptr)`; when that fails, a real-time loopback
     *  device that nobody hears, announced by one log line. `openDevice` replaces the first step
     *  (tests pass one that fails, as on a machine without a sound card). */
    static OutputDevice openDefaultDevice(int mixerRate,
                                          const std::function<ALCdevice*()>& openDevice = nullptr);
    /** A loopback device with the given render mode; float32 stereo unless told otherwise. No
     *  device when OpenAL Soft's loopback extension is missing. */
    static OutputDevice openLoopbackDevice(OutputRender render, ALCint channels = 0x1501,
                                           ALCint sampleType = 0x1406);

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    ALCdevice* device() const { return _device; }
    OutputRender renderMode() const { return _render; }
    int frequency() const { return _frequency; }
    /** The zero-terminated attribute list every context on this device is created with. */
    const ALCint* attributes() const { return _attributes; }

    /** A new context with the output's attributes (the one made ahead, when there is one), or
     *  null. The caller destroys it with `destroyContext` before letting go of the output. */
    ALCcontext* createContext();
    /** Clears it from the process and from the calling thread when current there, then destroys
     *  it. */
    void destroyContext(ALCcontext* context);

    /** The music context, made on first use and destroyed with the output; null when it cannot
     *  be made. Its listener gain stays 1. */
    ALCcontext* musicContext();

    /** Registers a refill step; the returned token removes it. On a device or a real-time
     *  output the streaming thread starts with the first stream and calls every step about every
     *  20 ms; on a by-hand output only `pump()` calls them. Steps run under the output's stream
     *  lock: a step must not wait for a thread that is removing a stream, and must not hold the
     *  last share of the output. */
    std::uint64_t addStream(StreamRefill refill);
    /** After this returns the step is not running and will not run again. A step may remove
     *  itself (or another) while it runs. */
    void removeStream(std::uint64_t token);
    /** Calls every registered step once, on the calling thread. */
    void pump();

    /** Mixes `frames` frames into `out` (interleaved, in the device's format). Only for a
     *  by-hand output; false otherwise. */
    bool render(void* out, int frames);

    /** Replaces the hook told of each use of the device; an empty function removes it. */
    void setDeviceHook(DeviceHook hook);

private:
    AudioOutput(const OutputDevice& device, int frequency);

    static std::shared_ptr<AudioOutput> openShared();
    ALCcontext* makeContext();
    void startStreamingThread();
    void streamingLoop();
    void renderLoop();
    void releaseContext(ALCcontext* context);
    int bytesPerFrame() const;
    std::unique_lock<std::mutex> useDevice(DeviceStep step);
    void tell(DeviceStep step);

    ALCdevice* _device = nullptr;
    OutputRender _render = OutputRender::Device;
    int _frequency = kDefaultMixerRate;
    ALCint _channels = 0;
    ALCint _sampleType = 0;
    ALCint _attributes[7] = {};

    // Held while mixing and while making or destroying a context: making a context re-formats the
    // device and reallocates its mixing buffers, and OpenAL Soft does not keep a loopback
    // device's mix from reading them meanwhile.
    std::mutex _deviceMutex;
    std::mutex _hookMutex;
    DeviceHook _deviceHook;

    std::mutex _contextMutex;
    std::vector<ALCcontext*> _contexts;
    // Read by the render paths without the lock: a loopback device has no format before its
    // first context.
    std::atomic<int> _contextCount{0};
    ALCcontext* _musicContext = nullptr;
    bool _musicContextTried = false;
    // Made by an opening ahead for the first `createContext()` to hand over.
    ALCcontext* _spareContext = nullptr;

    struct Stream
    {
        std::uint64_t token;
        StreamRefill refill;
        bool removed;
    };
    // Held while the steps run, so that removeStream can promise the step has finished; recursive
    // so that a step may remove streams.
    std::recursive_mutex _streamMutex;
    std::list<Stream> _streams;
    std::uint64_t _nextToken = 1;
    bool _pumping = false;

    std::mutex _threadMutex;
    std::condition_variable _threadWake;
    bool _stopping = false;
    std::thread _streamingThread;
    std::thread _renderThread;
};

/** Sets the calling thread's OpenAL context for the life of the object and restores the one it
 *  had before. The music side wraps every OpenAL call in one. */
class ContextGuard
{
public:
    explicit ContextGuard(ALCcontext* context);
    ~ContextGuard();
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;

private:
    ALCcontext* _previous;
    bool _changed;
};

} // namespace audio
} // namespace e2d
