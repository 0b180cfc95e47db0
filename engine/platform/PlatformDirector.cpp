/*
 * Holds the one process-wide director pointer. getInstance runs the registered maker whenever none
 * is set; peekInstance only reads the pointer.
 */
#include "platform/PlatformDirector.h"

namespace e2d {

namespace {

PlatformDirector* s_instance = nullptr;
void (*s_maker)() = nullptr;

} // namespace

PlatformDirector* PlatformDirector::getInstance()
{
    if (s_instance == nullptr && s_maker != nullptr)
        s_maker();
    return s_instance;
}

PlatformDirector* PlatformDirector::peekInstance()
{
    return s_instance;
}

void PlatformDirector::setInstance(PlatformDirector* instance)
{
    s_instance = instance;
}

void PlatformDirector::setMaker(void (*maker)())
{
    s_maker = maker;
}

} // namespace e2d
