// The console's built-in commands: their table and their handlers. The listener (Console.cpp)
// reads the lines and calls them; what they hand to the frame thread goes through it.
#include "director/console/Console.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <locale>
#include <sstream>

#include "director/Director.h"
#include "director/console/ConsoleParts.h"
#include "foundation/base/Log.h"
#include "foundation/base/Version.h"
#include "foundation/events/EventTouch.h"
#include "foundation/events/Touch.h"
#include "foundation/io/FileUtils.h"
#include "foundation/math/MathUtil.h"
#include "foundation/time/Scheduler.h"
#include "platform/Configuration.h"
#include "platform/GLView.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneGraph.h"
#include "scene/events/EventDispatcher.h"

namespace e2d {

using consoletext::appendFormatted;
using consoletext::appendPrompt;

namespace {

const char kHelpHeader[] = "\nAvailable commands:\n";
// Sent with sizeof minus one, here and for the two help texts, so the string's terminating NUL
// never goes out on the socket.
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
// Beyond this a swipe would queue moves without end (1 is a no-op step on large floats).
constexpr float kMaxSwipeSide = 16384.0f;
// The largest side `resolution` takes, as large as any GL implementation's drawable.
constexpr int kMaxResolutionSide = 16384;

/** Pieces between single blanks: two blanks give an empty word, a final blank no word. */
std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    // Each blank ends a word, so "tap 3 4" gives {"tap", "3", "4"}, and " tap 3 4" gives an empty
    // first word that matches no directive.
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
    if (in.fail() || !in.eof())
        return false;
    const double number = utils::atof(word.c_str());
    // Written as a negated comparison so NaN, for which every comparison is false, is refused
    // along with infinities and magnitudes above FLT_MAX.
    if (!(std::fabs(number) <= FLT_MAX))
        return false;
    *value = static_cast<float>(number);
    return true;
}

/** Words [first, first + count) as numbers. */
bool readNumbers(const std::vector<std::string>& words, std::size_t first, std::size_t count,
                 float* values)
{
    // The caller must make sure words holds at least first + count entries. Reading stops at the
    // first bad word, and the entries of values already written are left as they are.
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!readNumber(words[first + i], &values[i]))
            return false;
    }
    return true;
}

// Used as a REPORT answer on the frame thread. Without a FileUtils instance, only the prompt is
// appended.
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
    appendPrompt(out);
}

const char* projectionName(Director::Projection projection)
{
    // Any value outside the three listed enumerators falls out of the switch and prints as
    // "unknown".
    switch (projection)
    {
    case Director::Projection::_2D:
        return "2d";
    case Director::Projection::_3D:
        return "3d";
    case Director::Projection::CUSTOM:
        return "custom";
    }
    return "unknown";
}

void printResolution(std::string* out, Director* director)
{
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    // Without a GL view, the design size and visible rect print as zeros and the policy as the
    // integer of UNKNOWN. The window sizes still come from the director.
    GLView* view = director->getOpenGLView();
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
    // The id is only handed to the GL view. The dispatcher path always sets touch id 0 and tells
    // fingers apart by their Touch object.
    explicit SimulatedTouch(std::intptr_t id) : _id(id) {}
    ~SimulatedTouch()
    {
        // Releases a Touch whose gesture never delivered ENDED, for example when the director or
        // dispatcher disappeared mid-gesture.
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
        // Every code other than BEGAN and MOVED, so ENDED and also CANCELLED, goes to
        // handleTouchesEnd on this path.
        if (GLView* view = director->getOpenGLView())
        {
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
        // A MOVED or ENDED without a prior BEGAN finds _touch null and is dropped, so listeners
        // never see a touch that did not begin.
        if (code == EventTouch::EventCode::BEGAN && _touch == nullptr)
            _touch = new Touch();
        if (_touch == nullptr)
            return;
        _touch->setTouchInfo(0, x, y);
        EventTouch event;
        event.setEventCode(code);
        event.addTouch(_touch);
        dispatcher->dispatchEvent(&event);
        // After ENDED the Touch is released and cleared, so a later BEGAN on the same object
        // starts a fresh Touch with a new identity.
        if (code == EventTouch::EventCode::ENDED)
        {
            _touch->release();
            _touch = nullptr;
        }
    }

private:
    std::intptr_t _id;
    // An owned reference. It is non-null only between BEGAN and ENDED, and only on the dispatcher
    // path.
    Touch* _touch = nullptr;
};

} // namespace

void Console::addBuiltInCommands()
{
    using namespace std::placeholders;
    // Each handler is bound with this and the two placeholders. The listener calls it with the
    // client's fd and the text after the command name.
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
    // A bind object drops arguments it has no placeholder for, so upload receives only the fd and
    // its argument text is ignored.
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]",
               std::bind(&Console::commandUpload, this, _1));
    addCommand("version", "print version string ",
               std::bind(&Console::commandVersion, this, _1, _2));
}

void Console::commandConfig(int fd, const std::string&)
{
    // The text is built inside the lambda, which runs on the frame thread, so Configuration is
    // read there and not on the listener thread.
    queueAnswer(fd, Answer::REPORT, [](std::string* out) {
        appendFormatted(out, "%s", Configuration::getInstance()->getInfo().c_str());
        appendPrompt(out);
    });
}

void Console::commandDebugMsg(int fd, const std::string& args)
{
    // _forwardLog is atomic and is set right here on the listener thread without queueing. Any
    // other argument, including none, reports the current state.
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
    drop(*client);
}

void Console::commandFileUtils(int fd, const std::string& args)
{
    if (args == "flush")
    {
        // One unit of frame-thread work. The listener sends no reply, so the client only sees the
        // change take effect.
        queue(fd, 1, []() {
            if (FileUtils* fileUtils = FileUtils::getInstance())
                fileUtils->purgeCachedEntries();
        });
    }
    else if (args.empty())
    {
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
    // Only exact "on" or "off" change the setting. An empty argument, or any other word, falls
    // through to the query below.
    if (args == "on" || args == "off")
    {
        const bool on = args == "on";
        queue(fd, 1, [on]() {
            if (Director* director = Director::peekInstance())
                director->setDisplayStats(on);
        });
        return;
    }
    queueAnswer(fd, Answer::QUERY, [](std::string* out) {
        Director* director = Director::peekInstance();
        appendFormatted(out, "FPS is: %s\n",
                        director != nullptr && director->isDisplayStats() ? "on" : "off");
    });
}

void Console::commandHelp(int fd, const std::string&)
{
    // Built and sent on the listener thread, because it reads only the command table and not
    // engine state.
    std::string out(kHelpHeader, sizeof kHelpHeader);
    for (const auto& entry : _commands)
    {
        appendFormatted(&out, "\t%s", entry.first.c_str());
        // Pads names to a common column with 8-character tab stops. For example, "fps" (3 chars)
        // gets 3 - 0 = 3 tabs and "scenegraph" (10 chars) gets 3 - 1 = 2 tabs. Names of 24 or more
        // chars get no padding.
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
        // Only 2d and 3d can be set. CUSTOM can be printed by the query but never chosen here.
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
    // The classic locale keeps the digits free of grouping separators from the global locale. Text
    // after the third integer is never checked, so "800 600 1 x" is taken as 800, 600, 1.
    std::istringstream in(args);
    in.imbue(std::locale::classic());
    int width = 0;
    int height = 0;
    int policy = 0;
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
    // The values are checked on the listener thread but applied on the frame thread. If the
    // director or view is gone by then, nothing changes and no reply is sent.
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
        // printSceneGraph returns how many nodes it printed, so the total counts the running scene
        // plus the overlay. With neither present it is 0.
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
    // The lambdas capture a copy of the shared pointer, not this, so the FrameLink stays alive for
    // as long as the queued task exists.
    std::shared_ptr<FrameLink> link = _link;
    if (args == "flush")
    {
        queue(fd, 1, [link]() {
            // The texture hooks may be unset. Then flush does nothing, and the report carries only
            // the prompt.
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
    // The lambdas capture nothing, so they convert to plain function pointers. The static table is
    // built once on first use.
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
    // An unknown or empty directive matches nothing and gets no reply at all.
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
        // Exactly three words are required, so "tap 10 20" queues BEGAN and ENDED at (10, 20).
        // "tap 10  20" splits into four words and is refused.
        if (words.size() != 3 || !readNumbers(words, 1, 2, point))
        {
            sendText(fd, kInvalidTouch, sizeof kInvalidTouch - 1);
            return;
        }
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
        // Each end is bounded by FLT_MAX, but their difference can still overflow to infinity, for
        // example 3e38 - (-3e38). The negated check below refuses that too.
        float dx = std::fabs(x1 - x2);
        float dy = std::fabs(y1 - y2);
        // This bound also caps a gesture at about 16384 MOVED events, since the longer axis
        // advances one unit per event.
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
        // Whichever axis changes more steps by 1 and the other by the ratio of the remaining
        // counts. For "swipe 0 0 3 1": moves go to (1, 0.333) and (2, 0.833), then ENDED at (3,
        // 1). Equal sides take the else branch, and a zero-length swipe sends only BEGAN and
        // ENDED.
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
        // ENDED uses the exact end point rather than the last stepped one, so the gesture finishes
        // where it was asked to even though the stepping stops short.
        report(EventTouch::EventCode::ENDED, x2, y2);
        queueGesture(fd, std::move(points));
    }
}

void Console::queueGesture(int fd, std::vector<GesturePoint> points)
{
    // One unit per event: that is what the frame thread will have to deliver.
    const std::size_t units = points.size();
    // One finger per gesture, shared with the task. If the task is destroyed without running or
    // stops mid-gesture, the finger's destructor releases any open Touch.
    auto finger = std::make_shared<SimulatedTouch>(newTouchId());
    queue(fd, units, [finger, points = std::move(points)]() {
        // Every event of the gesture is delivered within a single task call, in order, so the
        // frame thread never interleaves another gesture's events into this one.
        for (const GesturePoint& point : points)
            finger->deliver(point.code, point.x, point.y);
    });
}

std::intptr_t Console::newTouchId()
{
    // Reseeds from the current time in seconds and takes the first rand() value, which is stored
    // in _touchId and passed to the view as this finger's id.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = static_cast<std::intptr_t>(std::rand());
    return _touchId;
}

void Console::commandUpload(int fd)
{
    Client* client = clientFor(fd);
    if (client == nullptr)
        return;
    // Only switches the client's mode and starts the upload rooted at _writablePath. Nothing is
    // written here and no reply is sent.
    client->mode = Client::Mode::UPLOAD;
    client->upload.begin(_writablePath);
}

void Console::commandVersion(int fd, const std::string&)
{
    // Answered directly on the listener thread, since the version string needs no engine state.
    sendFormatted(fd, "%s\n", e2dVersion());
}

} // namespace e2d
