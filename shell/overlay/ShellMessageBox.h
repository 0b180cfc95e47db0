#pragma once

/**
 * Makes the engine's message box an alert of the overlays with one button "OK", shown in the
 * current root's overlays. The box's log line ("MessageBox: <title>: <message>") is written as
 * before; without a root that line is all there is.
 */
void installShellMessageBox();
/** Back to the engine's own message box (the log line only). */
void uninstallShellMessageBox();
