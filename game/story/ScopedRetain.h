#pragma once

#include "foundation/base/Ref.h"

/**
 * Holds one reference to an object (null allowed) for the life of a handler: a callback run
 * inside it may remove the object from the tree, and the handler still must not run on freed
 * memory. The handler touches nothing of the object after such a callback.
 */
class ScopedRetain
{
public:
    explicit ScopedRetain(e2d::Ref* object) : _object(object)
    {
        if (_object)
            _object->retain();
    }
    ~ScopedRetain()
    {
        if (_object)
            _object->release();
    }
    ScopedRetain(const ScopedRetain&) = delete;
    ScopedRetain& operator=(const ScopedRetain&) = delete;

private:
    e2d::Ref* _object;
};
