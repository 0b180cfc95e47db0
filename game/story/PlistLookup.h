#pragma once

#include <string>

namespace e2d {
class __Array;
class __Dictionary;
class __String;
} // namespace e2d

// Typed look-ups in a dictionary read from a property list: the object under the key when it is
// of the kind asked for, else null (an empty key, a null dictionary and another kind included).

e2d::__String* getStringForKey(const e2d::__Dictionary* dictionary, const std::string& key);
/** The characters of the text under the key, or "" when there is none. */
std::string getTextForKey(const e2d::__Dictionary* dictionary, const std::string& key);
e2d::__Array* getArrayForKey(const e2d::__Dictionary* dictionary, const std::string& key);
e2d::__Dictionary* getDictionaryForKey(const e2d::__Dictionary* dictionary, const std::string& key);
