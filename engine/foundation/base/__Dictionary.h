#pragma once

#include <cstdint>
#include <string>

#include <uthash.h>

#include "foundation/base/DataVisitor.h"
#include "foundation/base/Ref.h"
#include "foundation/base/Value.h"

namespace e2d {

class __Dictionary;

/** One stored object of a __Dictionary, under its whole string key or its integer key. */
class DictElement
{
public:
    /** Empty for an integer-keyed element. */
    const char* getStrKey() const { return _strKey.c_str(); }
    /** 0 for a string-keyed element. */
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }
    /** The element inserted after this one, or null. */
    DictElement* next() const { return static_cast<DictElement*>(hh.next); }

private:
    friend class __Dictionary;

    DictElement(const std::string& key, Ref* object) : _strKey(key), _object(object) {}
    DictElement(intptr_t key, Ref* object) : _intKey(key), _object(object) {}

    std::string _strKey;
    intptr_t _intKey = 0;
    Ref* _object = nullptr;

public:
    // uthash reaches the handle by name; it is not for callers.
    UT_hash_handle hh;
};

/**
 * A reference-counted dictionary of retained objects under string keys or integer keys (one kind
 * per dictionary, fixed by the first insertion). Walks go in insertion order. It reads itself
 * from and writes itself to property-list files, where every number and boolean becomes text.
 */
class __Dictionary : public Ref, public Clonable
{
public:
    enum class DictType
    {
        UNKNOWN = 0,
        STR_KEY = 1,
        INT_KEY = 2
    };

    /** An empty dictionary, autoreleased. */
    static __Dictionary* create();
    /** The property list at the file name (resolved through the file layer) as a dictionary;
     *  autoreleased, empty when the file is missing or unreadable. */
    static __Dictionary* createWithContentsOfFile(const char* fileName);
    /** The same, not autoreleased: the caller holds the only reference. */
    static __Dictionary* createWithContentsOfFileThreadSafe(const char* fileName);

    __Dictionary() = default;
    virtual ~__Dictionary();
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased dictionary with a clone of each object under the same key; objects
     *  that cannot be cloned are left out. */
    virtual __Dictionary* clone() const override;

    /** Stores the object under the key (retained). Storing another object under a present key
     *  releases the old one and moves the key to the end of the order; the same object again
     *  changes nothing. A null object, an empty key or a key of the other kind is ignored. */
    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);

    /** The object under the key, or null. */
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;

    /** Releases every object in insertion order. The key kind stays. */
    void removeAllObjects();

    /** Writes the dictionary as a property list at exactly this path. Integer-keyed
     *  dictionaries write an empty one. Returns whether the file was written. */
    bool writeToFile(const char* fullPath);

    /** The string-keyed content as values: strings, nested maps and vectors; other objects
     *  become NONE. */
    ValueMap toValueMap() const;
    /** A new dictionary (one reference, not autoreleased) of __String, __Dictionary and __Array
     *  objects built from the map. */
    static __Dictionary* createFromValueMap(const ValueMap& map);

    std::int64_t count() const;
    DictType getType() const { return _dictType; }
    /** The first element in insertion order, or null; walk on with DictElement::next. */
    DictElement* getFirstElement() const { return _elements; }

private:
    __Dictionary(const __Dictionary&) = delete;
    __Dictionary& operator=(const __Dictionary&) = delete;

    void insert(DictElement* element);
    void removeElement(DictElement* element);
    /** Puts `element` (holding `object`; null when it could not be made) in place of `existing`. */
    void replaceElement(DictElement* existing, Ref* object, DictElement* element);
    DictElement* find(const void* key, size_t length) const;

    DictElement* _elements = nullptr;
    DictType _dictType = DictType::UNKNOWN;
};

} // namespace e2d
