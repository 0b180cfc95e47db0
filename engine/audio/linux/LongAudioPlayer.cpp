/*
 * Streams a mono or stereo sound file through one OpenAL source, decoding quarter-second chunks
 * into a small ring of queued buffers so the file is never held whole. create opens and checks the
 * file, builds the source and buffers, primes the queue and then registers refill with the shared
 * output's pump; the destructor undoes these steps in reverse. Each step that touches the decoder,
 * the queue or the source holds _mutex and makes the music context current, because transport
 * calls and refills arrive on different threads. The position being heard comes from per-buffer
 * records (start frame, loops done) combined with the source's sample offset, so stop, seeking and
 * time queries follow what is heard, not what was decoded ahead.
 */
#include "audio/linux/LongAudioPlayer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/AudioFileLoader.h"
#include "audio/linux/AudioOutput.h"
#include "foundation/base/Log.h"

namespace e2d::audio {

namespace {

// Far above any real recording. The decode chunk holds a quarter of a second, so a header
// claiming more would make it huge (2 GB at the largest rate a header can state).
constexpr int kMaxSampleRate = 768000;

void logUnplayable(const std::string& path, const char* why)
{
    log("audio: cannot play music \"%s\": %s", path.c_str(), why);
}

} // namespace

// Checks run in order and each failure releases what is already open. Before the player exists,
// the file is closed here; after that, returning null destroys the player and its destructor frees
// everything.
std::unique_ptr<LongAudioPlayer> LongAudioPlayer::create(const std::string& path)
{
    std::shared_ptr<AudioOutput> output = AudioOutput::shared();
    if (!output || !output->musicContext())
    {
        logUnplayable(path, "no audio output");
        return nullptr;
    }

    // Held open as long as the music plays: opened close-on-exec, as every sound file is.
    SF_INFO info = {};
    // Passed to logUnplayable as the reason when no file comes back.
    const char* problem = "";
    SNDFILE* file = openSoundFile(path, &info, &problem);
    if (!file)
    {
        logUnplayable(path, problem);
        return nullptr;
    }
    // The constructor only picks between a mono and a stereo 16-bit format, and currentTime,
    // duration and setCurrentTime all divide by or multiply with the rate.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0)
    {
        sf_close(file);
        logUnplayable(path, "only mono and stereo files are played");
        return nullptr;
    }
    if (info.samplerate > kMaxSampleRate)
    {
        sf_close(file);
        logUnplayable(path, "sample rate out of range");
        return nullptr;
    }

    // A negative header count becomes 0, which foldFrame and playingPosition treat as an unknown
    // length until a full pass sets _fileFrames. On an early return from here the destructor sees
    // _streamClientId still 0 and removes no stream.
    std::unique_ptr<LongAudioPlayer> player(new LongAudioPlayer(
        std::move(output), file, info.channels, info.samplerate, std::max<sf_count_t>(info.frames, 0)));
    if (!player->createSource())
    {
        logUnplayable(path, "no OpenAL source");
        return nullptr;
    }
    bool primed = false;
    {
        // The queue helpers expect both the lock and the music context. A file that decodes no
        // frames leaves _queueCount at 0.
        std::lock_guard<std::mutex> lock(player->_mutex);
        ContextGuard guard(player->_output->musicContext());
        player->primeQueue();
        primed = player->_queueCount > 0;
    }
    if (!primed)
    {
        logUnplayable(path, "the file holds no sound");
        return nullptr;
    }

    // The lambda captures a raw pointer so the caller keeps sole ownership; the destructor removes
    // this stream before anything else is torn down.
    LongAudioPlayer* raw = player.get();
    player->_streamClientId = player->_output->addStream([raw] { raw->refill(); });
    return player;
}

// _chunk is sized from _framesPerBuffer, which depends on that member being declared before
// _chunk. At 44100 Hz a buffer holds 11025 frames, so a stereo chunk is 22050 samples, reused for
// every buffer.
LongAudioPlayer::LongAudioPlayer(std::shared_ptr<AudioOutput> output, SNDFILE* file, int channels,
                                 int sampleRate, std::int64_t frames)
    : _output(std::move(output)),
      _file(file),
      _channels(channels),
      _sampleRate(sampleRate),
      _format(channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16),
      _fileFrames(frames),
      _framesPerBuffer(std::max(1, sampleRate / kBuffersPerSecond)),
      _chunk(static_cast<std::size_t>(_framesPerBuffer) * static_cast<std::size_t>(channels))
{
}

LongAudioPlayer::~LongAudioPlayer()
{
    // Taken off the pump first: once removeStream returns no refill runs on this player.
    if (_streamClientId != 0)
        _output->removeStream(_streamClientId);
    {
        // The AL deletes need the music context current.
        ContextGuard guard(_output->musicContext());
        if (_source != 0)
        {
            alSourceStop(_source);
            // Detaching the queue first, because OpenAL refuses to delete buffers still queued on
            // a source.
            alSourcei(_source, AL_BUFFER, 0);
            alDeleteSources(1, &_source);
        }
        // Also runs when createSource failed; the names are then 0, which alDeleteBuffers ignores.
        alDeleteBuffers(kQueuedBuffers, _buffers);
        // Discards errors so later checks in this context start clean.
        alGetError();
    }
    sf_close(_file);
}

bool LongAudioPlayer::createSource()
{
    ContextGuard guard(_output->musicContext());
    // Clears any pending error so the check below sees only alGenSources.
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR)
    {
        _source = 0;
        return false;
    }
    alGenBuffers(kQueuedBuffers, _buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        // Zeroed names keep the destructor from deleting buffers that were never made; the source
        // stays and is freed there.
        std::fill(std::begin(_buffers), std::end(_buffers), 0u);
        return false;
    }
    // Heard as it is, wherever the listener stands.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(_source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(_source, AL_GAIN, _volume);
    alGetError();
    // Every buffer starts free; _freeBuffers is used as a stack with _freeCount as its top.
    std::copy(std::begin(_buffers), std::end(_buffers), _freeBuffers);
    _freeCount = kQueuedBuffers;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Decoding and the queue (callers hold the lock and the music context)

bool LongAudioPlayer::wrapAllowed() const
{
    // Any negative count loops for ever. With 2, wrapping stops once _loopsDone reaches 2, so the
    // file plays three times.
    return _numberOfLoops < 0 || _loopsDone < _numberOfLoops;
}

// Fills _chunk up to one buffer, wrapping to frame 0 mid-chunk when a loop is allowed so the join
// has no gap. startFrame may then run past the file's end: from frame 8000 of a 10000-frame file,
// 2000 frames are read, then 9025 after the wrap, and playingPosition folds the excess.
int LongAudioPlayer::fillChunk(std::int64_t& startFrame, std::int64_t& loopsAtStart)
{
    startFrame = _decodeFrame;
    loopsAtStart = _loopsDone;
    int filled = 0;
    while (filled < _framesPerBuffer && !_endOfStream)
    {
        // Samples are interleaved, so the write offset is frames times channels.
        sf_count_t got = sf_readf_short(_file, _chunk.data() + filled * _channels,
                                        _framesPerBuffer - filled);
        if (got > 0)
        {
            filled += static_cast<int>(got);
            _decodeFrame += got;
            _framesThisPass += got;
            continue;
        }
        // The end of the file (or of what can be read of it): its real length is now known.
        if (_decodeFrame > 0)
            _fileFrames = _decodeFrame;
        // A whole pass from the first frame that gave nothing would loop without end.
        bool emptyPass = _passFromStart && _framesThisPass == 0;
        if (emptyPass || !wrapAllowed())
        {
            _endOfStream = true;
            // Only a stop caused by the loop count is marked, so setNumberOfLoops can later
            // resume; an empty pass or a failed seek cannot.
            _loopsExhausted = !emptyPass;
            break;
        }
        // A failed rewind ends the stream without marking loops exhausted.
        if (sf_seek(_file, 0, SEEK_SET) < 0)
        {
            _endOfStream = true;
            break;
        }
        _decodeFrame = 0;
        ++_loopsDone;
        _framesThisPass = 0;
        _passFromStart = true;
    }
    return filled;
}

// Returns false when no buffer is free, the stream has ended, nothing was decoded or OpenAL
// refused the buffer; primeQueue stops at the first false.
bool LongAudioPlayer::queueOneBuffer()
{
    if (_freeCount == 0 || _endOfStream)
        return false;
    std::int64_t startFrame = 0;
    std::int64_t loopsAtStart = 0;
    int frames = fillChunk(startFrame, loopsAtStart);
    if (frames == 0)
        return false;
    ALuint buffer = _freeBuffers[--_freeCount];
    // Byte size for 16-bit samples: frames times channels times 2.
    alBufferData(buffer, _format, _chunk.data(), frames * _channels * 2, _sampleRate);
    alSourceQueueBuffers(_source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        _freeBuffers[_freeCount++] = buffer;
        return false;
    }
    // The record goes at the ring's tail, in the same order OpenAL plays the buffers.
    QueuedBuffer& record = _queue[(_queueHead + _queueCount) % kQueuedBuffers];
    record = QueuedBuffer{buffer, startFrame, loopsAtStart, frames};
    ++_queueCount;
    return true;
}

void LongAudioPlayer::primeQueue()
{
    while (queueOneBuffer())
    {
    }
}

// Played buffers come off in queue order, so each unqueue pops the ring's head; on an AL error the
// rest wait for the next refill.
void LongAudioPlayer::unqueueProcessed()
{
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && _queueCount > 0)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            break;
        _freeBuffers[_freeCount++] = buffer;
        _queueHead = (_queueHead + 1) % kQueuedBuffers;
        --_queueCount;
    }
}

void LongAudioPlayer::clearQueue()
{
    alSourceStop(_source);
    // A stopped source gives back every queued buffer at once; the rewind leaves it initial, so
    // that a stopped state always means it ran dry on its own.
    alSourcei(_source, AL_BUFFER, 0);
    alSourceRewind(_source);
    alGetError();
    // With the queue detached, every buffer is free again.
    std::copy(std::begin(_buffers), std::end(_buffers), _freeBuffers);
    _freeCount = kQueuedBuffers;
    _queueHead = 0;
    _queueCount = 0;
}

// A frame that cannot be reached falls back to 0. _passFromStart is true only at frame 0, so a
// seek to the very end (setCurrentTime allows it) reads nothing, wraps and is not taken for an
// empty file.
void LongAudioPlayer::seekDecoder(std::int64_t frame, std::int64_t loopsDone)
{
    if (sf_seek(_file, frame, SEEK_SET) < 0)
    {
        sf_seek(_file, 0, SEEK_SET);
        frame = 0;
    }
    _decodeFrame = frame;
    _loopsDone = loopsDone;
    _framesThisPass = 0;
    _passFromStart = frame == 0;
    _endOfStream = false;
    _loopsExhausted = false;
}

ALint LongAudioPlayer::sourceState() const
{
    // Stays AL_INITIAL if the query fails.
    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state;
}

std::int64_t LongAudioPlayer::foldFrame(std::int64_t frame) const
{
    // With the length unknown (0) the frame is returned unfolded.
    return _fileFrames > 0 ? frame % _fileFrames : frame;
}

// The source's sample offset counts from the first buffer still queued, processed ones included,
// matching the ring. Example: records of 11025 frames and offset 13000 land in the second record
// at 1975. With a record starting at 8000 in a 10000-frame file and offset 2500, absolute is
// 10500, giving frame 500 and one more loop.
void LongAudioPlayer::playingPosition(std::int64_t& frame, std::int64_t& loops) const
{
    if (_queueCount == 0)
    {
        frame = _decodeFrame;
        loops = _loopsDone;
        return;
    }
    ALint state = sourceState();
    std::int64_t offset = 0;
    if (state == AL_STOPPED)
    {
        // A source that ran dry has played its whole queue.
        for (int i = 0; i < _queueCount; ++i)
            offset += _queue[(_queueHead + i) % kQueuedBuffers].frames;
    }
    else if (state == AL_PLAYING || state == AL_PAUSED)
    {
        ALint sampleOffset = 0;
        alGetSourcei(_source, AL_SAMPLE_OFFSET, &sampleOffset);
        offset = std::max<ALint>(sampleOffset, 0);
    }
    const QueuedBuffer* record = &_queue[_queueHead];
    for (int i = 0; i < _queueCount; ++i)
    {
        record = &_queue[(_queueHead + i) % kQueuedBuffers];
        if (offset < record->frames || i == _queueCount - 1)
            break;
        offset -= record->frames;
    }
    std::int64_t absolute = record->startFrame + std::min<std::int64_t>(offset, record->frames);
    frame = foldFrame(absolute);
    loops = record->loopsAtStart + (_fileFrames > 0 ? absolute / _fileFrames : 0);
}

// ---------------------------------------------------------------------------------------------
// The refill

void LongAudioPlayer::refill()
{
    // Copied under the lock and called after it is released, so a callback that calls play or
    // another locking method does not deadlock on the non-recursive mutex.
    std::function<void()> finished;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Paused and stopped players are left alone, so the pump never restarts them.
        if (!_playing)
            return;
        ContextGuard guard(_output->musicContext());
        unqueueProcessed();
        primeQueue();
        if (sourceState() != AL_PLAYING)
        {
            if (_queueCount > 0)
            {
                // Starved between two refills: go on with what is queued now.
                alSourcePlay(_source);
                alGetError();
            }
            else
            {
                // Nothing left to play: the player rewinds to frame 0 with loops reset and primes
                // again, so the next play starts from the beginning.
                _playing = false;
                clearQueue();
                seekDecoder(0, 0);
                primeQueue();
                finished = _finished;
            }
        }
    }
    if (finished)
        finished();
}

// ---------------------------------------------------------------------------------------------
// Transport

bool LongAudioPlayer::play()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_playing)
        return true;
    ContextGuard guard(_output->musicContext());
    // clearQueue leaves a stopped source initial, so AL_STOPPED here means it ran dry; the played
    // buffers are returned and decoding continues from the decoder.
    if (sourceState() == AL_STOPPED)
    {
        // Everything queued was heard; go on from where the decoder stands.
        clearQueue();
    }
    if (_queueCount == 0)
    {
        // After the end, play begins again from frame 0 with every loop still to come.
        if (_endOfStream)
            seekDecoder(0, 0);
        primeQueue();
    }
    if (_queueCount == 0)
        return false;
    alSourcePlay(_source);
    if (alGetError() != AL_NO_ERROR)
        return false;
    _playing = true;
    return true;
}

void LongAudioPlayer::pause()
{
    std::lock_guard<std::mutex> lock(_mutex);
    ContextGuard guard(_output->musicContext());
    // An initial source (after stop or a seek) is left as it is; clearing _playing makes refill
    // skip this player.
    if (sourceState() == AL_PLAYING)
        alSourcePause(_source);
    alGetError();
    _playing = false;
}

void LongAudioPlayer::stop()
{
    std::lock_guard<std::mutex> lock(_mutex);
    ContextGuard guard(_output->musicContext());
    std::int64_t frame = 0;
    std::int64_t loops = 0;
    // The heard position is taken before the queue is cleared, so play resumes from what was heard
    // rather than from the decoder, which runs up to four buffers ahead.
    playingPosition(frame, loops);
    clearQueue();
    seekDecoder(frame, loops);
    _playing = false;
}

bool LongAudioPlayer::isPlaying() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _playing;
}

float LongAudioPlayer::volume() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _volume;
}

void LongAudioPlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(_mutex);
    ContextGuard guard(_output->musicContext());
    // Clears earlier errors so the check below judges only this call.
    alGetError();
    alSourcef(_source, AL_GAIN, volume);
    // A gain OpenAL refuses leaves the source as it was.
    if (alGetError() == AL_NO_ERROR)
        _volume = volume;
}

std::int64_t LongAudioPlayer::numberOfLoops() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _numberOfLoops;
}

// Needs no music context: it touches only the decoder.
void LongAudioPlayer::setNumberOfLoops(std::int64_t numberOfLoops)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = numberOfLoops;
    // The decoder stopped at the end because the loops were used up; more loops go on from the
    // first frame.
    if (_endOfStream && _loopsExhausted && wrapAllowed() && sf_seek(_file, 0, SEEK_SET) >= 0)
    {
        _endOfStream = false;
        _loopsExhausted = false;
        _decodeFrame = 0;
        ++_loopsDone;
        _framesThisPass = 0;
        _passFromStart = true;
    }
}

double LongAudioPlayer::currentTime() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    ContextGuard guard(_output->musicContext());
    std::int64_t frame = 0;
    std::int64_t loops = 0;
    playingPosition(frame, loops);
    // The frame is folded, so the time stays within the current pass.
    return static_cast<double>(frame) / _sampleRate;
}

void LongAudioPlayer::setCurrentTime(double seconds)
{
    std::lock_guard<std::mutex> lock(_mutex);
    ContextGuard guard(_output->musicContext());
    std::int64_t heard = 0;
    std::int64_t loops = 0;
    playingPosition(heard, loops);
    // NaN becomes 0 and negatives are clamped to 0; 2.5 s at 44100 Hz gives frame 110250.
    double target = std::isnan(seconds) ? 0.0 : seconds * _sampleRate;
    target = std::max(0.0, target);
    if (_fileFrames > 0)
        target = std::min(target, static_cast<double>(_fileFrames));
    clearQueue();
    // Back to the start is a new first pass, with every loop still to come.
    const std::int64_t frame = static_cast<std::int64_t>(target);
    seekDecoder(frame, frame == 0 ? 0 : loops);
    primeQueue();
    // A paused player keeps the freshly primed queue, and play later starts from it without
    // priming.
    if (_playing && _queueCount > 0)
    {
        alSourcePlay(_source);
        alGetError();
    }
}

double LongAudioPlayer::duration() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // The header's length until a full pass gives the real one; 0 when neither is known.
    return static_cast<double>(_fileFrames) / _sampleRate;
}

void LongAudioPlayer::setFinishedCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _finished = std::move(callback);
}

} // namespace e2d::audio
