#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/io/AtomicFile.h"

namespace e2d_test {

/**
 * What a kill would leave in a folder at each moment of an operation: the folder's regular files
 * (temporary files left out, as the next start removes them) after every change made through the
 * file layer while the object lives. The file layer tells of each step of its atomic writes: the
 * folder is recorded when the object is made (a kill before anything), before each write begins
 * (a kill after the removals and renames since the last write), after each write's rename, and
 * when `states()` is asked (a kill after the last change). A state equal to the one before it is
 * not recorded again. Two removals with no write between show as one. One recorder at a time.
 */
class WrittenStates
{
public:
    /** File name to bytes. */
    using Files = std::map<std::string, std::string>;

    struct State
    {
        /** What had just been done: the path of the write that had just completed, or (in
         *  brackets) the start, the changes before a write, or the end. */
        std::string written;
        Files files;

        bool has(const std::string& name) const { return files.count(name) != 0; }
        /** A record of the store file ("UserDefaults.plist") as a number; `otherwise` when the
         *  record or the file is missing. */
        int storedInt(const std::string& key, int otherwise) const;
    };

    explicit WrittenStates(const std::string& folder);
    ~WrittenStates();
    WrittenStates(const WrittenStates&) = delete;
    WrittenStates& operator=(const WrittenStates&) = delete;

    /** Every state recorded, the folder as it is now the last. */
    const std::vector<State>& states();

    /** The folder's regular files now, temporary files left out. */
    static Files filesOf(const std::string& folder);
    /** Makes the folder hold exactly these files (its other regular files are removed). */
    static void restore(const std::string& folder, const Files& files);

private:
    static void observe(e2d::AtomicWriteStep step, const std::string& path);
    void record(const std::string& what);

    std::string _folder;
    std::vector<State> _states;
};

} // namespace e2d_test
