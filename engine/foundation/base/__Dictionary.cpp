/*
 * Stores retained objects in a uthash table of DictElement records, linked in insertion order and
 * keyed by the bytes of a string or of an intptr_t. setObject checks the key kind and looks the
 * key up with find. It then hands over to replaceElement, which drops any existing entry through
 * removeElement and adds the new one with insert. The helpers turn Value maps, vectors and scalars
 * into __Dictionary, __Array and __String objects and back, which file loading and writing rely on
 * through FileUtils.
 */
#include "foundation/base/__Dictionary.h"

#include <new>

#include "foundation/base/__Array.h"
#include "foundation/base/__String.h"
#include "foundation/io/FileUtils.h"

namespace e2d {

namespace {

// Declared ahead because objectFromValue and arrayFromValueVector call each other for nested
// values.
__Array* arrayFromValueVector(const ValueVector& vector);

/** A new object (one reference) standing for the value in the older containers. */
Ref* objectFromValue(const Value& value)
{
    // Vectors and maps convert recursively; every other value type, numbers and booleans included,
    // becomes text through asString.
    switch (value.getType())
    {
    case Value::Type::VECTOR:
        return arrayFromValueVector(value.asValueVector());
    case Value::Type::MAP:
        return __Dictionary::createFromValueMap(value.asValueMap());
    default:
        return new (std::nothrow) __String(value.asString());
    }
}

__Array* arrayFromValueVector(const ValueVector& vector)
{
    // The array is returned with one reference for the caller and is not autoreleased; a failed
    // init releases it.
    __Array* array = new (std::nothrow) __Array();
    if (!array)
        return nullptr;
    if (!array->init())
    {
        array->release();
        return nullptr;
    }
    for (const Value& element : vector)
    {
        Ref* object = objectFromValue(element);
        if (!object)
            continue;
        array->addObject(object);
        // addObject has retained the object, so dropping the construction reference leaves the
        // array as its only owner.
        object->release();
    }
    return array;
}

ValueVector valueVectorFromArray(const __Array* array);

Value valueFromObject(const Ref* object)
{
    // Strings, dictionaries and arrays are tried in turn; any other object yields an empty Value.
    if (const __String* str = dynamic_cast<const __String*>(object))
        return Value(str->_string);
    if (const __Dictionary* dict = dynamic_cast<const __Dictionary*>(object))
        return Value(dict->toValueMap());
    if (const __Array* array = dynamic_cast<const __Array*>(object))
        return Value(valueVectorFromArray(array));
    return Value();
}

ValueVector valueVectorFromArray(const __Array* array)
{
    ValueVector vector;
    const std::int64_t n = array->count();
    for (std::int64_t i = 0; i < n; ++i)
    {
        const Ref* item = array->getObjectAtIndex(i);
        // Stops at the first null item, as __Array::clone does.
        if (!item)
            break;
        vector.push_back(valueFromObject(item));
    }
    return vector;
}

} // namespace

__Dictionary* __Dictionary::create()
{
    __Dictionary* ret = new (std::nothrow) __Dictionary();
    if (ret)
        ret->autorelease();
    return ret;
}

__Dictionary* __Dictionary::createWithContentsOfFileThreadSafe(const char* fileName)
{
    // A null name or a missing FileUtils leaves the map empty, giving an empty dictionary rather
    // than null.
    ValueMap map;
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileName && fileUtils)
        map = fileUtils->getValueMapFromFile(fileName);
    return createFromValueMap(map);
}

__Dictionary* __Dictionary::createWithContentsOfFile(const char* fileName)
{
    // createFromValueMap hands back one reference; autorelease passes it to the pool.
    __Dictionary* ret = createWithContentsOfFileThreadSafe(fileName);
    if (ret)
        ret->autorelease();
    return ret;
}

__Dictionary* __Dictionary::createFromValueMap(const ValueMap& map)
{
    __Dictionary* dict = new (std::nothrow) __Dictionary();
    if (!dict)
        return nullptr;
    for (const auto& entry : map)
    {
        Ref* object = objectFromValue(entry.second);
        if (!object)
            continue;
        dict->setObject(object, entry.first);
        object->release();
    }
    return dict;
}

__Dictionary::~__Dictionary()
{
    removeAllObjects();
}

void __Dictionary::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

DictElement* __Dictionary::find(const void* key, size_t length) const
{
    DictElement* found = nullptr;
    DictElement* head = _elements;
    // Lookup compares exactly length key bytes, so string keys go in without a terminator and
    // integer keys as sizeof(intptr_t) bytes, matching insert.
    HASH_FIND(hh, head, key, length, found);
    return found;
}

void __Dictionary::insert(DictElement* element)
{
    // HASH_ADD_KEYPTR keeps a pointer to the key bytes, which live inside the element itself, so
    // the key stays valid as long as the element does.
    if (_dictType == DictType::STR_KEY)
        HASH_ADD_KEYPTR(hh, _elements, element->_strKey.data(), element->_strKey.size(), element);
    else
        HASH_ADD_KEYPTR(hh, _elements, &element->_intKey, sizeof(element->_intKey), element);
}

void __Dictionary::removeElement(DictElement* element)
{
    // The element is unlinked before it is deleted, since the table still points at it.
    HASH_DEL(_elements, element);
    Ref* object = element->_object;
    delete element;
    // Last, so that a destructor reaching back into this dictionary finds it consistent.
    object->release();
}

void __Dictionary::setObject(Ref* object, const std::string& key)
{
    if (!object || key.empty())
        return;
    // The first insertion fixes the key kind; for example, after setObject(o, "a"), setObject(p,
    // 5) is ignored.
    if (_dictType == DictType::UNKNOWN)
        _dictType = DictType::STR_KEY;
    else if (_dictType != DictType::STR_KEY)
        return;

    DictElement* existing = find(key.data(), key.size());
    // Storing the same object again returns here, so its entry is neither released nor moved to
    // the end of the order.
    if (existing && existing->_object == object)
        return;

    replaceElement(existing, object, new (std::nothrow) DictElement(key, object));
}

void __Dictionary::setObject(Ref* object, intptr_t key)
{
    if (!object)
        return;
    if (_dictType == DictType::UNKNOWN)
        _dictType = DictType::INT_KEY;
    else if (_dictType != DictType::INT_KEY)
        return;

    // The integer key is hashed from its own bytes, the same size insert uses for _intKey.
    DictElement* existing = find(&key, sizeof key);
    if (existing && existing->_object == object)
        return;

    replaceElement(existing, object, new (std::nothrow) DictElement(key, object));
}

void __Dictionary::replaceElement(DictElement* existing, Ref* object, DictElement* element)
{
    Ref* old = existing ? existing->_object : nullptr;
    if (old)
    {
        // Kept alive until the new object is in, should it own the new one.
        old->retain();
        removeElement(existing);
    }
    if (element)
    {
        // This retain is the dictionary's own reference to the new object, released later in
        // removeElement.
        object->retain();
        insert(element);
    }
    if (old)
        old->release();
}

Ref* __Dictionary::objectForKey(const std::string& key) const
{
    // A dictionary of the other key kind, or an empty one, answers null without hashing.
    if (_dictType != DictType::STR_KEY || !_elements)
        return nullptr;
    DictElement* element = find(key.data(), key.size());
    return element ? element->_object : nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key) const
{
    if (_dictType != DictType::INT_KEY || !_elements)
        return nullptr;
    DictElement* element = find(&key, sizeof key);
    return element ? element->_object : nullptr;
}

void __Dictionary::removeAllObjects()
{
    // Each removal unlinks the head, and uthash makes the next element the head, so objects are
    // released in insertion order.
    while (_elements)
        removeElement(_elements);
}

std::int64_t __Dictionary::count() const
{
    return static_cast<std::int64_t>(HASH_COUNT(_elements));
}

__Dictionary* __Dictionary::clone() const
{
    __Dictionary* ret = __Dictionary::create();
    if (!ret)
        return nullptr;
    // Walks in insertion order; setObject retains each copy under the same key.
    for (DictElement* element = _elements; element; element = element->next())
    {
        Clonable* clonable = dynamic_cast<Clonable*>(element->_object);
        if (!clonable)
            continue;
        Ref* copy = dynamic_cast<Ref*>(clonable->clone());
        if (!copy)
            continue;
        if (_dictType == DictType::STR_KEY)
            ret->setObject(copy, element->_strKey);
        else if (_dictType == DictType::INT_KEY)
            ret->setObject(copy, element->_intKey);
    }
    return ret;
}

ValueMap __Dictionary::toValueMap() const
{
    ValueMap map;
    map.max_load_factor(1.0f);
    for (DictElement* element = _elements; element; element = element->next())
    {
        // Integer-keyed elements have an empty string key, so an integer-keyed dictionary converts
        // to an empty map.
        if (element->_strKey.empty())
            continue;
        map[element->_strKey] = valueFromObject(element->_object);
    }
    return map;
}

bool __Dictionary::writeToFile(const char* fullPath)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fullPath || !fileUtils)
        return false;
    return fileUtils->writeToFile(toValueMap(), fullPath);
}

} // namespace e2d
