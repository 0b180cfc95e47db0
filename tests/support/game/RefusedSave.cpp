/*
 * Puts a save refusal around a step. `refuse` either hands a folder-wide way to `RefusedWrites`,
 * or, for `kOnlyTheRecordsFail`, makes `SaveSlots` fail its records commit at the write step;
 * `allow` undoes both. `run` refuses, runs the step while capturing its lines, then allows again.
 */
#include "support/game/RefusedSave.h"

#include <cerrno>
#include <cstring>

#include "foundation/io/AtomicFile.h"
#include "story/SaveSlots.h"
#include "support/LogLines.h"
#include "support/game/GameDataHome.h"

namespace e2d_test {

bool RefusedSave::refuse(SaveRefusal refusal, const std::string& dataFolder, size_t storeBytes,
                         std::string& why, std::string& skip)
{
    if (refusal)
        return _writes.refuse(*refusal, dataFolder, storeBytes, why, skip);
    SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::Write);
    // The reason is EIO's text, to match what the log line gives after the path.
    why = std::strerror(EIO);
    return true;
}

void RefusedSave::allow()
{
    _writes.allow();
    SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::None);
}

RefusedStep RefusedSave::run(SaveRefusal refusal, const GameDataHome& home, int backlogSlot,
                             const std::function<void()>& step)
{
    RefusedStep said;
    std::string why;
    // The store file's size now is passed, so `TooLarge` refuses only growth past it.
    said.refused =
        refuse(refusal, home.dataFolder(), readFile(home.storePath()).size(), why, said.skip);
    // When the host cannot refuse, the step is not run and everything is allowed again.
    if (!said.refused)
    {
        allow();
        return said;
    }
    const bool records = refusesTheRecords(refusal);
    said.part = records ? "records" : "backlog";
    said.cause = (records ? home.storePath() : home.backlogPath(backlogSlot)) + ": " + why;
    // Lines are captured from here until `stop`, so only the step's own output is kept.
    TerminalLines lines;
    step();
    said.lines = lines.stop();
    allow();
    return said;
}

std::vector<SaveRefusalCase> saveRefusals(std::initializer_list<SaveRefusal> refusals)
{
    std::vector<SaveRefusalCase> rows;
    for (const SaveRefusal& refusal : refusals)
    {
        // The empty refusal gets the game's own row name, "StoreWriteFails".
        if (refusal)
            rows.push_back({writeRefusalRow(*refusal).name, refusal});
        else
            rows.push_back({"StoreWriteFails", kOnlyTheRecordsFail});
    }
    return rows;
}

} // namespace e2d_test
