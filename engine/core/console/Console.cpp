/*
 * Runs a line-based debug console over loopback TCP on its own listener thread and hands engine
 * work to the frame thread. listenOnPort or addClient starts the listener, which polls a wake
 * pipe, the listening socket and each client, reads bytes through ConsoleReader, builds lines,
 * runs commands registered by name, and writes buffered output without blocking. Commands that
 * touch the engine queue closures in FrameQueue, run through the scheduler, or DirectorTask
 * entries, run by runDirectorTasks; their answers return through FrameLink's outbox keyed by
 * connection number, and a byte on the wake pipe makes the listener send them. WorkTicket counts
 * cap how much each client and all clients may have waiting.
 */
#include "core/console/Console.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale>
#include <sstream>
#include <unordered_map>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/base/Configuration.h"
#include "core/base/Log.h"
#include "core/base/Version.h"
#include "core/console/ConsoleReader.h"
#include "core/console/ConsoleUpload.h"
#include "core/events/EventDispatcher.h"
#include "core/events/EventTouch.h"
#include "core/events/Touch.h"
#include "core/frame/Director.h"
#include "core/frame/Scheduler.h"
#include "core/io/FileUtils.h"
#include "core/math/MathUtil.h"
#include "platform/GLView.h"
#include "scene/Node.h"
#include "scene/SceneGraph.h"
#include "scene/Scene.h"

namespace e2d {

namespace {

// printf-style answers are cut to 16385 characters, as one send buffer holds.
constexpr std::size_t kSendBufferSize = 16386;
// The terminating NUL goes out with the prompt.
const char kPrompt[] = "> ";
const char kHelpHeader[] = "\nAvailable commands:\n";
const char kInvalidFileName[] = "upload: invalid file name!\n";
const char kCannotCreateFile[] = "can't create file!\n";
const char kInvalidTouch[] = "touch: invalid arguments.\n";
const char kDirectorHelp[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was "
    "called earlier\n";
// The last line says which space the points are in: `resolution` prints others.
const char kTouchHelp[] = "available touch directives:\n"
                          "\ttap x y: simulate touch tap at (x,y)\n"
                          "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n"
                          "\tx and y are window pixels from the window's top left corner, not "
                          "the points or pixels that resolution prints.\n";
const char kTooMuchQueued[] =
    "Refused: too much work is waiting for the next frame; try again once it has run.\n";
const char kTooManyClients[] = "The console serves 8 clients at most; try again later.\n";
// Beyond this a swipe would queue moves without end (1 is a no-op step on large floats).
constexpr float kMaxSwipeSide = 16384.0f;
// The largest side `resolution` takes, as large as any GL implementation's drawable.
constexpr int kMaxResolutionSide = 16384;
// How long the listening socket rests after accept ran out of descriptors or memory, so that a
// full process does not spin on it.
constexpr int kAcceptBackOffMilliseconds = 100;

void appendFormattedV(std::string* out, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

void appendFormattedV(std::string* out, const char* format, va_list args)
{
    // Example: a 20000-character result gives n = 20000, but the buffer holds only 16385
    // characters plus its NUL, so 16385 are appended; a negative or zero n appends nothing.
    char buffer[kSendBufferSize];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n > 0)
        out->append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

void appendFormatted(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void appendFormatted(std::string* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    appendFormattedV(out, format, args);
    va_end(args);
}

void appendPrompt(std::string* out)
{
    out->append(kPrompt, sizeof kPrompt);
}

/** Pieces between single blanks: two blanks give an empty word, a final blank no word. */
std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    // Example: "tap 1  2" splits into "tap", "1", "", "2", four words, so tap turns it away.
    while (std::getline(in, word, ' '))
        words.push_back(word);
    return words;
}

/** A float reads from the whole word, without skipping blanks; the value then comes from
 *  utils::atof. False for anything else, and for values a float cannot hold. */
bool readNumber(const std::string& word, float* value)
{
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    float parsed = 0.0f;
    in >> std::noskipws >> parsed;
    // Noskipws makes a leading blank a failure, and eof must be reached, so "12abc" or "12 " is
    // refused.
    if (in.fail() || !in.eof())
        return false;
    const double number = utils::atof(word.c_str());
    // The negated comparison also refuses NaN, since any comparison with NaN is false.
    if (!(std::fabs(number) <= FLT_MAX))
        return false;
    *value = static_cast<float>(number);
    return true;
}

/** Words [first, first + count) as numbers. */
bool readNumbers(const std::vector<std::string>& words, std::size_t first, std::size_t count,
                 float* values)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!readNumber(words[first + i], &values[i]))
            return false;
    }
    return true;
}

void printFileUtils(std::string* out)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils != nullptr)
    {
        out->append("\nSearch Paths:\n");
        for (const std::string& path : fileUtils->getSearchPaths())
            appendFormatted(out, "%s\n", path.c_str());
        out->append("\nResolution Order:\n");
        for (const std::string& order : fileUtils->getSearchResolutionsOrder())
            appendFormatted(out, "%s\n", order.c_str());
        out->append("\nWriteble Path:\n");
        appendFormatted(out, "%s\n", fileUtils->getWritablePath().c_str());
        out->append("\nFull Path Cache:\n");
        for (const auto& entry : fileUtils->getFullPathCache())
            appendFormatted(out, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    }
    // The prompt is appended even when there is no FileUtils, so the client still gets one from
    // this REPORT answer.
    appendPrompt(out);
}

const char* projectionName(Director::Projection projection)
{
    switch (projection)
    {
    case Director::Projection::_2D:
        return "2d";
    case Director::Projection::_3D:
        return "3d";
    case Director::Projection::CUSTOM:
        return "custom";
    }
    // Reached only for a value outside the three listed enumerators.
    return "unknown";
}

void printResolution(std::string* out, Director* director)
{
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    GLView* view = director->getOpenGLView();
    // Without a GL view the design size and visible rect print as zeros and the policy as UNKNOWN.
    const Size design = view != nullptr ? view->getDesignResolutionSize() : Size::ZERO;
    const ResolutionPolicy policy =
        view != nullptr ? view->getResolutionPolicy() : ResolutionPolicy::UNKNOWN;
    const Rect visible = view != nullptr ? view->getVisibleRect() : Rect::ZERO;
    appendFormatted(out,
                    "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design "
                    "resolution)\nResolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: "
                    "%d x %d\n",
                    saturatedInt(points.width), saturatedInt(points.height), saturatedInt(pixels.width),
                    saturatedInt(pixels.height), saturatedInt(design.width), saturatedInt(design.height),
                    static_cast<int>(policy), saturatedInt(visible.origin.x),
                    saturatedInt(visible.origin.y), saturatedInt(visible.size.width),
                    saturatedInt(visible.size.height));
}

/**
 * One simulated finger. Through the GL view when there is one (the view keeps the touch per id);
 * otherwise straight to the dispatcher, as one Touch object from begin to end, since listeners
 * tell touches apart by identity. Frame thread only.
 */
class SimulatedTouch
{
public:
    explicit SimulatedTouch(std::intptr_t id) : _id(id) {}
    ~SimulatedTouch()
    {
        if (_touch != nullptr)
            _touch->release();
    }
    SimulatedTouch(const SimulatedTouch&) = delete;
    SimulatedTouch& operator=(const SimulatedTouch&) = delete;

    void deliver(EventTouch::EventCode code, float x, float y)
    {
        Director* director = Director::peekInstance();
        if (director == nullptr)
            return;
        if (GLView* view = director->getOpenGLView())
        {
            // The view takes arrays of one touch; it keeps the touch by _id, so the same id must
            // be used from begin to end.
            if (code == EventTouch::EventCode::BEGAN)
                view->handleTouchesBegin(1, &_id, &x, &y);
            else if (code == EventTouch::EventCode::MOVED)
                view->handleTouchesMove(1, &_id, &x, &y);
            else
                view->handleTouchesEnd(1, &_id, &x, &y);
            return;
        }
        EventDispatcher* dispatcher = director->getEventDispatcher();
        if (dispatcher == nullptr)
            return;
        // A MOVED or ENDED that comes with no earlier BEGAN finds no touch and is ignored.
        if (code == EventTouch::EventCode::BEGAN && _touch == nullptr)
            _touch = new Touch();
        if (_touch == nullptr)
            return;
        _touch->setTouchInfo(0, x, y);
        EventTouch event;
        event.setEventCode(code);
        event.addTouch(_touch);
        dispatcher->dispatchEvent(&event);
        // After ENDED the object is released, so a later BEGAN makes a new one.
        if (code == EventTouch::EventCode::ENDED)
        {
            _touch->release();
            _touch = nullptr;
        }
    }

private:
    std::intptr_t _id;
    Touch* _touch = nullptr;
};

/** Whether the line so far is the word "upload", blanks before it allowed. Asked at every blank
 *  of a line: the end is compared first, so a line of many words costs no more than its length. */
bool isUploadWord(const std::string& line)
{
    static const char kWord[] = "upload";
    const std::size_t length = sizeof kWord - 1;
    // Example: "  upload" passes, since it ends in the word and its first non-blank sits six from
    // the end; "xupload" fails the second test and "uploads" the first.
    return line.size() >= length && line.compare(line.size() - length, length, kWord) == 0
           && line.find_first_not_of(' ') == line.size() - length;
}

bool setNonBlocking(int fd)
{
    // Keeps the descriptor's other status flags and adds O_NONBLOCK; false if either fcntl fails.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

/** Whether the listener's prompt goes out at once or follows a queued answer. */
enum class Console::Answer
{
    // The handler's own text ends with a prompt of its own; the listener prompts at once.
    REPORT,
    // An answer the handler would have sent at once: the listener's prompt waits and follows it.
    QUERY,
};

/**
 * What frame-thread work shares with the console: the outbox, the wake pipe and the texture-cache
 * access. Work queued before the console went away holds it too, and finds it closed instead of
 * freed.
 */
struct Console::FrameLink
{
    std::mutex mutex;
    // Cleared by the destructor under the mutex; post and wake do nothing afterwards.
    bool open = true;
    // The write end of the wake pipe, -1 before a listener starts and after the console closes.
    int wakeFd = -1;
    // Connection number and text pairs, sent by the listener on its next pass.
    std::vector<std::pair<std::uint64_t, std::string>> answers;
    // Work of every client queued and not yet run; only the listener adds to it.
    std::atomic<std::size_t> queuedWork{0};
    // Frame thread only.
    TextureCacheAccess textures;

    void post(std::uint64_t connection, std::string text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!open)
            return;
        answers.emplace_back(connection, std::move(text));
        wakeLocked();
    }

    void wake()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (open)
            wakeLocked();
    }

    // Called with the mutex held, so the destructor cannot close wakeFd while a byte is being
    // written.
    void wakeLocked()
    {
        if (wakeFd < 0)
            return;
        // The byte's value is never read: the listener only drains the pipe.
        const char byte = 1;
        // A full pipe already wakes the listener.
        while (::write(wakeFd, &byte, 1) < 0 && errno == EINTR)
        {
        }
    }
};

/** Frame-thread work in the order queued. Each piece runs once: at the top of the director's
 *  main-loop pass or at the scheduler's update, whichever comes first. */
struct Console::FrameQueue
{
    std::mutex mutex;
    std::vector<std::function<void()>> work;
    // Written only while holding the mutex; an idle pass takes no lock.
    std::atomic<bool> pending{false};

    void push(std::function<void()> piece)
    {
        std::lock_guard<std::mutex> lock(mutex);
        work.push_back(std::move(piece));
        pending = true;
    }

    void run()
    {
        // A stale false only puts the work off to the next call, since push sets the flag under
        // the lock after appending.
        if (!pending.load())
            return;
        std::vector<std::function<void()>> due;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Swapping under the lock lets pieces run unlocked, so a piece that pushes more work
            // cannot deadlock; such work waits for a later run.
            due.swap(work);
            pending = false;
        }
        for (const std::function<void()>& piece : due)
            piece();
    }
};

/** Units of one client's queued work: given back when the work that holds it has run (or is
 *  dropped unrun), on whichever thread that happens. */
class Console::WorkTicket
{
public:
    // Adds its units to the client's counter and the shared one; the destructor takes the same
    // amount off both.
    WorkTicket(std::shared_ptr<FrameLink> link, std::shared_ptr<std::atomic<std::size_t>> client,
               std::size_t units)
        : _link(std::move(link)), _client(std::move(client)), _units(units)
    {
        _client->fetch_add(_units);
        _link->queuedWork.fetch_add(_units);
    }
    // Closures hold the ticket through shared_ptr, so the units come back when the last copy of
    // the closure goes, run or not.
    ~WorkTicket()
    {
        _client->fetch_sub(_units);
        _link->queuedWork.fetch_sub(_units);
    }
    WorkTicket(const WorkTicket&) = delete;
    WorkTicket& operator=(const WorkTicket&) = delete;

private:
    std::shared_ptr<FrameLink> _link;
    std::shared_ptr<std::atomic<std::size_t>> _client;
    std::size_t _units;
};

struct Console::GesturePoint
{
    EventTouch::EventCode code;
    float x;
    float y;
};

struct Console::DirectorTask
{
    // A plain function applied to the director; the ticket keeps its unit counted until the task
    // list is destroyed.
    void (*apply)(Director*);
    std::shared_ptr<WorkTicket> ticket;
};

/** One connection, on the listener thread. */
struct Console::Client
{
    enum class Mode
    {
        LINE,
        // Over the line limit: discarded up to its end, then one line says so.
        OVERLONG,
        // The rest of a line whose upload failed.
        SKIP,
        UPLOAD,
    };

    int fd = -1;
    // From _lastConnection, starting at 1 and only growing; answers are routed by it rather than
    // by fd, since a closed fd number can return for a later client.
    std::uint64_t connection = 0;
    ConsoleReader reader;
    ConsoleUpload upload;
    Mode mode = Mode::LINE;
    // The line being read, kept under MAX_LINE_LENGTH bytes.
    std::string line;
    std::string output;
    // Bytes of output already sent; what remains is output from this offset on.
    std::size_t outputSent = 0;
    bool dropped = false;
    // Set when a QUERY answer is queued, so runCommand leaves the prompt to that answer.
    bool promptHeld = false;
    // This round's poll events, copied in by listen.
    short revents = 0;
    // Its work still waiting for the frame thread; its tickets may outlive the connection.
    std::shared_ptr<std::atomic<std::size_t>> queuedWork =
        std::make_shared<std::atomic<std::size_t>>(0);
};

// The scheduler is taken only from a director that already exists; without one, queue refuses
// every piece of frame work.
Console::Console() : _link(std::make_shared<FrameLink>()), _frameQueue(std::make_shared<FrameQueue>())
{
    if (Director* director = Director::peekInstance())
    {
        _scheduler = director->getScheduler();
        if (_scheduler != nullptr)
            _scheduler->retain();
    }
    using namespace std::placeholders;
    addCommand("config", "Print the Configuration object",
               std::bind(&Console::commandConfig, this, _1, _2));
    addCommand("debugmsg",
               "Whether or not to forward the debug messages on the console. Args: [on | off]",
               std::bind(&Console::commandDebugMsg, this, _1, _2));
    addCommand("exit", "Close connection to the console",
               std::bind(&Console::commandExit, this, _1, _2));
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
               std::bind(&Console::commandFileUtils, this, _1, _2));
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ",
               std::bind(&Console::commandFps, this, _1, _2));
    addCommand("help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2));
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               std::bind(&Console::commandProjection, this, _1, _2));
    addCommand("resolution",
               "Change or print the window resolution. Args: [width height resolution_policy | ]",
               std::bind(&Console::commandResolution, this, _1, _2));
    addCommand("scenegraph", "Print the scene graph",
               std::bind(&Console::commandSceneGraph, this, _1, _2));
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
               std::bind(&Console::commandTextures, this, _1, _2));
    addCommand("director",
               "director commands, type -h or [director help] to list supported directives",
               std::bind(&Console::commandDirector, this, _1, _2));
    addCommand("touch",
               "simulate touch event via console, type -h or [touch help] to list supported "
               "directives",
               std::bind(&Console::commandTouch, this, _1, _2));
    // The upload callback takes only the fd; the file name and data arrive byte by byte
    // afterwards.
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]",
               std::bind(&Console::commandUpload, this, _1));
    addCommand("version", "print version string ",
               std::bind(&Console::commandVersion, this, _1, _2));
}

Console::~Console()
{
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        // Set under _threadMutex, which startListener also holds, so no listener can start after
        // this.
        _stopping = true;
    }
    // Wakes a listener blocked in poll so it sees _stopping and returns before the join.
    _link->wake();
    if (_listener.joinable())
        _listener.join();

    // Sockets handed in by addClient that the listener never admitted.
    for (int fd : _incoming)
        ::close(fd);
    _incoming.clear();

    int wakeWrite = -1;
    {
        std::lock_guard<std::mutex> lock(_link->mutex);
        // Closing the link makes work still queued for the frame thread post and wake into nothing
        // instead of using a closed pipe.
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

void Console::addCommand(const char* name, const char* help,
                         std::function<void(int fd, const std::string& args)> callback)
{
    Command command;
    command.name = name;
    command.help = help;
    command.callback = std::move(callback);
    // A second command with the same name replaces the first.
    _commands[command.name] = std::move(command);
}

// Starting and stopping

bool Console::startListener()
{
    // The caller holds _threadMutex.
    if (_listener.joinable())
        return true;
    // Once stopping has begun, no listener is started again.
    if (_stopping)
        return false;
    int pipeFds[2];
    // Both pipe ends are nonblocking: a full pipe makes a write fail instead of block, and the
    // drain loop ends when the pipe is empty.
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
    // _running lets log accept lines; set before the thread starts.
    _running = true;
    _listener = std::thread(&Console::listen, this);
    return true;
}

int Console::listenOnPort(int port)
{
    if (port < 0 || port > 65535)
    {
        e2d::log("Console: port %d is out of range; the console stays off", port);
        return -1;
    }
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
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose one; getsockname then reads the real port, and that is what is
    // returned and logged.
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
        // A second listenOnPort that raced past the check above loses here and closes its own
        // socket.
        if (_listenFd.compare_exchange_strong(none, fd))
        {
            _port = bound;
            started = startListener();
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
    // Wakes a listener already running for addClient, so its next poll includes the new socket.
    _link->wake();
    e2d::log("Console: listening on 127.0.0.1:%d", bound);
    return bound;
}

void Console::addClient(int fd)
{
    // From here the console owns the fd: it is closed if no listener can start, otherwise the
    // listener admits it.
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
        // Lines wait under _pendingMutex and go out on the listener's next pass after the wake.
        std::lock_guard<std::mutex> lock(_pendingMutex);
        _pendingLines.emplace_back(line);
    }
    _link->wake();
}

void Console::runFrameWork()
{
    _frameQueue->run();
}

std::size_t Console::getQueuedWork() const
{
    return _link->queuedWork.load();
}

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
    // The tickets go with the local vector once every task has run.
    for (const DirectorTask& task : tasks)
    {
        // The director is looked up for each task; if there is none, the task is skipped.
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
    std::vector<pollfd> polls;
    bool backOff = false;
    for (;;)
    {
        polls.clear();
        // The wake pipe is always at index 0; the listening socket, when polled, at index 1;
        // clients follow.
        polls.push_back({_wakeRead, POLLIN, 0});
        // While backing off, the listening socket is left out and poll returns after 100 ms
        // instead of waiting.
        const int listenFd = backOff ? -1 : _listenFd.load();
        if (listenFd >= 0)
            polls.push_back({listenFd, POLLIN, 0});
        const std::size_t firstClient = polls.size();
        for (const std::unique_ptr<Client>& client : _clients)
        {
            const bool pending = client->outputSent < client->output.size();
            // POLLOUT only while output waits; asking for it always would make poll return at once
            // every round.
            polls.push_back({client->fd, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0});
        }

        const int ready = ::poll(polls.data(), polls.size(), backOff ? kAcceptBackOffMilliseconds : -1);
        // On EINTR the round goes on with ready below zero, and the ready > 0 tests below ignore
        // every revents.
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

        // The clients polled and the clients here are the same list: admitting happens after this
        // copy, so indices still match polls.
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

        deliverAnswers();
        deliverLogLines();

        // Clients admitted above have no events of this round yet.
        for (std::size_t i = 0; i < _clients.size(); ++i)
        {
            Client& client = *_clients[i];
            if (!client.dropped && (client.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readClient(client);
        }
        for (const std::unique_ptr<Client>& client : _clients)
        {
            if (!client->dropped)
                flush(*client);
        }
        // Dropped clients are removed only here, so the indices and references used above stay
        // valid for the whole round.
        removeDropped();
    }

    // On the way out every client is closed, its upload abandoned.
    for (const std::unique_ptr<Client>& client : _clients)
        drop(*client);
    removeDropped();
    const int listenFd = _listenFd.exchange(-1);
    if (listenFd >= 0)
        ::close(listenFd);
    _port = -1;
    // Nothing drains log lines any more.
    _running = false;
}

void Console::admit(int fd)
{
    // The refusal is one nonblocking send; whatever does not fit is lost.
    if (_clients.size() >= MAX_CLIENTS)
    {
        ::send(fd, kTooManyClients, sizeof kTooManyClients - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        e2d::log("Console: a connection was turned away: %zu clients are connected already",
                 MAX_CLIENTS);
        return;
    }
    // Fds from addClient may be blocking; those from accept4 are already nonblocking.
    setNonBlocking(fd);
    std::unique_ptr<Client> client(new Client());
    client->fd = fd;
    client->connection = ++_lastConnection;
    _clients.push_back(std::move(client));
    // _clientCount is read by log on other threads, so it is updated on each add and removal.
    _clientCount = _clients.size();
    // The prompt is buffered and goes out when the client is flushed later in this round.
    sendPrompt(fd);
}

void Console::acceptClients(int listenFd, bool* backOff)
{
    for (;;)
    {
        // Accepts until the queue is empty, so one readable event takes every waiting connection.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
        {
            admit(fd);
            continue;
        }
        // ECONNABORTED means the peer gave up before accept; the next one is tried.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // Any other failure is logged and makes the next round back off before polling the socket
        // again.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
        {
            e2d::log("Console: cannot accept a connection (%s)", std::strerror(errno));
            *backOff = true;
        }
        return;
    }
}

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
            // sendText only appends; the bytes leave in this round's flush.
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
            if (!client->dropped)
                sendText(client->fd, line);
        }
    }
}

void Console::readClient(Client& client)
{
    const ConsoleReader::Fill fill = client.reader.fill(client.fd);
    char byte = 0;
    // Bytes read before the peer closed are still consumed, so a last line runs before the drop; a
    // command that drops the client (exit) ends the loop.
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
            std::string line;
            line.swap(client.line);
            // The line is swapped out first, so a command that reads on from this client starts
            // from an empty line.
            runLine(client, line);
        }
        else if (byte == ' ' && isUploadWord(client.line))
        {
            // The upload reads the rest of the line itself, however long it is.
            client.line.clear();
            // On the blank after "upload" the command starts at once, and everything after it goes
            // byte by byte to ConsoleUpload instead of into the line.
            runCommand(client, "upload", std::string());
        }
        else if (client.line.size() >= MAX_LINE_LENGTH)
        {
            // Example: with a limit of L, the byte arriving when the line holds L bytes switches
            // to OVERLONG, and it and the rest up to the newline are discarded.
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
    // The rest of a failed upload's line is skipped without a message; the failure already sent
    // one.
    case Client::Mode::SKIP:
        if (byte == '\n')
            client.mode = Client::Mode::LINE;
        break;
    case Client::Mode::UPLOAD:
        uploadStep(client, static_cast<int>(client.upload.feed(byte)), byte);
        break;
    }
}

void Console::runLine(Client& client, std::string& line)
{
    // A carriage return before the newline, as telnet sends, is dropped.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
    {
        sendPrompt(client.fd);
        return;
    }
    const std::size_t blank = line.find(' ', start);
    // Example: "  fps on" gives start 2, blank 5, word "fps" and args "on"; further blanks stay in
    // args, so "fps  on" gives " on", which matches nothing.
    const std::string word = line.substr(start, blank == std::string::npos ? blank : blank - start);
    const std::string args = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // Runs the command through the word on its own, so unknown words and uploads take the same
    // path as lines.
    runCommand(client, word, args);
    // "upload" alone on its line: the upload reads the line's end as its name.
    if (!client.dropped && client.mode == Client::Mode::UPLOAD)
        uploadStep(client, static_cast<int>(client.upload.feed('\n')), '\n');
}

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
    // Cleared first, so only a QUERY queued by this very command can hold the prompt back.
    client.promptHeld = false;
    found->second.callback(client.fd, args);
    // No prompt after exit, while an upload reads its data, or when a queued answer brings its
    // own.
    if (client.dropped || client.mode == Client::Mode::UPLOAD || client.promptHeld)
        return;
    sendPrompt(client.fd);
}

void Console::uploadStep(Client& client, int step, char byte)
{
    // A failure on a newline ends the line there, back to LINE; on any other byte the rest of the
    // line is skipped.
    const Client::Mode rest = byte == '\n' ? Client::Mode::LINE : Client::Mode::SKIP;
    switch (static_cast<ConsoleUpload::Step>(step))
    {
    case ConsoleUpload::Step::MORE:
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
    // Every outcome but MORE ends the upload and sends a prompt.
    sendPrompt(client.fd);
}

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
        // The unsent rest stays, and the next poll asks for POLLOUT on this client.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The peer went away: its answer is lost, and nothing else happens.
        drop(client);
        return;
    }
    // Reset once everything is sent, so the buffer does not keep growing.
    client.output.clear();
    client.outputSent = 0;
}

void Console::drop(Client& client)
{
    if (client.fd >= 0)
        ::close(client.fd);
    client.fd = -1;
    // Marks only; the client leaves the list in removeDropped, at the end of the round.
    client.dropped = true;
    client.upload.abandon();
}

void Console::removeDropped()
{
    _clients.erase(std::remove_if(_clients.begin(), _clients.end(),
                                  [](const std::unique_ptr<Client>& client) {
                                      return client->dropped;
                                  }),
                   _clients.end());
    _clientCount = _clients.size();
}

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
    // Text for an fd with no live client goes nowhere.
    Client* client = clientFor(fd);
    if (client == nullptr)
        return;
    client->output.append(bytes, length);
    // A client whose unsent output passes MAX_CLIENT_BACKLOG is dropped rather than buffered
    // further.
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
    appendFormattedV(&text, format, args);
    va_end(args);
    sendText(fd, text);
}

void Console::sendPrompt(int fd)
{
    sendText(fd, kPrompt, sizeof kPrompt);
}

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
    // The ticket counts the units from now until the last closure or task holding it goes.
    return std::make_shared<WorkTicket>(_link, client->queuedWork, units);
}

bool Console::queue(int fd, std::size_t units, std::function<void()> work)
{
    // Without a scheduler the work is refused silently; the command's prompt still follows from
    // runCommand.
    if (_scheduler == nullptr)
        return false;
    std::shared_ptr<WorkTicket> ticket = reserveWork(fd, units);
    if (ticket == nullptr)
        return false;
    // The ticket goes with the piece of work, after it has run.
    _frameQueue->push([ticket, work = std::move(work)]() { work(); });
    std::shared_ptr<FrameQueue> frameQueue = _frameQueue;
    // Each piece also schedules a run of the whole queue; an earlier run may already have taken
    // the piece, so later ones find nothing to do. The shared_ptr keeps the queue alive for runs
    // scheduled after the console is gone.
    _scheduler->performFunctionInEngineThread([frameQueue]() { frameQueue->run(); });
    return true;
}

void Console::queueAnswer(int fd, Answer kind, std::function<void(std::string* out)> write)
{
    Client* client = clientFor(fd);
    if (client == nullptr)
        return;
    std::shared_ptr<FrameLink> link = _link;
    const std::uint64_t connection = client->connection;
    // The closure captures the link and connection number, not the client or the console, so it
    // can still run after either has gone.
    const bool queued = queue(fd, 1, [link, connection, kind, write]() {
        std::string text;
        write(&text);
        if (kind == Answer::QUERY)
            appendPrompt(&text);
        link->post(connection, std::move(text));
    });
    // Held only when the work was queued; after a refusal the listener's prompt follows the
    // refusal message.
    if (queued && kind == Answer::QUERY)
        client->promptHeld = true;
}

// Needs no scheduler: runDirectorTasks, called on each main-loop pass, applies the task.
void Console::queueDirectorTask(int fd, void (*task)(Director*))
{
    std::shared_ptr<WorkTicket> ticket = reserveWork(fd, 1);
    if (ticket == nullptr)
        return;
    std::lock_guard<std::mutex> lock(_directorMutex);
    _directorTasks.push_back({task, std::move(ticket)});
    _hasDirectorTasks = true;
}

// The commands

void Console::commandConfig(int fd, const std::string&)
{
    queueAnswer(fd, Answer::REPORT, [](std::string* out) {
        appendFormatted(out, "%s", Configuration::getInstance()->getInfo().c_str());
        appendPrompt(out);
    });
}

void Console::commandDebugMsg(int fd, const std::string& args)
{
    // A valid argument gets no message; the prompt from runCommand follows.
    if (args == "on" || args == "off")
        _forwardLog = args == "on";
    else
        sendFormatted(fd, "Debug message is: %s\n", _forwardLog.load() ? "on" : "off");
}

void Console::commandExit(int fd, const std::string&)
{
    Client* client = clientFor(fd);
    if (client == nullptr)
        return;
    // What was answered before the exit still goes out, as far as the socket takes it now.
    flush(*client);
    // Dropping the client makes runCommand return without a prompt.
    drop(*client);
}

void Console::commandFileUtils(int fd, const std::string& args)
{
    if (args == "flush")
    {
        queue(fd, 1, []() {
            if (FileUtils* fileUtils = FileUtils::getInstance())
                fileUtils->purgeCachedEntries();
        });
    }
    else if (args.empty())
    {
        // printFileUtils appends its own prompt, as a REPORT answer must.
        queueAnswer(fd, Answer::REPORT, printFileUtils);
    }
    else
    {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                      args.c_str());
    }
}

void Console::commandFps(int fd, const std::string& args)
{
    if (args == "on" || args == "off")
    {
        const bool on = args == "on";
        queue(fd, 1, [on]() {
            if (Director* director = Director::peekInstance())
                director->setDisplayStats(on);
        });
        return;
    }
    // Without on or off, the current state is asked for on the frame thread; the reply brings the
    // prompt.
    queueAnswer(fd, Answer::QUERY, [](std::string* out) {
        Director* director = Director::peekInstance();
        appendFormatted(out, "FPS is: %s\n",
                        director != nullptr && director->isDisplayStats() ? "on" : "off");
    });
}

void Console::commandHelp(int fd, const std::string&)
{
    std::string out(kHelpHeader, sizeof kHelpHeader);
    for (const auto& entry : _commands)
    {
        appendFormatted(&out, "\t%s", entry.first.c_str());
        // Example: "fps" (3 / 8 = 0) gets three tabs and "scenegraph" (10 / 8 = 1) two, so the
        // help texts line up at a tab stop.
        const int tabs = 3 - static_cast<int>(entry.first.size() / 8);
        if (tabs > 0)
            out.append(static_cast<std::size_t>(tabs), '\t');
        appendFormatted(&out, "%s\n", entry.second.help.c_str());
    }
    sendText(fd, out);
}

void Console::commandProjection(int fd, const std::string& args)
{
    if (args.empty())
    {
        queueAnswer(fd, Answer::QUERY, [](std::string* out) {
            Director* director = Director::peekInstance();
            appendFormatted(out, "Current projection: %s\n",
                            director != nullptr ? projectionName(director->getProjection())
                                                : "unknown");
        });
    }
    else if (args == "2d" || args == "3d")
    {
        const Director::Projection projection =
            args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        queue(fd, 1, [projection]() {
            if (Director* director = Director::peekInstance())
                director->setProjection(projection);
        });
    }
    else
    {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n",
                      args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args)
{
    if (args.empty())
    {
        queueAnswer(fd, Answer::QUERY, [](std::string* out) {
            if (Director* director = Director::peekInstance())
                printResolution(out, director);
        });
        return;
    }
    std::istringstream in(args);
    in.imbue(std::locale::classic());
    int width = 0;
    int height = 0;
    int policy = 0;
    // Example: "1024 768 2" reads all three; "1024 768" fails the read and nothing changes.
    if (!(in >> width >> height >> policy))
    {
        // A half-read change would resize with made-up values: nothing is changed.
        sendFormatted(fd,
                      "Unsupported argument: '%s'. Supported arguments: 'width height "
                      "resolution_policy' or nothing\n",
                      args.c_str());
        return;
    }
    // Sides beyond any real canvas would only overflow later conversions; a policy outside the
    // known ones means nothing to the view.
    if (width < 1 || width > kMaxResolutionSide || height < 1 || height > kMaxResolutionSide
        || policy < static_cast<int>(ResolutionPolicy::EXACT_FIT)
        || policy > static_cast<int>(ResolutionPolicy::FIXED_WIDTH))
    {
        sendFormatted(fd,
                      "Unsupported resolution: '%s'. Width and height go from 1 to %d, the "
                      "resolution policy from 0 to 4\n",
                      args.c_str(), kMaxResolutionSide);
        return;
    }
    // The size change itself waits for the frame thread; the prompt comes at once from runCommand.
    queue(fd, 1, [width, height, policy]() {
        Director* director = Director::peekInstance();
        GLView* view = director != nullptr ? director->getOpenGLView() : nullptr;
        if (view != nullptr)
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
    });
}

void Console::commandSceneGraph(int fd, const std::string&)
{
    queueAnswer(fd, Answer::REPORT, [](std::string* out) {
        out->push_back('\n');
        Director* director = Director::peekInstance();
        Scene* scene = director != nullptr ? director->getRunningScene() : nullptr;
        // printSceneGraph returns how many nodes it printed, summed into the total.
        int total = scene != nullptr ? printSceneGraph(out, scene, 0) : 0;
        // What the director draws over the scene (the shell's sheets and alerts) is on the
        // screen too.
        if (Node* overlay = director != nullptr ? director->getNotificationNode() : nullptr)
            total += printSceneGraph(out, overlay, 0);
        appendFormatted(out, "Total Nodes: %d\n", total);
        appendPrompt(out);
    });
}

void Console::commandTextures(int fd, const std::string& args)
{
    // The closures keep the link, not the console, so they can run after the console is gone.
    std::shared_ptr<FrameLink> link = _link;
    if (args == "flush")
    {
        queue(fd, 1, [link]() {
            // Each texture function is checked before the call; without setTextureCacheAccess
            // nothing is flushed.
            if (link->textures.removeAllTextures)
                link->textures.removeAllTextures();
        });
    }
    else if (args.empty())
    {
        queueAnswer(fd, Answer::REPORT, [link](std::string* out) {
            if (link->textures.cachedTextureInfo)
                appendFormatted(out, "%s", link->textures.cachedTextureInfo().c_str());
            appendPrompt(out);
        });
    }
    else
    {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                      args.c_str());
    }
}

void Console::commandDirector(int fd, const std::string& args)
{
    struct Directive
    {
        const char* name;
        void (*apply)(Director*);
    };
    static const Directive kDirectives[] = {
        {"pause", [](Director* director) { director->pause(); }},
        {"resume", [](Director* director) { director->resume(); }},
        {"stop", [](Director* director) { director->stopAnimation(); }},
        {"start", [](Director* director) { director->startAnimation(); }},
        {"end", [](Director* director) { director->end(); }},
    };

    if (args == "help" || args == "-h")
    {
        sendText(fd, kDirectorHelp, sizeof kDirectorHelp - 1);
        return;
    }
    // An unknown directive sends nothing of its own; runCommand still prompts.
    for (const Directive& directive : kDirectives)
    {
        if (args == directive.name)
        {
            queueDirectorTask(fd, directive.apply);
            return;
        }
    }
}

void Console::commandTouch(int fd, const std::string& args)
{
    if (args == "help" || args == "-h")
    {
        sendText(fd, kTouchHelp, sizeof kTouchHelp - 1);
        return;
    }
    const std::vector<std::string> words = splitWords(args);
    if (words.empty())
        return;

    if (words[0] == "tap")
    {
        float point[2];
        if (words.size() != 3 || !readNumbers(words, 1, 2, point))
        {
            sendText(fd, kInvalidTouch, sizeof kInvalidTouch - 1);
            return;
        }
        // Both events go into one queued piece, so the tap begins and ends on the same frame.
        queueGesture(fd, {{EventTouch::EventCode::BEGAN, point[0], point[1]},
                          {EventTouch::EventCode::ENDED, point[0], point[1]}});
        return;
    }

    if (words[0] == "swipe")
    {
        float ends[4];
        if (words.size() != 5 || !readNumbers(words, 1, 4, ends))
        {
            sendText(fd, kInvalidTouch, sizeof kInvalidTouch - 1);
            return;
        }
        const float x1 = ends[0];
        const float y1 = ends[1];
        const float x2 = ends[2];
        const float y2 = ends[3];
        float dx = std::fabs(x1 - x2);
        float dy = std::fabs(y1 - y2);
        // Also refuses a difference that overflowed to infinity, as between two huge values of
        // opposite sign.
        if (!(dx <= kMaxSwipeSide && dy <= kMaxSwipeSide))
        {
            sendText(fd, kInvalidTouch, sizeof kInvalidTouch - 1);
            return;
        }
        std::vector<GesturePoint> points;
        auto report = [&points](EventTouch::EventCode code, float x, float y) {
            points.push_back({code, x, y});
        };

        report(EventTouch::EventCode::BEGAN, x1, y1);
        // The minor step uses the counter as it stands: it grows along the path.
        float x = x1;
        float y = y1;
        // The longer side steps by one pixel per move and the shorter by the ratio. Example: swipe
        // 0 0 3 1 gives moves at (1, 0.33) and (2, 0.83), as the ratio grows from 1/3 to 1/2, then
        // ends at (3, 1): four events.
        if (dx > dy)
        {
            while (dx > 1.0f)
            {
                if (x1 < x2)
                    x += 1.0f;
                if (x1 > x2)
                    x -= 1.0f;
                if (y1 < y2)
                    y += dy / dx;
                if (y1 > y2)
                    y -= dy / dx;
                report(EventTouch::EventCode::MOVED, x, y);
                // The loop stops once one pixel or less remains, and the ENDED event lands exactly
                // on the end point.
                dx -= 1.0f;
            }
        }
        else
        {
            while (dy > 1.0f)
            {
                if (x1 < x2)
                    x += dx / dy;
                if (x1 > x2)
                    x -= dx / dy;
                if (y1 < y2)
                    y += 1.0f;
                if (y1 > y2)
                    y -= 1.0f;
                report(EventTouch::EventCode::MOVED, x, y);
                dy -= 1.0f;
            }
        }
        report(EventTouch::EventCode::ENDED, x2, y2);
        queueGesture(fd, std::move(points));
    }
}

void Console::queueGesture(int fd, std::vector<GesturePoint> points)
{
    // One unit per event: that is what the frame thread will have to deliver.
    const std::size_t units = points.size();
    // The finger is shared by the closure, so its touch object lives across the events of the
    // gesture.
    auto finger = std::make_shared<SimulatedTouch>(newTouchId());
    // The whole gesture is one piece of frame work, its units counting every event it will
    // deliver.
    queue(fd, units, [finger, points = std::move(points)]() {
        for (const GesturePoint& point : points)
            finger->deliver(point.code, point.x, point.y);
    });
}

std::intptr_t Console::newTouchId()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = static_cast<std::intptr_t>(std::rand());
    return _touchId;
}

void Console::commandUpload(int fd)
{
    Client* client = clientFor(fd);
    if (client == nullptr)
        return;
    client->mode = Client::Mode::UPLOAD;
    // The file goes under the writable path taken when the listener started.
    client->upload.begin(_writablePath);
}

void Console::commandVersion(int fd, const std::string&)
{
    sendFormatted(fd, "%s\n", e2dVersion());
}

} // namespace e2d
