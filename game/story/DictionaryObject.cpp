/*
 * Makes the base dictionary for backlog entries: `create` allocates without throwing, autoreleases
 * on success and returns null when allocation fails.
 */
#include "story/DictionaryObject.h"

#include <new>

DictionaryObject* DictionaryObject::create()
{
    DictionaryObject* dictionary = new (std::nothrow) DictionaryObject();
    if (dictionary)
        dictionary->autorelease();
    return dictionary;
}

DictionaryObject::~DictionaryObject() = default;
