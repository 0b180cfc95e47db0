#pragma once

// Helpers shared by the factories of the concrete actions; not part of the public interface.

#include "foundation/base/Log.h"

namespace e2d {
namespace actionfactory {

/** The last step of a two-phase `create`: the action autoreleased when its init succeeded,
 *  otherwise deleted and null. Takes the result of `new (std::nothrow)`, which may be null. */
template <class T>
T* finish(T* action, bool initialised)
{
    if (action && initialised)
    {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

/** False, with `complaint` logged, when a composite is handed a null part (or a part without a
 *  reverse): a composite around null would crash at its first step. */
inline bool hasPart(const void* part, const char* complaint)
{
    if (part)
        return true;
    log("%s", complaint);
    return false;
}

} // namespace actionfactory
} // namespace e2d
