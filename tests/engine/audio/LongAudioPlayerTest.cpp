/*
 * Tests the Linux streaming music player against a loopback output that the test steps by hand.
 * Each test writes a tone file into the fixture's temporary folder and opens it through open(),
 * which counts completions in finished. It then renders with run() or loopback->step and either
 * measures the tone's level or compares the rendered samples with the file. loopback->step renders
 * and pumps the player's refills, so playback time and completion move only as frames are stepped;
 * rendering straight through loopback->output() skips the refills. The cases cover formats and
 * chunk size, files the player refuses, descriptor inheritance, loop counts and exact seams,
 * seeking, pause and stop, volume, starvation and a file cut while it streams.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MusicFixture.h"
#include "audio/linux/LongAudioPlayer.h"
#include "support/FileHelpers.h"

using e2d::audio::LongAudioPlayer;
using namespace e2d_test;

namespace {

class LongAudioPlayerTest : public MusicFixture
{
protected:
    // Defaults to a stereo 16-bit WAV at kMusicHz written through the fixture's writeMusic, and
    // returns the file's full path.
    std::string write(const std::string& name, double seconds, int channels = 2,
                      ToneFile kind = ToneFile::Wav16)
    {
        return writeMusic(name, seconds, kMusicHz, kind, channels);
    }

    std::unique_ptr<LongAudioPlayer> open(const std::string& path)
    {
        std::unique_ptr<LongAudioPlayer> player = LongAudioPlayer::create(path);
        // The callback is set before any play, so every completion is counted. The lambda captures
        // this, so each test's player, a local, must be destroyed before the fixture.
        if (player)
            player->setFinishedCallback([this] { ++finished; });
        return player;
    }

    // Seconds become frames at the mixer rate kAudioRate, not at the file's rate, and any fraction
    // of a frame is dropped.
    void run(double seconds) { loopback->step(static_cast<int>(seconds * kAudioRate)); }

    // Measuring renders too: the first case shows one call moving the player's time by
    // kSettleFrames + kMeasureFrames frames.
    double level() { return loopback->measure(kMusicHz); }

    // Incremented by the finished callback and reset by hand in tests that open more than one
    // player.
    std::atomic<int> finished{0};
};

/** The longest run of samples (either channel) that are silent. */
int longestSilence(const std::vector<float>& samples)
{
    int longest = 0;
    int run = 0;
    // The samples are interleaved stereo, so i steps by frame and a trailing odd sample is
    // ignored. A frame counts as silent only when both channels are under 1e-4, and any loud frame
    // resets the run. For loud, silent, silent, loud the result is 2.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
    {
        bool silent = std::fabs(samples[i]) < 1e-4f && std::fabs(samples[i + 1]) < 1e-4f;
        run = silent ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST_F(LongAudioPlayerTest, MonoStereoAndCompressedFilesStreamWithOneSmallChunk)
{
    struct Case
    {
        const char* name;
        int channels;
        ToneFile kind;
        double seconds;
        int rate;
    };
    // low.wav checks a rate other than the mixer's. Its chunk is 22050 / 4 = 5512 frames (integer
    // division) × 1 channel × 2 bytes = 11024 bytes, the same as for a file many times longer.
    const Case cases[] = {
        {"mono.wav", 1, ToneFile::Wav16, 1.0, kAudioRate},
        {"stereo.wav", 2, ToneFile::Wav16, 1.0, kAudioRate},
        {"long.wav", 2, ToneFile::Wav16, 20.0, kAudioRate},
        {"low.wav", 1, ToneFile::Wav16, 1.0, 22050},
        {"music.mp3", 2, ToneFile::Mp3, 1.0, kAudioRate},
        {"music.ogg", 1, ToneFile::Ogg, 1.0, kAudioRate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LongAudioPlayer> player =
            open(writeToneFile(dir, c.name, c.seconds, kMusicHz, c.kind, c.channels, c.rate));
        ASSERT_TRUE(player);
        EXPECT_EQ(player->channels(), c.channels);
        EXPECT_EQ(player->sampleRate(), c.rate);
        EXPECT_NEAR(player->duration(), c.seconds, 0.06);
        // A quarter second of 16-bit frames, however long the file.
        EXPECT_EQ(player->chunkBytes(), static_cast<std::size_t>(c.rate / 4 * c.channels * 2));
        EXPECT_FALSE(player->isPlaying());
        // Before play nothing should reach the output, so this level is the silent baseline for
        // the check after play.
        EXPECT_LT(level(), 0.001);
        ASSERT_TRUE(player->play());
        EXPECT_TRUE(player->isPlaying());
        EXPECT_GT(level(), 0.05);
        // The time runs at the file's own rate whatever the mixer's.
        EXPECT_NEAR(player->currentTime(),
                    static_cast<double>(kSettleFrames + kMeasureFrames) / kAudioRate, 0.03);
    }
}

// Each path must give a null player and exactly one log line, and that line names the path once. A
// fresh LogCapture per path keeps the counts from adding up.
TEST_F(LongAudioPlayerTest, UnusableFilesGiveNoPlayerAndOneLogLine)
{
    const std::string garbage = dir.file("garbage.wav");
    // 4000 copies of one byte carry no valid header.
    writeBytes(garbage, std::string(4000, '\x5a'));
    const std::string empty = dir.file("empty.wav");
    writeBytes(empty, "");
    std::string surround = dir.file("surround.wav");
    Tone six;
    // Six channels is a layout the player does not accept, although the file itself is well
    // formed.
    six.channels = 6;
    ASSERT_TRUE(writeTone(surround, six));
    std::string noFrames = dir.file("noframes.wav");
    Tone none;
    // A valid header with zero frames has nothing to stream.
    none.frames = 0;
    ASSERT_TRUE(writeTone(noFrames, none));

    // libsndfile takes any rate a header claims; a quarter of a second of 100 MHz would be a
    // 50 MB chunk.
    std::string absurdRate = dir.file("absurdrate.wav");
    Tone fast;
    fast.sampleRate = 100000000;
    // A thousand frames keeps the file small while its header claims the huge rate.
    fast.frames = 1000;
    ASSERT_TRUE(writeTone(absurdRate, fast));

    // The list also holds a file that was never written and the temporary folder itself.
    const std::string paths[] = {dir.file("missing.wav"), garbage, empty, surround, noFrames,
                                 dir.path(), absurdRate};
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        LogCapture log;
        EXPECT_FALSE(LongAudioPlayer::create(path));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.count(path), 1);
    }
}

// The music file stays open as long as it plays: a program the game starts meanwhile (a
// browser for a link) must not inherit it.
TEST_F(LongAudioPlayerTest, AProgramStartedWhileMusicPlaysDoesNotInheritItsFile)
{
    const std::string path = write("music.wav", 1.0);
    std::unique_ptr<LongAudioPlayer> player = open(path);
    ASSERT_TRUE(player);
    player->play();
    run(0.1);

    // descriptorsOf lists this process's descriptors that are open on path. Exactly one is
    // expected while the music plays.
    const std::vector<int> held = descriptorsOf(path);
    EXPECT_EQ(held.size(), 1u) << "the player holds the file open";
    // FD_CLOEXEC makes exec close the descriptor, so no child process keeps it.
    for (int fd : held)
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;

    // What a started program sees of its own descriptors.
    FILE* child = ::popen("ls -l /proc/self/fd/ 2>&1", "r");
    ASSERT_NE(child, nullptr);
    std::string listing;
    char buffer[4096];
    // fread returns 0 at end of stream, which ends the loop.
    while (const size_t n = std::fread(buffer, 1, sizeof(buffer), child))
        listing.append(buffer, n);
    ::pclose(child);
    // The listing must look like a real directory listing; otherwise the absence check below would
    // prove nothing.
    EXPECT_NE(listing.find("/proc/"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(path), std::string::npos) << listing;
}

TEST_F(LongAudioPlayerTest, LoopsForEverWithoutAGapOrACompletion)
{
    // A 0.3 s file looped for ever; 1.6 s of render crosses it about five times.
    std::unique_ptr<LongAudioPlayer> player = open(write("loop.wav", 0.3));
    ASSERT_TRUE(player);
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    // Across five loop points.
    std::vector<float> render = loopback->step(static_cast<int>(1.6 * kAudioRate));
    // Fewer than 3 silent frames in a row anywhere, so no seam leaves a gap.
    EXPECT_LT(longestSilence(render), 3);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(finished.load(), 0);
    EXPECT_GT(level(), 0.05);
    // Within the current pass.
    EXPECT_LT(player->currentTime(), 0.3);
}

TEST_F(LongAudioPlayerTest, ALoopRestartsAtExactlyTheFirstFrameWithLeftAndRightInPlace)
{
    const std::pair<const char*, ToneFile> files[] = {
        {"seam.wav", ToneFile::Wav16}, {"seam.ogg", ToneFile::Ogg}, {"seam.mp3", ToneFile::Mp3}};
    for (const auto& [name, kind] : files)
    {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        // The file is then decoded separately by decodeShorts, which gives the expected samples
        // and the channel count.
        ASSERT_TRUE(writeTone(path, twoToneStereo(kind, 0.3)));
        int channels = 0;
        const std::vector<short> file = decodeShorts(path, &channels);
        ASSERT_EQ(channels, 2);
        const std::size_t frames = file.size() / 2;
        // Makes sure the decode produced a real file, so that the seams fall well after the start.
        ASSERT_GT(frames, 10000u);

        std::unique_ptr<LongAudioPlayer> player = open(path);
        ASSERT_TRUE(player);
        player->setNumberOfLoops(-1);
        ASSERT_TRUE(player->play());
        // Two seams; the stream is the file's own frames, converted as OpenAL converts 16 bits.
        const std::vector<float> render = loopback->step(static_cast<int>(2 * frames + 2000));
        std::size_t firstWrong = render.size();
        // The loop stops at the first mismatch; if none is found, firstWrong stays at
        // render.size().
        for (std::size_t i = 0; i < render.size() && firstWrong == render.size(); ++i)
        {
            // i % file.size() wraps the expected samples at each seam. For a file of 13230 frames
            // (26460 samples), render sample 26461 is compared with file sample 1, the right
            // channel of frame 0. Exact equality holds only if no frame is dropped, repeated or
            // moved to the other channel.
            if (render[i] != static_cast<float>(file[i % file.size()] / 32768.0))
                firstWrong = i;
        }
        // firstWrong / 2 gives the frame and firstWrong % 2 gives the channel.
        EXPECT_EQ(firstWrong, render.size())
            << "frame " << firstWrong / 2 << " (channel " << firstWrong % 2 << ") of a file of "
            << frames;
    }
}

// For n loops the 0.3 s file plays n + 1 times, then finishes exactly once.
TEST_F(LongAudioPlayerTest, LoopCountPlaysNPlusOneTimesThenFinishesOnce)
{
    struct Case
    {
        int loops;
        double stillPlayingAt;
        double overAt;
    };
    // With 0 loops one pass ends at 0.3 s, so 0.2 is inside and 0.45 is past it. With 2 loops
    // three passes end at 0.9 s, so 0.8 is inside and 1.05 is past it.
    const Case cases[] = {{0, 0.2, 0.45}, {2, 0.8, 1.05}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.loops);
        // Every case shares the fixture's counter, so it is cleared for each.
        finished = 0;
        std::unique_ptr<LongAudioPlayer> player = open(write("count.wav", 0.3));
        ASSERT_TRUE(player);
        player->setNumberOfLoops(c.loops);
        ASSERT_TRUE(player->play());
        run(c.stillPlayingAt);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_GT(level(), 0.05);
        // Renders the rest of the time, up to overAt.
        run(c.overAt - c.stillPlayingAt);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(finished.load(), 1);
        EXPECT_LT(level(), 0.001);
        // More rendering must not send a second completion.
        run(0.5);
        EXPECT_EQ(finished.load(), 1);
        // Finished players start again from the beginning.
        EXPECT_NEAR(player->currentTime(), 0.0, 1e-9);
    }
}

TEST_F(LongAudioPlayerTest, GoingBackToTheStartGivesEveryLoopAgain)
{
    // One loop gives two 0.3 s passes, 0.6 s in all.
    std::unique_ptr<LongAudioPlayer> player = open(write("again.wav", 0.3));
    ASSERT_TRUE(player);
    player->setNumberOfLoops(1);
    ASSERT_TRUE(player->play());
    run(0.45);
    // At 0.45 s the player is in its second pass. A seek to 0 must give back both passes, which
    // end 0.6 s later. If only the current pass remained, playback would end 0.3 s after the seek,
    // before the check at 0.5 s.
    player->setCurrentTime(0.0);
    run(0.5);
    EXPECT_TRUE(player->isPlaying()) << "the second pass was taken away";
    run(0.3);
    // 0.8 s after the seek both passes are over, with one completion.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(finished.load(), 1);
}

TEST_F(LongAudioPlayerTest, StopAndPauseKeepThePositionAndPlayContinuesFromIt)
{
    std::unique_ptr<LongAudioPlayer> player = open(write("pos.wav", 2.0));
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    run(0.5);
    const double heard = player->currentTime();
    // The tolerance allows for the time that measuring and chunked refills add.
    EXPECT_NEAR(heard, 0.5, 0.03);

    player->stop();
    EXPECT_FALSE(player->isPlaying());
    // stop keeps the position, like pause.
    EXPECT_NEAR(player->currentTime(), heard, 0.001);
    EXPECT_LT(level(), 0.001);
    // Measuring after a stop renders without moving the stopped player.
    EXPECT_NEAR(player->currentTime(), heard, 0.001);

    ASSERT_TRUE(player->play());
    run(0.25);
    EXPECT_NEAR(player->currentTime(), heard + 0.25, 0.03);

    // Rendering while paused must leave the time where it was.
    player->pause();
    const double paused = player->currentTime();
    run(0.3);
    EXPECT_NEAR(player->currentTime(), paused, 0.001);
    ASSERT_TRUE(player->play());
    run(0.1);
    EXPECT_NEAR(player->currentTime(), paused + 0.1, 0.03);
}

TEST_F(LongAudioPlayerTest, SettingTheTimeMovesPlayingAndPausedPlayers)
{
    std::unique_ptr<LongAudioPlayer> player = open(write("seek.wav", 2.0));
    ASSERT_TRUE(player);
    // Seeking before any play sets where play will begin and does not start playback.
    player->setCurrentTime(1.2);
    EXPECT_NEAR(player->currentTime(), 1.2, 0.001);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->play());
    run(0.2);
    EXPECT_NEAR(player->currentTime(), 1.4, 0.03);
    // A seek while playing keeps the player playing from the new time.
    player->setCurrentTime(0.1);
    EXPECT_TRUE(player->isPlaying());
    run(0.2);
    EXPECT_NEAR(player->currentTime(), 0.3, 0.03);

    // Out of range and not-a-number stay inside the file.
    player->setCurrentTime(-3.0);
    // Negative times clamp to the start.
    EXPECT_NEAR(player->currentTime(), 0.0, 0.001);
    // NaN also gives the start rather than an undefined position.
    player->setCurrentTime(std::nan(""));
    EXPECT_NEAR(player->currentTime(), 0.0, 0.001);
}

TEST_F(LongAudioPlayerTest, VolumeScalesTheRender)
{
    std::unique_ptr<LongAudioPlayer> player = open(write("vol.wav", 3.0));
    ASSERT_TRUE(player);
    // The file loops so that the 3 s file cannot end during the several renders of the
    // measurements.
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    const double full = level();
    player->setVolume(0.5f);
    // Half the volume is expected to halve the measured tone level, within 2%.
    EXPECT_NEAR(levelRatio(level(), full), 0.5, 0.02);
    EXPECT_FLOAT_EQ(player->volume(), 0.5f);
    player->setVolume(0.0f);
    // Zero volume leaves less than a thousandth of the full level.
    EXPECT_LT(level(), full * 0.001);
}

TEST_F(LongAudioPlayerTest, AStarvedSourceIsRestartedByTheNextRefill)
{
    std::unique_ptr<LongAudioPlayer> player = open(write("starve.wav", 4.0));
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    // Two seconds without a refill: the one second queued runs dry.
    std::vector<float> raw(static_cast<std::size_t>(2 * kAudioRate) * 2);
    // Rendering straight through the output bypasses loopback->step, so no refill runs for two
    // seconds.
    ASSERT_TRUE(loopback->output()->render(raw.data(), 2 * kAudioRate));
    // The last 8820 interleaved samples (4410 stereo frames) are checked for the tone and must be
    // silent.
    EXPECT_LT(goertzel(std::vector<float>(raw.end() - 8820, raw.end()), 2, kMusicHz), 0.001);
    // Running dry does not count as stopping, and it sends no completion.
    EXPECT_TRUE(player->isPlaying());
    // level() steps the loopback, so a refill runs and the source has to sound again.
    EXPECT_GT(level(), 0.05);
    EXPECT_EQ(finished.load(), 0);
}

TEST_F(LongAudioPlayerTest, AFileThatStopsYieldingFramesEndsEvenWhenLoopingForEver)
{
    const std::string path = write("cut.wav", 1.0);
    std::unique_ptr<LongAudioPlayer> player = open(path);
    ASSERT_TRUE(player);
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    run(0.2);
    // The file is cut while it streams: a pass from its start now gives nothing.
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    // After the file is truncated to zero bytes, each new pass yields no frames. Playback must end
    // instead of restarting for ever.
    run(3.0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(finished.load(), 1);
    run(1.0);
    // The end is reported once, however long rendering goes on.
    EXPECT_EQ(finished.load(), 1);
    // play refuses a file that now yields nothing.
    EXPECT_FALSE(player->play());
}

} // namespace
