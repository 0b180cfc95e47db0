/*
 * Tests how UIVideoViewWrapperIos drives a NullMoviePlayer and reports the player's state changes
 * to a VideoEventReceiver. A player exists only after setURL, so each test first checks what the
 * wrapper does before that and then after it. State changes are queued and reach the receiver only
 * at the next scheduler update, so the tests call update() before reading the recorded events. The
 * tests also check that a replaced or destroyed player is stopped and taken out of view, and that
 * its pending events are dropped. The last test checks how relative paths resolve against the
 * resource root.
 */
#include "platform/linux/GL.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/time/Scheduler.h"
#include "engine/director/DirectorFixture.h"
#include "platform/UIVideoViewWrapperIos.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/FileHelpers.h"
#include "support/GLFixture.h"
#include "support/TempDir.h"

namespace {

using e2d::NullMoviePlayer;
using e2d::UIVideoViewWrapperIos;
using State = NullMoviePlayer::PlaybackState;

// Records every event code in arrival order, so each test can compare the whole sequence with one
// vector.
class RecordingReceiver : public e2d::VideoEventReceiver
{
public:
    void onPlayEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

class VideoViewTest : public e2d_test::DirectorFixture
{
protected:
    // Clears the resource root set by the path test so it cannot leak into other tests, then lets
    // the director fixture shut down.
    void TearDown() override
    {
        e2d::FileUtilsLinux::setResourceRoot("");
        DirectorFixture::TearDown();
    }

    /** The next scheduler update, where the player's notifications arrive. */
    void update() { director->getScheduler()->update(1.0f / 60.0f); }

    // Each test gets a new fixture, so the event list starts empty.
    RecordingReceiver receiver;
};

using Events = std::vector<int>;

// No setURL call means there is no player, so even the full-screen flag stays unset.
TEST_F(VideoViewTest, WithoutAPlayerEveryOperationDoesNothing)
{
    UIVideoViewWrapperIos view(&receiver);
    view.setFrame(1, 2, 3, 4);
    view.setFullScreenEnabled(true);
    view.setKeepRatioEnabled(true);
    view.setVisible(true);
    view.play();
    view.pause();
    view.resume();
    view.stop();
    view.seekTo(3.0f);
    update();
    EXPECT_FALSE(view.isFullScreenEnabled());
    EXPECT_EQ(view.moviePlayer(), nullptr);
    EXPECT_TRUE(receiver.events.empty());
}

TEST_F(VideoViewTest, EventsReachTheReceiverAtTheNextUpdate)
{
    e2d_test::LogLines log;
    UIVideoViewWrapperIos view(&receiver);
    view.setURL(1, "https://example.com/movie.mp4");
    view.play();
    EXPECT_TRUE(receiver.events.empty());
    update();
    EXPECT_EQ(receiver.events, (Events{UIVideoViewWrapperIos::PLAYING}));

    view.pause();
    view.resume();
    update();
    // The earlier PLAYING was not cleared, and resume adds another, so this check only passes if
    // PLAYING equals 0.
    EXPECT_EQ(receiver.events, (Events{0, UIVideoViewWrapperIos::PAUSED, 0}));

    // Stopping reports the stop only; an ended movie reports pause and completion.
    receiver.events.clear();
    view.stop();
    update();
    EXPECT_EQ(receiver.events, (Events{UIVideoViewWrapperIos::STOPPED}));
    receiver.events.clear();
    // Play queues PLAYING (0) before endPlayback queues PAUSED and COMPLETED.
    view.play();
    view.moviePlayer()->endPlayback();
    update();
    EXPECT_EQ(receiver.events, (Events{0, UIVideoViewWrapperIos::PAUSED,
                                       UIVideoViewWrapperIos::COMPLETED}));

    // Played three times, told once that nothing is decoded.
    EXPECT_EQ(log.countContaining("not decoded"), 1) << log.joined();
}

// Source type 0 names a file path, which the path test shows passes through unchanged when
// absolute.
TEST_F(VideoViewTest, ResumePlaysOnlyAPausedPlayer)
{
    UIVideoViewWrapperIos view(&receiver);
    view.setURL(0, "/tmp/a.mp4");
    // Resume on a stopped player leaves it stopped, and a resume while playing adds no second
    // PLAYING event.
    view.resume();
    EXPECT_EQ(view.moviePlayer()->getPlaybackState(), State::STOPPED);
    view.play();
    view.resume();
    update();
    EXPECT_EQ(receiver.events, (Events{UIVideoViewWrapperIos::PLAYING}));
    view.pause();
    view.resume();
    EXPECT_EQ(view.moviePlayer()->getPlaybackState(), State::PLAYING);
}

TEST_F(VideoViewTest, StatesOutsideTheMapReportNothing)
{
    UIVideoViewWrapperIos view(&receiver);
    view.setURL(1, "https://example.com/movie.mp4");
    view.play();
    // interrupt leaves the player in a state that maps to no event code, so only the earlier
    // PLAYING arrives.
    view.moviePlayer()->interrupt();
    update();
    EXPECT_EQ(receiver.events, (Events{UIVideoViewWrapperIos::PLAYING}));
}

TEST_F(VideoViewTest, NoReceiverNoEvents)
{
    // With a null receiver the queued events are dropped at update, and the player still ends up
    // PAUSED.
    UIVideoViewWrapperIos view(nullptr);
    view.setURL(1, "https://example.com/movie.mp4");
    view.play();
    view.moviePlayer()->endPlayback();
    update();
    EXPECT_EQ(view.moviePlayer()->getPlaybackState(), State::PAUSED);
}

TEST_F(VideoViewTest, NewPlayerIsConfiguredButNeitherPlaysNorTakesTheFrame)
{
    UIVideoViewWrapperIos view(&receiver);
    // Keep-ratio is set before the player exists, and the new player still picks it up as
    // ASPECT_FIT.
    view.setKeepRatioEnabled(true);
    view.setFrame(10, 20, 300, 200);
    view.setURL(1, "https://example.com/movie.mp4");
    NullMoviePlayer* player = view.moviePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getSourceType(), NullMoviePlayer::SourceType::STREAMING);
    EXPECT_EQ(player->getContent(), "https://example.com/movie.mp4");
    EXPECT_EQ(player->getScalingMode(), NullMoviePlayer::ScalingMode::ASPECT_FIT);
    EXPECT_EQ(player->getControlStyle(), NullMoviePlayer::ControlStyle::EMBEDDED);
    EXPECT_FALSE(player->getAllowsAirPlay());
    EXPECT_TRUE(player->isUserInteractionEnabled());
    EXPECT_TRUE(player->hasClearBackground());
    EXPECT_TRUE(player->isInView());
    EXPECT_EQ(player->getPlaybackState(), State::STOPPED);
    // The frame stays empty until play applies the stored one; after that, setFrame reaches the
    // player directly.
    EXPECT_EQ(player->getViewFrame().size.width, 0.0f);

    view.play();
    EXPECT_TRUE(player->getViewFrame().equals(e2d::Rect(10, 20, 300, 200)));
    view.setFrame(0, 0, 100, 50);
    EXPECT_TRUE(player->getViewFrame().equals(e2d::Rect(0, 0, 100, 50)));

    view.setKeepRatioEnabled(false);
    EXPECT_EQ(player->getScalingMode(), NullMoviePlayer::ScalingMode::FILL);
    view.setFullScreenEnabled(true);
    EXPECT_TRUE(view.isFullScreenEnabled());
    view.setVisible(true);
    EXPECT_TRUE(player->isViewHidden());
    view.seekTo(12.5f);
    EXPECT_EQ(player->getCurrentPlaybackTime(), 12.5);
}

TEST_F(VideoViewTest, SecondURLLetsTheFirstPlayerGoAndDropsItsPendingEvents)
{
    UIVideoViewWrapperIos view(&receiver);
    view.setURL(1, "https://example.com/first.mp4");
    NullMoviePlayer* first = view.moviePlayer();
    // The extra retain keeps the first player alive after the wrapper lets it go, so its state and
    // count can still be read.
    first->retain();
    view.play();

    view.setURL(1, "https://example.com/second.mp4");
    EXPECT_NE(view.moviePlayer(), first);
    EXPECT_EQ(first->getPlaybackState(), State::STOPPED);
    EXPECT_FALSE(first->isInView());
    // After the autorelease pool drains, a count of 1 shows the wrapper holds no reference of its
    // own.
    drainPool();
    EXPECT_EQ(first->getReferenceCount(), 1u) << "only the test holds it now";

    // The first player's play and stop were still on their way: neither arrives, nor anything
    // it does later.
    first->play();
    update();
    EXPECT_TRUE(receiver.events.empty());
    first->release();

    view.play();
    update();
    EXPECT_EQ(receiver.events, (Events{UIVideoViewWrapperIos::PLAYING}));
}

TEST_F(VideoViewTest, DestroyedWrapperStopsItsPlayerAndHearsNothingMore)
{
    NullMoviePlayer* player = nullptr;
    {
        UIVideoViewWrapperIos view(&receiver);
        view.setURL(1, "https://example.com/movie.mp4");
        view.play();
        player = view.moviePlayer();
        // The retain outlives the wrapper's scope; the release at the end balances it.
        player->retain();
    }
    EXPECT_EQ(player->getPlaybackState(), State::STOPPED);
    EXPECT_FALSE(player->isInView());
    update();
    EXPECT_TRUE(receiver.events.empty());
    player->release();
}

TEST_F(VideoViewTest, PathsResolveAgainstTheResourceRoot)
{
    e2d_test::TempDir root;
    e2d_test::writeFile(root.file("videos/intro.mp4"), "not a movie");
    e2d_test::writeFile(root.file("top.mp4"), "not a movie");
    // Each file is written under the new root before resolution, because only paths to existing
    // files are rewritten.
    e2d::FileUtilsLinux::setResourceRoot(root.path());
    const std::string base = e2d::FileUtilsLinux::getResourceRoot();

    struct Case
    {
        std::string given;
        std::string expected;
    };
    // A relative path gains the root only when it names an existing file. Absolute paths, missing
    // files, a directory with or without a trailing slash, and the empty path all come back as
    // given.
    const Case cases[] = {
        {"/tmp/a.mp4", "/tmp/a.mp4"},
        {"videos/intro.mp4", base + "/videos/intro.mp4"},
        {"top.mp4", base + "/top.mp4"},
        {"videos/missing.mp4", "videos/missing.mp4"},
        {"videos", "videos"},
        {"videos/", "videos/"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(UIVideoViewWrapperIos::fullPathFromRelativePath(c.given), c.expected);
    }

    UIVideoViewWrapperIos view(&receiver);
    // setURL with type 0 resolves the path in the same way and marks the source as FILE.
    view.setURL(0, "videos/intro.mp4");
    EXPECT_EQ(view.moviePlayer()->getSourceType(), NullMoviePlayer::SourceType::FILE);
    EXPECT_EQ(view.moviePlayer()->getContent(), base + "/videos/intro.mp4");
}

} // namespace
