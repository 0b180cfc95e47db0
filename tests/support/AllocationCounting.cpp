/*
 * Replaces the global operator new and delete with malloc and free. Each thread has its own flag
 * and count, which a CountingScope resets and turns on for its lifetime.
 */
#include "support/AllocationCounting.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void* allocate(std::size_t size) noexcept
{
    if (t_counting)
        ++t_allocations;
    // A zero-byte request asks malloc for one byte, so it gets a distinct pointer and does not get
    // a null that operator new would turn into bad_alloc.
    return std::malloc(size != 0 ? size : 1);
}

} // namespace

namespace e2d_test {

CountingScope::CountingScope()
{
    // The count starts from zero with each new scope.
    t_allocations = 0;
    t_counting = true;
}

CountingScope::~CountingScope()
{
    t_counting = false;
}

long CountingScope::allocations() const
{
    return t_allocations;
}

} // namespace e2d_test

void* operator new(std::size_t size)
{
    if (void* pointer = allocate(size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    // The array and nothrow forms share the same counting path, and every delete form frees with
    // free because all memory comes from malloc.
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    std::free(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    std::free(pointer);
}
