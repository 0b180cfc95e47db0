#include "story/ConversationLogPlist.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

#include "core/base/Log.h"
#include "core/base/StringUtils.h"
#include "core/base/Value.h"
#include "core/base/__Array.h"
#include "core/base/__String.h"
#include "core/io/AtomicFile.h"
#include "core/io/FileUtils.h"
#include "core/io/Plist.h"
#include "story/PlistLookup.h"

namespace ConversationLogPlist {

namespace {

const char* const kLog = "LOG";
const char* const kKind = "KIND";
const char* const kMessageText = "MESSAGE_TEXT";
const char* const kCharacter = "CHARACTER";
const char* const kAlternativeId = "ALTERNATIVE_ID";
const char* const kConversationId = "CONVERSATIONID";
const char* const kStatus = "STATUS";
const char* const kMessageId = "MESSAGEID";

enum Kind
{
    kKindEmpty = 0,
    kKindLine = 1,
    kKindAnswer = 2,
};

void setText(e2d::__Dictionary* entry, const char* key, const std::string& text)
{
    if (!entry)
        return;
    e2d::__String* value = new (std::nothrow) e2d::__String(text);
    if (!value)
        return;
    entry->setObject(value, key);
    value->release();
}

void setNumber(e2d::__Dictionary* entry, const char* key, int number)
{
    setText(entry, key, e2d::StringUtils::toString(number));
}

int kindOf(const e2d::__Dictionary* entry)
{
    return LogArrayData::toInt(LogArrayData::getKind(entry));
}

/** A new autoreleased entry; the factories below fill it. */
template <typename Fill>
LogArrayData* makeEntry(LogArrayData* entry, Fill fill)
{
    if (!entry)
        return nullptr;
    entry->autorelease();
    fill(entry);
    return entry;
}

} // namespace

LogArrayData* LogArrayData::createEmpty()
{
    return makeEntry(new (std::nothrow) LogArrayData(), [](LogArrayData* entry) {
        setKind(entry, kKindEmpty);
        setMessageText(entry, std::string());
        setCharacter(entry, std::string());
        setAlternativeId(entry, 0);
        setConversationId(entry, 0);
        setStatus(entry, 0);
        setMessageId(entry, 0);
    });
}

LogArrayData* LogArrayData::createMessage(int kind, int conversationId, int messageId,
                                          const std::string& character, const std::string& text)
{
    return makeEntry(new (std::nothrow) LogArrayData(), [&](LogArrayData* entry) {
        setKind(entry, kind);
        setConversationId(entry, conversationId);
        setMessageId(entry, messageId);
        setCharacter(entry, character);
        setMessageText(entry, text);
    });
}

LogArrayData* LogArrayData::createAlternative(int kind, int alternativeId, const std::string& text)
{
    return makeEntry(new (std::nothrow) LogArrayData(), [&](LogArrayData* entry) {
        setKind(entry, kind);
        setAlternativeId(entry, alternativeId);
        setMessageText(entry, text);
    });
}

void LogArrayData::setKind(e2d::__Dictionary* entry, int kind)
{
    setNumber(entry, kKind, kind);
}

void LogArrayData::setConversationId(e2d::__Dictionary* entry, int conversationId)
{
    setNumber(entry, kConversationId, conversationId);
}

void LogArrayData::setMessageId(e2d::__Dictionary* entry, int messageId)
{
    setNumber(entry, kMessageId, messageId);
}

void LogArrayData::setStatus(e2d::__Dictionary* entry, int status)
{
    setNumber(entry, kStatus, status);
}

void LogArrayData::setAlternativeId(e2d::__Dictionary* entry, int alternativeId)
{
    setNumber(entry, kAlternativeId, alternativeId);
}

void LogArrayData::setCharacter(e2d::__Dictionary* entry, const std::string& character)
{
    setText(entry, kCharacter, e2d::plist::storedText(character));
}

void LogArrayData::setMessageText(e2d::__Dictionary* entry, const std::string& text)
{
    setText(entry, kMessageText, e2d::plist::storedText(text));
}

e2d::__String* LogArrayData::getKind(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kKind);
}

e2d::__String* LogArrayData::getConversationId(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kConversationId);
}

e2d::__String* LogArrayData::getMessageId(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kMessageId);
}

e2d::__String* LogArrayData::getCharacter(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kCharacter);
}

e2d::__String* LogArrayData::getMessageText(const e2d::__Dictionary* entry)
{
    return getStringForKey(entry, kMessageText);
}

int LogArrayData::toInt(const e2d::__String* text)
{
    return text ? text->intValue() : 0;
}

std::string LogArrayData::toText(const e2d::__String* text)
{
    return text ? text->_string : std::string();
}

// ---- PlistRoot ----

PlistRoot* PlistRoot::open(int slot)
{
    PlistRoot* log = new (std::nothrow) PlistRoot();
    if (!log)
        return nullptr;
    if (!log->init(slot))
    {
        log->release();
        return nullptr;
    }
    return log;
}

PlistRoot* PlistRoot::create(int slot)
{
    PlistRoot* log = open(slot);
    if (log)
        log->autorelease();
    return log;
}

PlistRoot::~PlistRoot()
{
    if (!_root)
        return;
    const std::string text = getText();
    // A write of these very entries that just failed is not tried (and logged) a second time.
    if (text != _savedText && text != _failedText && writeText(_slot, text))
        _savedText = text;
    _root->release();
    _root = nullptr;
}

std::string PlistRoot::getFilePath(int slot)
{
    e2d::FileUtils* files = e2d::FileUtils::getInstance();
    const std::string folder = files ? files->getWritablePath() : std::string();
    if (folder.empty())
        return std::string();
    return folder + "conversationLog_" + e2d::StringUtils::toString(slot) + ".plist";
}

bool PlistRoot::removeFile(int slot)
{
    const std::string path = getFilePath(slot);
    if (path.empty())
        return true;
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    e2d::log("ConversationLogPlist: could not delete %s (%s)", path.c_str(), std::strerror(errno));
    return false;
}

bool PlistRoot::init(int slot)
{
    _slot = slot;
    const std::string path = getFilePath(slot);
    if (path.empty())
    {
        e2d::log("ConversationLogPlist: no writable folder; the backlog of slot %d is not kept", slot);
        return false;
    }

    std::string bytes;
    const int err = e2d::readRegularFile(path, bytes);
    if (err == 0)
    {
        const e2d::Value contents = e2d::plist::read(bytes.data(), bytes.size());
        const e2d::ValueMap& map = contents.asValueMap();
        const auto log = map.find(kLog);
        if (contents.getType() == e2d::Value::Type::MAP && log != map.end() &&
            log->second.getType() == e2d::Value::Type::VECTOR)
        {
            _root = e2d::__Dictionary::createFromValueMap(map);
            if (!_root)
                return false;
            _savedText = getText();
            return true;
        }
    }
    if (err != ENOENT)
    {
        std::string aside;
        int asideErr = 0;
        if (!e2d::setFileAside(path, aside, asideErr))
        {
            e2d::log("ConversationLogPlist: %s is unreadable and could not be set aside (%s); it "
                     "is kept and the backlog is not opened",
                     path.c_str(), std::strerror(asideErr));
            return false;
        }
        e2d::log("ConversationLogPlist: %s is unreadable; set aside as %s; a new backlog takes "
                 "its place",
                 path.c_str(), aside.c_str());
    }

    _root = newRoot();
    if (!_root)
        return false;
    const std::string text = getText();
    if (!writeText(slot, text))
        return false;
    _savedText = text;
    return true;
}

e2d::__Dictionary* PlistRoot::newRoot()
{
    DictionaryObject* root = DictionaryObject::create();
    e2d::__Array* entries = e2d::__Array::create();
    LogArrayData* placeholder = LogArrayData::createEmpty();
    if (!root || !entries || !placeholder)
        return nullptr;
    entries->addObject(placeholder);
    root->setObject(entries, kLog);
    root->retain();
    return root;
}

std::string PlistRoot::newFileText()
{
    e2d::__Dictionary* root = newRoot();
    if (!root)
        return std::string();
    const std::string text = e2d::plist::writeXml(e2d::Value(root->toValueMap()));
    root->release();
    return text;
}

void PlistRoot::setSlot(int slot)
{
    if (slot == _slot)
        return;
    _slot = slot;
    // Nothing is known of the new slot's file: the release writes this object's entries there.
    _savedText.clear();
}

std::string PlistRoot::getText() const
{
    return _root ? e2d::plist::writeXml(e2d::Value(_root->toValueMap())) : std::string();
}

bool PlistRoot::writeText(int slot, const std::string& text) const
{
    const std::string path = getFilePath(slot);
    if (path.empty() || text.empty() || !e2d::writeFileAtomically(path, text))
    {
        e2d::log("ConversationLogPlist: could not write the backlog of slot %d%s%s; the old file "
                 "is kept",
                 slot, path.empty() ? "" : " to ", path.c_str());
        return false;
    }
    return true;
}

bool PlistRoot::save()
{
    if (!_root)
        return false;
    const std::string text = getText();
    if (!writeText(_slot, text))
    {
        _failedText = text;
        return false;
    }
    _savedText = text;
    return true;
}

bool PlistRoot::saveAs(int slot)
{
    if (!_root)
        return false;
    const std::string text = getText();
    if (!writeText(slot, text))
        return false;
    if (slot == _slot)
        _savedText = text;
    return true;
}

bool PlistRoot::isChanged() const
{
    return _root && getText() != _savedText;
}

e2d::__Array* PlistRoot::getLogArray() const
{
    return getArrayForKey(_root, kLog);
}

e2d::__Dictionary* PlistRoot::getEntry(e2d::__Array* log, int index)
{
    if (!log || index < 0 || index >= log->count())
        return nullptr;
    return dynamic_cast<e2d::__Dictionary*>(log->getObjectAtIndex(index));
}

e2d::__Dictionary* PlistRoot::getLastEntry(e2d::__Array* log)
{
    return log ? getEntry(log, static_cast<int>(log->count() - 1)) : nullptr;
}

void PlistRoot::appendMessage(e2d::__Array* log, int kind, int conversationId, int messageId,
                              const std::string& character, const std::string& text)
{
    if (log)
        log->addObject(LogArrayData::createMessage(kind, conversationId, messageId, character, text));
}

void PlistRoot::appendAlternative(e2d::__Array* log, int kind, int alternativeId,
                                  const std::string& text)
{
    if (log)
        log->addObject(LogArrayData::createAlternative(kind, alternativeId, text));
}

// ---- The game layer's two write rules ----

bool logLine(int conversationId, int messageIndex, const std::string& speaker,
             const std::string& text)
{
    PlistRoot* log = PlistRoot::open(0);
    if (!log)
        return false;
    e2d::__Array* entries = log->getLogArray();
    e2d::__Dictionary* last = PlistRoot::getLastEntry(entries);
    bool ok = true;
    if (last && kindOf(last) != kKindAnswer &&
        LogArrayData::toInt(LogArrayData::getConversationId(last)) == conversationId &&
        LogArrayData::toInt(LogArrayData::getMessageId(last)) == messageIndex)
    {
        // Already the last entry: a resumed line is shown again but logged once.
    }
    else
    {
        if (last && kindOf(last) == kKindEmpty)
        {
            LogArrayData::setKind(last, kKindLine);
            LogArrayData::setConversationId(last, conversationId);
            LogArrayData::setMessageId(last, messageIndex);
            LogArrayData::setCharacter(last, speaker);
            LogArrayData::setMessageText(last, text);
        }
        else
        {
            PlistRoot::appendMessage(entries, kKindLine, conversationId, messageIndex, speaker, text);
        }
        ok = log->save();
    }
    log->release();
    return ok;
}

bool logAnswer(int subIndex, const std::string& text)
{
    PlistRoot* log = PlistRoot::open(0);
    if (!log)
        return false;
    e2d::__Array* entries = log->getLogArray();
    e2d::__Dictionary* last = PlistRoot::getLastEntry(entries);
    if (last && kindOf(last) == kKindEmpty)
    {
        LogArrayData::setKind(last, kKindAnswer);
        LogArrayData::setAlternativeId(last, subIndex);
        LogArrayData::setMessageText(last, text);
    }
    else
    {
        PlistRoot::appendAlternative(entries, kKindAnswer, subIndex, text);
    }
    const bool ok = log->save();
    log->release();
    return ok;
}

} // namespace ConversationLogPlist
