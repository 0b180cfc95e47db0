// contentgen: writes the game's resource pack from the manifests.
//
//   contentgen <manifest folder> <output folder> [--threads N]
//
// The same manifests always give the same bytes: nothing depends on the clock, the locale, the
// working folder or an absolute path; every varying choice comes from XXH32 of a name. The pack is
// written into a temporary folder beside the output and renamed into place only when whole, so a
// failed run leaves the previous pack as it was.
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fontconfig/fontconfig.h>
#include <xxhash.h>

#include "PackLayout.h"
#include "PackSwap.h"
#include "Stages.h"
#include "TextPainter.h"

namespace fs = std::filesystem;

namespace {

// Prints the message with the program's prefix and gives main its exit status of 1.
int fail(const std::string& message)
{
    std::fprintf(stderr, "contentgen: %s\n", message.c_str());
    return 1;
}

// Reads every written file back from disk and appends a line of its name, byte count and XXH64 in
// 16 hex digits. The sum leaves links out.
bool writeIndex(contentgen::PackWriter& out, std::uint64_t* totalBytes)
{
    std::string index;
    *totalBytes = 0;
    for (const std::string& file : out.files())
    {
        std::ifstream in(out.root() + "/" + file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A stream that fails while being copied, including one that never opened, stops the
        // index.
        if (!in)
        {
            out.fail(file + ": cannot be read back for the index");
            return false;
        }
        const std::string data = bytes.str();
        char line[64];
        std::snprintf(line, sizeof line, " %zu %016" PRIx64 "\n", data.size(),
                      std::uint64_t(XXH64(data.data(), data.size(), 0)));
        index += file + line;
        // A link's bytes are its target's, counted there.
        if (!out.isLink(file))
            *totalBytes += data.size();
    }
    return out.write(content::layout::packIndex(), index);
}

} // namespace

int main(int argc, char** argv)
{
    // Numbers are formatted by hand or with the C locale whatever the environment says.
    std::setlocale(LC_ALL, "C");
    std::string manifests;
    std::string output;
    // hardware_concurrency may report 0, so the default is clamped to between 1 and 4 threads.
    int threads = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (manifests.empty())
            manifests = arg;
        else if (output.empty())
            output = arg;
        else
            return fail("usage: contentgen <manifest folder> <output folder> [--threads N]");
    }
    if (manifests.empty() || output.empty())
        return fail("usage: contentgen <manifest folder> <output folder> [--threads N]");
    // Trailing slashes are dropped so that "out/" gives the sibling "out.tmp" rather than a folder
    // inside it. A lone "/" is kept.
    while (output.size() > 1 && output.back() == '/')
        output.pop_back();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();

    content::PackManifests m;
    std::string error;
    if (!m.load(manifests, &error))
        return fail(error);
    const content::PictureColours colours(m.pictures);

    contentgen::StageInput input{m, colours, {}, 0, threads};
    // Only the first "copy" font is looked up. Later copies leave the label face as it is.
    for (const content::FontSpec& f : m.fonts)
    {
        if (f.kind == "copy" && input.labelFontFile.empty())
        {
            input.labelFontFile = contentgen::findFontFile(f.source, &input.labelFontFace);
            if (input.labelFontFile.empty())
                return fail("the font family '" + f.source + "' is not installed: install the Debian package " +
                            f.package + " (scripts/install-deps)");
        }
    }
    if (input.labelFontFile.empty())
        return fail("fonts.txt copies no TrueType font to write labels with");

    const std::string temporary = output + ".tmp";
    std::error_code ec;
    // Anything left in the temporary folder by an earlier run is removed before it is made again.
    fs::remove_all(temporary, ec);
    if (!fs::create_directories(temporary, ec) || ec)
        return fail("cannot write the folder " + temporary + ": " +
                    (ec ? ec.message() : std::string("it could not be made")));

    contentgen::PackWriter out(temporary);
    struct Stage
    {
        const char* name;
        bool (*run)(const contentgen::StageInput&, contentgen::PackWriter&);
    };
    const Stage stages[] = {
        {"tables", contentgen::writeTables},       {"pictures", contentgen::writePictures},
        {"sheets", contentgen::writeSheets},       {"particles", contentgen::writeParticles},
        {"fonts", contentgen::writeFonts},         {"sounds", contentgen::writeSounds},
        {"shell", contentgen::writeShell},
    };
    std::string timings;
    // Stages run in the listed order. A stage fails either by returning false or by recording a
    // fault on the writer.
    for (const Stage& stage : stages)
    {
        const Clock::time_point begin = Clock::now();
        if (!stage.run(input, out) || out.failed())
        {
            // On failure the temporary folder goes and the previous output stays untouched.
            fs::remove_all(temporary, ec);
            // The writer's recorded fault is preferred, and the stage's name stands in when none
            // was recorded.
            return fail(out.error().empty() ? std::string(stage.name) + " failed" : out.error());
        }
        char part[64];
        // Timings build up as "tables 0.12 s, pictures 1.30 s", with a comma before all but the
        // first.
        std::snprintf(part, sizeof part, "%s%s %.2f s", timings.empty() ? "" : ", ", stage.name,
                      std::chrono::duration<double>(Clock::now() - begin).count());
        timings += part;
    }
    std::uint64_t bytes = 0;
    // The index is written after every stage, so it covers all the files the stages wrote.
    if (!writeIndex(out, &bytes))
    {
        fs::remove_all(temporary, ec);
        return fail(out.error());
    }
    const size_t files = out.files().size();

    if (!content::swapPackIntoPlace(temporary, output, &error))
        return fail(error);

    FcFini();
    // Megabytes here are 1024 × 1024 bytes of non-link files.
    std::printf("contentgen: %zu files, %.1f MB in %s (%s; %.2f s in all, %d threads)\n", files,
                double(bytes) / (1024.0 * 1024.0), output.c_str(), timings.c_str(),
                std::chrono::duration<double>(Clock::now() - started).count(), threads);
    return 0;
}
