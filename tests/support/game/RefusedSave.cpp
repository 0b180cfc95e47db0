#include "support/game/RefusedSave.h"

#include <cerrno>
#include <cstring>

#include "foundation/io/AtomicFile.h"
#include "story/SaveSlots.h"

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
    }
    return false;
}

void RefusedSave::allow()
{
    _limit.reset();
    _folder.reset();
    SaveSlots::setRecordsCommitFailureForTesting(e2d::AtomicWriteStep::None);
    e2d::setAtomicWriteFailureForTesting(e2d::AtomicWriteStep::None);
}

} // namespace e2d_test
