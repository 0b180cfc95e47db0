#include "support/ProgramRun.h"

#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ChildArguments.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

namespace e2d_test {

namespace {

/** The argument and environment vectors of a child: the strings, and the pointers to them. */
struct ChildCommand
{
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::vector<char*> envp;
    std::vector<char*> argv;

    ChildCommand(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, const char*>& env)
        : environment(childEnvironment(env)), arguments({program})
    {
        arguments.insert(arguments.end(), args.begin(), args.end());
        envp = execArguments(environment);
        argv = execArguments(arguments);
    }
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;
};

} // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, const char*>& env,
                      const std::function<void(pid_t child)>& whileRunning)
{
    TempDir output;
    const std::string outPath = output.file("out");
    const std::string errPath = output.file("err");
    ChildCommand command(program, arguments, env);

    ProgramRun run;
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execve(command.argv[0], command.argv.data(), command.envp.data());
        _exit(127);
    }
    if (pid > 0 && whileRunning)
        whileRunning(pid);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, const char*>& env, const std::string& outPath,
                   const std::string& errPath)
{
    ChildCommand command(program, arguments, env);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, command.argv[0], &actions, nullptr, command.argv.data(),
                                command.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        result.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

Png readPng(const std::string& path)
{
    Png png;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return png;
    image.format = PNG_FORMAT_RGBA;
    png.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return Png{};
    }
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    return png;
}

} // namespace e2d_test
