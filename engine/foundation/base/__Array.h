#pragma once

#include <cstdint>

#include "foundation/base/DataVisitor.h"
#include "foundation/base/E2DArray.h"
#include "foundation/base/Ref.h"

namespace e2d {

/** A reference-counted array of retained objects over an e2dArray. */
class __Array : public Ref, public Clonable
{
public:
    /** An empty array of capacity 7, autoreleased. */
    static __Array* create();

    __Array() = default;
    /** Releases every item. */
    virtual ~__Array();
    virtual void acceptVisitor(DataVisitor& visitor);
    /** A new autoreleased array holding a clone of each item up to the first null one; items
     *  that cannot be cloned are left out. */
    virtual __Array* clone() const override;

    /** Gives the array a fresh, empty store of capacity 7 (any items held before are released). */
    bool init();

    /** Retains the object and appends it, doubling the capacity when full. */
    void addObject(Ref* object);

    std::int64_t count() const { return data ? data->num : 0; }
    /** Null outside 0..count()-1. */
    Ref* getObjectAtIndex(std::int64_t index) const;

    /** The store; null until created or initialised. */
    e2dArray* data = nullptr;

private:
    __Array(const __Array&) = delete;
    __Array& operator=(const __Array&) = delete;
};

} // namespace e2d
