/*
 * Records snapshots of a folder's regular files while the file layer reports its atomic-write
 * steps. The constructor stores the object in a file-level pointer and installs the static observe
 * callback, which turns Create and SyncDir steps into record calls; the destructor removes both.
 * record reads the folder through filesOf and appends a state only when it differs from the last
 * one. restore makes a folder match a snapshot.
 */
#include "support/WrittenStates.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/base/Value.h"
#include "foundation/io/Plist.h"
#include "support/FileHelpers.h"

namespace e2d_test {

namespace {

// observe is a plain static function, so it reaches the object only through this pointer.
WrittenStates* s_recorder = nullptr;

std::string withSlash(const std::string& folder)
{
    // An empty folder name becomes "/".
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

} // namespace

int WrittenStates::State::storedInt(const std::string& key, int otherwise) const
{
    // The value is read from the recorded bytes, not from the disk, so it reflects this state.
    const auto store = files.find("UserDefaults.plist");
    if (store == files.end())
        return otherwise;
    const e2d::ValueMap map = e2d::plist::readMap(store->second.data(), store->second.size());
    const auto found = map.find(key);
    return found == map.end() ? otherwise : found->second.asInt();
}

WrittenStates::WrittenStates(const std::string& folder) : _folder(withSlash(folder))
{
    // A failed expectation does not stop construction; the new object replaces the earlier
    // recorder.
    EXPECT_EQ(s_recorder, nullptr) << "one recorder at a time";
    s_recorder = this;
    record("(the start)");
    e2d::setAtomicWriteObserverForTesting(&WrittenStates::observe);
}

WrittenStates::~WrittenStates()
{
    // The observer is removed first, so no callback can reach this object once it is gone.
    e2d::setAtomicWriteObserverForTesting(nullptr);
    s_recorder = nullptr;
}

const std::vector<WrittenStates::State>& WrittenStates::states()
{
    // Every call records again. A call with no change since adds nothing, because record compares
    // against the last state.
    record("(the end)");
    return _states;
}

void WrittenStates::record(const std::string& what)
{
    Files files = filesOf(_folder);
    // The comparison covers names and bytes.
    if (_states.empty() || _states.back().files != files)
        _states.push_back({what, std::move(files)});
}

void WrittenStates::observe(e2d::AtomicWriteStep step, const std::string& path)
{
    if (!s_recorder)
        return;
    // Nothing of a write is in place before its rename: what is there now is what the changes
    // since the last write (removals, renames) left.
    if (step == e2d::AtomicWriteStep::Create)
        s_recorder->record("(the changes before the write of " + path + ")");
    // The folder sync comes after the rename: the write's bytes are in place.
    if (step == e2d::AtomicWriteStep::SyncDir)
        s_recorder->record(path);
}

WrittenStates::Files WrittenStates::filesOf(const std::string& folder)
{
    Files files;
    const std::string base = withSlash(folder);
    // A folder that cannot be opened gives an empty map.
    if (DIR* dir = ::opendir(base.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            struct stat st;
            // lstat does not follow links, so symlinks are skipped, along with directories
            // (including "." and "..") and entries that cannot be read.
            if (e2d::isAtomicTemporaryName(name) || ::lstat((base + name).c_str(), &st) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            files[name] = readFile(base + name);
        }
        ::closedir(dir);
    }
    return files;
}

void WrittenStates::restore(const std::string& folder, const Files& files)
{
    const std::string base = withSlash(folder);
    // Only regular, non-temporary files are considered, so temporary files are never removed here.
    for (const auto& [name, bytes] : filesOf(base))
    {
        if (!files.count(name))
            ::unlink((base + name).c_str());
    }
    // Every snapshot file is written again, whether or not its bytes already match.
    for (const auto& [name, bytes] : files)
        writeFile(base + name, bytes);
}

} // namespace e2d_test
