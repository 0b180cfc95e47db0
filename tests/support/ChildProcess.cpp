/*
 * Forks test bodies into child processes and judges how each one ends. runInChild wants a clean
 * zero exit, while both kill helpers want death by SIGKILL after a delay. killChildAfterFirstMark
 * adds a pipe over which the child reports its first finished piece of work, so the delay counts
 * from that moment rather than from the fork.
 */
#include "support/ChildProcess.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/HangGuard.h"

namespace e2d_test {

bool runInChild(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        body();
        ::_exit(0);
    }
    int status = 0;
    // A failed fork or a failed wait gives false, and the status is read only when waitpid
    // returned this very child.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

bool killAndReap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    // Any other end gives false, for example a child that already exited by itself before the
    // kill.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

bool killChildAfter(useconds_t microseconds, const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        body();
        ::_exit(0);
    }
    if (pid < 0)
        return false;
    ::usleep(microseconds);
    return killAndReap(pid);
}

bool killChildAfterFirstMark(useconds_t microseconds,
                             const std::function<void(const std::function<void()>& mark)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        bool marked = false;
        body([&] {
            // Only the first mark is told: later ones must not block on a full pipe.
            if (!marked && ::write(fds[1], "m", 1) == 1)
                marked = true;
        });
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0)
    {
        ::close(fds[0]);
        return false;
    }
    pollfd ready = {fds[0], POLLIN, 0};
    char byte = 0;
    // Waits at most kHangGuardMs for the first byte. If the child ends or hangs before marking,
    // marked is false, and the child is still killed and reaped below.
    const bool marked = ::poll(&ready, 1, kHangGuardMs) == 1 && ::read(fds[0], &byte, 1) == 1;
    ::close(fds[0]);
    if (marked)
        ::usleep(microseconds);
    return killAndReap(pid) && marked;
}

} // namespace e2d_test
