#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/FileHelpers.h"
#include "support/FileModesForRoot.h"

namespace e2d_test {

/** The ways a data folder refuses a save, as a player's does. */
enum class SaveRefusal
{
    /** The store's records would take it past the read limit (saved slots have grown it). */
    StoreTooLarge,
    /** The store's write fails after the backlog's worked: a disk that fills up between. */
    StoreWriteFails,
    /** Every write fails, the backlog's first. */
    EveryWriteFails,
    /** A read-only data folder (as root too). */
    ReadOnlyFolder,
};

/** Makes the data folder refuse saves as told, until `allow` or the end of its life. */
class RefusedSave
{
public:
    RefusedSave() = default;
    ~RefusedSave() { allow(); }
    RefusedSave(const RefusedSave&) = delete;
    RefusedSave& operator=(const RefusedSave&) = delete;

    /** Refuses from now on. `storeBytes` is the store file's size now: a limit just above it
     *  refuses a store that grows (and holds for every read, so what the step needs is read
     *  before). `why` gets the reason the log line gives after the refused file's path and
     *  ": ". False, with the reason in `skip`, where this host cannot refuse so. */
    bool refuse(SaveRefusal refusal, const std::string& dataFolder, size_t storeBytes,
                std::string& why, std::string& skip);
    void allow();

    /** Whether the refusal leaves the backlog written and the store (its records) refused. */
    static bool refusesTheRecords(SaveRefusal refusal)
    {
        return refusal == SaveRefusal::StoreTooLarge || refusal == SaveRefusal::StoreWriteFails;
    }

private:
    std::optional<ScopedReadLimit> _limit;
    std::optional<ReadOnlyFolder> _folder;
};

/** A row of a table of refused saves: the refusal and its name in test names. */
struct SaveRefusalCase
{
    const char* name;
    SaveRefusal refusal;
};

inline void PrintTo(const SaveRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

/** Every refusal, a row each, for `testing::ValuesIn`. */
inline const SaveRefusalCase kEverySaveRefusal[] = {
    {"StoreTooLarge", SaveRefusal::StoreTooLarge},
    {"StoreWriteFails", SaveRefusal::StoreWriteFails},
    {"EveryWriteFails", SaveRefusal::EveryWriteFails},
    {"ReadOnlyFolder", SaveRefusal::ReadOnlyFolder},
};

/** A row's name, for the test's name. */
inline std::string saveRefusalName(const testing::TestParamInfo<SaveRefusalCase>& info)
{
    return info.param.name;
}

} // namespace e2d_test
