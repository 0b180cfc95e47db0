#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/CDAudioInterruptProtocol.h"
#include "foundation/base/Ref.h"
#include "foundation/base/Value.h"

namespace e2d {
namespace audio {

class AudioOutput;
class CDAsynchBufferLoader;
class CDBufferLoadRequest;
class CDSoundSource;

/** A play was refused: engine disabled or not functioning, buffer not loaded, group blocked. */
constexpr unsigned int CDResultMuted = 0xFEEDBAB;
/** No source could be had in the group, or the source failed to start. */
constexpr unsigned int CDResultNoSource = 0xFEEDFAC;

/** Sources made at start-up (fewer when OpenAL refuses more). */
constexpr int CD_SOURCE_LIMIT = 32;
/** Buffer records made at start-up; the table grows in steps of CD_BUFFERS_INCREMENT. */
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;
constexpr float CD_SAMPLE_RATE_DEFAULT = 44100.0f;
/** Written to a source and read back to find out whether gains read back as set. */
constexpr float CD_GAIN_PROBE = 0.7f;

/** States of a buffer record. */
enum CDBufferState
{
    CD_BS_EMPTY = 0,
    CD_BS_LOADED = 1,
    CD_BS_FAILED = 2,
};

/**
 * The sound-effect engine: a share of the process's `AudioOutput` with a context of its own, up to
 * 32 sources made once, a table of buffers (64 at first, growing by 16) and source groups that
 * hand sources out in turn.
 *
 * Effects are played from one thread (the frame thread). Buffers may also be loaded by the
 * workers of `loadBuffersAsynchronously`; loads and unloads are serialised by one lock, and the
 * buffer table grows in chunks that never move, so plays and queries read it without a lock.
 *
 * Made with `new` (owned by the creator, count 1); destroying it joins any asynchronous load.
 */
class CDSoundEngine : public Ref, public CDAudioInterruptProtocol
{
public:
    /** The mixer rate for the next output opened (44100 until set). */
    static void setMixerSampleRate(float sampleRate);

    /** Starts up: opens (or shares) the output, makes its context current, the buffers and the
     *  sources. When that fails the engine exists but is not `functioning`. */
    CDSoundEngine();
    ~CDSoundEngine() override;

    /** The OpenAL source name of the started effect, or CDResultMuted / CDResultNoSource. */
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                           bool loop);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    /** Only a paused source starts again. */
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    /** Decodes the file and uploads it into the buffer; a file that decodes to nothing marks the
     *  buffer failed. Callable from a loader thread. */
    virtual bool loadBuffer(int soundId, const std::string& filePath);
    /** Uploads PCM data; the engine keeps no copy. Grows the table when the id is past its end. */
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                            ALsizei freq);
    /** Loads the requests in order on a worker thread, moving `asynchLoadProgress` from 0 to 1,
     *  then posts kCDN_AsynchLoadComplete on that thread. The engine joins the worker. */
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests);
    /** Joins every asynchronous load in progress (the destructor does too). */
    void waitForAsynchronousLoads();
    /** Queues `loadBuffer` of the file into the buffer for the background loader, one thread
     *  that loads its requests in order while the frame thread goes on. */
    void loadBufferInBackground(int soundId, const std::string& filePath);
    /** Ends the buffer's background load, when it has one: one not started yet is loaded here
     *  and now, one running is waited for. False when that load failed; true otherwise. */
    bool finishBackgroundLoad(int soundId);
    /** Stops and detaches every source playing the buffer, then gives it a fresh OpenAL name.
     *  Takes the load lock, so it never races a worker's load into the same record. */
    bool unloadBuffer(int soundId);

    bool validateBufferId(int soundId) const;
    /** -1 for an id that does not validate. */
    float bufferDurationInSeconds(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;
    /** The record's state (CDBufferState), or -1 for an id past the table. */
    int bufferState(int soundId) const;
    /** The OpenAL name of the buffer record, 0 for an id past the table. */
    ALuint bufferName(int soundId) const;
    int bufferTotal() const { return _bufferTotal.load(std::memory_order_acquire); }

    /** The effects volume: the effects context's listener gain. While muted, the gain that
     *  unmuting restores; without a context, the last one set (1 at start). */
    float masterGain() const;
    void setMasterGain(float newGainValue);

    bool mute() const override { return _mute; }
    /** Muting keeps the master gain and sets the listener gain to 0; sounds play on silently. */
    void setMute(bool newMuteValue) override;
    bool enabled() const override { return _enabled; }
    /** Disabling stops every source and refuses plays until enabled again. */
    void setEnabled(bool enabledValue) override;

    /** Group sizes; an element that is not a number, or is negative, counts as 0. */
    void defineSourceGroups(const ValueVector& sourceGroupDefinitions);
    /** Stops every sound, then rebuilds the groups (all unlocked, flags cleared). */
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    /** True blocks the group (and stops its sources); false unblocks it. */
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    /** Whether the group is blocked. */
    bool sourceGroupEnabled(int sourceGroupId) const;

    /** A handle on a source of the group, locked for it and attached to the buffer; autoreleased.
     *  Null when not functioning, no source is free or the attach fails. */
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    /** Unlocks the handle's source (its destructor calls this). */
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    /** Stops the handle's source when it plays, attaches the buffer and stores the id in the
     *  handle; false (nothing attached, id kept) for an id past the table or an OpenAL refusal. */
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);

    ALCcontext* openALContext() const { return _context; }
    ALenum lastErrorCode() const { return _lastErrorCode.load(); }
    bool functioning() const { return _functioning; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    /** The OpenAL source name of a source index, 0 when that source was not made. */
    ALuint sourceName(int sourceIndex) const;
    /** Whether the source index is locked by a handle. */
    bool isSourceLocked(int sourceIndex) const;
    void _dumpSourceGroupsInfo() const { }

private:
    struct BufferInfo
    {
        ALuint alBuffer = 0;
        std::atomic<int> bufferState{CD_BS_EMPTY};
        void* pcmData = nullptr;
        ALenum alFormat = 0;
        ALsizei byteSize = 0;
        ALsizei sampleRate = 0;
    };
    struct SourceInfo
    {
        bool usable = false;
        ALuint alSource = 0;
        ALuint attachedBuffer = 0;
    };
    struct SourceGroup
    {
        int scanStart = 0;
        int scanCursor = 0;
        bool playBlocked = false;
        bool keepPlaying = false;
        std::vector<int> slotWords;
    };

    // Records live in chunks of CD_BUFFERS_INCREMENT that never move once made; the chunk table
    // has a fixed size, so a reader never sees it reallocate.
    static constexpr int kBufferChunkSize = CD_BUFFERS_INCREMENT;
    static constexpr int kMaxBufferChunks = 4096;

    bool initOpenAL();
    void createSources();
    void probeGain();
    bool growBuffers(int soundId);
    void generateBuffers(int first, int last);
    bool unloadBufferLocked(int soundId);
    BufferInfo* bufferRecord(int soundId) const;
    int chooseSource(int sourceGroupId);
    void setSourceLock(int sourceIndex, bool locked);
    bool isSourcePlaying(ALuint source) const;
    bool contextIsCurrent() const;
    void noteError();

    std::atomic<BufferInfo*> _bufferChunks[kMaxBufferChunks];
    std::atomic<int> _bufferTotal{0};
    SourceInfo _sources[CD_SOURCE_LIMIT];
    std::vector<SourceGroup> _sourceGroups;
    ALCcontext* _context = nullptr;
    std::shared_ptr<AudioOutput> _output;
    float _preMuteGain = 1.0f;
    float _lastMasterGain = 1.0f;
    std::mutex _mutexBufferLoad;
    bool _mute = false;
    bool _enabled = true;
    // Written by loads on a worker as well.
    std::atomic<ALenum> _lastErrorCode{AL_NO_ERROR};
    bool _functioning = false;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;

    struct Loader
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex _loaderMutex;
    std::vector<Loader> _loaders;

    // The background loader: requests in order, the one running, and the results not yet
    // asked for, all under one lock.
    void runBackgroundLoads();
    void stopBackgroundLoads();
    struct BackgroundLoad
    {
        int soundId;
        std::string filePath;
    };
    std::mutex _backgroundMutex;
    std::condition_variable _backgroundChanged;
    std::deque<BackgroundLoad> _backgroundQueue;
    int _backgroundRunning = -1;
    std::unordered_map<int, bool> _backgroundResults;
    bool _backgroundQuit = false;
    std::thread _backgroundThread;
};

} // namespace audio
} // namespace e2d
