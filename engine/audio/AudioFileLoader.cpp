#include "audio/AudioFileLoader.h"

#include <fcntl.h>
#include <sndfile.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "foundation/base/Log.h"

namespace e2d {
namespace audio {

namespace {

// An OpenAL buffer size is an ALsizei.
constexpr std::int64_t kMaxBlockBytes = 0x7FFFFFFF;

class SoundFile
{
public:
    explicit SoundFile(const std::string& path)
    {
        if (!(_file = openSoundFile(path, &_info, &_problem)))
            return;
        if (_info.channels < 1 || _info.channels > 2)
        {
            // Neither reader takes more than two channels.
            _problem = "more than two channels";
            sf_close(_file);
            _file = nullptr;
        }
    }
    ~SoundFile()
    {
        if (_file)
            sf_close(_file);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    SNDFILE* get() const { return _file; }
    const SF_INFO& info() const { return _info; }
    const char* problem() const { return _problem; }

private:
    SNDFILE* _file = nullptr;
    const char* _problem = "";
    SF_INFO _info = {};
};

void* refuse(const std::string& path, const char* why)
{
    e2d::log("audio: cannot load %s: %s", path.c_str(), why);
    return nullptr;
}

// The block size for the file's frames, or -1 (after one log line) when it cannot be had.
std::int64_t blockBytes(const std::string& path, const SF_INFO& info, int bytesPerFrame)
{
    if (info.frames < 0 || info.frames == SF_COUNT_MAX)
    {
        refuse(path, "unknown length");
        return -1;
    }
    if (info.frames == 0)
    {
        refuse(path, "no samples");
        return -1;
    }
    if (info.frames > kMaxBlockBytes / bytesPerFrame)
    {
        refuse(path, "too long");
        return -1;
    }
    return info.frames * bytesPerFrame;
}

// A zeroed block for the file's frames, or null (after one log line) when it cannot be had.
void* allocateBlock(const std::string& path, const SF_INFO& info, int bytesPerFrame,
                    std::int64_t* bytes)
{
    *bytes = blockBytes(path, info, bytesPerFrame);
    if (*bytes < 0)
        return nullptr;
    void* block = std::calloc(static_cast<size_t>(*bytes), 1);
    if (!block)
        return refuse(path, "out of memory");
    return block;
}

ALenum formatFor(int channels, int bitsPerSample)
{
    if (bitsPerSample == 16)
        return channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    return channels > 1 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
}

void clearOut(ALsizei* size, ALenum* format, ALsizei* rate)
{
    if (size)
        *size = 0;
    if (format)
        *format = 0;
    if (rate)
        *rate = 0;
}

void setOut(ALsizei* size, ALenum* format, ALsizei* rate, std::int64_t bytes, ALenum alFormat,
            int sampleRate)
{
    if (size)
        *size = static_cast<ALsizei>(bytes);
    if (format)
        *format = alFormat;
    if (rate)
        *rate = sampleRate;
}

} // namespace

SNDFILE* openSoundFile(const std::string& path, SF_INFO* info, const char** problem)
{
    *info = SF_INFO{};
    // libsndfile's own open leaves the descriptor to every program the process starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
    {
        if (fd >= 0)
            ::close(fd);
        *problem = "no such file";
        return nullptr;
    }
    // Only regular files: a folder is no sound, and a pipe would block the reads.
    if (!S_ISREG(st.st_mode))
    {
        ::close(fd);
        *problem = "not a regular file";
        return nullptr;
    }
    // The descriptor is libsndfile's from here: it closes it on failure as at sf_close.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, info, SF_TRUE);
    if (!file)
        *problem = "not a sound file";
    return file;
}

bool CDUsesRawReader(const std::string& filePath)
{
    const size_t slash = filePath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = filePath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart || dot + 1 == filePath.size())
        return true;
    return strcasecmp(filePath.c_str() + dot + 1, "wav") == 0;
}

void* CDLoadAudioData(const std::string& filePath, ALsizei* outDataSize, ALenum* outDataFormat,
                      ALsizei* outSampleRate)
{
    if (CDUsesRawReader(filePath))
        return CDLoadPCMAudioFileData(filePath, outDataSize, outDataFormat, outSampleRate);
    return CDLoadConvertedAudioData(filePath, outDataSize, outDataFormat, outSampleRate);
}

void* CDLoadPCMAudioFileData(const std::string& filePath, ALsizei* outDataSize,
                             ALenum* outDataFormat, ALsizei* outSampleRate)
{
    clearOut(outDataSize, outDataFormat, outSampleRate);
    SoundFile file(filePath);
    if (!file.get())
        return refuse(filePath, file.problem());
    const SF_INFO& info = file.info();

    // The samples go to OpenAL as they lie, so only what it reads as is: unsigned 8-bit and
    // little-endian 16-bit.
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    int bytesPerSample = 0;
    if (subtype == SF_FORMAT_PCM_U8)
        bytesPerSample = 1;
    else if (subtype == SF_FORMAT_PCM_16
             && sf_command(file.get(), SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_FALSE)
        bytesPerSample = 2;
    else
        return refuse(filePath, "not 8-bit or little-endian 16-bit PCM");

    const int bytesPerFrame = bytesPerSample * info.channels;
    std::int64_t bytes = 0;
    void* block = allocateBlock(filePath, info, bytesPerFrame, &bytes);
    if (!block)
        return nullptr;
    const sf_count_t read = sf_read_raw(file.get(), block, bytes);
    const std::int64_t wholeFrames = read > 0 ? read - read % bytesPerFrame : 0;
    if (wholeFrames == 0)
    {
        std::free(block);
        return refuse(filePath, "no samples");
    }
    setOut(outDataSize, outDataFormat, outSampleRate, wholeFrames,
           formatFor(info.channels, bytesPerSample * 8), info.samplerate);
    return block;
}

void* CDLoadConvertedAudioData(const std::string& filePath, ALsizei* outDataSize,
                               ALenum* outDataFormat, ALsizei* outSampleRate)
{
    clearOut(outDataSize, outDataFormat, outSampleRate);
    SoundFile file(filePath);
    if (!file.get())
        return refuse(filePath, file.problem());
    const SF_INFO& info = file.info();

    const int bytesPerFrame = 2 * info.channels;
    std::int64_t bytes = 0;
    void* block = allocateBlock(filePath, info, bytesPerFrame, &bytes);
    if (!block)
        return nullptr;
    sf_readf_short(file.get(), static_cast<short*>(block), info.frames);
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
    {
        std::free(block);
        return refuse(filePath, "decoding failed");
    }
    // A short read leaves silence at the end of the block.
    setOut(outDataSize, outDataFormat, outSampleRate, bytes, formatFor(info.channels, 16),
           info.samplerate);
    return block;
}

} // namespace audio
} // namespace e2d
