#include "overlay/ShellRoot.h"

namespace {

ShellRoot* g_current = nullptr;

} // namespace

ShellRoot::~ShellRoot()
{
    if (g_current == this)
        g_current = nullptr;
}

ShellRoot* ShellRoot::current()
{
    return g_current;
}

void ShellRoot::setCurrent(ShellRoot* root)
{
    g_current = root;
}
