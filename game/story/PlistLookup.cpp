/*
 * Provides the shared typed look-up behind the getters. Each getter checks the dictionary and key,
 * fetches the object and keeps it only when dynamic_cast accepts the kind asked for.
 */
#include "story/PlistLookup.h"

#include "foundation/base/__Array.h"
#include "foundation/base/__Dictionary.h"
#include "foundation/base/__String.h"

namespace {

template <typename T>
T* objectOfKind(const e2d::__Dictionary* dictionary, const std::string& key)
{
    // An empty key is refused before the dictionary is asked.
    if (!dictionary || key.empty())
        return nullptr;
    return dynamic_cast<T*>(dictionary->objectForKey(key));
}

} // namespace

e2d::__String* getStringForKey(const e2d::__Dictionary* dictionary, const std::string& key)
{
    return objectOfKind<e2d::__String>(dictionary, key);
}

std::string getTextForKey(const e2d::__Dictionary* dictionary, const std::string& key)
{
    const e2d::__String* text = getStringForKey(dictionary, key);
    // The characters are copied out, so the result outlives the dictionary. A missing value or one
    // of another kind gives an empty string.
    return text ? text->_string : std::string();
}

e2d::__Array* getArrayForKey(const e2d::__Dictionary* dictionary, const std::string& key)
{
    return objectOfKind<e2d::__Array>(dictionary, key);
}

e2d::__Dictionary* getDictionaryForKey(const e2d::__Dictionary* dictionary, const std::string& key)
{
    return objectOfKind<e2d::__Dictionary>(dictionary, key);
}
