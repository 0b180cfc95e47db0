/*
 * Runs a text console on the loopback interface, served by one listener thread that polls a wake
 * pipe, the listening socket and every client socket. Bytes read from a client are split into
 * lines, and each line's first word picks a registered command callback; replies collect in a
 * per-client buffer that is flushed without blocking. Work that a command must do in the engine is
 * counted against per-client and global unit caps, then run either by the frame queue through the
 * scheduler or by runDirectorTasks. Answers come back through the shared FrameLink, keyed by
 * connection number, and the wake pipe makes the listener deliver them. Client state is touched
 * only on the listener thread, where the command callbacks also run.
 */
#include "director/console/Console.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/base/Log.h"
#include "director/console/ConsoleReader.h"
#include "director/console/ConsoleParts.h"
#include "director/console/ConsoleUpload.h"
#include "scene/events/EventDispatcher.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"
#include "director/Director.h"
#include "foundation/time/Scheduler.h"
#include "foundation/io/FileUtils.h"
#include "platform/GLView.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace e2d {

using consoletext::appendFormatted;
using consoletext::appendFormattedV;
using consoletext::appendPrompt;
using consoletext::kPrompt;

namespace {

const char kInvalidFileName[] = "upload: invalid file name!\n";
const char kCannotCreateFile[] = "can't create file!\n";
// Sent by reserveWork when a piece of work would push the client's or the console's queued units
// over their caps.
const char kTooMuchQueued[] =
    "Refused: too much work is waiting for the next frame; try again once it has run.\n";
// Written once, without blocking, to a connection that admit refuses, just before its socket is
// closed.
const char kTooManyClients[] = "The console serves 8 clients at most; try again later.\n";
// How long the listening socket rests after accept ran out of descriptors or memory, so that a
// full process does not spin on it.
constexpr int kAcceptBackOffMilliseconds = 100;

/** Whether the line so far is the word "upload", blanks before it allowed. Asked at every blank
 *  of a line: the end is compared first, so a line of many words costs no more than its length. */
bool isUploadWord(const std::string& line)
{
    static const char kWord[] = "upload";
    const std::size_t length = sizeof kWord - 1;
    // For example, "  upload" matches: the suffix starts at 2 and so does the first non-blank.
    // "reupload" fails, because its first non-blank is at 0.
    return line.size() >= length && line.compare(line.size() - length, length, kWord) == 0
           && line.find_first_not_of(' ') == line.size() - length;
}

// Returns false if either fcntl call fails, in which case the descriptor keeps its old flags.
bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

// Without a director at construction _scheduler stays null, and queue then refuses all frame work.
// The reference retained here is released in the destructor.
Console::Console() : _link(std::make_shared<FrameLink>()), _frameQueue(std::make_shared<FrameQueue>())
{
    if (Director* director = Director::peekInstance())
    {
        _scheduler = director->getScheduler();
        if (_scheduler != nullptr)
            _scheduler->retain();
    }
    addBuiltInCommands();
}

Console::~Console()
{
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        // Set under _threadMutex, which startListener also holds while it checks _stopping, so no
        // listener can start once teardown has begun.
        _stopping = true;
    }
    // Wakes the poll so the listener sees _stopping, drops its clients and returns before the
    // join.
    _link->wake();
    if (_listener.joinable())
        _listener.join();

    // Descriptors handed to addClient that the listener never admitted are still owned here.
    for (int fd : _incoming)
        ::close(fd);
    _incoming.clear();

    int wakeWrite = -1;
    {
        // The write end is cleared under the link's mutex, the same lock startListener takes to
        // set it, because the link is shared and may outlive the console.
        std::lock_guard<std::mutex> lock(_link->mutex);
        _link->open = false;
        wakeWrite = _link->wakeFd;
        _link->wakeFd = -1;
    }
    if (wakeWrite >= 0)
        ::close(wakeWrite);
    if (_wakeRead >= 0)
        ::close(_wakeRead);

    if (_scheduler != nullptr)
        _scheduler->release();
}

// A name that is already registered, built-in or not, is replaced by the new command.
void Console::addCommand(const char* name, const char* help,
                         std::function<void(int fd, const std::string& args)> callback)
{
    Command command;
    command.name = name;
    command.help = help;
    command.callback = std::move(callback);
    _commands[command.name] = std::move(command);
}

// Starting and stopping

bool Console::startListener()
{
    // The caller holds _threadMutex.
    if (_listener.joinable())
        return true;
    // Once teardown has begun, no new thread may start, so the caller closes its descriptor.
    if (_stopping)
        return false;
    int pipeFds[2];
    // The pipe is non-blocking, so the listener can drain it until read fails rather than blocking
    // once it is empty.
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    // Taken when the console goes live, so that an idle one never touches the file layer.
    if (FileUtils* fileUtils = FileUtils::getInstance())
        _writablePath = fileUtils->getWritablePath();
    _wakeRead = pipeFds[0];
    {
        std::lock_guard<std::mutex> lock(_link->mutex);
        _link->wakeFd = pipeFds[1];
    }
    // Set before the thread starts so that log() accepts lines as soon as clients exist.
    _running = true;
    _listener = std::thread(&Console::listen, this);
    return true;
}

// Returns the port actually bound, or -1. Port 0 is accepted, and getsockname then reports the
// port the system chose.
int Console::listenOnPort(int port)
{
    if (port < 0 || port > 65535)
    {
        e2d::log("Console: port %d is out of range; the console stays off", port);
        return -1;
    }
    // A quick early check; the compare-exchange below settles a race between two callers.
    if (_listenFd.load() >= 0)
    {
        e2d::log("Console: already listening on port %d", _port.load());
        return -1;
    }

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        e2d::log("Console: no socket (%s); the console stays off", std::strerror(errno));
        return -1;
    }
    // Lets the port be bound again while old connections to it are still closing.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Never reachable from another machine.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, static_cast<int>(MAX_CLIENTS)) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        const int error = errno;
        ::close(fd);
        e2d::log("Console: cannot listen on 127.0.0.1:%d (%s); the console stays off", port,
                 std::strerror(error));
        return -1;
    }
    const int bound = ntohs(address.sin_port);

    bool started = false;
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        int none = -1;
        // Only the caller that swaps -1 for its descriptor keeps it; a loser closes its own socket
        // and fails.
        if (_listenFd.compare_exchange_strong(none, fd))
        {
            _port = bound;
            started = startListener();
            // If the thread cannot start, the slot is freed again so that a later call can try.
            if (!started)
                _listenFd = -1;
        }
    }
    if (!started)
    {
        ::close(fd);
        e2d::log("Console: cannot listen on 127.0.0.1:%d; the console stays off", port);
        return -1;
    }
    // Makes the listener poll again so the new listening socket joins its poll set.
    _link->wake();
    e2d::log("Console: listening on 127.0.0.1:%d", bound);
    return bound;
}

// Takes ownership of an already connected descriptor, closing it if no listener can run. The
// listener admits it on its next round.
void Console::addClient(int fd)
{
    if (fd < 0)
        return;
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        started = startListener();
        if (started)
        {
            std::lock_guard<std::mutex> incoming(_incomingMutex);
            _incoming.push_back(fd);
        }
    }
    if (!started)
    {
        ::close(fd);
        return;
    }
    _link->wake();
}

// Log lines and the frame thread's side

void Console::log(const char* line)
{
    // With nobody connected the line would only wait for the next client: it is dropped.
    if (line == nullptr || !_forwardLog.load() || !_running.load() || _clientCount.load() == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(_pendingMutex);
        // These lines are sent to every client by deliverLogLines on the listener thread.
        _pendingLines.emplace_back(line);
    }
    _link->wake();
}

void Console::runFrameWork()
{
    // Runs queued frame work on the calling thread.
    _frameQueue->run();
}

std::size_t Console::getQueuedWork() const
{
    // Total units reserved by all clients whose work has not yet been released.
    return _link->queuedWork.load();
}

// Runs on the main loop. The tasks are swapped out under the lock and applied after it is
// released, so a task can queue new tasks without deadlocking.
void Console::runDirectorTasks()
{
    // Every main-loop pass comes here: an idle console takes no lock.
    if (!_hasDirectorTasks.load())
        return;
    std::vector<DirectorTask> tasks;
    {
        std::lock_guard<std::mutex> lock(_directorMutex);
        tasks.swap(_directorTasks);
        _hasDirectorTasks = false;
    }
    for (const DirectorTask& task : tasks)
    {
        // The tickets are destroyed together with the vector, after every task has run; a task
        // runs only if a director exists.
        if (Director* director = Director::peekInstance())
            task.apply(director);
    }
}

void Console::setTextureCacheAccess(TextureCacheAccess access)
{
    _link->textures = std::move(access);
}

// The listener

void Console::listen()
{
    // Each round builds the poll set, admits new clients, delivers answers and log lines, reads
    // input and flushes output, then removes dropped clients.
    std::vector<pollfd> polls;
    bool backOff = false;
    for (;;)
    {
        polls.clear();
        // Layout: index 0 is the wake pipe, index 1 the listening socket when it is polled, then
        // one entry per client in _clients order.
        polls.push_back({_wakeRead, POLLIN, 0});
        // After an accept failure the listening socket sits out one round; the 100 ms timeout then
        // ends the poll, and backOff is cleared.
        const int listenFd = backOff ? -1 : _listenFd.load();
        if (listenFd >= 0)
            polls.push_back({listenFd, POLLIN, 0});
        const std::size_t firstClient = polls.size();
        for (const std::unique_ptr<Client>& client : _clients)
        {
            const bool pending = client->outputSent < client->output.size();
            // POLLOUT is asked only while output waits; otherwise a writable socket would end
            // every poll at once.
            polls.push_back({client->fd, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0});
        }

        const int ready = ::poll(polls.data(), polls.size(), backOff ? kAcceptBackOffMilliseconds : -1);
        // On EINTR, ready is -1, so the pipe is not drained and every client's events read as none
        // this round.
        if (ready < 0 && errno != EINTR)
        {
            e2d::log("Console: the listener stops (%s)", std::strerror(errno));
            break;
        }
        // Drained before anything is looked at: a wake-up written after this stays in the pipe
        // for the next poll, so none is lost.
        if (ready > 0 && (polls[0].revents & POLLIN) != 0)
        {
            char drain[256];
            while (::read(_wakeRead, drain, sizeof drain) > 0)
            {
            }
        }
        if (_stopping.load())
            break;
        backOff = false;

        for (std::size_t i = 0; i < _clients.size(); ++i)
            _clients[i]->revents = ready > 0 ? polls[firstClient + i].revents : 0;

        std::vector<int> incoming;
        {
            std::lock_guard<std::mutex> lock(_incomingMutex);
            incoming.swap(_incoming);
        }
        for (int fd : incoming)
            admit(fd);
        if (listenFd >= 0 && ready > 0 && (polls[1].revents & POLLIN) != 0)
            acceptClients(listenFd, &backOff);

        // Answers and log lines are appended before the flush below, so they go out in the same
        // round.
        deliverAnswers();
        deliverLogLines();

        // Clients admitted above have no events of this round yet.
        for (std::size_t i = 0; i < _clients.size(); ++i)
        {
            Client& client = *_clients[i];
            if (!client.dropped && (client.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readClient(client);
        }
        // Every live client is flushed each round, not only those that reported POLLOUT; flush
        // stops at EAGAIN.
        for (const std::unique_ptr<Client>& client : _clients)
        {
            if (!client->dropped)
                flush(*client);
        }
        // Dropped clients stay in the vector until here, so the index loops and Client references
        // above remain valid.
        removeDropped();
    }

    for (const std::unique_ptr<Client>& client : _clients)
        drop(*client);
    removeDropped();
    // Exchanged so the descriptor is closed only once and listenOnPort can bind again afterwards.
    const int listenFd = _listenFd.exchange(-1);
    if (listenFd >= 0)
        ::close(listenFd);
    _port = -1;
    // Nothing drains log lines any more.
    _running = false;
}

// Clients are admitted only here, on the listener thread, whether their socket came from accept or
// from addClient.
void Console::admit(int fd)
{
    if (_clients.size() >= MAX_CLIENTS)
    {
        ::send(fd, kTooManyClients, sizeof kTooManyClients - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        e2d::log("Console: a connection was turned away: %zu clients are connected already",
                 MAX_CLIENTS);
        return;
    }
    // Needed for descriptors from addClient; accepted sockets are already non-blocking.
    setNonBlocking(fd);
    std::unique_ptr<Client> client(new Client());
    client->fd = fd;
    // Connection numbers only grow, so a late answer can never reach a later client that reuses
    // the same descriptor.
    client->connection = ++_lastConnection;
    _clients.push_back(std::move(client));
    _clientCount = _clients.size();
    sendPrompt(fd);
}

// Accepts until the backlog is empty, since poll reports the listening socket only once per round.
void Console::acceptClients(int listenFd, bool* backOff)
{
    for (;;)
    {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
        {
            admit(fd);
            continue;
        }
        // These errors concern a single connection, so accepting goes on.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // Any other error, such as running out of descriptors, leaves the connection pending;
        // without the back-off, poll would report it again at once and spin.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
        {
            e2d::log("Console: cannot accept a connection (%s)", std::strerror(errno));
            *backOff = true;
        }
        return;
    }
}

// Answers are posted by frame work through the link; they are swapped out under the link's mutex
// and sent here.
void Console::deliverAnswers()
{
    std::vector<std::pair<std::uint64_t, std::string>> answers;
    {
        std::lock_guard<std::mutex> lock(_link->mutex);
        answers.swap(_link->answers);
    }
    for (const auto& answer : answers)
    {
        // A connection number is never reused: an answer for a client that left goes nowhere.
        for (const std::unique_ptr<Client>& client : _clients)
        {
            if (client->connection == answer.first && !client->dropped)
                sendText(client->fd, answer.second);
        }
    }
}

void Console::deliverLogLines()
{
    std::vector<std::string> lines;
    {
        // Nothing logs while this is held: the log itself appends here.
        std::lock_guard<std::mutex> lock(_pendingMutex);
        lines.swap(_pendingLines);
    }
    for (const std::string& line : lines)
    {
        for (const std::unique_ptr<Client>& client : _clients)
        {
            // sendText can drop a client whose backlog grows too large, so the check is repeated
            // for every line.
            if (!client->dropped)
                sendText(client->fd, line);
        }
    }
}

void Console::readClient(Client& client)
{
    // The reader buffers what was read; next then hands the bytes out one at a time.
    const ConsoleReader::Fill fill = client.reader.fill(client.fd);
    char byte = 0;
    // Stops as soon as a command or a backlog drops the client, leaving the rest of its bytes
    // unread.
    while (!client.dropped && client.reader.next(&byte))
        consume(client, byte);
    if (fill == ConsoleReader::Fill::CLOSED && !client.dropped)
    {
        // A read of nothing ends an upload's name or data.
        if (client.mode == Client::Mode::UPLOAD)
            client.upload.finish();
        drop(client);
    }
}

void Console::consume(Client& client, char byte)
{
    switch (client.mode)
    {
    case Client::Mode::LINE:
        if (byte == '\n')
        {
            // Swapped out so that client.line is already empty for the next bytes while the
            // command runs.
            std::string line;
            line.swap(client.line);
            runLine(client, line);
        }
        else if (byte == ' ' && isUploadWord(client.line))
        {
            // The upload reads the rest of the line itself, however long it is.
            client.line.clear();
            runCommand(client, "upload", std::string());
        }
        else if (client.line.size() >= MAX_LINE_LENGTH)
        {
            client.line.clear();
            client.line.shrink_to_fit();
            client.mode = Client::Mode::OVERLONG;
        }
        else
        {
            client.line.push_back(byte);
        }
        break;
    case Client::Mode::OVERLONG:
        if (byte == '\n')
        {
            client.mode = Client::Mode::LINE;
            sendFormatted(client.fd, "Line discarded: longer than %zu bytes.\n", MAX_LINE_LENGTH);
            sendPrompt(client.fd);
        }
        break;
    case Client::Mode::SKIP:
        // Used after an upload fails mid-line: the rest of that line is discarded silently.
        if (byte == '\n')
            client.mode = Client::Mode::LINE;
        break;
    case Client::Mode::UPLOAD:
        // Each byte goes to the upload, and the step it returns decides the client's next mode.
        uploadStep(client, static_cast<int>(client.upload.feed(byte)), byte);
        break;
    }
}

// Takes the line by reference so that it can be trimmed in place.
void Console::runLine(Client& client, std::string& line)
{
    // Accepts CRLF line ends, as telnet-like clients send them.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
    {
        sendPrompt(client.fd);
        return;
    }
    // For "  fps on  ", start is 2 and blank is 5, so the word is "fps" and args is "on  ",
    // trailing blanks kept.
    const std::size_t blank = line.find(' ', start);
    const std::string word = line.substr(start, blank == std::string::npos ? blank : blank - start);
    const std::string args = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    runCommand(client, word, args);
    // "upload" alone on its line: the upload reads the line's end as its name.
    if (!client.dropped && client.mode == Client::Mode::UPLOAD)
        uploadStep(client, static_cast<int>(client.upload.feed('\n')), '\n');
}

// Sends the prompt after the callback unless the client was dropped, is uploading (uploadStep
// prompts when the upload ends) or has a held prompt.
void Console::runCommand(Client& client, const std::string& word, const std::string& args)
{
    const auto found = _commands.find(word);
    if (found == _commands.end())
    {
        sendFormatted(client.fd, "Unknown command '%s'. Type 'help' for the list of commands.\n",
                      word.c_str());
        sendPrompt(client.fd);
        return;
    }
    // Cleared before each callback, so only a QUERY answer queued by this command can hold the
    // prompt.
    client.promptHeld = false;
    found->second.callback(client.fd, args);
    if (client.dropped || client.mode == Client::Mode::UPLOAD || client.promptHeld)
        return;
    sendPrompt(client.fd);
}

void Console::uploadStep(Client& client, int step, char byte)
{
    // A failure on a newline returns to line mode, while a failure mid-line skips the rest of that
    // line.
    const Client::Mode rest = byte == '\n' ? Client::Mode::LINE : Client::Mode::SKIP;
    switch (static_cast<ConsoleUpload::Step>(step))
    {
    case ConsoleUpload::Step::MORE:
        // The upload needs more bytes, so no prompt is sent yet.
        return;
    case ConsoleUpload::Step::DONE:
        client.mode = Client::Mode::LINE;
        break;
    case ConsoleUpload::Step::INVALID_NAME:
        sendText(client.fd, kInvalidFileName, sizeof kInvalidFileName);
        client.mode = rest;
        break;
    case ConsoleUpload::Step::CANNOT_CREATE:
        sendText(client.fd, kCannotCreateFile, sizeof kCannotCreateFile);
        client.mode = rest;
        break;
    }
    sendPrompt(client.fd);
}

// Sends as much as the socket takes without blocking. On EAGAIN, outputSent marks where the next
// round resumes.
void Console::flush(Client& client)
{
    while (client.outputSent < client.output.size())
    {
        const ssize_t n =
            ::send(client.fd, client.output.data() + client.outputSent,
                   client.output.size() - client.outputSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
        {
            client.outputSent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The peer went away: its answer is lost, and nothing else happens.
        drop(client);
        return;
    }
    // Buffer and offset are reset only when everything is sent, so outputSent never passes
    // output.size().
    client.output.clear();
    client.outputSent = 0;
}

// Marks the client for removeDropped and leaves the vector untouched. The socket is closed only
// once, because fd becomes -1.
void Console::drop(Client& client)
{
    if (client.fd >= 0)
        ::close(client.fd);
    client.fd = -1;
    client.dropped = true;
    client.upload.abandon();
}

// Also refreshes _clientCount, which log() reads from other threads.
void Console::removeDropped()
{
    _clients.erase(std::remove_if(_clients.begin(), _clients.end(),
                                  [](const std::unique_ptr<Client>& client) {
                                      return client->dropped;
                                  }),
                   _clients.end());
    _clientCount = _clients.size();
}

// Commands know their client only by descriptor, so this maps it back, skipping dropped clients.
Console::Client* Console::clientFor(int fd)
{
    for (const std::unique_ptr<Client>& client : _clients)
    {
        if (client->fd == fd && !client->dropped)
            return client.get();
    }
    return nullptr;
}

// Output and hand-over

void Console::sendText(int fd, const char* bytes, std::size_t length)
{
    Client* client = clientFor(fd);
    if (client == nullptr)
        return;
    client->output.append(bytes, length);
    // Only bytes not yet sent count toward MAX_CLIENT_BACKLOG; a client that stops reading is
    // closed.
    if (client->output.size() - client->outputSent > MAX_CLIENT_BACKLOG)
    {
        const std::uint64_t connection = client->connection;
        drop(*client);
        e2d::log("Console: connection %llu does not read its answers; closed",
                 static_cast<unsigned long long>(connection));
    }
}

void Console::sendFormatted(int fd, const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    // The text is formatted into a string first, then buffered like any other output.
    appendFormattedV(&text, format, args);
    va_end(args);
    sendText(fd, text);
}

void Console::sendPrompt(int fd)
{
    sendText(fd, kPrompt, sizeof kPrompt);
}

// Returns null, after sending a refusal, when units would exceed the client's cap or the console's
// cap; the checks and the ticket both run on the listener thread.
std::shared_ptr<Console::WorkTicket> Console::reserveWork(int fd, std::size_t units)
{
    Client* client = clientFor(fd);
    if (client == nullptr)
        return nullptr;
    // Only this thread adds, so what is checked here cannot be passed meanwhile.
    if (client->queuedWork->load() + units > MAX_CLIENT_QUEUED_WORK
        || _link->queuedWork.load() + units > MAX_QUEUED_WORK)
    {
        sendText(fd, kTooMuchQueued, sizeof kTooMuchQueued - 1);
        return nullptr;
    }
    // The ticket holds the link and the client's counter by shared pointer, so it can outlive both
    // the client and the console.
    return std::make_shared<WorkTicket>(_link, client->queuedWork, units);
}

// Returns false when there is no scheduler or the work was refused; the caller then sends nothing
// more for it.
bool Console::queue(int fd, std::size_t units, std::function<void()> work)
{
    if (_scheduler == nullptr)
        return false;
    std::shared_ptr<WorkTicket> ticket = reserveWork(fd, units);
    if (ticket == nullptr)
        return false;
    // The ticket goes with the piece of work, after it has run.
    _frameQueue->push([ticket, work = std::move(work)]() { work(); });
    // Copied into the scheduled function so the queue outlives the console. Each queued piece
    // schedules its own run.
    std::shared_ptr<FrameQueue> frameQueue = _frameQueue;
    _scheduler->performFunctionInEngineThread([frameQueue]() { frameQueue->run(); });
    return true;
}

void Console::queueAnswer(int fd, Answer kind, std::function<void(std::string* out)> write)
{
    Client* client = clientFor(fd);
    if (client == nullptr)
        return;
    std::shared_ptr<FrameLink> link = _link;
    // The connection number, not the descriptor, identifies the client when the answer comes back
    // from the frame thread.
    const std::uint64_t connection = client->connection;
    const bool queued = queue(fd, 1, [link, connection, kind, write]() {
        std::string text;
        write(&text);
        // A QUERY answer carries the prompt, so the prompt follows the answer rather than coming
        // before it.
        if (kind == Answer::QUERY)
            appendPrompt(&text);
        link->post(connection, std::move(text));
    });
    // Held only if the work was queued; otherwise runCommand sends the prompt as usual.
    if (queued && kind == Answer::QUERY)
        client->promptHeld = true;
}

// Used for work that must run in runDirectorTasks on the main loop, not in the frame queue. It
// costs one unit.
void Console::queueDirectorTask(int fd, void (*task)(Director*))
{
    std::shared_ptr<WorkTicket> ticket = reserveWork(fd, 1);
    if (ticket == nullptr)
        return;
    std::lock_guard<std::mutex> lock(_directorMutex);
    _directorTasks.push_back({task, std::move(ticket)});
    // The flag is raised under the lock, so runDirectorTasks, which clears it under the same lock,
    // cannot miss a task.
    _hasDirectorTasks = true;
}

} // namespace e2d
