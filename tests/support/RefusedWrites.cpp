#include "support/RefusedWrites.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/io/AtomicFile.h"

namespace e2d_test {

bool RefusedWrites::refuse(WriteRefusal refusal, const std::string& folder, size_t bytesNow,
                           std::string& why, std::string& skip)
{
    switch (refusal)
    {
    case WriteRefusal::TooLarge:
        _limit.emplace(bytesNow + 10);
        why = e2d::unwritableReason(EFBIG);
        return true;
    case WriteRefusal::EveryWriteFails:
        e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::Create);
        why = std::strerror(EIO);
        return true;
    case WriteRefusal::ReadOnlyFolder:
        _folder.emplace(folder);
        why = std::strerror(EACCES);
        skip = _folder->why();
        return _folder->refuses();
    case WriteRefusal::PlainFileInTheFoldersPlace:
    {
        _moved = folder.substr(0, folder.find_last_not_of('/') + 1);
        _aside = _moved + ".aside";
        std::error_code error;
        std::filesystem::rename(_moved, _aside, error);
        if (error)
        {
            skip = "the folder cannot be moved aside: " + error.message();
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

void RefusedWrites::allow()
{
    _limit.reset();
    _folder.reset();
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

const WriteRefusalCase& writeRefusalRow(WriteRefusal refusal)
{
    for (const WriteRefusalCase& row : kEveryWriteRefusal)
    {
        if (row.refusal == refusal)
            return row;
    }
    ADD_FAILURE() << "no row for way " << static_cast<int>(refusal);
    return kEveryWriteRefusal[0];
}

std::vector<WriteRefusalCase> writeRefusals(std::initializer_list<WriteRefusal> refusals)
{
    std::vector<WriteRefusalCase> rows;
    for (WriteRefusal refusal : refusals)
        rows.push_back(writeRefusalRow(refusal));
    return rows;
}

} // namespace e2d_test
