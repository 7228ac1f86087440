// Tests of a window's kind. Each takes a window, which may be null (false then).
#pragma once

#include "platform/windows/windows.h"

bool IsDeskAccessoryWindow(WindowRef window); // a negative kind
bool IsDialogWindow(WindowRef window); // the dialog kind
bool IsApplicationWindow(WindowRef window); // the dialog kind or any user kind
