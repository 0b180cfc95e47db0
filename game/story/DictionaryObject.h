#pragma once

#include "foundation/base/__Dictionary.h"

/** A string-keyed dictionary with a plain factory, the base of the backlog's entries. */
class DictionaryObject : public e2d::__Dictionary
{
public:
    /** A new empty dictionary, autoreleased. */
    static DictionaryObject* create();
    ~DictionaryObject() override;

protected:
    DictionaryObject() = default;
};
