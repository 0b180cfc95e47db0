#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/game/PlayBrain.h"

namespace e2d_test {

/**
 * A program (velmor) started with posix_spawn, no shell between: its arguments as given, its
 * environment the caller's with some variables set or removed, its standard output and error
 * both into one log file. It can be talked to through its debug console once its log says where
 * the console listens. A process still running when the object goes is killed (by its pid).
 * Plain class: no test framework is needed.
 */
class VelmorProcess
{
public:
    VelmorProcess() = default;
    ~VelmorProcess();
    VelmorProcess(const VelmorProcess&) = delete;
    VelmorProcess& operator=(const VelmorProcess&) = delete;

    /** Starts the program; `env` sets (or, with a null value, removes) variables. False with
     *  the reason when it cannot be started. */
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, const char*>& env, const std::string& logPath,
               std::string* error);
    pid_t pid() const { return _pid; }
    /** The log as it stands. */
    std::string log() const;

    /** Waits for "Console: listening on 127.0.0.1:N" in the log and connects to N; false when
     *  it does not come within the time or the connection fails. */
    bool connectConsole(double timeoutSeconds, std::string* error);
    /** Sends one console line (a line feed is added). */
    bool send(const std::string& line);
    /** Sends a console command and reads its answer up to the end of the line holding
     *  `marker` (earlier unread answers are dropped first). */
    bool command(const std::string& line, const std::string& marker, std::string* answer,
                 double timeoutSeconds, std::string* error);
    /** `scenegraph`, answered: the tree's text up to its "Total Nodes" line. */
    bool sceneGraph(std::string* text, double timeoutSeconds, std::string* error);

    /** Waits for the program to end; its exit status, -1 when it did not exit normally, -2
     *  when it was still running after the time (it is killed then). */
    int wait(double timeoutSeconds);

private:
    /** Reads what the console sends until the marker has come and its line has ended; false
     *  when the time runs out or the connection closes. */
    bool readUntil(const std::string& marker, double timeoutSeconds);

    pid_t _pid = -1;
    std::string _logPath;
    int _socket = -1;
    std::string _received;
};

/** The store velmor finds in `dataHome` (an XDG_DATA_HOME) for a whole play: 40 hearts of at
 *  most 5, their timers started at the epoch and an hour gone. False when it cannot be written. */
bool writeStoreWithHearts(const std::string& dataHome);

/**
 * Plays velmor through its console with a brain: `scenegraph`, the brain's step, `touch tap` at
 * the step's point in view pixels (design points times `pixelsPerPoint`, y from the top), until
 * the brain is done; then `director end`. A failure gives the brain's reason with the scene
 * graph.
 */
struct ConsolePlay
{
    /** Called after each poll's step has gone to the program, when set. */
    std::function<void()> onPoll;
    long polls = 0;
    long taps = 0;
    /** Wall time spent waiting for the console's answers, and in the brain. */
    double consoleSeconds = 0.0;
    double brainSeconds = 0.0;
};
bool playThroughConsole(VelmorProcess& process, PlayBrain& brain, float pixelsPerPoint,
                        float designHeight, ConsolePlay* play, std::string* failure,
                        double limitSeconds = 1200.0);

} // namespace e2d_test
