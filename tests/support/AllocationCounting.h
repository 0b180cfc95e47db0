#pragma once

namespace e2d_test {

/**
 * Counts the heap allocations made through C++ operator new on the calling thread while it
 * lives. The program's operator new and delete are replaced (malloc underneath, so the
 * sanitizers still watch the memory) as soon as a test program uses this class; counting is off
 * outside a scope.
 */
class CountingScope
{
public:
    CountingScope();
    ~CountingScope();
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;

    long allocations() const;
};

} // namespace e2d_test
