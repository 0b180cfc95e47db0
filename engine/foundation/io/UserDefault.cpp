#include "foundation/io/UserDefault.h"

#include "foundation/io/AtomicFile.h"
#include "foundation/io/Plist.h"
#include "foundation/math/MathUtil.h"
#include "foundation/io/XdgPaths.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>
#include <vector>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace e2d {

namespace {

const char* const kStoreFileName = "UserDefaults.plist";
const char* const kLegacyFileName = "UserDefault.xml";

UserDefault* s_instance = nullptr;
// Tells a batch guard whether the store it opened its batch on is still the current one.
uint64_t s_generation = 0;
std::string s_xmlFilePath;
bool s_xmlFilePathFixed = false;

/** One diagnostic line on standard error, written in one piece. */
void logLine(const std::string& text)
{
    std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void logNullKey(const char* operation)
{
    logLine(std::string("UserDefault: ") + operation + " with a null key; ignored");
}

// ---- Text conversions of the phone's store (number and string readings of a value) ----

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* skipBlanks(const char* s)
{
    while (isBlank(*s))
        ++s;
    return s;
}

/** True when the text starts, after blanks, a sign and zeros, with Y, y, T, t or 1-9. */
bool textToBool(const char* s)
{
    s = skipBlanks(s);
    if (*s == '+' || *s == '-')
        ++s;
    while (*s == '0')
        ++s;
    return *s == 'Y' || *s == 'y' || *s == 'T' || *s == 't' || (*s >= '1' && *s <= '9');
}

/** The leading decimal integer, saturated to the int range; 0 without digits. */
int textToInt(const char* s)
{
    s = skipBlanks(s);
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    int64_t value = 0;
    for (; isDigit(*s); ++s)
    {
        value = value * 10 + (*s - '0');
        if (value > limit)
        {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

/** The leading decimal number, whatever the process locale; 0 without one. */
double textToDouble(const char* s)
{
    s = skipBlanks(s);
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (!isDigit(*s) && !(*s == '.' && isDigit(s[1])))
        return 0.0;
    double value = 0.0;
    const std::from_chars_result r =
        std::from_chars(s, s + std::strlen(s), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: saturate the way strtod does.
        bool negativeExponent = false;
        for (const char* p = s; p < r.ptr; ++p)
            if ((*p == 'e' || *p == 'E') && p + 1 < r.ptr && p[1] == '-')
                negativeExponent = true;
        value = negativeExponent ? 0.0 : HUGE_VAL;
    }
    else if (r.ec != std::errc())
    {
        value = 0.0;
    }
    return negative ? -value : value;
}

std::string doubleToText(double d)
{
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), d);
    return std::string(buf, r.ptr);
}

bool isNumber(Value::Type t)
{
    return t == Value::Type::BYTE || t == Value::Type::INTEGER || t == Value::Type::BOOLEAN;
}

bool isReal(Value::Type t)
{
    return t == Value::Type::FLOAT || t == Value::Type::DOUBLE;
}

// Containers (from a foreign file) have no reading as a scalar: they answer with the default.

bool boolOf(const Value& v, bool defaultValue)
{
    const Value::Type t = v.getType();
    if (isNumber(t))
        return v.asInt() != 0;
    if (isReal(t))
        return v.asDouble() != 0.0;
    if (t == Value::Type::STRING)
        return textToBool(v.asString().c_str());
    return defaultValue;
}

int intOf(const Value& v, int defaultValue)
{
    const Value::Type t = v.getType();
    if (isNumber(t))
        return v.asInt();
    if (isReal(t))
        return saturatedInt(v.asDouble());
    if (t == Value::Type::STRING)
        return textToInt(v.asString().c_str());
    return defaultValue;
}

double doubleOf(const Value& v, double defaultValue)
{
    const Value::Type t = v.getType();
    if (isNumber(t))
        return v.asInt();
    if (isReal(t))
        return v.asDouble();
    if (t == Value::Type::STRING)
        return textToDouble(v.asString().c_str());
    return defaultValue;
}

std::string stringOf(const Value& v, const std::string& defaultValue)
{
    const Value::Type t = v.getType();
    if (t == Value::Type::STRING)
        return v.asString();
    if (t == Value::Type::BOOLEAN)
        return v.asInt() != 0 ? "1" : "0";
    if (isNumber(t))
        return std::to_string(v.asInt());
    if (isReal(t))
        return doubleToText(v.asDouble());
    return defaultValue;
}

/** Equal kind and equal content, so that setting a value again is not a change. */
bool sameValue(const Value& a, const Value& b)
{
    const Value::Type t = a.getType();
    if (t != b.getType())
        return false;
    if (isNumber(t))
        return a.asInt() == b.asInt();
    if (isReal(t))
    {
        const double x = a.asDouble(), y = b.asDouble();
        return std::memcmp(&x, &y, sizeof(x)) == 0;
    }
    if (t == Value::Type::STRING)
        return a.asString() == b.asString();
    return false;
}

/** Sets the unreadable legacy file aside, with one line. */
void setLegacyAside(const std::string& path, int readErr)
{
    std::string note;
    if (setAsideUnreadable(path, readErr, note))
        logLine("UserDefault: " + note);
    else
        logLine("UserDefault: " + note + "; it is not read again");
}

} // namespace

// ---- The legacy XML file ----

/** The legacy document, parsed once, and its elements by name (the first of each name, as a
 *  walk in document order finds it, that the store has not taken over). */
struct UserDefault::Legacy
{
    XMLDocument doc;
    std::unordered_map<std::string, XMLElement*> elements;
    /** Elements whose keys the store took over, in the order taken: they stay in the file until
     *  the store holds their keys on disk. Of each name they are the first ones of the file. */
    std::vector<XMLElement*> taken;
    /** Set while the file holds elements the document no longer does (its rewrite failed): the
     *  rewrite is tried again, and the file is not deleted as empty meanwhile. */
    bool unsaved = false;
    /** A rewrite that keeps failing (a read-only cache folder) is said once, with its reason. */
    WriteFailureState writes;

    XMLElement* find(const std::string& key) const
    {
        const auto it = elements.find(key);
        return it == elements.end() ? nullptr : it->second;
    }

    bool empty() const { return elements.empty() && taken.empty() && !unsaved; }

    /** The element is no longer looked up: a later one of the same name is the one the next
     *  lookup finds. */
    void unindex(XMLElement* element)
    {
        const std::string name = element->Name();
        const auto it = elements.find(name);
        if (it == elements.end() || it->second != element)
            return;
        if (XMLElement* next = element->NextSiblingElement(name.c_str()))
            it->second = next;
        else
            elements.erase(it);
    }

    /** The store holds the element's key in memory now; the file keeps it until `release`. */
    void take(XMLElement* element)
    {
        unindex(element);
        taken.push_back(element);
    }

    /** Elements whose keys the store no longer holds (an undoing batch took them back) are
     *  looked up again, as they were before. */
    void returnUnheld(const ValueMap& held)
    {
        const auto unheld = [&held](XMLElement* element) { return held.count(element->Name()) == 0; };
        // Of each name the earliest comes last, and is the one looked up.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            if (unheld(*it))
                elements[(*it)->Name()] = *it;
        taken.erase(std::remove_if(taken.begin(), taken.end(), unheld), taken.end());
    }

    /** The store holds `held` on disk: the elements taken over leave the file, in one rewrite. */
    void release(const ValueMap& held)
    {
        returnUnheld(held);
        if (taken.empty() && !unsaved)
            return;
        for (XMLElement* element : taken)
            doc.DeleteNode(element);
        taken.clear();
        save();
    }

    /** Removes an element that holds no value, at once: nothing of it can be lost. */
    void remove(XMLElement* element)
    {
        unindex(element);
        doc.DeleteNode(element);
        save();
    }

    /** Saves the document over the legacy file, atomically so that a crash cannot lose the
     *  values that have not moved yet. A failed save leaves the file as it was, which loses
     *  nothing: the keys it still holds are the store's on disk, and win over it. */
    void save()
    {
        tinyxml2::XMLPrinter printer;
        doc.Print(&printer);
        const std::string& path = UserDefault::getXMLFilePath();
        if (writeFileAtomically(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)))
        {
            unsaved = false;
            if (writes.succeeded())
                logLine("UserDefault: " + path + " is rewritten again");
            return;
        }
        const int err = errno;
        unsaved = true;
        if (writes.failed())
            logLine("UserDefault: could not rewrite " + path + ": " + unwritableReason(err) +
                    "; the keys the store took over stay in it, and the store's values win over "
                    "them; the rewrite is tried again at the store's writes");
    }
};

UserDefault::Legacy* UserDefault::legacy()
{
    if (!_legacyRead)
    {
        _legacyRead = true;
        // Read and parsed once: a large file parsed on every read would cost every frame.
        if (isXMLFileExist())
        {
            const std::string& path = getXMLFilePath();
            // Bounded as every read of saved data: a huge file is no store, it goes aside unread.
            std::string text;
            const int readErr = readRegularFile(path, text);
            auto old = std::make_unique<Legacy>();
            if (!text.empty())
                old->doc.Parse(text.c_str(), text.size());
            if (XMLElement* root = text.empty() ? nullptr : old->doc.RootElement())
            {
                // A key the store holds has been taken over already: a rewrite of this file that
                // failed (a read-only cache folder), or a kill before it, left it behind, and the
                // store's value is the later one. It is let go, never taken over again. (Memory
                // is what the store's file holds here: every change looks at this file first.)
                load();
                const ValueMap& held = _root.asValueMap();
                for (XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
                {
                    if (held.count(e->Name()) != 0)
                        old->taken.push_back(e);
                    else
                        old->elements.emplace(e->Name(), e);
                }
                _legacy = std::move(old);
                if (_batchDepth == 0)
                    settleLegacy();
            }
            else
            {
                // Said once, and the file goes out of the way with its bytes kept.
                logLine(text.empty() ? "can not read xml file" : "read root node error");
                setLegacyAside(path, readErr);
            }
        }
    }
    // Every key has left it for good (or there never was one): the next lookup deletes the file.
    if (_legacy && _legacy->empty())
    {
        std::remove(getXMLFilePath().c_str());
        _legacy.reset();
    }
    return _legacy.get();
}

template <typename Adopt>
bool UserDefault::migrateLegacyKey(const char* key, Adopt adopt)
{
    Legacy* old = legacy();
    if (!old)
        return false;
    _lookupKey.assign(key);
    XMLElement* node = old->find(_lookupKey);
    if (!node)
        return false;
    const XMLNode* child = node->FirstChild();
    if (!child)
    {
        old->remove(node);
        return false;
    }
    const char* text = child->Value();
    adopt(text ? text : "");
    // Read from memory from now on: a write that keeps failing is not tried again at every read.
    // The legacy file lets the key go once the store holds it on disk.
    old->take(node);
    flush();
    return true;
}

void UserDefault::takeLegacyKey(const char* key)
{
    Legacy* old = legacy();
    if (!old)
        return;
    _lookupKey.assign(key);
    if (XMLElement* node = old->find(_lookupKey))
        old->take(node);
}

void UserDefault::settleLegacy()
{
    if (_legacy && (!_legacy->taken.empty() || _legacy->unsaved) && !_dirty && !_path.empty() &&
        !_writeBlocked)
        _legacy->release(_root.asValueMap());
}

// ---- Instance ----

UserDefault::UserDefault() = default;
UserDefault::~UserDefault() = default;

UserDefault* UserDefault::getInstance()
{
    initXMLFilePath();
    if (!s_instance)
    {
        s_instance = new UserDefault();
        ++s_generation;
    }
    return s_instance;
}

void UserDefault::destroyInstance()
{
    if (!s_instance)
        return;
    if (s_instance->_dirty)
    {
        if (s_instance->_batchDepth > 0)
            logLine("UserDefault: destroyed inside an open batch; its changes are not written");
        else
            s_instance->write();
    }
    else if (s_instance->_batchDepth == 0)
    {
        s_instance->settleLegacy();
    }
    delete s_instance;
    s_instance = nullptr;
}

void UserDefault::load()
{
    if (_loaded)
        return;
    _loaded = true;
    _root = ValueMap();

    const std::string dir = xdg::dataDirectory();
    if (dir.empty())
    {
        logLine("UserDefault: no data folder; values are kept in memory only");
        return;
    }
    _path = dir + kStoreFileName;
    // A kill inside a write leaves its temporary file behind; nothing of this process writes
    // into the folder before its store is loaded.
    if (const int removed = removeLeftoverTemporaries(dir))
        logLine("UserDefault: removed " + std::to_string(removed) +
                " temporary file(s) of interrupted writes from " + dir);

    std::string bytes;
    const int err = readRegularFile(_path, bytes);
    if (err == ENOENT)
        return;
    if (err == 0)
    {
        Value root = plist::read(bytes.data(), bytes.size());
        if (root.getType() == Value::Type::MAP)
        {
            _root = std::move(root);
            return;
        }
    }

    // A file over the read limit was not read at all: it goes aside like any damaged one.
    std::string note;
    if (setAsideUnreadable(_path, err, note))
    {
        logLine("UserDefault: " + note + "; starting empty");
    }
    else
    {
        _writeBlocked = true;
        logLine("UserDefault: " + note + "; starting empty, the file will not be overwritten");
    }
}

const Value* UserDefault::find(const char* key)
{
    load();
    const ValueMap& map = _root.asValueMap();
    _lookupKey.assign(key);
    const auto it = map.find(_lookupKey);
    return it == map.end() ? nullptr : &it->second;
}

void UserDefault::put(const char* key, Value&& value)
{
    load();
    ValueMap& map = _root.asValueMap();
    const auto it = map.find(key);
    if (it != map.end())
    {
        if (sameValue(it->second, value))
            return;
        it->second = std::move(value);
    }
    else
    {
        map.emplace(key, std::move(value));
    }
    _dirty = true;
    _tooLarge = false;
}

bool UserDefault::write(bool sayFailure)
{
    if (!writeOut())
    {
        // A write that keeps failing is tried again at every flush (every frame, on a full
        // disk): the log hears when it starts failing and when it works again, not each try.
        if (sayFailure && _writes.failed())
            logLine(_path.empty() || _writeBlocked
                        ? "UserDefault: changes not written: " + _lastFailure
                        : "UserDefault: could not write " + _lastFailure +
                              (_tooLarge ? "; the file keeps its last records" : std::string()) +
                              "; the changes stay for the next flush");
        return false;
    }
    if (_writes.succeeded())
        logLine("UserDefault: " + _path + " is written again");
    return true;
}

bool UserDefault::writeOut()
{
    if (_path.empty() || _writeBlocked)
    {
        _lastFailure = _path.empty() ? std::string("no data folder") : _path + " is unreadable and was kept";
        return false;
    }
    // Refused for its size, and unchanged since: refused again, without writing it all out.
    if (_tooLarge)
        return false;
    const std::string xml = plist::writeXml(_root);
    // An empty text (a foreign value nested too deep to write) must not replace the file; nor
    // must one over the read limit, which the next start would set aside with every record.
    if (xml.empty() || !writeFileAtomically(_path, xml))
    {
        const int err = xml.empty() ? 0 : errno;
        _tooLarge = err == EFBIG;
        _lastFailure = _path + ": " + (err == 0 ? std::string("a value is nested too deep to be written")
                                                : unwritableReason(err));
        return false;
    }
    _dirty = false;
    settleLegacy();
    return true;
}

// ---- Reads ----

bool UserDefault::getBoolForKey(const char* key)
{
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    if (!key)
    {
        logNullKey("getBoolForKey");
        return defaultValue;
    }
    bool result = defaultValue;
    if (migrateLegacyKey(key, [&](const char* text) {
            result = std::strcmp(text, "true") == 0;
            put(key, Value(result));
        }))
        return result;
    const Value* v = find(key);
    return v ? boolOf(*v, defaultValue) : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    if (!key)
    {
        logNullKey("getIntegerForKey");
        return defaultValue;
    }
    int result = defaultValue;
    if (migrateLegacyKey(key, [&](const char* text) {
            result = textToInt(text);
            put(key, Value(result));
        }))
        return result;
    const Value* v = find(key);
    return v ? intOf(*v, defaultValue) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    if (!key)
    {
        logNullKey("getFloatForKey");
        return defaultValue;
    }
    float result = defaultValue;
    if (migrateLegacyKey(key, [&](const char* text) {
            result = static_cast<float>(textToDouble(text));
            put(key, Value(static_cast<double>(result)));
        }))
        return result;
    const Value* v = find(key);
    return v ? static_cast<float>(doubleOf(*v, defaultValue)) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    if (!key)
    {
        logNullKey("getDoubleForKey");
        return defaultValue;
    }
    double result = defaultValue;
    if (migrateLegacyKey(key, [&](const char* text) {
            result = textToDouble(text);
            put(key, Value(result));
        }))
        return result;
    const Value* v = find(key);
    return v ? doubleOf(*v, defaultValue) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    if (!key)
    {
        logNullKey("getStringForKey");
        return defaultValue;
    }
    std::string result = defaultValue;
    if (migrateLegacyKey(key, [&](const char* text) {
            result = text;
            put(key, Value(result));
        }))
        return result;
    const Value* v = find(key);
    return v ? stringOf(*v, defaultValue) : defaultValue;
}

// ---- Writes ----

void UserDefault::setBoolForKey(const char* key, bool value)
{
    if (!key)
    {
        logNullKey("setBoolForKey");
        return;
    }
    takeLegacyKey(key);
    put(key, Value(value));
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    if (!key)
    {
        logNullKey("setIntegerForKey");
        return;
    }
    takeLegacyKey(key);
    put(key, Value(value));
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    if (!key)
    {
        logNullKey("setFloatForKey");
        return;
    }
    takeLegacyKey(key);
    // Kept as a double: the file has one kind of real, and every float survives the widening.
    put(key, Value(static_cast<double>(value)));
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    if (!key)
    {
        logNullKey("setDoubleForKey");
        return;
    }
    takeLegacyKey(key);
    put(key, Value(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    if (!key)
    {
        logNullKey("setStringForKey");
        return;
    }
    takeLegacyKey(key);
    put(key, Value(value));
}

// ---- Writing through ----

void UserDefault::flush()
{
    if (_batchDepth > 0)
        return;
    if (_dirty)
        write();
    else
        settleLegacy();
}

void UserDefault::beginBatch()
{
    ++_batchDepth;
}

bool UserDefault::commitBatch()
{
    if (_batchDepth == 0)
    {
        logLine("UserDefault: commitBatch without an open batch");
        return false;
    }
    if (--_batchDepth > 0)
        return true;
    if (!_hasUndo)
    {
        if (_dirty)
            return write();
        settleLegacy();
        return true;
    }
    _hasUndo = false;
    bool written = true;
    if (_dirty)
    {
        // The writer that undoes says the failure in its own words, once: the store adds no line
        // of its own, neither for the failure nor for taking the changes back.
        written = write(false);
        if (!written)
            undo();
    }
    else
    {
        settleLegacy();
    }
    _undo.clear();
    return written;
}

void UserDefault::keepUndo()
{
    if (_batchDepth != 1 || _hasUndo)
        return;
    load();
    _undo = _root;
    _undoDirty = _dirty;
    _hasUndo = true;
}

void UserDefault::undo()
{
    _root = std::move(_undo);
    _tooLarge = false;
    // Keys taken over from the legacy file inside the batch are its values again.
    if (_legacy)
        _legacy->returnUnheld(_root.asValueMap());
    // A failed write leaves the file as it was: memory and file agree again as they did.
    _dirty = _undoDirty;
}

UserDefault::Batch::Batch(OnFailure onFailure) : _generation(0), _open(true)
{
    UserDefault* store = UserDefault::getInstance();
    store->beginBatch();
    if (onFailure == OnFailure::Undo)
        store->keepUndo();
    _generation = s_generation;
}

UserDefault::Batch::~Batch()
{
    commit();
}

bool UserDefault::Batch::commit()
{
    if (!_open)
        return false;
    _open = false;
    // The store may have been destroyed meanwhile; its successor has no batch of ours.
    if (!s_instance || s_generation != _generation)
        return false;
    return s_instance->commitBatch();
}

// ---- Legacy path ----

bool UserDefault::isXMLFileExist()
{
    const int fd = ::open(s_xmlFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void UserDefault::initXMLFilePath()
{
    if (s_xmlFilePathFixed)
        return;
    const std::string dir = xdg::cacheDirectory();
    // Without a cache folder there is no legacy file to look for.
    s_xmlFilePath = dir.empty() ? std::string() : dir + kLegacyFileName;
    s_xmlFilePathFixed = true;
}

const std::string& UserDefault::getXMLFilePath()
{
    return s_xmlFilePath;
}

void UserDefault::resetXMLFilePathForTesting()
{
    s_xmlFilePath.clear();
    s_xmlFilePathFixed = false;
}

void UserDefault::setSetAsideFailureForTesting(bool fail)
{
    e2d::setSetAsideFailureForTesting(fail ? EIO : 0);
}

} // namespace e2d
