#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "core/console/Console.h"
#include "core/frame/Scheduler.h"
#include "engine/core/frame/DirectorFixture.h"
#include "support/ConsoleClient.h"

namespace e2d_test {

/**
 * A headless director, a console of its own and one client on a socket pair that has read its
 * first prompt. The fixture's console is not the director's: its queued work runs only when a
 * test runs the scheduler (or the director tasks), so every test decides when the frame thread's
 * side happens. The director's own console (connect(director->getConsole())) is served by its
 * main loop.
 */
class ConsoleFixture : public DirectorFixture
{
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        console = new e2d::Console();
        peer = connect();
        ASSERT_EQ(readPrompted(peer), prompt());
    }

    void TearDown() override
    {
        if (console != nullptr)
            console->release();
        console = nullptr;
        for (int fd : peers)
            ::close(fd);
        DirectorFixture::TearDown();
    }

    /** One more client on a socket pair: the console's end is handed over, ours is returned.
     *  The fixture's own console unless another is named (the director's, whose work its main
     *  loop runs). */
    int connect(e2d::Console* to = nullptr)
    {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        (to != nullptr ? to : console)->addClient(pair[0]);
        peers.push_back(pair[1]);
        return pair[1];
    }

    /** Sends one line and reads up to the prompt that follows it. */
    std::string ask(const std::string& line, int fd = -1)
    {
        fd = fd < 0 ? peer : fd;
        writeAll(fd, line + "\n");
        return readPrompted(fd);
    }

    /** Returns once the listener has run every line sent before on this client: a line whose
     *  answer is queued holds its prompt back, so nothing else says when it ran. */
    void settle(int fd = -1)
    {
        EXPECT_EQ(ask("version", fd), "e2d 1.0\n" + prompt());
    }

    /** The frame thread's next scheduler tick: runs what the console queued there. */
    void runScheduler() { director->getScheduler()->update(1.0f / 60.0f); }

    e2d::Console* console = nullptr;
    int peer = -1;
    std::vector<int> peers;
};

} // namespace e2d_test
