/*
 * Implements the reference-counted object array over an e2dArray store. create and init give it a
 * fresh store of capacity 7, and addObject appends to it. getObjectAtIndex reads with bounds
 * checks, and clone builds a new autoreleased array of item clones.
 */
#include "foundation/base/__Array.h"

#include <new>

namespace e2d {

__Array* __Array::create()
{
    __Array* ret = new (std::nothrow) __Array();
    if (ret && ret->init())
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return nullptr;
}

__Array::~__Array()
{
    e2dArrayFree(data);
}

bool __Array::init()
{
    // The new store is made before the old one is freed, so a failed allocation leaves the array
    // as it was.
    e2dArray* fresh = e2dArrayNew(7);
    if (!fresh)
        return false;
    e2dArrayFree(data);
    data = fresh;
    return true;
}

void __Array::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

void __Array::addObject(Ref* object)
{
    // A default-constructed array has no store yet, so the first addition creates one; if that
    // fails, the object is not added.
    if (!data && !init())
        return;
    e2dArrayAppendObjectWithResize(data, object);
}

Ref* __Array::getObjectAtIndex(std::int64_t index) const
{
    if (!data || index < 0 || index >= data->num)
        return nullptr;
    return data->arr[index];
}

__Array* __Array::clone() const
{
    __Array* ret = new (std::nothrow) __Array();
    if (!ret)
        return nullptr;
    ret->autorelease();
    const std::int64_t n = count();
    // Capacity is at least 1, so an empty source still gets a store.
    ret->data = e2dArrayNew(n > 0 ? n : 1);
    if (!ret->data)
        return ret;

    for (std::int64_t i = 0; i < n; ++i)
    {
        Ref* item = data->arr[i];
        if (!item)
            break;
        Clonable* clonable = dynamic_cast<Clonable*>(item);
        if (!clonable)
            continue;
        Ref* copy = dynamic_cast<Ref*>(clonable->clone());
        if (copy)
            e2dArrayAppendObjectWithResize(ret->data, copy);
    }
    return ret;
}

} // namespace e2d
