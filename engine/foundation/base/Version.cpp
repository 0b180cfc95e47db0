/*
 * Returns the engine's fixed version text as a string literal.
 */
#include "foundation/base/Version.h"

namespace e2d {

const char* e2dVersion()
{
    return "e2d 1.0";
}

} // namespace e2d
