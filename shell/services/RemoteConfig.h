#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ShellRunLoop.h"
#include "base/ShellSettings.h"
#include "services/RemoteAnswer.h"

/** What went wrong with a remote value, as a handler sees it. */
struct RemoteError
{
    /** "local": no configuration host; "remote": the host answered something unusable. */
    std::string domain;
    int code = 0;
    /** The error's "message" entry. */
    std::string message;
};

/** Called on the frame thread with an answer and no error, or with no answer and an error. */
using RemoteHandler = std::function<void(const RemoteAnswer* answer, const RemoteError* error)>;

/**
 * The remote configuration client: asks the configuration host for one remote value per query,
 * each on a worker thread of its own, with libcurl (one scheme only, no redirects, TLS peer and
 * host verified, connect and total time-outs, a size limit, no signals).
 *
 * Outcomes:
 * - no configuration host: the handler runs at once, on the caller, with the "local" error;
 *   nothing opens a socket;
 * - a complete answer: checked (see RemoteAnswer::parse); a status other than 2xx or a refused
 *   body gives the handler a "remote" error and no answer, and one log line;
 * - no transfer can be set up (libcurl missing or unusable): the handler runs at once, on the
 *   caller, with the "local" error, as without a host; one log line says why;
 * - a transport failure (no connection, TLS refused, a time-out, a body cut off or too large):
 *   the handler is never called; one log line names the host and the reason, never the body.
 *
 * Handlers are posted to the shell's run loop and dropped when their owner is gone or the client
 * shut down. The workers touch neither the user defaults nor the engine (their log lines travel
 * with the posted task). `query` and `shutdown` belong to the frame thread.
 */
class RemoteConfig
{
public:
    static RemoteConfig* getInstance();

    RemoteConfig();
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    /** Whether a configuration host is set (the reachability of the configuration host). */
    static bool isReachable();

    /** Asks for "<scheme>://<host>/v1/value_of/<prefix>/<key>". */
    void query(const std::string& prefix, const std::string& key, RemoteHandler handler,
               ShellRunLoop::OwnerToken owner = ShellRunLoop::OwnerToken());

    /** Aborts the running requests, waits for their workers and drops every handler not yet
     *  run. Later queries work again. */
    void shutdown();

    /** Shuts down, then makes the next queries use the transfer library opened from `name`
     *  (one that cannot be opened stands for a machine without libcurl); null: libcurl again. */
    void useTransferLibraryForTesting(const char* name);

    /** Workers started since the process began: a test's proof that nothing went out. */
    int getWorkersStarted() const { return _workersStarted.load(); }
    /** Workers not yet joined. */
    std::size_t getWorkerCount();

private:
    struct Worker;

    void reapFinished();

    std::mutex _mutex;
    std::vector<std::unique_ptr<Worker>> _workers;
    RunLoopOwner _delivery;
    std::atomic<int> _workersStarted{0};
};
