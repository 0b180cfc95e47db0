/*
 * Defines four moves of the data folder at "<home>/velmor" as FolderMove values for parameterized
 * tests, three of which can be undone. A test calls makeDataFolder first, since the repointed move
 * needs a link to "<home>/real", then away and, where set, back; treeOf snapshots a folder for
 * comparing contents.
 */
#include "support/FolderMoves.h"

#include <filesystem>

#include "support/FileHelpers.h"

namespace e2d_test {

namespace fs = std::filesystem;

// Lets googletest print a parameter by its name.
void PrintTo(const FolderMove& move, std::ostream* out)
{
    *out << move.name;
}

void repoint(const std::string& path, const std::string& target)
{
    // Made beside the path and renamed over it, so the path is never without a link; a leftover
    // ".new" entry makes the creation throw.
    const std::string fresh = path + ".new";
    fs::create_directory_symlink(target, fresh);
    fs::rename(fresh, path);
}

namespace {

/** Puts the folder kept at "velmor.moved" back in place of what is at the path now. */
void moveBack(const std::string& home)
{
    // Removes whatever now sits at the path (the copy, or nothing after a plain rename) so the
    // kept folder can take its place.
    fs::remove_all(home + "/velmor");
    fs::rename(home + "/velmor.moved", home + "/velmor");
}

const FolderMove kRemoved{"removed", false,
                          [](const std::string& home) { fs::remove_all(home + "/velmor"); }, nullptr};

const FolderMove kRenamed{"renamed", false,
                          [](const std::string& home) {
                              fs::rename(home + "/velmor", home + "/velmor.moved");
                          },
                          moveBack};

const FolderMove kReplacedByACopy{"replaced_by_a_copy", false,
                                  [](const std::string& home) {
                                      // Copied before the original moves aside, so the path ends
                                      // up holding the same files in a different folder.
                                      fs::copy(home + "/velmor", home + "/velmor.copy",
                                               fs::copy_options::recursive);
                                      fs::rename(home + "/velmor", home + "/velmor.moved");
                                      fs::rename(home + "/velmor.copy", home + "/velmor");
                                  },
                                  moveBack};

const FolderMove kLinkRepointed{"link_repointed", true,
                                [](const std::string& home) {
                                    fs::create_directory(home + "/other");
                                    repoint(home + "/velmor", home + "/other");
                                },
                                [](const std::string& home) {
                                    repoint(home + "/velmor", home + "/real");
                                }};

} // namespace

const std::vector<FolderMove>& folderMoves()
{
    static const std::vector<FolderMove> moves = {kRemoved, kRenamed, kReplacedByACopy,
                                                  kLinkRepointed};
    return moves;
}

const std::vector<FolderMove>& folderMovesThatComeBack()
{
    // Built once by keeping the moves whose back is set: renamed, copied and repointed.
    static const std::vector<FolderMove> moves = [] {
        std::vector<FolderMove> back;
        for (const FolderMove& move : folderMoves())
        {
            if (move.back)
                back.push_back(move);
        }
        return back;
    }();
    return moves;
}

std::string folderMoveName(const ::testing::TestParamInfo<FolderMove>& info)
{
    return info.param.name;
}

void makeDataFolder(const FolderMove& move, const std::string& home)
{
    const std::string folder = home + "/velmor";
    if (move.linked)
    {
        fs::create_directory(home + "/real");
        fs::create_directory_symlink(home + "/real", folder);
    }
    else
    {
        fs::create_directory(folder);
    }
}

std::map<std::string, std::string> treeOf(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    // The error_code overloads make a missing folder give an empty map instead of throwing, and
    // stop the walk at the first error.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
    {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, folder).string();
        // Links are classified as links, not by their targets, and linked folders are not entered;
        // keys such as "sub/a.txt" sort in the map, so comparisons ignore walk order.
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            tree[name] = "<link> " + fs::read_symlink(path).string();
        else if (fs::is_directory(status))
            tree[name] = "<folder>";
        else if (fs::is_regular_file(status))
            tree[name] = readFile(path.string());
        else
            tree[name] = "<other>";
    }
    return tree;
}

} // namespace e2d_test
