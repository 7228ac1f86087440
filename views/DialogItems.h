// Shortcuts for Dialog Manager items (numbers from 1): rectangles, handles, enabling, controls
// and texts.
#pragma once

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"

void GetDialogItemRect(DialogRef dialog, DialogItemIndex item, Rect& r);
void SetDialogItemRect(DialogRef dialog, DialogItemIndex item, const Rect& r);
Handle GetDialogItemHandle(DialogRef dialog, DialogItemIndex item);
void SetDialogItemHandle(DialogRef dialog, DialogItemIndex item, Handle h);
// Clears (enable) or sets the item type's disabled bit.
void SetDialogItemEnabled(DialogRef dialog, DialogItemIndex item, bool enable);
void HiliteDialogControl(DialogRef dialog, DialogItemIndex item, ControlPartCode part);
void SetDialogControlValue(DialogRef dialog, DialogItemIndex item, short value);
short GetDialogControlValue(DialogRef dialog, DialogItemIndex item);
void SetDialogItemString(DialogRef dialog, DialogItemIndex item, ConstStr255Param text);
void GetDialogItemString(DialogRef dialog, DialogItemIndex item, Str255 text);
void InvalDialogItem(DialogRef dialog, DialogItemIndex item);
// Shows the button pressed for 5 ticks.
void FlashDialogButton(DialogRef dialog, DialogItemIndex item);
// SendControlMessage, or 0 for a null control.
SInt32 SendControlMessageSafe(ControlHandle control, SInt16 message, void* parameter);
