/*
 * Implements the growable pointer array. e2dArrayNew allocates the header and null slots, appends
 * retain, and removals release. Capacity grows only through e2dArrayDoubleCapacity, which every
 * resizing path calls, so the kMaxCapacity bound is checked in one place.
 */
#include "foundation/base/E2DArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/base/Ref.h"

namespace e2d {

namespace {

constexpr std::int64_t kDefaultCapacity = 7;
// At kMaxCapacity slots the byte size is at most half of size_t's range, so newMax * sizeof(Ref*)
// in e2dArrayDoubleCapacity cannot overflow.
constexpr std::int64_t kMaxCapacity =
    static_cast<std::int64_t>(std::numeric_limits<size_t>::max() / sizeof(Ref*) / 2);

} // namespace

e2dArray* e2dArrayNew(std::int64_t capacity)
{
    // A zero or negative request falls back to the default of 7.
    if (capacity <= 0)
        capacity = kDefaultCapacity;
    if (capacity > kMaxCapacity)
        return nullptr;

    e2dArray* arr = static_cast<e2dArray*>(std::malloc(sizeof(e2dArray)));
    if (!arr)
        return nullptr;
    arr->arr = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (!arr->arr)
    {
        // The header is freed too, so a failed slot allocation leaks nothing.
        std::free(arr);
        return nullptr;
    }
    arr->num = 0;
    arr->max = capacity;
    return arr;
}

void e2dArrayFree(e2dArray*& arr)
{
    if (!arr)
        return;
    // Items are released while the storage is still intact, before either block is freed.
    e2dArrayRemoveAllObjects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

bool e2dArrayDoubleCapacity(e2dArray* arr)
{
    // Refusing above half the bound keeps the doubled capacity within kMaxCapacity.
    if (arr->max > kMaxCapacity / 2)
        return false;
    const std::int64_t newMax = arr->max * 2;
    Ref** grown =
        static_cast<Ref**>(std::realloc(arr->arr, static_cast<size_t>(newMax) * sizeof(Ref*)));
    // On failure realloc leaves the old block valid, so items and capacity stay as they were.
    if (!grown)
        return false;
    arr->arr = grown;
    arr->max = newMax;
    return true;
}

bool e2dArrayEnsureExtraCapacity(e2dArray* arr, std::int64_t extra)
{
    // Example: max 7, num 7, extra 20 doubles to 14, which is below 27, then to 28.
    while (arr->max < arr->num + extra)
    {
        if (!e2dArrayDoubleCapacity(arr))
            return false;
    }
    return true;
}

std::int64_t e2dArrayGetIndexOfObject(const e2dArray* arr, const Ref* object)
{
    for (std::int64_t i = 0; i < arr->num; ++i)
    {
        if (arr->arr[i] == object)
            return i;
    }
    return E2D_INVALID_INDEX;
}

bool e2dArrayContainsObject(const e2dArray* arr, const Ref* object)
{
    return e2dArrayGetIndexOfObject(arr, object) != E2D_INVALID_INDEX;
}

bool e2dArrayAppendObject(e2dArray* arr, Ref* object)
{
    // No growth here; callers that may be full use e2dArrayAppendObjectWithResize.
    if (arr->num >= arr->max)
        return false;
    if (object)
        object->retain();
    // A null object takes a slot without any retain.
    arr->arr[arr->num] = object;
    arr->num++;
    return true;
}

bool e2dArrayAppendObjectWithResize(e2dArray* arr, Ref* object)
{
    return e2dArrayEnsureExtraCapacity(arr, 1) && e2dArrayAppendObject(arr, object);
}

void e2dArrayRemoveAllObjects(e2dArray* arr)
{
    while (arr->num > 0)
    {
        Ref* item = arr->arr[--arr->num];
        if (item)
            item->release();
    }
}

void e2dArrayRemoveObjectAtIndex(e2dArray* arr, std::int64_t index, bool releaseObj)
{
    if (index < 0 || index >= arr->num)
        return;
    Ref* item = arr->arr[index];
    // The count drops first, so remaining counts the slots after index; for num 5 and index 1,
    // three slots move down.
    arr->num--;
    const std::int64_t remaining = arr->num - index;
    if (remaining > 0)
        std::memmove(&arr->arr[index], &arr->arr[index + 1],
                     static_cast<size_t>(remaining) * sizeof(Ref*));
    // Released after the array is consistent again, in case the destructor looks at it.
    if (releaseObj && item)
        item->release();
}

} // namespace e2d
