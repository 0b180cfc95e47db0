#pragma once

#include <string>

#include "foundation/base/Ref.h"

namespace e2d {
class __Array;
class __Dictionary;
} // namespace e2d

/**
 * The scenario of one act: "act%d.plist" for the common acts, "act_<route word>/act%d.plist" and
 * "act_<route word>/act%d_<branch>.plist" for the route chapters, found through the file
 * layer's search paths. Its "CONVERSATION" dictionary maps a conversation id in plain decimal to
 * the conversation's lines, each a dictionary of text fields ("CHARA", "MESSAGE", "SE",
 * "SHADOW", "IMAGE1" to "IMAGE3"). The file is read once; the lists and lines handed out stay
 * valid while the reader lives.
 */
namespace StageList {

class PlistRoot : public e2d::Ref
{
public:
    /** The common act's reader, autoreleased; null when the file is missing or has no
     *  "CONVERSATION" dictionary. */
    static PlistRoot* create(int act);
    /** The route chapter's reader; an empty branch selects the file without branch. */
    static PlistRoot* create(int route, int act, const std::string& branch);

    /** "act%d.plist". */
    static std::string fileName(int act);
    /** "act_%s/act%d_%s.plist", or "act_%s/act%d.plist" for an empty branch. */
    static std::string fileName(int route, int act, const std::string& branch);
    /** "Horus", "Medjed", "Anubis" for routes 1 to 3, else "". */
    static const char* routeWord(int route);
    /** A branch comes from the save records into a path: only letters, digits and '_', at most
     *  8 of them (empty included). */
    static bool isValidBranch(const std::string& branch);

    bool init(int act);
    /** Refuses a branch that `isValidBranch` rejects, with one log line. */
    bool init(int route, int act, const std::string& branch);
    /** Reads the file and keeps its "CONVERSATION" dictionary. */
    bool load(const std::string& path);

    /** The lines of the conversation, or null (an unknown or empty id, or not a list). */
    e2d::__Array* getConversation(const char* id) const;
    e2d::__Array* getConversation(const std::string& id) const;

    virtual e2d::__Dictionary* getConversationDictionary() const { return _conversations; }
    /** 0 until a file has loaded. */
    virtual int getAct() const { return _act; }
    /** -1 until a route file has loaded. */
    virtual int getRoute() const { return _route; }
    virtual std::string getBranch() const { return _branch; }

protected:
    PlistRoot() = default;
    ~PlistRoot() override;

private:
    e2d::__Dictionary* _conversations = nullptr;
    int _act = 0;
    int _route = -1;
    std::string _branch;
};

/** The line at the index of a conversation's list; null outside the list. */
e2d::__Dictionary* getEntry(e2d::__Array* lines, int index);
/** The line's text fields; empty when missing or not text. */
std::string getChara(const e2d::__Dictionary* line);
std::string getMessage(const e2d::__Dictionary* line);
std::string getSE(const e2d::__Dictionary* line);
/** "SHADOW": false when missing, "", "0" or "false"; true for any other text. */
bool getShadow(const e2d::__Dictionary* line);
/** The field's leading decimal integer (0 when it has none); -1 when missing or not text. */
int getImage(const e2d::__Dictionary* line, const std::string& key);
int getImage1(const e2d::__Dictionary* line);
int getImage2(const e2d::__Dictionary* line);
int getImage3(const e2d::__Dictionary* line);

} // namespace StageList
