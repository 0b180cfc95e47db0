#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace e2d_test {

/**
 * A small HTTP/1.1 server on 127.0.0.1 for the tests of network clients: it listens on a port
 * the system picks, answers each connection on a thread of its own as scripted, and records the
 * request lines. In TLS mode it serves over a self-signed certificate made when it starts (for
 * 127.0.0.1 and localhost); `certificateFile` is that certificate, which a client may trust as
 * its CA. The destructor stops everything, waiting answers included, and joins every thread.
 */
class LocalHttpServer
{
public:
    /** How one request is answered. */
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        /** A Location header (for redirects). */
        std::string location;
        /** Waits this long before answering. */
        int delayMs = 0;
        /** Sends the body one byte per interval (0: all at once). */
        int trickleMs = 0;
        /** Announces the whole body but closes the connection after half of it. */
        bool closeMidBody = false;
        /** Reads the request and never answers (until the server stops). */
        bool neverAnswer = false;
        /** Answers only once `releaseHeld` was called (or not at all when the server stops). */
        bool held = false;
    };

    /** A reply of the status and body, sent at once. */
    static Reply answer(int status, const std::string& body)
    {
        Reply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }

    explicit LocalHttpServer(bool tls = false);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    /** False when the socket (or the certificate) could not be made. */
    bool isListening() const { return _listenFd >= 0; }
    int port() const { return _port; }
    /** "127.0.0.1:<port>" */
    std::string hostOption() const;
    /** The PEM certificate of TLS mode (empty otherwise). */
    const std::string& certificateFile() const { return _certificateFile; }

    /** The answer to every request whose path has no answer of its own. */
    void setReply(const Reply& reply);
    /** The answer to requests for one path. */
    void setReplyForPath(const std::string& path, const Reply& reply);

    /** Request lines received, in order ("GET /x HTTP/1.1"). */
    std::vector<std::string> requestLines() const;
    /** Connections accepted. */
    int connectionCount() const { return _connections.load(); }

    /** Lets every held reply, waiting or to come, go out. */
    void releaseHeld();

    /** Stops accepting, breaks every open connection and joins the threads. */
    void stop();

private:
    void acceptLoop();
    void serve(int fd);
    bool makeCertificate();
    /** Waits up to `ms`; false when the server stops meanwhile. */
    bool waitFor(int ms);
    /** Waits until the held replies are released; false when the server stops first. */
    bool waitForRelease();

    int _listenFd = -1;
    int _port = 0;
    bool _tls = false;
    TempDir _dir;
    std::string _certificateFile;
    std::string _keyFile;
    void* _sslContext = nullptr;

    mutable std::mutex _mutex;
    std::condition_variable _stopped;
    std::atomic<bool> _stopping{false};
    bool _released = false;
    Reply _reply;
    std::map<std::string, Reply> _replies;
    std::vector<std::string> _requestLines;
    std::vector<int> _openFds;
    std::atomic<int> _connections{0};
    std::thread _acceptThread;
    std::vector<std::thread> _connectionThreads;
};

} // namespace e2d_test
