#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/io/AtomicFile.h"

namespace e2d_test {

/**
 * What a kill would leave in a folder at each moment of an operation. While the object lives,
 * each atomic write that completes (its rename done) is followed by a copy of the folder's
 * regular files, temporary files left out. A kill at any instant of the operation leaves the
 * folder as it was before, as one of these states, or (when it falls between a file's removal
 * and the next write) as such a state without that file. One recorder at a time.
 */
class WrittenStates
{
public:
    /** File name to bytes. */
    using Files = std::map<std::string, std::string>;

    struct State
    {
        /** The path of the write that had just completed. */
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

    const std::vector<State>& states() const { return _states; }

    /** The folder's regular files now, temporary files left out. */
    static Files filesOf(const std::string& folder);
    /** Makes the folder hold exactly these files (its other regular files are removed). */
    static void restore(const std::string& folder, const Files& files);

private:
    static void observe(e2d::AtomicWriteStep step, const std::string& path);

    std::string _folder;
    std::vector<State> _states;
};

} // namespace e2d_test
