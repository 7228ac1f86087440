// The keyboard as the framework asks about it: a key held now, and the user's request to
// cancel (command-period or Escape).
#pragma once

#include "platform/base/types.h"

struct EventRecord;

// Whether the key with this virtual key code is down now.
bool IsKeyDown(uint8_t keyCode);
// A key-down or auto-key event with the command key whose key, translated without the command
// key, is a period.
bool IsCancelKeyEvent(const EventRecord& event);
// Whether a user-cancel event waits in the current event queue.
bool UserCancelPending();
