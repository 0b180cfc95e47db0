/*
 * Reads one act's questions from the plist into a retained dictionary. Free functions pick an
 * answer from a question and read its fields, each falling back to a default when something is
 * missing.
 */
#include "story/AlternativeList.h"

#include <new>

#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "foundation/base/__String.h"
#include "story/PlistLookup.h"

namespace AlternativeList {

namespace {

const char* const kFileName = "alternative.plist";

} // namespace

PlistRoot* PlistRoot::create(int act)
{
    PlistRoot* reader = new (std::nothrow) PlistRoot();
    if (!reader)
        return nullptr;
    // A failed init releases the only reference, so the half-built reader is destroyed rather than
    // autoreleased.
    if (!reader->init(act))
    {
        reader->release();
        return nullptr;
    }
    reader->autorelease();
    return reader;
}

PlistRoot::~PlistRoot()
{
    if (_actDictionary)
        _actDictionary->release();
}

bool PlistRoot::init(int act)
{
    _act = act;
    e2d::__Dictionary* root = e2d::__Dictionary::createWithContentsOfFile(kFileName);
    // Act 3 looks up the key "act3".
    e2d::__Dictionary* questions = getDictionaryForKey(root, "act" + std::to_string(act));
    if (!questions)
        return false;
    // Retained because the reader outlives the dictionary read from the file; a repeated init
    // releases the previous act's dictionary.
    questions->retain();
    if (_actDictionary)
        _actDictionary->release();
    _actDictionary = questions;
    return true;
}

e2d::__Array* PlistRoot::getQuestion(const std::string& subIndex) const
{
    return getArrayForKey(_actDictionary, subIndex);
}

e2d::__Dictionary* getChoice(e2d::__Array* question, int index)
{
    // A null question or an index outside it gives null, and so does an entry that is not a
    // dictionary, through dynamic_cast.
    if (!question || index < 0 || index >= question->count())
        return nullptr;
    return dynamic_cast<e2d::__Dictionary*>(question->getObjectAtIndex(index));
}

std::string getText(const e2d::__Dictionary* choice)
{
    return getTextForKey(choice, "TEXT");
}

std::string getCharacter(const e2d::__Dictionary* choice)
{
    return getTextForKey(choice, "CHARACTER");
}

int getPoint(const e2d::__Dictionary* choice)
{
    const e2d::__String* text = getStringForKey(choice, "POINT");
    return text ? text->intValue() : -1;
}

} // namespace AlternativeList
