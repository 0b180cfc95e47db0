#include "audio/linux/AudioOutput.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "foundation/base/Log.h"

namespace e2d {
namespace audio {

namespace {

std::mutex s_sharedMutex;
std::weak_ptr<AudioOutput> s_current;
AudioOutput::DeviceFactory s_factory;
int s_mixerRate = AudioOutput::kDefaultMixerRate;

/** An opening ahead: its thread, and the output it holds once the thread has ended. */
struct Ahead
{
    std::mutex mutex;
    std::thread thread;
    // Written by the thread only; read after joining it.
    std::shared_ptr<AudioOutput> output;

    /** Joins the thread (unless called on it) and hands over what it holds. */
    std::shared_ptr<AudioOutput> finish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (thread.joinable())
        {
            if (thread.get_id() == std::this_thread::get_id())
                return nullptr;
            thread.join();
        }
        return std::move(output);
    }

    // A process that ends without discarding still joins the thread.
    ~Ahead() { finish(); }
};

Ahead& ahead()
{
    static Ahead instance;
    return instance;
}

// The streaming thread's period: a queue of 0.25 s buffers never runs dry at this pace.
constexpr std::chrono::milliseconds kStreamPeriod(20);
// The real-time render slice: about 23 ms at 44.1 kHz.
constexpr int kRenderSliceFrames = 1024;
// Large enough for any loopback format (up to 7.1 of 32-bit samples).
constexpr int kMaxBytesPerFrame = 8 * 4;

struct ThreadContextCalls
{
    PFNALCSETTHREADCONTEXTPROC set = nullptr;
    PFNALCGETTHREADCONTEXTPROC get = nullptr;
};

const ThreadContextCalls& threadContextCalls()
{
    static const ThreadContextCalls calls = [] {
        ThreadContextCalls c;
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context"))
        {
            c.set = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(
                alcGetProcAddress(nullptr, "alcSetThreadContext"));
            c.get = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(
                alcGetProcAddress(nullptr, "alcGetThreadContext"));
        }
        return c;
    }();
    return calls;
}

int bytesPerSample(ALCint sampleType)
{
    switch (sampleType)
    {
    case ALC_BYTE_SOFT:
    case ALC_UNSIGNED_BYTE_SOFT:
        return 1;
    case ALC_SHORT_SOFT:
    case ALC_UNSIGNED_SHORT_SOFT:
        return 2;
    default:
        return 4;
    }
}

int channelCount(ALCint channels)
{
    switch (channels)
    {
    case ALC_MONO_SOFT:
        return 1;
    case ALC_QUAD_SOFT:
        return 4;
    case ALC_5POINT1_SOFT:
        return 6;
    case ALC_6POINT1_SOFT:
        return 7;
    case ALC_7POINT1_SOFT:
        return 8;
    default:
        return 2;
    }
}

// OpenAL Soft tells a context's event thread to stop, inside alcDestroyContext, through a ring
// buffer ordered by the library's own atomics, which ThreadSanitizer cannot see: the copy in and
// the thread's copy out read as a race. The tests' sanitizer setting leaves out the races with an
// access made inside that call by naming `destroyContextInLibrary`. A report leaves the library's
// frames unnamed and shows ours by their call sites (the function that calls into the library is
// not among them), so the call goes through two frames kept apart: the outer one then appears
// only for what the library does in alcDestroyContext, and must do nothing else.
__attribute__((noinline)) void callDestroyContext(ALCcontext* context)
{
    alcDestroyContext(context);
}

__attribute__((noinline)) void destroyContextInLibrary(ALCcontext* context)
{
    callDestroyContext(context);
}

LPALCRENDERSAMPLESSOFT renderSamplesFunction()
{
    static const LPALCRENDERSAMPLESSOFT function = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return function;
}

} // namespace

std::shared_ptr<AudioOutput> AudioOutput::shared()
{
    // Held until this returns: the caller's share keeps the output open from then on.
    const std::shared_ptr<AudioOutput> openedAhead = ahead().finish();
    return openShared();
}

void AudioOutput::openAhead()
{
    Ahead& state = ahead();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.thread.joinable() || state.output || current())
        return;
    try
    {
        state.thread = std::thread([&state] {
            std::shared_ptr<AudioOutput> output = openShared();
            if (output)
            {
                output->musicContext();
                ALCcontext* spare = output->makeContext();
                std::lock_guard<std::mutex> contexts(output->_contextMutex);
                output->_spareContext = spare;
            }
            state.output = std::move(output);
        });
    }
    catch (const std::system_error&)
    {
        // No thread: the first user opens the output itself, as without an opening ahead.
    }
}

void AudioOutput::discardAhead()
{
    ahead().finish();
}

std::shared_ptr<AudioOutput> AudioOutput::openShared()
{
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    if (std::shared_ptr<AudioOutput> living = s_current.lock())
        return living;
    const OutputDevice device = s_factory ? s_factory(s_mixerRate) : openDefaultDevice(s_mixerRate);
    if (!device.device)
        return nullptr;
    std::shared_ptr<AudioOutput> output(new AudioOutput(device, s_mixerRate));
    s_current = output;
    return output;
}

std::shared_ptr<AudioOutput> AudioOutput::current()
{
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    return s_current.lock();
}

void AudioOutput::setDeviceFactory(DeviceFactory factory)
{
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    s_factory = std::move(factory);
}

void AudioOutput::setMixerSampleRate(int rate)
{
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    s_mixerRate = rate > 0 ? rate : kDefaultMixerRate;
}

int AudioOutput::mixerSampleRate()
{
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    return s_mixerRate;
}

OutputDevice AudioOutput::openDefaultDevice(int /*mixerRate*/,
                                            const std::function<ALCdevice*()>& openDevice)
{
    ALCdevice* device = openDevice ? openDevice() : alcOpenDevice(nullptr);
    if (device)
    {
        OutputDevice result;
        result.device = device;
        result.render = OutputRender::Device;
        return result;
    }
    // OpenAL Soft chooses its back end once per process, so its null output cannot be had after
    // a failed open; a loopback device rendered at wall-clock pace behaves like a silent card.
    e2d::log("%s", kNoDeviceLogLine);
    return openLoopbackDevice(OutputRender::RealTime);
}

OutputDevice AudioOutput::openLoopbackDevice(OutputRender render, ALCint channels,
                                             ALCint sampleType)
{
    OutputDevice result;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return result;
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!openLoopback)
        return result;
    result.device = openLoopback(nullptr);
    result.render = render;
    result.channels = channels;
    result.sampleType = sampleType;
    return result;
}

AudioOutput::AudioOutput(const OutputDevice& device, int frequency)
    : _device(device.device)
    , _render(device.render)
    , _frequency(frequency)
    , _channels(device.channels)
    , _sampleType(device.sampleType)
{
    int n = 0;
    _attributes[n++] = ALC_FREQUENCY;
    _attributes[n++] = frequency;
    if (_render != OutputRender::Device)
    {
        _attributes[n++] = ALC_FORMAT_CHANNELS_SOFT;
        _attributes[n++] = _channels;
        _attributes[n++] = ALC_FORMAT_TYPE_SOFT;
        _attributes[n++] = _sampleType;
    }
    _attributes[n] = 0;

    if (_render == OutputRender::RealTime)
        _renderThread = std::thread(&AudioOutput::renderLoop, this);
}

AudioOutput::~AudioOutput()
{
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        _stopping = true;
    }
    _threadWake.notify_all();
    if (_streamingThread.joinable())
        _streamingThread.join();
    if (_renderThread.joinable())
        _renderThread.join();

    std::vector<ALCcontext*> remaining;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        remaining.swap(_contexts);
        _musicContext = nullptr;
    }
    for (ALCcontext* context : remaining)
        releaseContext(context);
    if (_device)
        alcCloseDevice(_device);
}

ALCcontext* AudioOutput::createContext()
{
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        if (ALCcontext* spare = _spareContext)
        {
            _spareContext = nullptr;
            return spare;
        }
    }
    return makeContext();
}

ALCcontext* AudioOutput::makeContext()
{
    ALCcontext* context;
    {
        const std::unique_lock<std::mutex> use = useDevice(DeviceStep::ChangingContexts);
        context = alcCreateContext(_device, _attributes);
    }
    if (!context)
        return nullptr;
    std::lock_guard<std::mutex> lock(_contextMutex);
    _contexts.push_back(context);
    _contextCount.store(static_cast<int>(_contexts.size()), std::memory_order_release);
    return context;
}

void AudioOutput::destroyContext(ALCcontext* context)
{
    if (!context)
        return;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        auto it = std::find(_contexts.begin(), _contexts.end(), context);
        if (it == _contexts.end())
            return;
        _contexts.erase(it);
        if (context == _musicContext)
            _musicContext = nullptr;
        if (context == _spareContext)
            _spareContext = nullptr;
        _contextCount.store(static_cast<int>(_contexts.size()), std::memory_order_release);
    }
    releaseContext(context);
}

void AudioOutput::releaseContext(ALCcontext* context)
{
    const std::unique_lock<std::mutex> use = useDevice(DeviceStep::ChangingContexts);
    const ThreadContextCalls& calls = threadContextCalls();
    if (calls.get && calls.get() == context)
        calls.set(nullptr);
    if (alcGetCurrentContext() == context)
        alcMakeContextCurrent(nullptr);
    destroyContextInLibrary(context);
}

ALCcontext* AudioOutput::musicContext()
{
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        if (_musicContext || _musicContextTried)
            return _musicContext;
        _musicContextTried = true;
    }
    ALCcontext* context = makeContext();
    std::lock_guard<std::mutex> lock(_contextMutex);
    _musicContext = context;
    return context;
}

std::uint64_t AudioOutput::addStream(StreamRefill refill)
{
    if (!refill)
        return 0;
    std::uint64_t token;
    {
        std::lock_guard<std::recursive_mutex> lock(_streamMutex);
        token = _nextToken++;
        _streams.push_back(Stream{token, std::move(refill), false});
    }
    if (_render != OutputRender::ByHand)
        startStreamingThread();
    return token;
}

void AudioOutput::removeStream(std::uint64_t token)
{
    // Taking the lock waits for a pass in progress on another thread.
    std::lock_guard<std::recursive_mutex> lock(_streamMutex);
    for (auto it = _streams.begin(); it != _streams.end(); ++it)
    {
        if (it->token != token)
            continue;
        if (_pumping)
            it->removed = true;
        else
            _streams.erase(it);
        return;
    }
}

void AudioOutput::pump()
{
    std::lock_guard<std::recursive_mutex> lock(_streamMutex);
    if (_pumping)
        return;
    _pumping = true;
    // A list keeps each step in place while steps add or remove streams.
    for (Stream& stream : _streams)
    {
        if (!stream.removed)
            stream.refill();
    }
    _pumping = false;
    _streams.remove_if([](const Stream& stream) { return stream.removed; });
}

bool AudioOutput::render(void* out, int frames)
{
    if (_render != OutputRender::ByHand || !out || frames <= 0)
        return false;
    LPALCRENDERSAMPLESSOFT renderSamples = renderSamplesFunction();
    if (!renderSamples || _contextCount.load(std::memory_order_acquire) == 0)
    {
        // Without a context the loopback device has no format yet; silence is the mix.
        std::memset(out, 0, static_cast<size_t>(frames) * static_cast<size_t>(bytesPerFrame()));
        return true;
    }
    const std::unique_lock<std::mutex> use = useDevice(DeviceStep::Rendering);
    renderSamples(_device, out, frames);
    return true;
}

void AudioOutput::setDeviceHook(DeviceHook hook)
{
    std::lock_guard<std::mutex> lock(_hookMutex);
    _deviceHook = std::move(hook);
}

std::unique_lock<std::mutex> AudioOutput::useDevice(DeviceStep step)
{
    std::unique_lock<std::mutex> use(_deviceMutex, std::try_to_lock);
    if (!use.owns_lock())
    {
        tell(DeviceStep::Waiting);
        use.lock();
    }
    tell(step);
    return use;
}

void AudioOutput::tell(DeviceStep step)
{
    DeviceHook hook;
    {
        std::lock_guard<std::mutex> lock(_hookMutex);
        hook = _deviceHook;
    }
    if (hook)
        hook(step);
}

int AudioOutput::bytesPerFrame() const
{
    return channelCount(_channels) * bytesPerSample(_sampleType);
}

void AudioOutput::startStreamingThread()
{
    std::lock_guard<std::mutex> lock(_threadMutex);
    if (_stopping || _streamingThread.joinable())
        return;
    _streamingThread = std::thread(&AudioOutput::streamingLoop, this);
}

void AudioOutput::streamingLoop()
{
    std::unique_lock<std::mutex> lock(_threadMutex);
    while (!_stopping)
    {
        lock.unlock();
        pump();
        lock.lock();
        _threadWake.wait_for(lock, kStreamPeriod, [this] { return _stopping; });
    }
}

void AudioOutput::renderLoop()
{
    using Clock = std::chrono::steady_clock;
    const auto slice = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(kRenderSliceFrames) / _frequency));
    std::vector<unsigned char> scratch(static_cast<size_t>(kRenderSliceFrames) * kMaxBytesPerFrame);
    LPALCRENDERSAMPLESSOFT renderSamples = renderSamplesFunction();

    auto deadline = Clock::now();
    std::unique_lock<std::mutex> lock(_threadMutex);
    while (!_stopping)
    {
        lock.unlock();
        if (renderSamples && _contextCount.load(std::memory_order_acquire) > 0)
        {
            const std::unique_lock<std::mutex> use = useDevice(DeviceStep::Rendering);
            renderSamples(_device, scratch.data(), kRenderSliceFrames);
        }
        lock.lock();
        deadline += slice;
        const auto now = Clock::now();
        // After a stall (a debugger, a loaded machine) go on from now instead of racing to
        // catch up.
        if (deadline + 10 * slice < now)
            deadline = now;
        _threadWake.wait_until(lock, deadline, [this] { return _stopping; });
    }
}

ContextGuard::ContextGuard(ALCcontext* context)
    : _previous(nullptr)
    , _changed(false)
{
    const ThreadContextCalls& calls = threadContextCalls();
    if (!calls.get || !calls.set)
        return;
    _previous = calls.get();
    if (_previous != context)
        _changed = calls.set(context) == ALC_TRUE;
}

ContextGuard::~ContextGuard()
{
    if (_changed)
        threadContextCalls().set(_previous);
}

} // namespace audio
} // namespace e2d
