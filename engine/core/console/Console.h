#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/Ref.h"

namespace e2d {

class Director;
class Scheduler;

/**
 * The debug console: a table of fourteen text commands that inspect and steer the running engine
 * (configuration, file layer, texture cache, scene graph, projection, resolution, frame
 * statistics, director, simulated touches, file upload, version).
 *
 * It is off until `listenOnPort` (or `addClient`) starts its one listener thread, which serves at
 * most eight clients: a prompt on connect, one command per line, then the prompt again. An idle
 * console has no thread, no socket and costs the frame nothing.
 *
 * Threads. The listener reads the clients and runs the handlers; only `help`, `exit`, `version`,
 * `debugmsg` and `upload` do their work there. Everything that reads or changes engine state runs
 * on the frame thread, from queues the director empties at the top of every main-loop pass, paused
 * or stopped alike: the director's own directives first, then the other work, which the
 * scheduler's next update also runs when it comes first. A paused director runs no scheduler
 * update and a stopped one no frame, yet `resume`, `start` and `end` must act, and the scene
 * graph and simulated touches must still reach what stands on the screen (the shell pauses the
 * director under its sheets). What frame-thread work answers is posted to an outbox under the
 * client's connection number and sent by the listener if that client is still connected: never to
 * a descriptor that may have been closed and reused meanwhile, and never blocking the frame.
 * Every send passes MSG_NOSIGNAL: a client that went away loses its answer and nothing else.
 */
class Console : public Ref
{
public:
    /** One command: its name, its help text and what runs it with the client's descriptor and
     *  the text after the command word. */
    struct Command
    {
        std::string name;
        std::string help;
        std::function<void(int fd, const std::string& args)> callback;
    };

    /** What `texture` asks of the texture cache; set on the frame thread by whoever owns the
     *  cache. Without it the flush does nothing and the report is empty. */
    struct TextureCacheAccess
    {
        std::function<void()> removeAllTextures;
        std::function<std::string()> cachedTextureInfo;
    };

    /** Clients served at once; one more is told so and closed. */
    static constexpr std::size_t MAX_CLIENTS = 8;
    /** Longer command lines are discarded with one line. */
    static constexpr std::size_t MAX_LINE_LENGTH = 16384;
    /** Unsent answers one client may pile up before it is taken for gone and closed. */
    static constexpr std::size_t MAX_CLIENT_BACKLOG = 4 * 1024 * 1024;
    /** Work one client may have waiting for the frame thread, counted in simulated touch events
     *  and queued commands: room for three of the longest swipes (16,385 events each). A line
     *  that would pass it is refused with one line; what is queued already stays. */
    static constexpr std::size_t MAX_CLIENT_QUEUED_WORK = 65536;
    /** The same for all clients together. A stopped director runs no scheduler: without these
     *  bounds its queue would grow with every line. */
    static constexpr std::size_t MAX_QUEUED_WORK = 131072;

    /** On the frame thread, with the director (whose scheduler takes the queued work) made. */
    Console();
    ~Console() override;

    /** Listens on 127.0.0.1 only; port 0 picks a free port. Answers the port listened on, or -1
     *  after a log line (bad port, port taken, already listening): the game runs on either way.
     *  Frame thread; uploads go to the file layer's writable path as it is at the first start. */
    int listenOnPort(int port);
    /** The port listened on, or -1. */
    int getListeningPort() const { return _port.load(); }

    /** Serves a connected stream socket as one more client (the console owns it from here).
     *  Frame thread. */
    void addClient(int fd);
    /** Clients connected now. */
    std::size_t getClientCount() const { return _clientCount.load(); }

    /** Work queued for the frame thread and not yet run, in the units above. Any thread. */
    std::size_t getQueuedWork() const;

    /** Offers one finished log line (with its newline): held for the clients while `debugmsg on`
     *  is set and a client is connected, dropped otherwise. Any thread. */
    void log(const char* line);

    /** Runs the director directives asked for since the last call. The director calls it on the
     *  frame thread at the top of every main-loop pass, paused or stopped alike. */
    void runDirectorTasks();
    /** Runs the other frame-thread work queued since the last call (reports, switches,
     *  simulated touches), in the order queued. The director calls it right after the
     *  directives; the scheduler's next update runs what is still waiting. */
    void runFrameWork();

    void setTextureCacheAccess(TextureCacheAccess access);

    const std::map<std::string, Command>& getCommands() const { return _commands; }

    // The command handlers. They run on the listener thread, for one of its clients.

    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    /** Reads its own input, the bytes after "upload ", from the client's reader. */
    void commandUpload(int fd);
    void commandVersion(int fd, const std::string& args);

private:
    struct Client;
    struct FrameLink;
    struct FrameQueue;
    class WorkTicket;
    struct DirectorTask;
    struct GesturePoint;
    enum class Answer;

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void addCommand(const char* name, const char* help,
                    std::function<void(int fd, const std::string& args)> callback);

    // Listener thread.
    bool startListener();
    void listen();
    void admit(int fd);
    void acceptClients(int listenFd, bool* backOff);
    void deliverAnswers();
    void deliverLogLines();
    void readClient(Client& client);
    void consume(Client& client, char byte);
    void runLine(Client& client, std::string& line);
    void runCommand(Client& client, const std::string& word, const std::string& args);
    void uploadStep(Client& client, int step, char byte);
    void flush(Client& client);
    void drop(Client& client);
    void removeDropped();
    Client* clientFor(int fd);

    // Output and hand-over, from the handlers.
    void sendText(int fd, const char* bytes, std::size_t length);
    void sendText(int fd, const std::string& text) { sendText(fd, text.data(), text.size()); }
    void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void sendPrompt(int fd);
    /** Counts `units` of work against the client's and the console's bounds: null, after one
     *  answer line, when either would be passed. */
    std::shared_ptr<WorkTicket> reserveWork(int fd, std::size_t units);
    /** Queues `work` for the frame thread as `units` of the client's work; false when refused. */
    bool queue(int fd, std::size_t units, std::function<void()> work);
    void queueAnswer(int fd, Answer kind, std::function<void(std::string* out)> write);
    void queueDirectorTask(int fd, void (*task)(Director*));
    /** Queues a simulated gesture's events as one piece of frame-thread work. */
    void queueGesture(int fd, std::vector<GesturePoint> points);
    /** Every simulated gesture gets one id for all its events. */
    std::intptr_t newTouchId();

    std::map<std::string, Command> _commands;
    // Set before the listener starts; read by it only.
    std::string _writablePath;
    // Retained: queued work may still be handed over while the director lets its scheduler go.
    Scheduler* _scheduler = nullptr;
    std::shared_ptr<FrameLink> _link;
    std::shared_ptr<FrameQueue> _frameQueue;

    std::mutex _threadMutex;
    std::thread _listener;
    std::atomic<bool> _running{false};
    std::atomic<bool> _stopping{false};
    std::atomic<int> _listenFd{-1};
    std::atomic<int> _port{-1};
    int _wakeRead = -1;

    std::mutex _incomingMutex;
    std::vector<int> _incoming;

    // Listener thread only.
    std::vector<std::unique_ptr<Client>> _clients;
    std::uint64_t _lastConnection = 0;
    std::intptr_t _touchId = 0;
    std::atomic<std::size_t> _clientCount{0};

    std::atomic<bool> _forwardLog{false};
    std::mutex _pendingMutex;
    std::vector<std::string> _pendingLines;

    std::mutex _directorMutex;
    std::vector<DirectorTask> _directorTasks;
    // Written only while holding _directorMutex.
    std::atomic<bool> _hasDirectorTasks{false};
};

} // namespace e2d
