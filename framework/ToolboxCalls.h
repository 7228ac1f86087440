// The few toolbox calls of the menu, cursor, sound and dialog managers that the framework core
// makes, in one place.
#pragma once

#include "platform/base/types.h"

namespace fw {

void RemoveMenuHighlight(); // HiliteMenu (0)
void Beep(short ticks); // SysBeep
void SetArrowCursor();
void SetWatchCursor(); // gWatchCursor, when loaded
void SetAlertParams(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3);

// The classic alert routine (0 stop, 1 note, 2 caution, 3 plain) → item hit; through the view
// layer's alert routine when it is installed.
short ClassicAlert(short kind, short alertID);
// A standard alert with its texts from "STR#" 604 and titles from "STR#" 605 → button number
// (1 default, 2 cancel, 3 other).
short StandardAlertFromLists(short kind, short messageIndex, short explanationIndex, short defaultTitle,
    short cancelTitle, short otherTitle, short defaultButton, short cancelButton);
// The one-item dialog of ShowMissingResourcesAndQuit, run until a click or a key.
void RunBareDialog(Handle items, const Rect& bounds);

} // namespace fw
