/*
 * Reads one act's scenario plist and hands out its conversations and the text fields of their
 * lines. Each create allocates a reader and runs the matching init, which checks the branch,
 * builds the file name and calls load. The reader comes back autoreleased, or null on any failure.
 * load keeps a retained reference to the file's "CONVERSATION" dictionary, which the destructor
 * releases. The free functions read single lines through the plist lookup helpers.
 */
#include "story/StageList.h"

#include <charconv>
#include <new>

#include "foundation/base/Log.h"
#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "foundation/base/__String.h"
#include "story/LogText.h"
#include "story/PlistLookup.h"

namespace StageList {

namespace {

// The limit isValidBranch enforces; the refusal's log text repeats the 8, so both change together.
constexpr size_t kMaxBranchLength = 8;

// A failed allocation gives null. A failed init releases the reader's only reference. A success is
// autoreleased, so a caller that keeps the reader must retain it.
template <typename Init>
PlistRoot* createWith(PlistRoot* reader, Init init)
{
    if (!reader)
        return nullptr;
    if (!init(reader))
    {
        reader->release();
        return nullptr;
    }
    reader->autorelease();
    return reader;
}

} // namespace

PlistRoot* PlistRoot::create(int act)
{
    return createWith(new (std::nothrow) PlistRoot(),
                      [act](PlistRoot* reader) { return reader->init(act); });
}

PlistRoot* PlistRoot::create(int route, int act, const std::string& branch)
{
    // The lambda captures route, act and branch by reference; createWith calls it before
    // returning, while they still exist.
    return createWith(new (std::nothrow) PlistRoot(),
                      [&](PlistRoot* reader) { return reader->init(route, act, branch); });
}

PlistRoot::~PlistRoot()
{
    if (_conversations)
        _conversations->release();
    _conversations = nullptr;
    _act = 0;
    _route = -1;
    _branch.clear();
}

std::string PlistRoot::fileName(int act)
{
    return "act" + std::to_string(act) + ".plist";
}

std::string PlistRoot::fileName(int route, int act, const std::string& branch)
{
    // Example: route 2, act 5, branch "b" gives "act_Medjed/act5_b.plist"; an unknown route such
    // as 7 gives "act_/act5_b.plist".
    std::string name = std::string("act_") + routeWord(route) + "/act" + std::to_string(act);
    if (!branch.empty())
        name += "_" + branch;
    return name + ".plist";
}

const char* PlistRoot::routeWord(int route)
{
    switch (route)
    {
    case 1: return "Horus";
    case 2: return "Medjed";
    case 3: return "Anubis";
    default: return "";
    }
}

bool PlistRoot::isValidBranch(const std::string& branch)
{
    // Runs before the name is built, so '/' and '.' never reach the path; the empty branch passes.
    if (branch.size() > kMaxBranchLength)
        return false;
    for (const char c : branch)
    {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool PlistRoot::init(int act)
{
    if (!load(fileName(act)))
        return false;
    _act = act;
    return true;
}

bool PlistRoot::init(int route, int act, const std::string& branch)
{
    if (!isValidBranch(branch))
    {
        e2d::log("StageList: refused the branch %s of act %d: only letters, digits and '_', "
                 "at most 8",
                 LogText::quoted(branch).c_str(), act);
        return false;
    }
    if (!load(fileName(route, act, branch)))
        return false;
    // The fields are set only after a successful load, so a failed init leaves them at 0, -1 and
    // "".
    _act = act;
    _route = route;
    _branch = branch;
    return true;
}

bool PlistRoot::load(const std::string& path)
{
    e2d::__Dictionary* root = e2d::__Dictionary::createWithContentsOfFile(path.c_str());
    e2d::__Dictionary* conversations = getDictionaryForKey(root, "CONVERSATION");
    // Without a "CONVERSATION" dictionary the result is false and any dictionary kept earlier
    // stays in place.
    if (!conversations)
        return false;
    conversations->retain();
    if (_conversations)
        _conversations->release();
    _conversations = conversations;
    return true;
}

e2d::__Array* PlistRoot::getConversation(const char* id) const
{
    // A null id gives null here; the string overload passes every id on to the lookup.
    return id ? getArrayForKey(_conversations, id) : nullptr;
}

e2d::__Array* PlistRoot::getConversation(const std::string& id) const
{
    return getArrayForKey(_conversations, id);
}

e2d::__Dictionary* getEntry(e2d::__Array* lines, int index)
{
    // Example: for a list of 3 lines, indices -1 and 3 give null. An element that is not a
    // dictionary also gives null, through the cast.
    if (!lines || index < 0 || index >= lines->count())
        return nullptr;
    return dynamic_cast<e2d::__Dictionary*>(lines->getObjectAtIndex(index));
}

std::string getChara(const e2d::__Dictionary* line)
{
    return getTextForKey(line, "CHARA");
}

std::string getMessage(const e2d::__Dictionary* line)
{
    return getTextForKey(line, "MESSAGE");
}

std::string getSE(const e2d::__Dictionary* line)
{
    return getTextForKey(line, "SE");
}

bool getShadow(const e2d::__Dictionary* line)
{
    const e2d::__String* text = getStringForKey(line, "SHADOW");
    return text && text->boolValue();
}

int getImage(const e2d::__Dictionary* line, const std::string& key)
{
    const e2d::__String* text = getStringForKey(line, key);
    if (!text)
        return -1;
    const std::string& s = text->_string;
    int value = 0;
    const std::from_chars_result r = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars takes an optional minus and leading digits, with no '+' or space. So "12a" gives
    // 12, while "", " 7", "+7", "x" and an out-of-range number all give 0.
    return r.ec == std::errc() ? value : 0;
}

int getImage1(const e2d::__Dictionary* line)
{
    return getImage(line, "IMAGE1");
}

int getImage2(const e2d::__Dictionary* line)
{
    return getImage(line, "IMAGE2");
}

int getImage3(const e2d::__Dictionary* line)
{
    return getImage(line, "IMAGE3");
}

} // namespace StageList
