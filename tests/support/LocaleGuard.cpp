#include "support/LocaleGuard.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace e2d_test {

CommaLocaleGuard::CommaLocaleGuard()
{
    // setlocale's returned string can be overwritten by the next call, so it is copied; a null
    // result falls back to "C".
    const char* prev = std::setlocale(LC_NUMERIC, nullptr);
    _previous = prev ? prev : "C";
    static const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8",
                                             "fr_FR.utf8", "fr_FR", "C.UTF-8@comma"};
    // Tries each candidate in order and keeps the first that formats 1.5 as "1,5".
    for (const char* name : candidates)
    {
        if (std::setlocale(LC_NUMERIC, name))
        {
            // Make sure it really writes a comma; some stub locales do not.
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", 1.5);
            if (std::strcmp(buf, "1,5") == 0)
            {
                _available = true;
                _name = name;
                return;
            }
        }
    }
    // No candidate worked: the saved locale comes back and _available stays false.
    std::setlocale(LC_NUMERIC, _previous.c_str());
}

CommaLocaleGuard::~CommaLocaleGuard()
{
    std::setlocale(LC_NUMERIC, _previous.c_str());
}

} // namespace e2d_test
