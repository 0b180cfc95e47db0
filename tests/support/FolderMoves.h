#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace e2d_test {

/**
 * The ways a claimed data folder, "<home>/velmor", moves away under a running game: removed,
 * renamed, replaced by a copy, or, when it is a link to "<home>/real", the link pointed at
 * "<home>/other". The moved folder keeps its files at "<home>/velmor.moved" where it has a
 * place to go.
 */
struct FolderMove
{
    const char* name;
    /** The data folder is a link to "<home>/real" beside it. */
    bool linked;
    /** Moves the folder away. */
    std::function<void(const std::string& home)> away;
    /** Puts the claimed folder back at the path; null when it cannot come back (removed). */
    std::function<void(const std::string& home)> back;
};

void PrintTo(const FolderMove& move, std::ostream* out);

/** Every way, for a parameterized test (`::testing::ValuesIn`). */
const std::vector<FolderMove>& folderMoves();
/** The ways after which the claimed folder can be put back. */
const std::vector<FolderMove>& folderMovesThatComeBack();
/** The test name of a parameter: the move's name. */
std::string folderMoveName(const ::testing::TestParamInfo<FolderMove>& info);

/** Makes "<home>/velmor" as the move needs it: a folder, or a link to a new "<home>/real". */
void makeDataFolder(const FolderMove& move, const std::string& home);

/** A link at `path` to `target`, put in the old one's place in one rename. */
void repoint(const std::string& path, const std::string& target);

/** Everything below the folder by its path inside it: a file's bytes, "<folder>" for a folder,
 *  "<link> target" for a link, "<other>" for anything else. Temporary files are included: a
 *  write that left one has written there. Empty when the folder is missing. */
std::map<std::string, std::string> treeOf(const std::string& folder);

} // namespace e2d_test
