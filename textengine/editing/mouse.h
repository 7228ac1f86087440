// Mouse tracking: a mouse-down in the text counts multiple clicks, hands clicks on a selected
// object to the object, and tracks the mouse until the button is released, extending the
// selection by characters, words, lines or paragraphs and scrolling through the "clik" hook.
#pragma once

#include "textengine/instance/instance.h"

// The point is local to the current view's port. Nothing without a current view.
void SteClick(Point where, UInt16 modifiers, UInt32 when, SteInstance* inst);
// Waits for the mouse to move or the time-out to pass (0: no time-out) in the current port and
// updates the point; false when the button was released, tracking was cancelled or the call
// failed.
Boolean SteTrackMouse(SInt32 timeoutTicks, Point* where);

// Text drags are the owner's; these take nothing the engine reads.
OSErr SteDragEntryA();
OSErr SteDragEntryB();
OSErr SteDragEntryC(); // dragNotAcceptedErr
OSErr SteDragEntryD();
