#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileHelpers.h"
#include "support/FileModesForRoot.h"

namespace e2d_test {

/** The ways a folder refuses the writes into it, as a user's does. */
enum class WriteRefusal
{
    /** A file that grows past its size now is refused (a read limit just above it: the store
     *  grown to the limit by saved data). */
    TooLarge,
    /** Every atomic write fails at its first step (as on a read-only folder, whatever the
     *  user). */
    EveryWriteFails,
    /** A read-only folder (as root too; skipped where modes do not stop this user). */
    ReadOnlyFolder,
    /** A plain file where the folder was (the folder kept aside until `allow`). */
    PlainFileInTheFoldersPlace,
};

/** Makes a folder refuse writes as told, until `allow` or the end of its life. */
class RefusedWrites
{
public:
    RefusedWrites() = default;
    ~RefusedWrites() { allow(); }
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;

    /** Refuses writes into `folder` from now on. `bytesNow` is the size of the file that is to
     *  grow past the limit (`TooLarge`); the limit holds for every read, so what the test needs
     *  is read before. `why` gets the reason a refused write's log line gives after the file's
     *  path and ": ". False, with the reason in `skip`, where this host cannot refuse so. */
    bool refuse(WriteRefusal refusal, const std::string& folder, size_t bytesNow, std::string& why,
                std::string& skip);
    /** Lets writes work again: the folder back in its place and mode, no limit, no failure. */
    void allow();

private:
    std::optional<ScopedReadLimit> _limit;
    std::optional<ReadOnlyFolder> _folder;
    /** The folder (no trailing slash) and where it is kept while a file takes its place. */
    std::string _moved;
    std::string _aside;
};

/** A row of a table of refused writes: the way and its name in test names. */
struct WriteRefusalCase
{
    const char* name;
    WriteRefusal refusal;
};

inline void PrintTo(const WriteRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

/** Every way, a row each. */
inline const WriteRefusalCase kEveryWriteRefusal[] = {
    {"TooLarge", WriteRefusal::TooLarge},
    {"EveryWriteFails", WriteRefusal::EveryWriteFails},
    {"ReadOnlyFolder", WriteRefusal::ReadOnlyFolder},
    {"PlainFileInTheFoldersPlace", WriteRefusal::PlainFileInTheFoldersPlace},
};

/** The row of a way. */
const WriteRefusalCase& writeRefusalRow(WriteRefusal refusal);

/** The rows of those ways, in the order given, for `testing::ValuesIn`. */
std::vector<WriteRefusalCase> writeRefusals(std::initializer_list<WriteRefusal> refusals);

/** A row's name, for the test's name. */
inline std::string writeRefusalName(const testing::TestParamInfo<WriteRefusalCase>& info)
{
    return info.param.name;
}

} // namespace e2d_test
