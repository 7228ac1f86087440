// Following the mouse while its button is down: one step with a time-out, and the test for a
// press held still (or with the control key) that opens pop-up menus.
#pragma once

#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

// Waits for the mouse to move or change, at most `ticks`. False on a mouse-up, a user cancel or
// an error (the point is left alone); otherwise the location, local to the current port, and
// true (also on the time-out). The mouse-up stays in the queue.
bool TrackMouseOnce(Point& where, uint32_t ticks);

// True at once when the last event had the control key; otherwise true when the button stays
// down for 30 ticks (with `stayStill`, within one pixel of where it went down).
bool WaitForMouseHold(bool stayStill);
