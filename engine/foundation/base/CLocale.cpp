#include "foundation/base/CLocale.h"

namespace e2d {

locale_t cLocale()
{
    // glibc answers a request for the whole "C" locale with its static object: nothing to free.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

} // namespace e2d
