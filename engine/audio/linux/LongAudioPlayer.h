#pragma once

#include <AL/al.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace e2d::audio {

class AudioOutput;

/**
 * Streams one mono or stereo sound file through one OpenAL source of the output's music context.
 * A few short buffers stay queued; they are filled from one preallocated chunk, so the file is
 * never decoded whole. Looping seeks back to the first frame inside the fill, without a gap.
 *
 * Transport and queries come from the frame thread, refills from the thread that pumps the
 * output; one lock per player keeps them apart. The finished callback runs on the pumping thread,
 * outside that lock.
 */
class LongAudioPlayer
{
public:
    static constexpr int kQueuedBuffers = 4;
    /** Each buffer holds a quarter of a second. */
    static constexpr int kBuffersPerSecond = 4;

    /** A player ready to play the file from its start; null, with a log line, for a file that is
     *  not one or two channels of something libsndfile reads, that claims a rate above 768 kHz,
     *  that yields no frames, or when there is no working output. */
    static std::unique_ptr<LongAudioPlayer> create(const std::string& path);
    ~LongAudioPlayer();

    LongAudioPlayer(const LongAudioPlayer&) = delete;
    LongAudioPlayer& operator=(const LongAudioPlayer&) = delete;

    /** Starts or continues; after the end, starts again from the beginning. False when there is
     *  nothing to play. */
    bool play();
    /** Holds the position. */
    void pause();
    /** Silences and keeps the position; play continues from it. */
    void stop();
    /** Between play and pause, stop or the end. */
    bool isPlaying() const;

    float volume() const;
    void setVolume(float volume);

    /** -1 loops for ever, n plays n + 1 times. */
    std::int64_t numberOfLoops() const;
    void setNumberOfLoops(std::int64_t numberOfLoops);

    /** Seconds from the start of the file, within the current pass. */
    double currentTime() const;
    /** Clamped to the file; a playing player goes on from there at once. */
    void setCurrentTime(double seconds);
    double duration() const;

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    /** The bytes of samples the player keeps: its one decode chunk. */
    std::size_t chunkBytes() const { return _chunk.size() * sizeof(_chunk[0]); }
    ALuint sourceName() const { return _source; }

    /** Runs on the pumping thread when playback reaches its end. */
    void setFinishedCallback(std::function<void()> callback);

    /** One refill: takes back the played buffers, queues new ones, restarts a starved source and
     *  notices the end. The output's pump calls it. */
    void refill();

private:
    struct QueuedBuffer
    {
        ALuint buffer;
        std::int64_t startFrame;
        std::int64_t loopsAtStart;
        int frames;
    };

    LongAudioPlayer(std::shared_ptr<AudioOutput> output, SNDFILE* file, int channels,
                    int sampleRate, std::int64_t frames);

    bool createSource();
    int fillChunk(std::int64_t& startFrame, std::int64_t& loopsAtStart);
    bool queueOneBuffer();
    void primeQueue();
    void unqueueProcessed();
    void clearQueue();
    void seekDecoder(std::int64_t frame, std::int64_t loopsDone);
    bool wrapAllowed() const;
    /** The frame being heard and the loop it belongs to. */
    void playingPosition(std::int64_t& frame, std::int64_t& loops) const;
    std::int64_t foldFrame(std::int64_t frame) const;
    ALint sourceState() const;

    std::shared_ptr<AudioOutput> _output;
    int _streamClientId = 0;

    SNDFILE* _file;
    int _channels;
    int _sampleRate;
    ALenum _format;
    // The file's length: the header's count until a pass to its end tells the real one.
    std::int64_t _fileFrames;
    int _framesPerBuffer;

    std::vector<std::int16_t> _chunk;
    ALuint _source = 0;
    ALuint _buffers[kQueuedBuffers] = {};
    ALuint _freeBuffers[kQueuedBuffers] = {};
    int _freeCount = 0;
    QueuedBuffer _queue[kQueuedBuffers] = {};
    int _queueHead = 0;
    int _queueCount = 0;

    // Decoder position, absolute within the file, and the passes already wrapped.
    std::int64_t _decodeFrame = 0;
    std::int64_t _loopsDone = 0;
    std::int64_t _framesThisPass = 0;
    bool _passFromStart = true;
    bool _endOfStream = false;
    bool _loopsExhausted = false;

    bool _playing = false;
    float _volume = 1.0f;
    std::int64_t _numberOfLoops = 0;
    std::function<void()> _finished;

    mutable std::mutex _mutex;
};

} // namespace e2d::audio
