#pragma once

#include <locale.h>

namespace e2d {

/** The "C" locale as an object, for reading and writing numbers with a decimal point whatever
 *  locale the process runs in (strtod_l, uselocale). Null only if the C library cannot make it. */
locale_t cLocale();

} // namespace e2d
