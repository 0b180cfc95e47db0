/*
 * Runs a loopback HTTP/1.1 server for tests. The constructor can make a self-signed certificate
 * and a TLS context, then binds a port the system picks and starts an accept thread; that thread
 * gives each connection its own thread running serve. serve reads the request head, records its
 * first line, and takes the reply set for the path (or the default) under _mutex. Stop,
 * releaseHeld and both waits share the condition variable _stopped, so stop wakes every reply that
 * is still waiting.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2d_test {

namespace {

const char* reasonOf(int status)
{
    // Any code not listed here, such as 418, gets the generic phrase "Status".
    switch (status)
    {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

bool addExtension(X509* certificate, int nid, const char* value)
{
    // The certificate is both subject and issuer because it signs itself; X509_add_ext keeps its
    // own copy, so the built extension is freed; false when the text form cannot be parsed.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr)
        return false;
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    return true;
}

/** One connection's byte stream, plain or TLS. */
struct Stream
{
    int fd = -1;
    SSL* ssl = nullptr;

    // Returns what SSL_read or recv returns; serve treats 0 or below as the end of the request.
    long read(char* buffer, int size)
    {
        return ssl != nullptr ? SSL_read(ssl, buffer, size) : ::recv(fd, buffer, size, 0);
    }
    // Loops because a single send may take fewer bytes than asked; MSG_NOSIGNAL stops a peer that
    // already closed from raising SIGPIPE; a count of zero or less gives false.
    bool write(const char* data, size_t size)
    {
        while (size > 0)
        {
            const long sent = ssl != nullptr ? SSL_write(ssl, data, static_cast<int>(size))
                                             : ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }
};

} // namespace

LocalHttpServer::LocalHttpServer(bool tls) : _tls(tls)
{
    // Each failure returns early with _listenFd still -1, which is what isListening reports; a
    // failed certificate means no socket is made at all.
    if (tls)
    {
        if (!makeCertificate())
            return;
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context == nullptr || SSL_CTX_use_certificate_file(context, _certificateFile.c_str(),
                                                               SSL_FILETYPE_PEM) != 1
            || SSL_CTX_use_PrivateKey_file(context, _keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            // Also reached when SSL_CTX_new returned null, which SSL_CTX_free ignores.
            SSL_CTX_free(context);
            return;
        }
        _sslContext = context;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then reads back the bound port, which is stored
    // in host order.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(fd);
        return;
    }
    _listenFd = fd;
    _port = ntohs(address.sin_port);
    // Started only after _listenFd is set, because acceptLoop polls it.
    _acceptThread = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // stop joins every thread first, so no connection still uses the context when it is freed.
    stop();
    if (_sslContext != nullptr)
        SSL_CTX_free(static_cast<SSL_CTX*>(_sslContext));
}

std::string LocalHttpServer::hostOption() const
{
    return "127.0.0.1:" + std::to_string(_port);
}

void LocalHttpServer::setReply(const Reply& reply)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _reply = reply;
}

void LocalHttpServer::setReplyForPath(const std::string& path, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _replies[path] = reply;
}

std::vector<std::string> LocalHttpServer::requestLines() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _requestLines;
}

bool LocalHttpServer::waitFor(int ms)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // wait_for returns true when the predicate held, that is, when a stop began. Negated, a full
    // timeout gives true and a stop gives false at once.
    return !_stopped.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return _stopping.load(); });
}

bool LocalHttpServer::waitForRelease()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _stopped.wait(lock, [this] { return _stopping.load() || _released; });
    // A stop wins even after a release, so a held reply never goes out during shutdown.
    return !_stopping.load();
}

void LocalHttpServer::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Stays true, so replies that become held later pass at once; it is set under the mutex so
        // a waiter cannot check it and then miss the notify.
        _released = true;
    }
    _stopped.notify_all();
}

void LocalHttpServer::stop()
{
    // exchange lets only the first call run; the destructor's call after an explicit stop does
    // nothing.
    if (_stopping.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Shutdown, not close: blocked reads and writes return, while serve still owns each fd and
        // closes it itself.
        for (int fd : _openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    _stopped.notify_all();
    if (_listenFd >= 0)
        ::shutdown(_listenFd, SHUT_RDWR);
    if (_acceptThread.joinable())
        _acceptThread.join();
    // Swapped out only after the accept thread has joined, so no new thread can be appended. They
    // are joined outside the lock because serve takes _mutex before it ends.
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        threads.swap(_connectionThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
    if (_listenFd >= 0)
        ::close(_listenFd);
    _listenFd = -1;
}

void LocalHttpServer::acceptLoop()
{
    while (!_stopping.load())
    {
        pollfd waiting = {_listenFd, POLLIN, 0};
        // The 50 ms timeout means _stopping is checked at least that often, even when no client
        // connects.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counts every accepted connection, including one closed below because a stop began.
        _connections.fetch_add(1);
        std::lock_guard<std::mutex> lock(_mutex);
        // Checked again under the mutex: stop shuts down _openFds under the same lock, so an fd
        // added after that would never be shut down.
        if (_stopping.load())
        {
            ::close(fd);
            break;
        }
        _openFds.push_back(fd);
        _connectionThreads.emplace_back([this, fd] { serve(fd); });
    }
}

void LocalHttpServer::serve(int fd)
{
    Stream stream;
    stream.fd = fd;
    bool ok = true;
    if (_sslContext != nullptr)
    {
        stream.ssl = SSL_new(static_cast<SSL_CTX*>(_sslContext));
        SSL_set_fd(stream.ssl, fd);
        ok = SSL_accept(stream.ssl) == 1;
    }
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the head, or until at least 16384 bytes arrive; any
    // request body is ignored.
    while (ok && request.find("\r\n\r\n") == std::string::npos && request.size() < 16384)
    {
        const long got = stream.read(buffer, sizeof buffer);
        if (got <= 0)
        {
            ok = false;
            break;
        }
        request.append(buffer, static_cast<size_t>(got));
    }
    if (ok)
    {
        // For example "GET /x HTTP/1.1" gives the path "/x"; a line without two spaces leaves the
        // path empty.
        const std::string line = request.substr(0, request.find("\r\n"));
        std::string path;
        const size_t firstSpace = line.find(' ');
        const size_t secondSpace = line.find(' ', firstSpace + 1);
        if (firstSpace != std::string::npos && secondSpace != std::string::npos)
            path = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _requestLines.push_back(line);
            const auto found = _replies.find(path);
            // Copied under the lock, so a later setReply does not change an answer already chosen.
            reply = found != _replies.end() ? found->second : _reply;
        }
        if (reply.neverAnswer)
        {
            // Waits in one-second steps until stop and writes nothing.
            while (waitFor(1000))
            {
            }
        }
        else if ((!reply.held || waitForRelease())
                 && (reply.delayMs == 0 || waitFor(reply.delayMs)))
        {
            // Content-Length is always the full body size, even for closeMidBody and trickle
            // replies, so a client sees the body arrive short.
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " "
                               + reasonOf(reply.status) + "\r\nContent-Type: "
                               + reply.contentType + "\r\nContent-Length: "
                               + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
            if (!reply.location.empty())
                head += "Location: " + reply.location + "\r\n";
            head += "\r\n";
            if (stream.write(head.data(), head.size()))
            {
                if (reply.closeMidBody)
                    stream.write(reply.body.data(), reply.body.size() / 2);
                else if (reply.trickleMs > 0)
                {
                    // One byte per write, each followed by a wait of trickleMs; a stop or a failed
                    // write ends the body early.
                    for (size_t i = 0; i < reply.body.size(); ++i)
                    {
                        if (!stream.write(reply.body.data() + i, 1) || !waitFor(reply.trickleMs))
                            break;
                    }
                }
                else
                    stream.write(reply.body.data(), reply.body.size());
            }
        }
    }
    if (stream.ssl != nullptr)
    {
        SSL_shutdown(stream.ssl);
        SSL_free(stream.ssl);
    }
    {
        // Removed from _openFds and closed under the lock stop uses, so stop never shuts down an
        // fd number that was closed and perhaps reused.
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto it = _openFds.begin(); it != _openFds.end(); ++it)
        {
            if (*it == fd)
            {
                _openFds.erase(it);
                break;
            }
        }
        ::close(fd);
    }
}

bool LocalHttpServer::makeCertificate()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    bool ok = key != nullptr && certificate != nullptr;
    if (ok)
    {
        // X.509 versions count from zero, so 2 is v3, which the extensions below need.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from one hour in the past to one day ahead.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                   0);
        X509_set_issuer_name(certificate, name);
        ok = addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE")
             && addExtension(certificate, NID_key_usage,
                             "critical,digitalSignature,keyCertSign")
             && addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
             && X509_sign(certificate, key, EVP_sha256()) != 0;
    }
    if (ok)
    {
        _certificateFile = _dir.file("server.pem");
        _keyFile = _dir.file("server.key");
        FILE* out = std::fopen(_certificateFile.c_str(), "w");
        ok = out != nullptr && PEM_write_X509(out, certificate) == 1;
        if (out != nullptr)
            std::fclose(out);
        // The key file is only opened when the certificate was written.
        out = ok ? std::fopen(_keyFile.c_str(), "w") : nullptr;
        ok = ok && out != nullptr
             && PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (out != nullptr)
            std::fclose(out);
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!ok)
        _certificateFile.clear();
    return ok;
}

} // namespace e2d_test
