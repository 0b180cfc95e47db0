// Entry point of the desktop build. Until the game stands it reports the engine it runs on.
#include <cstdio>

#include "core/base/Version.h"

int main()
{
    std::printf("%s\n", e2d::e2dVersion());
    return 0;
}
