// Takes arbitrary bytes as slot 0's backlog file and as names: opens it, logs a line and an
// answer with those names, and reopens it. The file must read back whole, with the new entries
// holding the names as the file gives them back.
#include "GameFuzzWorld.h"

#include <string>

#include "foundation/base/__Array.h"
#include "foundation/io/Plist.h"
#include "story/ConversationLogPlist.h"

using ConversationLogPlist::LogArrayData;
using ConversationLogPlist::PlistRoot;
using game_fuzz::require;

namespace {

std::string textOf(const e2d::__String* text)
{
    return LogArrayData::toText(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    game_fuzz::World& world = game_fuzz::world();
    world.clearData();

    // The first byte says how many of the last bytes are names (speaker, then answer text).
    const size_t nameBytes = size > 0 ? std::min<size_t>(data[0], size - 1) : 0;
    const size_t fileBytes = size > 0 ? size - 1 - nameBytes : 0;
    const uint8_t* names = data + 1 + fileBytes;
    const std::string speaker(reinterpret_cast<const char*>(names), nameBytes / 2);
    const std::string text(reinterpret_cast<const char*>(names) + nameBytes / 2, nameBytes - nameBytes / 2);
    game_fuzz::writeBytes(PlistRoot::getFilePath(0), size > 0 ? data + 1 : data, fileBytes);

    // What the log holds before: a line already last is not logged again.
    bool duplicate = false;
    {
        PlistRoot* before = PlistRoot::open(0);
        require(before != nullptr);
        const e2d::__Dictionary* last = PlistRoot::getLastEntry(before->getLogArray());
        duplicate = last && LogArrayData::toInt(LogArrayData::getKind(last)) != 2 &&
                    LogArrayData::toInt(LogArrayData::getConversationId(last)) == 10 &&
                    LogArrayData::toInt(LogArrayData::getMessageId(last)) == 4;
        require(!before->isChanged());
        before->release();
    }

    require(ConversationLogPlist::logLine(10, 4, speaker, text));
    require(ConversationLogPlist::logAnswer(3, text));

    PlistRoot* after = PlistRoot::open(0);
    require(after != nullptr);
    e2d::__Array* entries = after->getLogArray();
    require(entries && entries->count() >= 1);
    const e2d::__Dictionary* answer = PlistRoot::getLastEntry(entries);
    require(textOf(LogArrayData::getKind(answer)) == "2");
    require(textOf(LogArrayData::getMessageText(answer)) == e2d::plist::storedText(text));
    if (entries->count() >= 2)
    {
        const e2d::__Dictionary* line = PlistRoot::getEntry(entries, static_cast<int>(entries->count() - 2));
        if (line && !duplicate)
        {
            require(textOf(LogArrayData::getKind(line)) == "1");
            require(LogArrayData::toInt(LogArrayData::getConversationId(line)) == 10);
            require(LogArrayData::toInt(LogArrayData::getMessageId(line)) == 4);
            require(textOf(LogArrayData::getCharacter(line)) == e2d::plist::storedText(speaker));
            require(textOf(LogArrayData::getMessageText(line)) == e2d::plist::storedText(text));
        }
    }
    require(!after->isChanged());
    after->release();
    game_fuzz::World::drainPool();
    return 0;
}
