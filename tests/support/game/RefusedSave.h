#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileHelpers.h"
#include "support/FileModesForRoot.h"

namespace e2d_test {

class GameDataHome;

/** The ways a data folder refuses a save, as a player's does. */
enum class SaveRefusal
{
    /** The store's records would take it past the read limit (saved slots have grown it). */
    StoreTooLarge,
    /** The store's write fails after the backlog's worked: a disk that fills up between. */
    StoreWriteFails,
    /** Every write fails, the backlog's first (as on a read-only folder, whatever the user). */
    EveryWriteFails,
    /** A read-only data folder (as root too). */
    ReadOnlyFolder,
    /** A plain file where the data folder was (the folder kept aside until `allow`). */
    PlainFileInTheFoldersPlace,
};

/** What a step said while the data folder refused its save (`RefusedSave::run`). */
struct RefusedStep
{
    /** False where this host cannot refuse so: `skip` says why, and the step did not run. */
    bool refused = false;
    std::string skip;
    /** Every line the step wrote, the log's and standard error's, each with its newline. */
    std::vector<std::string> lines;
    /** What the refusal fails first: "records" or "backlog". */
    std::string part;
    /** That file and why, as a log line gives them: "<path>: <reason>". */
    std::string cause;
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

    /** Refuses as told in the home's folder, runs the step, allows again: what the step said.
     *  The backlog refused is the slot's. */
    RefusedStep run(SaveRefusal refusal, const GameDataHome& home, int backlogSlot,
                    const std::function<void()>& step);

    /** Whether the refusal leaves the backlog written and the store (its records) refused. */
    static bool refusesTheRecords(SaveRefusal refusal)
    {
        return refusal == SaveRefusal::StoreTooLarge || refusal == SaveRefusal::StoreWriteFails;
    }

private:
    std::optional<ScopedReadLimit> _limit;
    std::optional<ReadOnlyFolder> _folder;
    /** The data folder (no trailing slash) and where it is kept while a file takes its place. */
    std::string _moved;
    std::string _aside;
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
    {"PlainFileInTheFoldersPlace", SaveRefusal::PlainFileInTheFoldersPlace},
};

/** The rows of those refusals, in the table's order, for `testing::ValuesIn`. */
std::vector<SaveRefusalCase> saveRefusals(std::initializer_list<SaveRefusal> refusals);

/** A row's name, for the test's name. */
inline std::string saveRefusalName(const testing::TestParamInfo<SaveRefusalCase>& info)
{
    return info.param.name;
}

} // namespace e2d_test
