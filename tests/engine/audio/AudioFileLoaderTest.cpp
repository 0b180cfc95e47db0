/*
 * Tests how sound files are decoded and located. CDLoadAudioData picks either the raw PCM reader
 * or the converting reader from the file name, as CDUsesRawReader reports. Each case writes a file
 * into the per-test TempDir, decodes it into a Decoded, and checks the data, format, size and rate
 * that come out, along with any log lines. Further tests check how openSoundFile handles
 * descriptors and how CDUtilities::fullPathFromRelativePath resolves names against the resource
 * root.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/AudioFileLoader.h"
#include "audio/CDUtilities.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

using namespace e2d::audio;
using namespace e2d_test;

namespace {

// Holds the four outputs of a reader and owns the returned buffer, freeing it with std::free;
// copying is deleted so the buffer is freed exactly once.
struct Decoded
{
    void* data = nullptr;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;

    Decoded() = default;
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    ~Decoded() { std::free(data); }
};

using Reader = void* (*)(const std::string&, ALsizei*, ALenum*, ALsizei*);

// Stores whatever the reader returns, so a refused file leaves data null; size, format and rate
// are filled through the out-pointers.
void decode(Reader reader, const std::string& path, Decoded& out)
{
    out.data = reader(path, &out.size, &out.format, &out.rate);
}

class AudioFileLoaderTest : public ::testing::Test
{
protected:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that
    // returns a value; a failed write is reported and the path is still returned.
    std::string tone(const std::string& name, Tone tone)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeTone(path, tone)) << path;
        return path;
    }

    // A fresh temporary directory for each test; every file path is built with dir.file.
    TempDir dir;
};

// The extension picks the reader: float samples are refused by the raw reader only, so the
// result tells which one ran.
TEST_F(AudioFileLoaderTest, TheExtensionChoosesTheReader)
{
    struct Row
    {
        const char* name;
        bool raw;
    };
    // The expected results show the extension match ignores case, treats a name without an
    // extension as raw, and looks only at the last path component, so the dot in "dotted.dir" does
    // not count.
    const Row rows[] = {
        {"a.WAV", true},  {"a", true},      {"b.wav", true},  {"dotted.dir/a", true},
        {"a.caf", false}, {"a.mp3", false}, {"a.ogg", false},
    };
    Tone floatTone;
    floatTone.kind = ToneFile::WavFloat;
    floatTone.seconds = 0.1;
    // Makes the directory that "dotted.dir/a" is written into.
    mkdir(dir.file("dotted.dir").c_str(), 0755);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CDUsesRawReader(row.name), row.raw);
        const std::string path = tone(row.name, floatTone);
        Decoded result;
        decode(CDLoadAudioData, path, result);
        if (row.raw)
        {
            EXPECT_EQ(result.data, nullptr);
        }
        else
        {
            ASSERT_NE(result.data, nullptr);
            EXPECT_EQ(result.format, AL_FORMAT_MONO16);
            // 0.1 s at 44100 Hz is 4410 mono frames of 2 bytes each; the converting reader turns
            // the float samples into 16-bit ones.
            EXPECT_EQ(result.size, 4410 * 2);
        }
    }
}

TEST_F(AudioFileLoaderTest, AcceptanceTable)
{
    struct Row
    {
        const char* name;
        const char* file;
        // Null for rows whose path must not exist, so nothing is written there.
        std::function<void(const std::string&)> write;
        ALenum format; // 0: refused
        ALsizei size;
        ALsizei rate;
    };
    // Returns a writer that captures its parameters by value, so each row keeps its own settings
    // after toneWriter returns.
    auto toneWriter = [](ToneFile kind, int channels, int rate, long frames) {
        return [=](const std::string& path) {
            Tone t;
            t.kind = kind;
            t.channels = channels;
            t.sampleRate = rate;
            t.frames = frames;
            ASSERT_TRUE(writeTone(path, t)) << path;
        };
    };
    auto bytesWriter = [](std::string bytes) {
        return [bytes](const std::string& path) { writeBytes(path, bytes); };
    };
    // Size is frames × channels × bytes per sample, e.g. 441 stereo 16-bit frames give 441·2·2 =
    // 1764 and 4410 Ogg frames give 17640. The RIFX data is refused as .wav but accepted as .caf,
    // because only the converting reader takes it.
    const Row rows[] = {
        {"u8 mono, 22050 bytes at 22050 Hz", "u8.wav", toneWriter(ToneFile::WavU8, 1, 22050, 22050),
         AL_FORMAT_MONO8, 22050, 22050},
        {"u8 stereo", "u8s.wav", toneWriter(ToneFile::WavU8, 2, 22050, 100), AL_FORMAT_STEREO8, 200,
         22050},
        {"16-bit mono WAV", "m16.wav", toneWriter(ToneFile::Wav16, 1, 44100, 441), AL_FORMAT_MONO16,
         882, 44100},
        {"16-bit stereo WAV", "s16.wav", toneWriter(ToneFile::Wav16, 2, 44100, 441),
         AL_FORMAT_STEREO16, 1764, 44100},
        {"RIFX .wav", "rifx.wav", toneWriter(ToneFile::Rifx16, 2, 44100, 441), 0, 0, 0},
        {"the same data as .caf", "rifx.caf", toneWriter(ToneFile::Rifx16, 2, 44100, 441),
         AL_FORMAT_STEREO16, 1764, 44100},
        {"CAF", "tone.caf", toneWriter(ToneFile::Caf16, 1, 32000, 320), AL_FORMAT_MONO16, 640,
         32000},
        {"Ogg", "tone.ogg", toneWriter(ToneFile::Ogg, 2, 44100, 4410), AL_FORMAT_STEREO16, 17640,
         44100},
        {"6 channels .wav", "six.wav", toneWriter(ToneFile::Wav16, 6, 44100, 441), 0, 0, 0},
        {"6 channels .caf", "six.caf", toneWriter(ToneFile::Caf16, 6, 44100, 441), 0, 0, 0},
        {"float .wav", "float.wav", toneWriter(ToneFile::WavFloat, 1, 44100, 441), 0, 0, 0},
        {"garbage .mp3", "garbage.mp3", bytesWriter(std::string(4096, '\x5a')), 0, 0, 0},
        {"garbage .wav", "garbage.wav",
         bytesWriter(std::string("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24)), 0, 0, 0},
        {"empty .wav", "empty.wav", bytesWriter(""), 0, 0, 0},
        {"empty .mp3", "empty.mp3", bytesWriter(""), 0, 0, 0},
        {"a header and no samples", "nodata.wav", toneWriter(ToneFile::Wav16, 1, 44100, 0), 0, 0,
         0},
        {"cut inside its header", "cut.wav",
         [](const std::string& path) {
             // A default tone of 441 frames, cut down to its first 30 bytes.
             Tone t;
             t.frames = 441;
             ASSERT_TRUE(writeTone(path, t));
             ASSERT_EQ(::truncate(path.c_str(), 30), 0);
         },
         0, 0, 0},
        {"missing", "missing.wav", nullptr, 0, 0, 0},
        {"missing .mp3", "missing.mp3", nullptr, 0, 0, 0},
        {"a folder", "folder.wav", [](const std::string& path) { mkdir(path.c_str(), 0755); }, 0, 0,
         0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file(row.file);
        // Rows without a writer leave the path absent.
        if (row.write)
            row.write(path);
        // Created after the file is written, so only lines logged by the decode are counted.
        LogCapture log;
        Decoded result;
        decode(CDLoadAudioData, path, result);
        if (row.format == 0)
        {
            EXPECT_EQ(result.data, nullptr);
            EXPECT_EQ(result.size, 0);
            // Every refusal must log exactly one line containing the file's path.
            EXPECT_EQ(log.count(path), 1) << "one line names the file";
            continue;
        }
        ASSERT_NE(result.data, nullptr);
        EXPECT_EQ(result.format, row.format);
        EXPECT_EQ(result.size, row.size);
        EXPECT_EQ(result.rate, row.rate);
        // An accepted file logs nothing.
        EXPECT_EQ(log.lines().size(), 0u);
    }
}

TEST_F(AudioFileLoaderTest, SixChannelsAreRefusedByBothReaders)
{
    Tone six;
    six.channels = 6;
    six.frames = 441;
    const std::string path = tone("six.wav", six);
    // Calls each reader directly, bypassing the choice by extension, so both must refuse six
    // channels on their own.
    for (Reader reader : {CDLoadPCMAudioFileData, CDLoadConvertedAudioData})
    {
        Decoded result;
        decode(reader, path, result);
        EXPECT_EQ(result.data, nullptr);
    }
}

// The raw reader hands samples over as they lie: u8 bytes stay unsigned, 16-bit stays
// little-endian.
TEST_F(AudioFileLoaderTest, TheRawReaderKeepsTheFileSamples)
{
    Tone t;
    t.kind = ToneFile::WavU8;
    t.frames = 64;
    t.amplitude = 0.0;
    Decoded silent8;
    // With amplitude 0, unsigned 8-bit WAV samples sit at their midpoint 0x80, and the raw reader
    // must not turn them into signed values.
    decode(CDLoadPCMAudioFileData, tone("silent8.wav", t), silent8);
    ASSERT_NE(silent8.data, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(silent8.data)[i], 0x80) << i;

    t.kind = ToneFile::Wav16;
    t.amplitude = 0.5;
    t.frequency = 11025.0; // a quarter of the rate: frame 1 is the crest
    Decoded crest16;
    decode(CDLoadPCMAudioFileData, tone("crest16.wav", t), crest16);
    ASSERT_NE(crest16.data, nullptr);
    const unsigned char* bytes = static_cast<unsigned char*>(crest16.data);
    // Bytes 2 and 3 are frame 1 of the mono 16-bit data, joined as little-endian and sign-extended
    // through int16_t; 0.5 × 32768 = 16384, with ±2 left for rounding.
    const int frame1 = static_cast<std::int16_t>(bytes[2] | (bytes[3] << 8));
    EXPECT_NEAR(frame1, 16384, 2);
}

// Both readers keep the first channel first: every sample is the one libsndfile decodes there.
TEST_F(AudioFileLoaderTest, LeftAndRightStayInOrderInBothReaders)
{
    // The .wav goes through the raw reader and the .caf and .ogg through the converting one, so
    // both readers are covered.
    const std::pair<const char*, ToneFile> files[] = {
        {"stereo.wav", ToneFile::Wav16}, {"stereo.caf", ToneFile::Caf16}, {"stereo.ogg", ToneFile::Ogg}};
    for (const auto& [name, kind] : files)
    {
        SCOPED_TRACE(name);
        const std::string path = tone(name, twoToneStereo(kind, 0.2));
        Decoded result;
        decode(CDLoadAudioData, path, result);
        ASSERT_NE(result.data, nullptr);
        ASSERT_EQ(result.format, AL_FORMAT_STEREO16);
        const std::vector<short> expected = decodeShorts(path);
        // The buffer size in bytes must be the reference sample count times 2.
        ASSERT_EQ(static_cast<std::size_t>(result.size), expected.size() * sizeof(short));
        const auto* samples = static_cast<const short*>(result.data);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), samples));

        // And by ear: the left channel holds the low tone, the right one the high tone.
        std::vector<float> left;
        std::vector<float> right;
        // Samples are interleaved left and right; the i + 1 bound keeps a trailing lone sample
        // out.
        for (std::size_t i = 0; i + 1 < expected.size(); i += 2)
        {
            // Scales 16-bit values to the range −1 to just below 1.
            left.push_back(samples[i] / 32768.0f);
            right.push_back(samples[i + 1] / 32768.0f);
        }
        // Each channel must be strong at its own tone and near silent at the other channel's tone.
        EXPECT_GT(goertzel(left, 1, kMusicHz), 0.2);
        EXPECT_LT(goertzel(left, 1, kEffectHz), 0.01);
        EXPECT_GT(goertzel(right, 1, kEffectHz), 0.2);
        EXPECT_LT(goertzel(right, 1, kMusicHz), 0.01);
    }
}

// Counts open descriptors among 0–1023 by whether F_GETFD succeeds, so a leak on a failed open
// shows as a changed count.
int openDescriptors()
{
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd)
        count += ::fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    return count;
}

// A sound file stays open while it is read (music for as long as it plays): no program the
// process starts meanwhile may inherit it. One that cannot be used leaves nothing open, and a
// FIFO is refused at once, never waited on.
TEST_F(AudioFileLoaderTest, SoundFilesAreOpenedCloseOnExecAndOnlyWhenRegular)
{
    Tone stereo;
    stereo.channels = 2;
    const std::string path = tone("stereo.wav", stereo);
    SF_INFO info;
    // openSoundFile sets this to a message on failure; each case below resets it first.
    const char* problem = "";
    SNDFILE* file = openSoundFile(path, &info, &problem);
    ASSERT_NE(file, nullptr) << problem;
    EXPECT_EQ(info.channels, 2);
    const std::vector<int> fds = descriptorsOf(path);
    // Exactly one descriptor refers to the file while it is open.
    ASSERT_EQ(fds.size(), 1u);
    EXPECT_TRUE(::fcntl(fds[0], F_GETFD) & FD_CLOEXEC);
    sf_close(file);
    // After sf_close, no descriptor refers to the file any longer.
    EXPECT_TRUE(descriptorsOf(path).empty());

    const std::string garbage = dir.file("garbage.wav");
    writeBytes(garbage, std::string(4000, '\x5a'));
    ASSERT_EQ(::mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);
    const struct
    {
        std::string path;
        const char* problem;
    } unusable[] = {
        {dir.file("missing.wav"), "no such file"},
        {dir.path(), "not a regular file"},
        {dir.file("fifo.wav"), "not a regular file"},
        {garbage, "not a sound file"},
    };
    // The baseline is taken after the garbage file and the FIFO exist, so only descriptors opened
    // by openSoundFile could change it.
    const int open = openDescriptors();
    for (const auto& c : unusable)
    {
        SCOPED_TRACE(c.path);
        problem = "";
        EXPECT_EQ(openSoundFile(c.path, &info, &problem), nullptr);
        EXPECT_STREQ(problem, c.problem);
        EXPECT_EQ(openDescriptors(), open) << "nothing is left open";
    }
}

// Sizes are worked out in 64 bits: a header claiming 3 GiB is refused before any allocation.
TEST_F(AudioFileLoaderTest, ABlockPastTwoGigabytesIsRefused)
{
    const std::string path = dir.file("huge.wav");
    Tone t;
    t.channels = 2;
    t.frames = 16;
    ASSERT_TRUE(writeTone(path, t));
    // Patch the RIFF and data sizes and make the file that long without writing it (sparse).
    const std::uint32_t dataBytes = 0xC0000000u;
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    std::string header(static_cast<size_t>(st.st_size), '\0');
    ASSERT_EQ(pread(fd, &header[0], header.size(), 0), static_cast<ssize_t>(header.size()));
    // The data chunk's 4-byte size field sits right after its tag, at dataChunk + 4.
    const size_t dataChunk = header.find("data");
    ASSERT_NE(dataChunk, std::string::npos);
    // The RIFF size at offset 4 is patched so it agrees with the enlarged data chunk.
    const std::uint32_t riffBytes = static_cast<std::uint32_t>(dataChunk) + dataBytes;
    ASSERT_EQ(pwrite(fd, &riffBytes, 4, 4), 4);
    ASSERT_EQ(pwrite(fd, &dataBytes, 4, static_cast<off_t>(dataChunk + 4)), 4);
    // Extends the file to the length the header claims without writing the bytes, so the 3 GiB
    // costs no disk space.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(dataChunk + 8 + dataBytes)), 0);
    ::close(fd);

    const std::string asCaf = dir.file("huge.caf");
    // A hard link gives the same bytes a .caf name, so the converting reader is tested too.
    ASSERT_EQ(::link(path.c_str(), asCaf.c_str()), 0);
    for (const std::string& file : {path, asCaf})
    {
        SCOPED_TRACE(file);
        LogCapture log;
        Decoded result;
        decode(CDLoadAudioData, file, result);
        EXPECT_EQ(result.data, nullptr);
        // Each reader must log exactly one "too long" line.
        EXPECT_EQ(log.count("too long"), 1);
    }
}

// MP3 is written and read back through libsndfile (Debian builds it with LAME and mpg123).
TEST_F(AudioFileLoaderTest, Mp3RoundTrip)
{
    Tone t;
    t.kind = ToneFile::Mp3;
    t.channels = 2;
    t.seconds = 1.0;
    t.frequency = 440.0;
    const std::string path = tone("tone.mp3", t);
    Decoded result;
    decode(CDLoadAudioData, path, result);
    ASSERT_NE(result.data, nullptr);
    EXPECT_EQ(result.format, AL_FORMAT_STEREO16);
    EXPECT_EQ(result.rate, 44100);
    // Encoder delay and padding may add up to a few frames of 1152 samples.
    const int frames = result.size / 4;
    EXPECT_GE(frames, 44100 - 1152);
    EXPECT_LE(frames, 44100 + 3 * 1152);

    // 440 Hz by its zero crossings over the middle half second of the left channel.
    const std::int16_t* samples = static_cast<const std::int16_t*>(result.data);
    // Frame 11025 is 0.25 s into the 44100 Hz stream, and last is 22050 frames (half a second)
    // later.
    const int first = 11025;
    const int last = first + 22050;
    int crossings = 0;
    // Compares adjacent left-channel samples, which sit at even indices of the interleaved data.
    for (int f = first + 1; f < last; ++f)
    {
        const int a = samples[(f - 1) * 2];
        const int b = samples[f * 2];
        if ((a < 0 && b >= 0) || (a >= 0 && b < 0))
            ++crossings;
    }
    // A 440 Hz sine crosses zero twice per cycle, so half a second has 0.5 × 440 × 2 = 440
    // crossings.
    EXPECT_NEAR(crossings, 440, 4);
}

TEST_F(AudioFileLoaderTest, ResourceLookupTable)
{
    const std::string root = dir.file("res");
    mkdir(root.c_str(), 0755);
    mkdir((root + "/sounds").c_str(), 0755);
    mkdir((root + "/sounds/se").c_str(), 0755);
    writeBytes(root + "/top.wav", "x");
    writeBytes(root + "/sounds/a.wav", "x");
    writeBytes(root + "/sounds/se/b.mp3", "x");
    // setResourceRoot is a static call; fullPathFromRelativePath resolves relative names against
    // the root it sets.
    e2d::FileUtilsLinux::setResourceRoot(root);

    struct Row
    {
        std::string input;
        std::string expected;
    };
    // Absolute paths come back as given. Relative names of files under the root are joined to it.
    // Missing files, directories, names with a trailing slash, a file living only in a
    // subdirectory ("a.wav") and the empty name all come back unchanged.
    const Row rows[] = {
        {"/no/such/file.wav", "/no/such/file.wav"},
        {root + "/sounds/a.wav", root + "/sounds/a.wav"},
        {"top.wav", root + "/top.wav"},
        {"sounds/a.wav", root + "/sounds/a.wav"},
        {"sounds/se/b.mp3", root + "/sounds/se/b.mp3"},
        {"sounds/missing.wav", "sounds/missing.wav"},
        {"a.wav", "a.wav"},
        {"sounds", "sounds"},
        {"sounds/se", "sounds/se"},
        {"sounds/", "sounds/"},
        {"", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(CDUtilities::fullPathFromRelativePath(row.input), row.expected);
    }
    // Clears the root so its setting does not carry into later tests.
    e2d::FileUtilsLinux::setResourceRoot(std::string());
}

} // namespace
