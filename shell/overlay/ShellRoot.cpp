/*
 * Keeps one process-wide root pointer, cleared when that root is destroyed, and falls back to
 * plain removal when a sheet is dismissed with no root registered.
 */
#include "overlay/ShellRoot.h"

#include "overlay/OverlayView.h"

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

void ShellRoot::dismissFromCurrent(OverlayView* sheet)
{
    if (sheet == nullptr)
        return;
    if (g_current != nullptr)
        g_current->dismissSheet(sheet);
    else
        sheet->removeFromSuperview();
}
