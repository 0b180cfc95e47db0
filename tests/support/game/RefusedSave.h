#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RefusedWrites.h"

namespace e2d_test {

class GameDataHome;

/** A way the data folder refuses a save: one of every folder's (`WriteRefusal`), or the game's
 *  own, `kOnlyTheRecordsFail`. */
using SaveRefusal = std::optional<WriteRefusal>;

/** The store's write of the records fails after the backlog's worked: a disk that fills up
 *  between. */
inline constexpr SaveRefusal kOnlyTheRecordsFail = std::nullopt;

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

    /** Refuses from now on. `storeBytes` is the store file's size now: `TooLarge` refuses a
     *  store that grows past it (`RefusedWrites::refuse`). `why` gets the reason the log line
     *  gives after the refused file's path and ": ". False, with the reason in `skip`, where
     *  this host cannot refuse so. */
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
        return refusal == kOnlyTheRecordsFail || refusal == WriteRefusal::TooLarge;
    }

private:
    RefusedWrites _writes;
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

/** The rows of those refusals, in the order given, for `testing::ValuesIn`: every folder's way
 *  named as in `kEveryWriteRefusal`, the game's own "StoreWriteFails". */
std::vector<SaveRefusalCase> saveRefusals(std::initializer_list<SaveRefusal> refusals);

/** A row's name, for the test's name. */
inline std::string saveRefusalName(const testing::TestParamInfo<SaveRefusalCase>& info)
{
    return info.param.name;
}

} // namespace e2d_test
