// contentgen as the build runs it: the same bytes whatever the surroundings, and one clear line
// when a manifest, a font or the output folder is at fault, with the previous pack left whole,
// also when the finished pack cannot be moved into its place.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "ContentTestSupport.h"
#include "PackLayout.h"
#include "PackSwap.h"
#include "support/FileHelpers.h"
#include "support/TempDir.h"

namespace content_test {

namespace {

namespace fs = std::filesystem;

/** Every file of a pack (links as "-> target"), relative name → bytes. */
std::map<std::string, std::string> contents(const std::string& root)
{
    // Symlinks are recorded by their target, not followed, and directories themselves are left
    // out, so two packs compare by their files and links alone.
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        // Generic separators keep names comparable between the two runs.
        const std::string name = fs::relative(it->path(), root).generic_string();
        // The symlink test comes first because is_regular_file follows a link and would read its
        // target's bytes.
        if (it->is_symlink())
            files[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            files[name] = e2d_test::readFile(it->path().string());
    }
    return files;
}

/** The line (from 1) of a manifest's text that holds the byte at `at`. */
int lineAt(const std::string& text, size_t at)
{
    return 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
}

/** A manifest folder copied from the real one, for a test to spoil. */
std::string copyManifests(const e2d_test::TempDir& dir)
{
    const std::string folder = dir.file("manifest");
    fs::copy(manifestFolder(), folder, fs::copy_options::recursive);
    return folder;
}

} // namespace

TEST(Contentgen, TwoRunsInDifferentSurroundingsWriteTheSameBytes)
{
    // The build's run is the first; this one runs elsewhere, in another time zone, a German
    // locale, a tight umask and with one thread, into another folder.
    e2d_test::TempDir dir;
    const std::string out = dir.file("pack");
    fs::create_directories(dir.file("elsewhere"));
    // Arguments, then the working directory, then extra environment variables, then the umask for
    // the run.
    const GeneratorRun run = runContentgen({manifestFolder(), out, "--threads", "1"}, dir.file("elsewhere"),
                                  {"TZ=Pacific/Chatham", "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}, 077);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("contentgen: "), std::string::npos);
    // The pack the build already wrote is the reference for this second run.
    const std::map<std::string, std::string> first = contents(packRoot());
    const std::map<std::string, std::string> second = contents(out);
    // Equal counts plus each name found on the other side mean both packs hold the same set of
    // names.
    ASSERT_EQ(first.size(), second.size());
    for (const auto& file : first)
    {
        const auto other = second.find(file.first);
        ASSERT_NE(other, second.end()) << file.first;
        // Comparing with == keeps large or binary files out of the failure message; only the name
        // is printed.
        EXPECT_TRUE(other->second == file.second) << file.first << " differs";
    }
    // Modes do not follow the umask.
    struct stat st;
    ASSERT_EQ(::stat((out + "/plist/act1.plist").c_str(), &st), 0);
    // Under a 077 umask, a mode that followed the umask would lack the group and other read bits,
    // so 0644 shows the mode is set outright.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Contentgen, AMalformedRowStopsWithItsFileAndLineAndKeepsThePreviousPack)
{
    struct Case
    {
        const char* name;
        const char* table;
        const char* from;
        const char* to;
        const char* said;
    };
    // Each case swaps one text for another in one table: a row losing its last field, a word where
    // an id belongs, an unknown kind, a link to a conversation that does not exist, and a question
    // number out of order.
    const Case cases[] = {
        {"too few fields", "pictures.txt", "main_back_7_1.png | background | 640 | 1136 | 背景 7_1",
         "main_back_7_1.png | background | 640 | 1136", "fields, the header names 5"},
        {"not a number", "story.txt", "act5.plist | 20 |", "act5.plist | twenty |", "'id' is not a whole number"},
        {"unknown kind", "frames.txt", "| main_btn_yes | 100 | 40 | button |", "| main_btn_yes | 100 | 40 | knob |",
         "'kind' is 'knob'"},
        {"unknown conversation", "story.txt", "| next 30 |", "| next 31 |", "conversation 31 of"},
        {"answers disagree", "choices.txt", "act6 | 1 | 3 |", "act6 | 2 | 3 |", "answers must be listed in order"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        e2d_test::TempDir dir;
        const std::string manifests = copyManifests(dir);
        const std::string path = manifests + "/" + c.table;
        std::string text = e2d_test::readFile(path);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        // The line is taken before the edit; no replacement adds or removes a newline, so it still
        // points at the edited row.
        const int line = lineAt(text, at);
        text.replace(at, std::strlen(c.from), c.to);
        std::ofstream(path, std::ios::trunc) << text;

        const std::string out = dir.file("pack");
        fs::create_directories(out);
        // A marker in an existing output folder; it must survive the failed run unchanged.
        std::ofstream(out + "/previous") << "kept";
        const GeneratorRun run = runContentgen({manifests, out});
        EXPECT_EQ(run.status, 1);
        // The message must start with the edited table's path and line, then a colon and a space.
        EXPECT_NE(run.output.find(path + ":" + std::to_string(line) + ": "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(e2d_test::readFile(out + "/previous"), "kept");
        // A failed run leaves no staging folder beside the output.
        EXPECT_FALSE(fs::exists(out + ".tmp"));
    }
}

TEST(Contentgen, APictureAScreenPlacesWithoutASizeIsRefused)
{
    // A picture the screens' table names that no table sizes: a sheet frame that lost its row,
    // and a picture file that never had one.
    struct Case
    {
        const char* name;
        const char* dropFrom;
        const char* droppedRow;
        const char* addedPlace;
        const char* placed;
        const char* said;
    };
    // The first case removes the size row of a sheet frame the settings screen places; the second
    // appends a screen row for a picture no table lists.
    const Case cases[] = {
        {"frame without a row", "frames.txt", "main_gameimage2.plist | main_setting_frame |", "",
         "settings | main_setting_frame.png\n", ": the settings screen places main_setting_frame.png, which has no size"},
        {"picture file without a row", "", "", "album | main_still_9_9.png\n", "album | main_still_9_9.png\n",
         ": the album screen places main_still_9_9.png, which has no size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        e2d_test::TempDir dir;
        const std::string manifests = copyManifests(dir);
        if (*c.dropFrom)
        {
            std::string sizes = e2d_test::readFile(manifests + "/" + c.dropFrom);
            const size_t at = sizes.find(c.droppedRow);
            ASSERT_NE(at, std::string::npos);
            // Erases from the row's start through its newline; for a last row without a newline,
            // find returns npos, npos + 1 wraps to 0, and the erase runs to the end.
            sizes.erase(at, sizes.find('\n', at) + 1 - at);
            std::ofstream(manifests + "/" + c.dropFrom, std::ios::trunc) << sizes;
        }
        if (*c.addedPlace)
            std::ofstream(manifests + "/screens.txt", std::ios::app) << c.addedPlace;
        const std::string screens = e2d_test::readFile(manifests + "/screens.txt");
        const size_t named = screens.find(c.placed);
        ASSERT_NE(named, std::string::npos);
        // The expected line is that of the placing row in screens.txt, not a line of the sizes
        // table.
        const int line = lineAt(screens, named);

        const std::string out = dir.file("pack");
        const GeneratorRun run = runContentgen({manifests, out});
        EXPECT_EQ(run.status, 1);
        // Exactly one newline: the refusal is one line, with nothing printed after it.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find(manifests + "/screens.txt:" + std::to_string(line) + c.said), std::string::npos)
            << run.output;
        // The output folder was not created beforehand, and a refused run must not create it.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(Contentgen, AMissingFontNamesItsPackage)
{
    e2d_test::TempDir dir;
    const std::string manifests = copyManifests(dir);
    std::string text = e2d_test::readFile(manifests + "/fonts.txt");
    const std::string from = "| copy | WenQuanYi Micro Hei | fonts-wqy-microhei |";
    // The replacement keeps the row's form but names a family and package that the message must
    // then repeat.
    text.replace(text.find(from), from.size(), "| copy | No Such Family Sans | fonts-nosuch |");
    std::ofstream(manifests + "/fonts.txt", std::ios::trunc) << text;
    const GeneratorRun run = runContentgen({manifests, dir.file("pack")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("fonts-nosuch"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir.file("pack")));
}

TEST(Contentgen, AnUnwritableOutputFolderIsNamed)
{
    // A folder below a plain file cannot be made, not even by root.
    e2d_test::TempDir dir;
    std::ofstream(dir.file("plain")) << "a file";
    // Every parent of this path must be a folder, but "plain" is a file, so neither the output nor
    // its staging folder can be made.
    const std::string out = dir.file("plain") + "/pack";
    const GeneratorRun run = runContentgen({manifestFolder(), out});
    EXPECT_EQ(run.status, 1);
    // The message names the staging folder "<out>.tmp", which is written before the pack takes its
    // place.
    EXPECT_NE(run.output.find("cannot write the folder " + out + ".tmp"), std::string::npos) << run.output;
}

TEST(Contentgen, APackThatCannotBeMovedInLeavesThePreviousOneInPlace)
{
    struct Case
    {
        const char* name;
        bool previous;  // a pack stands at the output
        bool failAside; // moving it aside fails
        bool failIn;    // moving the new one in fails
        bool failBack;  // moving the old one back fails
        const char* said;
        const char* standing; // what the output holds afterwards ("" for nothing)
    };
    // An empty expected message means the swap must succeed; an empty standing text is compared
    // against what readFile returns for the output's marker file.
    const Case cases[] = {
        {"the new pack moves in", true, false, false, false, "", "new"},
        {"the first pack moves in", false, false, false, false, "", "new"},
        {"the new pack cannot move in", true, false, true, false, "; the previous pack is kept",
         "old"},
        {"the first pack cannot move in", false, false, true, false, "cannot move the pack to", ""},
        {"the old pack cannot move aside", true, true, false, false, "cannot replace", "old"},
        {"neither moves", true, false, true, true, "; the previous pack is left in", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        e2d_test::TempDir dir;
        const std::string output = dir.file("pack");
        const std::string staged = dir.file("pack.tmp");
        e2d_test::writeFile(staged + "/which", "new");
        if (c.previous)
            e2d_test::writeFile(output + "/which", "old");
        // Each rename is classified by its paths: aside moves the output to "<output>.old", in
        // moves anything out of the staging folder, back returns ".old" to the output; the chosen
        // steps fail with a read-only error and every other step really renames.
        const content::RenameFunction rename = [&](const fs::path& from, const fs::path& to,
                                                   std::error_code& ec) {
            const bool aside = from == output && to == output + ".old";
            const bool in = from == staged;
            const bool back = from == output + ".old" && to == output;
            if ((aside && c.failAside) || (in && c.failIn) || (back && c.failBack))
                ec = std::make_error_code(std::errc::read_only_file_system);
            else
                fs::rename(from, to, ec);
        };
        std::string error;
        const bool moved = content::swapPackIntoPlace(staged, output, &error, rename);
        // In "neither moves", the old pack goes aside, the new one fails to move in and the old
        // one fails to come back, so the swap returns false and nothing stands at the output.
        EXPECT_EQ(moved, c.said[0] == '\0') << error;
        // find of an empty text returns 0, so the success cases pass this check whatever the error
        // holds.
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_EQ(e2d_test::readFile(output + "/which"), c.standing);
        // In every case the staging folder is gone afterwards, even when the new pack could not
        // move in.
        EXPECT_FALSE(fs::exists(staged));
        // The old pack is left at ".old" exactly when moving it back fails, which only the last
        // case does.
        EXPECT_EQ(fs::exists(output + ".old"), c.failBack) << "a pack aside only when it cannot go back";
    }
}

} // namespace content_test
