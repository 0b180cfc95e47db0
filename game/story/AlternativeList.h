#pragma once

#include <string>

#include "foundation/base/Ref.h"

namespace e2d {
class __Array;
class __Dictionary;
} // namespace e2d

/**
 * The questions of one act from "alternative.plist": the root maps "act%d" to the act's
 * questions, a question's sub-index in decimal text to its answers in the order shown, and each
 * answer holds "TEXT", "CHARACTER" (whose affection it raises) and "POINT". The file is read again
 * on each creation; the reader keeps only its act's dictionary.
 */
namespace AlternativeList {

class PlistRoot : public e2d::Ref
{
public:
    /** Autoreleased; null when the file or the act's entry is missing. */
    static PlistRoot* create(int act);

    virtual bool init(int act);
    virtual e2d::__Dictionary* getActDictionary() const { return _actDictionary; }
    virtual int getAct() const { return _act; }

    /** The answers of the question, or null (an empty or unknown key, or not a list). Keys are
     *  compared as text: "01" is not "1". */
    e2d::__Array* getQuestion(const std::string& subIndex) const;

protected:
    PlistRoot() = default;
    ~PlistRoot() override;

private:
    e2d::__Dictionary* _actDictionary = nullptr;
    int _act = 0;
};

/** The answer at the index (from 0), or null past the end. */
e2d::__Dictionary* getChoice(e2d::__Array* question, int index);
/** "TEXT", or "" when missing. */
std::string getText(const e2d::__Dictionary* choice);
/** "CHARACTER", or "" when missing. */
std::string getCharacter(const e2d::__Dictionary* choice);
/** "POINT" read as atoi reads it (an integer or decimal text in the file alike); -1 when
 *  missing. */
int getPoint(const e2d::__Dictionary* choice);

} // namespace AlternativeList
