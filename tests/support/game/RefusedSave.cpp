#include "support/game/RefusedSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/io/AtomicFile.h"
#include "story/SaveSlots.h"
#include "support/LogLines.h"
#include "support/game/GameDataHome.h"

namespace e2d_test {

bool RefusedSave::refuse(SaveRefusal refusal, const std::string& dataFolder, size_t storeBytes,
                         std::string& why, std::string& skip)
{
    switch (refusal)
    {
    case SaveRefusal::StoreTooLarge:
        _limit.emplace(storeBytes + 10);
        why = e2d::unwritableReason(EFBIG);
        return true;
    case SaveRefusal::StoreWriteFails:
        SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::Write);
        why = std::strerror(EIO);
        return true;
    case SaveRefusal::EveryWriteFails:
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Create);
        why = std::strerror(EIO);
        return true;
    case SaveRefusal::ReadOnlyFolder:
        _folder.emplace(dataFolder);
        why = std::strerror(EACCES);
        skip = _folder->why();
        return _folder->refuses();
    case SaveRefusal::PlainFileInTheFoldersPlace:
    {
        _moved = dataFolder.substr(0, dataFolder.find_last_not_of('/') + 1);
        _aside = _moved + ".aside";
        std::error_code error;
        std::filesystem::rename(_moved, _aside, error);
        if (error)
        {
            skip = "the data folder cannot be moved aside: " + error.message();
            _moved.clear();
            return false;
        }
        writeFile(_moved, "not a folder");
        why = std::strerror(ENOTDIR);
        return true;
    }
    }
    return false;
}

void RefusedSave::allow()
{
    _limit.reset();
    _folder.reset();
    SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::None);
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
    if (!_moved.empty())
    {
        std::remove(_moved.c_str());
        std::error_code error;
        std::filesystem::rename(_aside, _moved, error);
        _moved.clear();
        _aside.clear();
    }
}

RefusedStep RefusedSave::run(SaveRefusal refusal, const GameDataHome& home, int backlogSlot,
                             const std::function<void()>& step)
{
    RefusedStep said;
    std::string why;
    said.refused =
        refuse(refusal, home.dataFolder(), readFile(home.storePath()).size(), why, said.skip);
    if (!said.refused)
    {
        allow();
        return said;
    }
    const bool records = refusesTheRecords(refusal);
    said.part = records ? "records" : "backlog";
    said.cause = (records ? home.storePath() : home.backlogPath(backlogSlot)) + ": " + why;
    TerminalLines lines;
    step();
    said.lines = lines.stop();
    allow();
    return said;
}

std::vector<SaveRefusalCase> saveRefusals(std::initializer_list<SaveRefusal> refusals)
{
    std::vector<SaveRefusalCase> rows;
    for (const SaveRefusalCase& row : kEverySaveRefusal)
    {
        if (std::find(refusals.begin(), refusals.end(), row.refusal) != refusals.end())
            rows.push_back(row);
    }
    return rows;
}

} // namespace e2d_test
