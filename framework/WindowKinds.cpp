/*
 * Classifies windows by their kind number, testing for null before asking the Window Manager for
 * the kind.
 */
#include "framework/WindowKinds.h"

bool IsDeskAccessoryWindow(WindowRef window) { return window && GetWindowKind(window) < 0; }

bool IsDialogWindow(WindowRef window) { return window && GetWindowKind(window) == dialogKind; }

bool IsApplicationWindow(WindowRef window)
{
    if (!window)
        return false;
    short kind = GetWindowKind(window);
    return kind == dialogKind || kind >= userKind;
}
