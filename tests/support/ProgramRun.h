#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2d_test {

/** How a program run by runProgram ended, with what it wrote. */
struct ProgramRun
{
    /** The exit status, or -1 when it did not exit normally. */
    int exitCode = -1;
    std::string out;
    std::string err;
};

/**
 * Runs the program (a path) with the arguments in a child process of its own, its standard output
 * and error caught in files, and waits for it. `env` sets (or, with a null value, removes)
 * variables of the child's environment; the rest is the test's. `whileRunning`, when given, is
 * called with the child's pid before the wait (to signal it, or to talk to it).
 */
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, const char*>& env = {},
                      const std::function<void(pid_t child)>& whileRunning = nullptr);

/**
 * Starts the program (a path) with the arguments through posix_spawn (no shell), its standard
 * output and error written to the given files, with the environment changed as runProgram
 * changes it. Returns the child's pid (the caller waits for it), or -1 when it did not start.
 */
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, const char*>& env, const std::string& outPath,
                   const std::string& errPath);

/** The text's lines, without their line feeds. */
std::vector<std::string> lines(const std::string& text);

/** A PNG read back as RGBA rows, top first (empty when it cannot be read). */
struct Png
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    std::array<std::uint8_t, 4> at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};
Png readPng(const std::string& path);

} // namespace e2d_test
