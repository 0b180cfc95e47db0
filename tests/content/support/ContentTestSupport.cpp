/*
 * Helpers shared by the content tests: colour checks on decoded RGBA pictures, cutting one sprite
 * frame out of the built pack's sheet texture, finding the pack and manifest folders, running
 * contentgen as a child process, and copying a pack. Sheet textures and the manifests are kept in
 * function-level statics, so each is parsed at most once per test process. Frame lists are reread
 * on every call.
 */
#include "ContentTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "PackLayout.h"
#include "foundation/base/Value.h"
#include "foundation/io/FileUtils.h"
#include "foundation/math/GeometryFromString.h"

// The process's own environment, copied so that runContentgen can pass it on to the child with
// some entries replaced.
extern char** environ;

namespace content_test {

content::Colour colourAt(const Picture& picture, int x, int y)
{
    // Only the first three bytes (red, green, blue) are read; alpha is ignored here.
    const std::uint8_t* p = picture.at(x, y);
    return content::Colour{p[0], p[1], p[2]};
}

bool near(const unsigned char* p, const content::Colour& c, int tolerance)
{
    // The bytes are promoted to int before subtracting, so a difference such as 10 - 200 gives
    // -190 rather than wrapping.
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

double share(const Picture& p, int x, int y, int w, int h, const content::Colour& c, int tolerance)
{
    // A pixel counts only when its alpha is above 128 and every channel is within tolerance.
    long hits = 0;
    for (int yy = y; yy < y + h; ++yy)
    {
        for (int xx = x; xx < x + w; ++xx)
            hits += p.at(xx, yy)[3] > 128 && near(p.at(xx, yy), c, tolerance);
    }
    // The count is divided by the whole region's area, w × h, so transparent pixels still count in
    // the denominator: 30 hits in a 10 × 10 region give 0.3.
    return double(hits) / double(w * h);
}

bool loadFrame(const content::FrameSpec& frame, Picture* out)
{
    // Each sheet is decoded once for the program.
    static std::map<std::string, Picture> sheets;
    // Sheets are cached by sheet name. A decode that fails is not stored, so a later call tries
    // again.
    auto cached = sheets.find(frame.sheet);
    if (cached == sheets.end())
    {
        Picture decoded;
        if (!decoded.load(packRoot() + "/" + content::layout::sheetTexture(frame.sheet)))
            return false;
        cached = sheets.emplace(frame.sheet, std::move(decoded)).first;
    }
    const Picture& sheet = cached->second;
    // The frame list is read again on each call. Its "frames" dictionary is keyed by the frame
    // name plus ".png".
    const e2d::ValueMap list =
        e2d::FileUtils::getInstance()->getValueMapFromFile(packRoot() + "/" + content::layout::sheetList(frame.sheet));
    const auto frames = list.find("frames");
    if (frames == list.end())
        return false;
    const auto entry = frames->second.asValueMap().find(frame.name + ".png");
    if (entry == frames->second.asValueMap().end())
        return false;
    const e2d::Rect r = e2d::RectFromString(entry->second.asValueMap().at("frame").asString());
    *out = sheet.crop(int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height));
    // The result is true only when the cut picture has the frame's full width and height.
    return out->width == int(r.size.width) && out->height == int(r.size.height);
}

std::string packRoot()
{
    const char* env = std::getenv("E2D_RESOURCES");
    // An empty E2D_RESOURCES counts as unset, so the build's own folder is used.
    return env && *env ? std::string(env) : std::string(VELMOR_PACK_DIR);
}

std::string manifestFolder()
{
    return VELMOR_MANIFEST_DIR;
}

const content::PackManifests& manifests()
{
    // The lambda runs once, on first use. If load fails it throws, the static stays uninitialised,
    // and the next call tries again.
    static const content::PackManifests loaded = [] {
        content::PackManifests m;
        std::string error;
        if (!m.load(manifestFolder(), &error))
            throw std::runtime_error(error);
        return m;
    }();
    return loaded;
}

GeneratorRun runContentgen(const std::vector<std::string>& arguments, const std::string& workingFolder,
                  const std::vector<std::string>& environment, int umaskBits)
{
    GeneratorRun run;
    int pipeFds[2];
    // If the pipe cannot be made, the run comes back with status -1 and no output.
    if (::pipe(pipeFds) != 0)
        return run;
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    for (const std::string& extra : environment)
    {
        // The name keeps its '=', so "PATH=/x" replaces an inherited "PATH=…" but leaves
        // "PATHEXT=…" alone. The new entry is then appended.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        envStrings.erase(std::remove_if(envStrings.begin(), envStrings.end(),
                                        [&](const std::string& s) { return s.compare(0, name.size(), name) == 0; }),
                         envStrings.end());
        envStrings.push_back(extra);
    }
    std::vector<char*> argv;
    // The program and arguments are copied into std::strings because execve needs non-const char
    // pointers. argv and envp must both end with nullptr.
    std::string program = VELMOR_CONTENTGEN;
    argv.push_back(program.data());
    std::vector<std::string> args = arguments;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::umask(mode_t(umaskBits));
        // In the child, exit code 126 means the working folder could not be entered and 127 means
        // execve failed.
        if (::chdir(workingFolder.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // Reading ends at end-of-file once every write end is closed. The parent closed its own copy
    // just before, or this loop would never end.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The status is -1 when the child did not exit normally, for example when it was killed by a
    // signal.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void copyPack(const std::string& from, const std::string& to)
{
    // copy_symlinks copies links as links rather than their targets. Without overwrite options, an
    // existing target file makes the throwing overload raise filesystem_error.
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
}

} // namespace content_test
