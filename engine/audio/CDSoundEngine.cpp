/*
 * Plays short sound effects through an OpenAL context taken from the shared AudioOutput. It keeps
 * a fixed array of OpenAL sources, split into source groups whose slot words pack a source index
 * with a lock bit, and a growable table of buffer records held in fixed-size chunks that readers
 * reach without a lock. Loads go through loadBufferFromData under a mutex, whether called
 * directly, from asynchronous loader threads or from one background thread fed by a queue;
 * playSound picks a source in a group and binds a loaded buffer to it. Mute and enable act on the
 * listener gain and by stopping sources, and the destructor stops every loader before sources,
 * buffers and the context are deleted.
 */
#include "audio/CDSoundEngine.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>

#include "audio/AudioFileLoader.h"
#include "audio/CDAsynchBufferLoader.h"
#include "audio/CDSoundSource.h"
#include "audio/CDUtilities.h"
#include "audio/NotificationCenter.h"
#include "audio/linux/AudioOutput.h"
#include "foundation/base/Log.h"

namespace e2d {
namespace audio {

void CDSoundEngine::setMixerSampleRate(float sampleRate)
{
    // NaN or a rate past int would make the conversion undefined; such a rate means the default.
    const bool usable = sampleRate >= 1.0f && sampleRate <= 768000.0f;
    // Fractions are truncated, so 44100.9 sets 44100.
    AudioOutput::setMixerSampleRate(usable ? static_cast<int>(sampleRate) : 0);
}

// The constructor stops at the first failure with _functioning still false, so later play and load
// calls return early; the listener gain found at start becomes the saved pre-mute gain.
CDSoundEngine::CDSoundEngine()
{
    // Every chunk pointer starts null so growBuffers can tell which chunks still need allocating.
    for (auto& chunk : _bufferChunks)
        chunk.store(nullptr, std::memory_order_relaxed);
    // growBuffers takes the highest id wanted, so CD_BUFFERS_START - 1 asks for at least
    // CD_BUFFERS_START records, rounded up to whole increments.
    if (!growBuffers(CD_BUFFERS_START - 1))
        return;
    if (!initOpenAL())
        return;
    // One group spanning every source that was created, so playSound works before the caller
    // defines groups of its own.
    const int groupSizes[1] = {_sourceTotal};
    defineSourceGroups(groupSizes, 1);
    _functioning = true;
    alGetListenerf(AL_GAIN, &_preMuteGain);
    _mute = false;
    _enabled = true;
    // The probe needs a created source, so it runs after initOpenAL.
    probeGain();
}

CDSoundEngine::~CDSoundEngine()
{
    // Loader threads call loadBuffer, so they are stopped and joined before any buffer or the
    // context is deleted.
    stopBackgroundLoads();
    waitForAsynchronousLoads();

    if (_context)
    {
        // Effect calls go to the process's current context; make sure it is ours while the
        // sources and buffers go.
        ALCcontext* previous = alcGetCurrentContext();
        if (previous != _context)
            alcMakeContextCurrent(_context);
        stopAllSounds();
        _sourceGroups.clear();
        // Each source is unbound from its buffer before deletion so that the buffers below can be
        // deleted.
        for (SourceInfo& source : _sources)
        {
            if (!source.usable)
                continue;
            alSourcei(source.alSource, AL_BUFFER, 0);
            alDeleteSources(1, &source.alSource);
            noteError();
        }
        const int total = bufferTotal();
        for (int id = 0; id < total; ++id)
            alDeleteBuffers(1, &bufferRecord(id)->alBuffer);
        // Clears any error left by the deletions so it does not surface in a later OpenAL error
        // check.
        alGetError();
        // The earlier current context is restored, so other users of the process's current context
        // are not left on a destroyed one.
        if (previous != _context)
            alcMakeContextCurrent(previous);
        _output->destroyContext(_context);
        _context = nullptr;
    }
    // Our share only: the music may still play on the same output.
    _output.reset();

    for (auto& chunk : _bufferChunks)
        delete[] chunk.load(std::memory_order_relaxed);
}

bool CDSoundEngine::initOpenAL()
{
    _output = AudioOutput::shared();
    if (!_output)
        return false;
    _context = _output->createContext();
    if (!_context)
    {
        // A device without a context plays nothing; let it close rather than pretend.
        e2d::log("audio: cannot create an OpenAL context; effects are off");
        _output.reset();
        return false;
    }
    // Buffers and sources are generated only after the context is current, since OpenAL object
    // calls act on the current context.
    alcMakeContextCurrent(_context);
    // Records allocated in the constructor, before any context existed, get their OpenAL names
    // here.
    generateBuffers(0, bufferTotal() - 1);
    createSources();
    alGetError();
    return true;
}

void CDSoundEngine::createSources()
{
    _sourceTotal = 0;
    alGetError();
    // Sources are made one at a time until the limit or the first error, so _sourceTotal ends as
    // the count the implementation could provide.
    while (_sourceTotal < CD_SOURCE_LIMIT)
    {
        SourceInfo& source = _sources[_sourceTotal];
        alGenSources(1, &source.alSource);
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(source.alSource, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR)
        {
            alDeleteSources(1, &source.alSource);
            alGetError();
            break;
        }
        source.usable = true;
        source.attachedBuffer = 0;
        ++_sourceTotal;
    }
    // Slots past that count are marked unusable, so loops over the whole array skip them.
    for (int i = _sourceTotal; i < CD_SOURCE_LIMIT; ++i)
    {
        _sources[i].usable = false;
        _sources[i].alSource = 0;
    }
}

void CDSoundEngine::probeGain()
{
    if (_sourceTotal == 0)
        return;
    const ALuint source = _sources[0].alSource;
    // _getGainWorks records whether a gain set on the first created source is read back exactly.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, CD_GAIN_PROBE);
    float read = 0.0f;
    alGetSourcef(source, AL_GAIN, &read);
    _getGainWorks = read == CD_GAIN_PROBE;
    alGetError();
}

CDSoundEngine::BufferInfo* CDSoundEngine::bufferRecord(int soundId) const
{
    // Out-of-range ids, negatives included, give null; the acquire load of the chunk pairs with
    // its release store in growBuffers.
    if (soundId < 0 || soundId >= bufferTotal())
        return nullptr;
    BufferInfo* chunk = _bufferChunks[soundId / kBufferChunkSize].load(std::memory_order_acquire);
    // For example, with a chunk size of 64, id 130 is record 2 of chunk 2.
    return chunk ? &chunk[soundId % kBufferChunkSize] : nullptr;
}

bool CDSoundEngine::growBuffers(int soundId)
{
    const int total = bufferTotal();
    if (soundId < total)
        return true;
    // The table grows in whole increments past the requested id: with total 16 and increment 16,
    // id 40 gives 16 + ((40 - 16) / 16 + 1) * 16 = 48.
    const int newTotal =
        total + ((soundId - total) / CD_BUFFERS_INCREMENT + 1) * CD_BUFFERS_INCREMENT;
    if (newTotal / kBufferChunkSize > kMaxBufferChunks)
    {
        e2d::log("audio: buffer id %d is past the largest table", soundId);
        return false;
    }
    // Chunks already allocated are kept; only those from the old total's chunk up to the new
    // total's chunk are filled.
    for (int chunk = total / kBufferChunkSize; chunk < newTotal / kBufferChunkSize; ++chunk)
    {
        if (_bufferChunks[chunk].load(std::memory_order_relaxed))
            continue;
        BufferInfo* records = new (std::nothrow) BufferInfo[kBufferChunkSize];
        if (!records)
            return false;
        _bufferChunks[chunk].store(records, std::memory_order_release);
    }
    // Without a context, names are generated later by initOpenAL over the whole total.
    if (_context)
        generateBuffers(total, newTotal - 1);
    // Readers see the new total only once its records are ready.
    _bufferTotal.store(newTotal, std::memory_order_release);
    return true;
}

void CDSoundEngine::generateBuffers(int first, int last)
{
    alGetError();
    for (int id = first; id <= last; ++id)
    {
        // The chunk must already exist; callers grow the table before naming its buffers.
        BufferInfo& record = _bufferChunks[id / kBufferChunkSize].load()[id % kBufferChunkSize];
        alGenBuffers(1, &record.alBuffer);
        record.pcmData = nullptr;
        // A name that could not be generated marks the record failed; a later load then goes
        // through unload, which deletes and regenerates the name.
        record.bufferState.store(alGetError() == AL_NO_ERROR ? CD_BS_EMPTY : CD_BS_FAILED,
                                 std::memory_order_release);
    }
}

void CDSoundEngine::noteError()
{
    _lastErrorCode.store(alGetError());
}

bool CDSoundEngine::contextIsCurrent() const
{
    return _context && alcGetCurrentContext() == _context;
}

bool CDSoundEngine::isSourcePlaying(ALuint source) const
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// ---- playing ------------------------------------------------------------------------------

int CDSoundEngine::chooseSource(int sourceGroupId)
{
    // Invalid ids and groups of size zero yield -1, which callers treat as no source.
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal())
        return -1;
    SourceGroup& group = _sourceGroups[static_cast<size_t>(sourceGroupId)];
    const int count = static_cast<int>(group.slotWords.size());
    if (count == 0)
        return -1;

    // First choice: a free slot whose source is idle, so that a long or looping effect is not
    // cut while other sources have nothing to do. Only when every free slot plays does an
    // interruptible group take the next one in turn.
    int fallback = -1;
    group.scanCursor = group.scanStart;
    // Example: three slots with scanStart 1 are tried in the order 1, 2, 0; if slot 2 is idle it
    // is returned and scanStart becomes 0.
    for (int step = 0; step < count; ++step)
    {
        const int slot = group.scanCursor;
        const int word = group.slotWords[static_cast<size_t>(slot)];
        const int index = word >> 1;
        // A slot counts only when its lock bit is clear and its index names a created source;
        // locked slots are held by CDSoundSource handles.
        const bool usable = (word & 1) == 0 && index < CD_SOURCE_LIMIT && _sources[index].usable;
        if (usable)
        {
            if (!isSourcePlaying(_sources[index].alSource))
            {
                group.scanStart = (slot + 1) % count;
                return index;
            }
            // The first usable slot found playing is remembered as the one to cut.
            if (fallback < 0)
                fallback = slot;
        }
        group.scanCursor = (slot + 1) % count;
    }
    // A non-interruptible group (keepPlaying) never cuts a playing source.
    if (fallback < 0 || group.keepPlaying)
        return -1;
    group.scanStart = (fallback + 1) % count;
    return group.slotWords[static_cast<size_t>(fallback)] >> 1;
}

unsigned int CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan,
                                      float gain, bool loop)
{
    // Returns the OpenAL source name on success, else CDResultMuted or CDResultNoSource; the
    // checks run in order, so a disabled engine reports muted even for an unloaded id.
    if (!_enabled || !_functioning)
        return CDResultMuted;
    const BufferInfo* buffer = bufferRecord(soundId);
    if (!buffer || buffer->bufferState.load(std::memory_order_acquire) != CD_BS_LOADED)
        return CDResultMuted;
    // Blocking applies only to valid group ids; an invalid id passes here and fails in
    // chooseSource.
    if (sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal()
        && _sourceGroups[static_cast<size_t>(sourceGroupId)].playBlocked)
        return CDResultMuted;

    const int index = chooseSource(sourceGroupId);
    if (index < 0)
        return CDResultNoSource;
    SourceInfo& source = _sources[index];

    alGetError();
    // A fallback source may still be playing, so it is stopped before its buffer is swapped.
    if (isSourcePlaying(source.alSource))
        alSourceStop(source.alSource);
    alSourcei(source.alSource, AL_BUFFER, static_cast<ALint>(buffer->alBuffer));
    alSourcef(source.alSource, AL_PITCH, pitch);
    alSourcei(source.alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.alSource, AL_GAIN, gain);
    // Pan is applied as the source's x position.
    alSource3f(source.alSource, AL_POSITION, pan, 0.0f, 0.0f);

    // Errors from the setup calls are discarded, so only the play call decides success.
    alGetError();
    alSourcePlay(source.alSource);
    const ALenum error = alGetError();
    _lastErrorCode.store(error);
    if (error == AL_NO_ERROR)
    {
        // The attached buffer is recorded so unloadBufferLocked can detach this source before
        // deleting the buffer.
        source.attachedBuffer = buffer->alBuffer;
        return source.alSource;
    }
    // A failure with no current context is announced through the notification center.
    if (!alcGetCurrentContext())
        NotificationCenter::getInstance().post(kCDN_BadAlContext);
    return CDResultNoSource;
}

void CDSoundEngine::stopSound(ALuint sourceId)
{
    if (!_functioning)
        return;
    alSourceStop(sourceId);
    alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId)
{
    if (!_functioning)
        return;
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId)
{
    if (!_functioning)
        return;
    // Only a paused source is restarted, so resuming never restarts a stopped or finished sound.
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED)
        alSourcePlay(sourceId);
    alGetError();
}

void CDSoundEngine::stopAllSounds()
{
    for (const SourceInfo& source : _sources)
    {
        if (source.usable)
            alSourceStop(source.alSource);
    }
    alGetError();
}

void CDSoundEngine::pauseAllSounds()
{
    for (const SourceInfo& source : _sources)
    {
        if (source.usable)
            pauseSound(source.alSource);
    }
    alGetError();
}

void CDSoundEngine::resumeAllSounds()
{
    for (const SourceInfo& source : _sources)
    {
        if (source.usable)
            resumeSound(source.alSource);
    }
    alGetError();
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal())
        return;
    // Every slot of the group is stopped, locked ones included.
    for (int word : _sourceGroups[static_cast<size_t>(sourceGroupId)].slotWords)
    {
        const int index = word >> 1;
        if (index < CD_SOURCE_LIMIT && _sources[index].usable)
            alSourceStop(_sources[index].alSource);
    }
    alGetError();
}

// ---- buffers ------------------------------------------------------------------------------

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string fullPath = CDUtilities::fullPathFromRelativePath(filePath);
    if (fullPath.empty())
        return false;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    // Whatever the decoder returns, null included, goes to loadBufferFromData, which marks the
    // record failed on null; the data is freed after OpenAL has copied it.
    void* data = CDLoadAudioData(fullPath, &size, &format, &rate);
    const bool loaded = loadBufferFromData(soundId, data, format, size, rate);
    std::free(data);
    return loaded;
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format,
                                       ALsizei size, ALsizei freq)
{
    // The mutex serialises loads, unloads and table growth across the calling, loader and
    // background threads.
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || !_functioning)
        return false;
    // Ids past the table grow it first; growth fails only past the largest table or when
    // allocation fails.
    if (soundId >= bufferTotal() && !growBuffers(soundId))
        return false;
    BufferInfo* buffer = bufferRecord(soundId);
    if (!soundData)
    {
        buffer->bufferState.store(CD_BS_FAILED, std::memory_order_release);
        return false;
    }
    // A record that is loaded or failed is unloaded first, which regenerates its OpenAL name and
    // returns it to empty.
    if (buffer->bufferState.load(std::memory_order_acquire) != CD_BS_EMPTY
        && !unloadBufferLocked(soundId))
        return false;

    alGetError();
    alBufferData(buffer->alBuffer, format, soundData, size, freq);
    const ALenum error = alGetError();
    _lastErrorCode.store(error);
    if (error != AL_NO_ERROR)
    {
        buffer->bufferState.store(CD_BS_FAILED, std::memory_order_release);
        return false;
    }
    // Format, size and rate are kept for the duration and size queries.
    buffer->alFormat = format;
    buffer->byteSize = size;
    buffer->sampleRate = freq;
    buffer->bufferState.store(CD_BS_LOADED, std::memory_order_release);
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    return unloadBufferLocked(soundId);
}

bool CDSoundEngine::unloadBufferLocked(int soundId)
{
    BufferInfo* buffer = bufferRecord(soundId);
    // Without a context nothing can be deleted, so an engine that never opened OpenAL refuses.
    if (!buffer || !_context)
        return false;
    // Deleting a buffer still attached to a source fails in OpenAL, so every source holding it is
    // stopped and detached first.
    for (SourceInfo& source : _sources)
    {
        if (!source.usable || source.attachedBuffer != buffer->alBuffer)
            continue;
        alSourceStop(source.alSource);
        noteError();
        alSourcei(source.alSource, AL_BUFFER, 0);
        const ALenum error = alGetError();
        _lastErrorCode.store(error);
        if (error == AL_NO_ERROR)
            source.attachedBuffer = 0;
    }
    alDeleteBuffers(1, &buffer->alBuffer);
    ALenum error = alGetError();
    _lastErrorCode.store(error);
    if (error != AL_NO_ERROR)
    {
        buffer->bufferState.store(CD_BS_FAILED, std::memory_order_release);
        return false;
    }
    // A fresh name is generated so the id keeps a usable empty record for the next load.
    alGenBuffers(1, &buffer->alBuffer);
    error = alGetError();
    _lastErrorCode.store(error);
    if (error != AL_NO_ERROR)
    {
        buffer->bufferState.store(CD_BS_FAILED, std::memory_order_release);
        return false;
    }
    buffer->bufferState.store(CD_BS_EMPTY, std::memory_order_release);
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) const
{
    const BufferInfo* buffer = bufferRecord(soundId);
    return buffer && buffer->bufferState.load(std::memory_order_acquire) == CD_BS_LOADED;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) const
{
    if (!validateBufferId(soundId))
        return -1.0f;
    const BufferInfo* buffer = bufferRecord(soundId);
    float factor = 0.0f;
    // The factor is one over the bytes per frame: 176400 bytes of STEREO16 at 44100 Hz give 0.25 *
    // 176400 / 44100 = 1.0 second; unknown formats give 0.
    switch (buffer->alFormat)
    {
    case AL_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return factor * static_cast<float>(buffer->byteSize) / static_cast<float>(buffer->sampleRate);
}

// Both this and the frequency query return -1 for an id that is not loaded.
ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) const
{
    return validateBufferId(soundId) ? bufferRecord(soundId)->byteSize : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) const
{
    return validateBufferId(soundId) ? bufferRecord(soundId)->sampleRate : -1;
}

// -1 for an id outside the table.
int CDSoundEngine::bufferState(int soundId) const
{
    const BufferInfo* buffer = bufferRecord(soundId);
    return buffer ? buffer->bufferState.load(std::memory_order_acquire) : -1;
}

ALuint CDSoundEngine::bufferName(int soundId) const
{
    const BufferInfo* buffer = bufferRecord(soundId);
    return buffer ? buffer->alBuffer : 0;
}

void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests)
{
    std::lock_guard<std::mutex> lock(_loaderMutex);
    // Workers that are done are joined here, so the list does not grow with every load.
    for (auto it = _loaders.begin(); it != _loaders.end();)
    {
        if (it->finished->load())
        {
            it->thread.join();
            it = _loaders.erase(it);
        }
        else
        {
            ++it;
        }
    }
    setAsynchLoadProgress(0.0f);
    // The thread holds shared copies of the loader and its flag, so both outlive this call.
    auto loader = std::make_shared<CDAsynchBufferLoader>(loadRequests, this);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    try
    {
        std::thread worker([loader, finished] {
            loader->main();
            finished->store(true);
        });
        _loaders.push_back(Loader{std::move(worker), finished});
    }
    catch (const std::system_error&)
    {
        e2d::log("audio: no thread for an asynchronous load; loading now");
        // Without a thread, the loads run in the calling thread before this returns.
        loader->main();
    }
}

void CDSoundEngine::waitForAsynchronousLoads()
{
    std::lock_guard<std::mutex> lock(_loaderMutex);
    for (Loader& loader : _loaders)
    {
        if (loader.thread.joinable())
            loader.thread.join();
    }
    _loaders.clear();
}

void CDSoundEngine::loadBufferInBackground(int soundId, const std::string& filePath)
{
    std::lock_guard<std::mutex> lock(_backgroundMutex);
    // A stale result for this id is dropped so that finishBackgroundLoad waits for the new
    // request.
    _backgroundResults.erase(soundId);
    _backgroundQueue.push_back(BackgroundLoad{soundId, filePath});
    if (!_backgroundThread.joinable())
    {
        try
        {
            // The worker starts with the first request and then serves the queue until
            // stopBackgroundLoads.
            _backgroundThread = std::thread([this] { runBackgroundLoads(); });
        }
        catch (const std::system_error&)
        {
            // No thread: the requests wait for their first use, which loads them.
            e2d::log("audio: no thread for background loads; effects load when first played");
            return;
        }
    }
    _backgroundChanged.notify_all();
}

void CDSoundEngine::runBackgroundLoads()
{
    std::unique_lock<std::mutex> lock(_backgroundMutex);
    for (;;)
    {
        _backgroundChanged.wait(lock,
                                [this] { return _backgroundQuit || !_backgroundQueue.empty(); });
        if (_backgroundQuit)
            return;
        const BackgroundLoad load = _backgroundQueue.front();
        _backgroundQueue.pop_front();
        // _backgroundRunning names the id being loaded so finishBackgroundLoad can wait for that
        // one.
        _backgroundRunning = load.soundId;
        // The lock is released during the load so requests can be queued and waited on meanwhile.
        lock.unlock();
        const bool loaded = loadBuffer(load.soundId, load.filePath);
        lock.lock();
        _backgroundRunning = -1;
        _backgroundResults[load.soundId] = loaded;
        _backgroundChanged.notify_all();
    }
}

bool CDSoundEngine::finishBackgroundLoad(int soundId)
{
    std::unique_lock<std::mutex> lock(_backgroundMutex);
    for (auto it = _backgroundQueue.begin(); it != _backgroundQueue.end(); ++it)
    {
        if (it->soundId != soundId)
            continue;
        // Not started: loading it here is sooner than waiting for the ones before it.
        const BackgroundLoad load = *it;
        _backgroundQueue.erase(it);
        lock.unlock();
        return loadBuffer(load.soundId, load.filePath);
    }
    // Not in the queue: wait until the worker is not loading this id, then take its result.
    _backgroundChanged.wait(lock, [this, soundId] { return _backgroundRunning != soundId; });
    const auto result = _backgroundResults.find(soundId);
    // An id with no stored result, never queued or already collected, reports true.
    if (result == _backgroundResults.end())
        return true;
    const bool loaded = result->second;
    _backgroundResults.erase(result);
    return loaded;
}

void CDSoundEngine::stopBackgroundLoads()
{
    {
        std::lock_guard<std::mutex> lock(_backgroundMutex);
        // Pending requests are dropped; a load already running completes before the join returns.
        _backgroundQuit = true;
        _backgroundQueue.clear();
    }
    _backgroundChanged.notify_all();
    if (_backgroundThread.joinable())
        _backgroundThread.join();
}

// ---- gain, mute, enable -------------------------------------------------------------------

float CDSoundEngine::masterGain() const
{
    // While muted the listener sits at 0, so the gain to report is the one saved for unmuting.
    if (_mute)
        return _preMuteGain;
    // Without this engine's context current the listener belongs to another context, so the last
    // value set here is reported.
    if (!contextIsCurrent())
        return _lastMasterGain;
    float gain = _lastMasterGain;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float newGainValue)
{
    if (_mute)
    {
        // Gain set while muted is only saved, and becomes the listener gain on unmute.
        _preMuteGain = newGainValue;
        return;
    }
    _lastMasterGain = newGainValue;
    if (contextIsCurrent())
    {
        alListenerf(AL_GAIN, newGainValue);
        alGetError();
    }
}

void CDSoundEngine::setMute(bool newMuteValue)
{
    if (newMuteValue == _mute)
        return;
    if (newMuteValue)
    {
        // Saved before _mute is set, so masterGain still reads the live gain.
        _preMuteGain = masterGain();
        _mute = true;
        if (contextIsCurrent())
        {
            alListenerf(AL_GAIN, 0.0f);
            alGetError();
        }
    }
    else
    {
        _mute = false;
        // _mute is cleared first, so setMasterGain applies the value instead of saving it.
        setMasterGain(_preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabledValue)
{
    if (enabledValue == _enabled)
        return;
    _enabled = enabledValue;
    // Disabling stops every source; enabling plays nothing by itself.
    if (!_enabled)
        stopAllSounds();
}

// ---- groups -------------------------------------------------------------------------------

void CDSoundEngine::defineSourceGroups(const ValueVector& sourceGroupDefinitions)
{
    std::vector<int> sizes;
    sizes.reserve(sourceGroupDefinitions.size());
    for (const Value& definition : sourceGroupDefinitions)
    {
        switch (definition.getType())
        {
        // Numeric and boolean values give a size through asInt; any other value gives an empty
        // group so later group ids keep their positions.
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
        case Value::Type::BOOLEAN:
            sizes.push_back(definition.asInt());
            break;
        default:
            sizes.push_back(0);
            break;
        }
    }
    defineSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
}

bool CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total)
{
    // Redefining stops every sound first, and every lock bit goes with the old groups.
    if (!_sourceGroups.empty())
    {
        stopAllSounds();
        _sourceGroups.clear();
    }
    // A null or empty definition leaves no groups, so every group id is then invalid.
    if (!sourceGroupDefinitions || total <= 0)
        return true;
    _sourceGroups.resize(static_cast<size_t>(total));
    int firstIndex = 0;
    // Groups take consecutive source indices: sizes {2, 3} give group 0 the words 0 and 2 (indices
    // 0, 1) and group 1 the words 4, 6 and 8 (indices 2, 3, 4).
    for (int g = 0; g < total; ++g)
    {
        // Negative sizes count as zero.
        const int size = std::max(0, sourceGroupDefinitions[g]);
        SourceGroup& group = _sourceGroups[static_cast<size_t>(g)];
        group.slotWords.resize(static_cast<size_t>(size));
        for (int slot = 0; slot < size; ++slot)
        {
            // Past the largest index a word could hold, slots name no source at all.
            const long long index = static_cast<long long>(firstIndex) + slot;
            group.slotWords[static_cast<size_t>(slot)] =
                index < (1 << 29) ? static_cast<int>(index) << 1 : (CD_SOURCE_LIMIT << 1);
        }
        // firstIndex is capped, so large sizes cannot overflow the int.
        firstIndex = static_cast<int>(
            std::min<long long>(static_cast<long long>(firstIndex) + size, 1 << 29));
    }
    return true;
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal())
        _sourceGroups[static_cast<size_t>(sourceGroupId)].keepPlaying = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal())
        return;
    _sourceGroups[static_cast<size_t>(sourceGroupId)].playBlocked = enabled;
    if (enabled)
        stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const
{
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal())
        return false;
    return _sourceGroups[static_cast<size_t>(sourceGroupId)].playBlocked;
}

// ---- source handles -----------------------------------------------------------------------

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!_functioning)
        return nullptr;
    const int index = chooseSource(sourceGroupId);
    if (index < 0)
        return nullptr;
    // The handle takes the chosen source's name and index, which later calls use to unlock it.
    CDSoundSource* soundSource =
        new (std::nothrow) CDSoundSource(_sources[index].alSource, index, this);
    if (!soundSource)
        return nullptr;
    // Locked before attaching, so chooseSource skips this source for as long as the handle holds
    // it.
    setSourceLock(index, true);
    if (!_soundSourceAttachToBuffer(soundSource, soundId))
    {
        // Its destructor unlocks the source again.
        soundSource->release();
        return nullptr;
    }
    // A new handle starts from neutral pitch, pan and gain, without looping.
    soundSource->setPitch(1.0f);
    soundSource->setPan(0.0f);
    soundSource->setGain(1.0f);
    soundSource->setLooping(false);
    soundSource->autorelease();
    return soundSource;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId)
{
    const BufferInfo* buffer = bufferRecord(soundId);
    if (!soundSource || !buffer)
        return false;
    const ALuint source = soundSource->_sourceId;
    // A source still playing is stopped before its buffer is replaced.
    if (isSourcePlaying(source))
        alSourceStop(source);
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer->alBuffer));
    const ALenum error = alGetError();
    _lastErrorCode.store(error);
    soundSource->_lastError = error;
    if (error != AL_NO_ERROR)
        return false;
    const int index = soundSource->_sourceIndex;
    // The attached buffer is recorded for unloadBufferLocked, and the sound id is stored on the
    // handle.
    if (index >= 0 && index < CD_SOURCE_LIMIT)
        _sources[index].attachedBuffer = buffer->alBuffer;
    soundSource->_soundId = soundId;
    return true;
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource)
{
    if (soundSource)
        setSourceLock(soundSource->_sourceIndex, false);
}

// Only the first slot naming the index is changed; the lock is bit 0 of its word.
void CDSoundEngine::setSourceLock(int sourceIndex, bool locked)
{
    for (SourceGroup& group : _sourceGroups)
    {
        for (int& word : group.slotWords)
        {
            if ((word >> 1) != sourceIndex)
                continue;
            word = locked ? (word | 1) : (word & ~1);
            return;
        }
    }
}

bool CDSoundEngine::isSourceLocked(int sourceIndex) const
{
    for (const SourceGroup& group : _sourceGroups)
    {
        for (int word : group.slotWords)
        {
            if ((word >> 1) == sourceIndex)
                return (word & 1) != 0;
        }
    }
    // An index that is in no group reads as unlocked.
    return false;
}

ALuint CDSoundEngine::sourceName(int sourceIndex) const
{
    // 0 for an index out of range or one that names no created source.
    if (sourceIndex < 0 || sourceIndex >= CD_SOURCE_LIMIT || !_sources[sourceIndex].usable)
        return 0;
    return _sources[sourceIndex].alSource;
}

} // namespace audio
} // namespace e2d
