// The items a program adds to the open and save dialogs: a dialog of their own, never shown as
// a window, whose drawing the file dialog shows in its extra area and whose items take the
// clicks there. Installed once at start-up.
#pragma once

void InstallFileDialogAreaHost();
