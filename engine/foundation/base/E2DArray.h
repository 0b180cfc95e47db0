#pragma once

#include <cstdint>

namespace e2d {

class Ref;

/** A C-style array of retained object pointers that grows by doubling and never shrinks. The
 *  scheduler and the action manager keep their per-target lists in it. */
struct e2dArray
{
    std::int64_t num;   // items in use
    std::int64_t max;   // capacity
    Ref** arr;          // `max` slots; the first `num` each hold one reference (or null)
};

/** Returned when an object is not in the array. */
constexpr std::int64_t E2D_INVALID_INDEX = -1;

/** A new array with no items and the given capacity (0 means 7), slots zeroed. Null when memory
 *  runs out. */
e2dArray* e2dArrayNew(std::int64_t capacity);

/** Releases every item, frees the array and sets the pointer to null. A null pointer is fine. */
void e2dArrayFree(e2dArray*& arr);

/** Doubles the capacity. False, with the array unchanged, when memory runs out. */
bool e2dArrayDoubleCapacity(e2dArray* arr);

/** Doubles until there is room for `extra` more items. False when memory runs out. */
bool e2dArrayEnsureExtraCapacity(e2dArray* arr, std::int64_t extra);

/** Index of the first item that is this very pointer; E2D_INVALID_INDEX when absent. */
std::int64_t e2dArrayGetIndexOfObject(const e2dArray* arr, const Ref* object);

bool e2dArrayContainsObject(const e2dArray* arr, const Ref* object);

/** Retains the object and puts it after the last item. The room must be there already; without
 *  it nothing is stored and the result is false. */
bool e2dArrayAppendObject(e2dArray* arr, Ref* object);

/** Makes room for one more item, then appends. False when memory runs out. */
bool e2dArrayAppendObjectWithResize(e2dArray* arr, Ref* object);

/** Releases the items from the last to the first, lowering the count before each release so
 *  that a destructor reaching back into the array sees only live items. */
void e2dArrayRemoveAllObjects(e2dArray* arr);

/** Removes the item at `index` (released first when `releaseObj` is set), moving the later ones
 *  down in order. An index outside the items does nothing. */
void e2dArrayRemoveObjectAtIndex(e2dArray* arr, std::int64_t index, bool releaseObj = true);

} // namespace e2d
