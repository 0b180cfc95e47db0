#pragma once

#include <string>

namespace e2d_test {

/** Switches the process's C numeric locale to one whose decimal separator is a comma (German,
 *  French, ...) for the life of the object, then restores the previous one. available() is false
 *  when the machine has no such locale; the test should then skip. */
class CommaLocaleGuard
{
public:
    CommaLocaleGuard();
    ~CommaLocaleGuard();
    CommaLocaleGuard(const CommaLocaleGuard&) = delete;
    CommaLocaleGuard& operator=(const CommaLocaleGuard&) = delete;

    bool available() const { return _available; }
    const std::string& name() const { return _name; }

private:
    std::string _previous;
    std::string _name;
    bool _available = false;
};

} // namespace e2d_test

/** Use at the top of a test: skips it when no comma-decimal locale is installed. */
#define E2D_REQUIRE_COMMA_LOCALE(guard)                                           \
    e2d_test::CommaLocaleGuard guard;                                             \
    if (!guard.available())                                                       \
        GTEST_SKIP() << "no locale with a decimal comma is installed"
