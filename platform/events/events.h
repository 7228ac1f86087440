// The event queue: event records, waiting for events, the mouse and keyboard state, ticks.
//
// Order of the events a wait returns: pending activate/deactivate events, then queued events
// (mouse, keyboard, disk, suspend/resume, posted) oldest first, then update events of windows
// front to back, then mouse-moved when the pointer is outside the given mouse region, then
// high-level events, then a null event when the sleep ran out.
#pragma once

#include "platform/backend/keycodes.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

using EventKind = UInt16;
using EventMask = UInt16;
using EventModifiers = UInt16;

enum : EventKind {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    diskEvt = 7,
    activateEvt = 8,
    app1Evt = 12,
    app2Evt = 13,
    app3Evt = 14,
    osEvt = 15,
    kHighLevelEvent = 23,
};

enum : EventMask {
    mDownMask = 1 << mouseDown,
    mUpMask = 1 << mouseUp,
    keyDownMask = 1 << keyDown,
    keyUpMask = 1 << keyUp,
    autoKeyMask = 1 << autoKey,
    updateMask = 1 << updateEvt,
    diskMask = 1 << diskEvt,
    activMask = 1 << activateEvt,
    highLevelEventMask = 0x0400,
    app1Mask = 1 << app1Evt,
    app2Mask = 1 << app2Evt,
    app3Mask = 1 << app3Evt,
    osMask = 0x8000,
    everyEvent = 0xFFFF,
};

// Parts of an event message.
enum : UInt32 {
    charCodeMask = 0x000000FF,
    keyCodeMask = 0x0000FF00,
    adbAddrMask = 0x00FF0000,
    osEvtMessageMask = 0xFF000000,
};
// High byte of an osEvt message, and the flags of a suspend/resume message.
enum : UInt8 { mouseMovedMessage = 0xFA, suspendResumeMessage = 0x01 };
enum : UInt32 { resumeFlag = 1, convertClipboardFlag = 2 };

enum : OSErr { evtNotEnb = 1 };

// `message` holds a window pointer for update and activate events, so it is pointer-sized;
// the other kinds use its low 32 bits.
struct EventRecord {
    EventKind what = nullEvent;
    uintptr_t message = 0;
    UInt32 when = 0; // ticks
    Point where; // global
    EventModifiers modifiers = 0;
};
using EventPtr = EventRecord*;

// Key k is bit (k % 8) of byte (k / 8).
using KeyMap = UInt8[16];
using KeyMapByteArray = UInt8[16];

// ---- Waiting ----
// `sleep` in ticks; `mouseRgn` in global coordinates (null: no mouse-moved events).
Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, RgnHandle mouseRgn);
Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent);
Boolean EventAvail(EventMask eventMask, EventRecord* theEvent); // looks without removing
// Removes queued events of whichMask up to the first event of stopMask.
void FlushEvents(EventMask whichMask, EventMask stopMask);
// Queues an event (mouse, key, disk and the application kinds); evtNotEnb for other kinds.
OSErr PostEvent(EventKind eventNum, UInt32 eventMsg);

// ---- Mouse and keyboard state ----
Boolean Button();
Boolean StillDown(); // the button is down and no mouse event waits in the queue
Boolean WaitMouseUp(); // as StillDown, and takes the waiting mouse-up out of the queue
void GetMouse(Point* mouseLoc); // local coordinates of the current port
void GetGlobalMouse(Point* globalMouse);
// Waits while the button is down for the pointer to leave a small area around the point.
Boolean WaitMouseMoved(Point initialGlobalMouse);
void GetKeys(KeyMap theKeys);
// The characters of a virtual key code (bit 7 = key up) with modifiers in the high byte of
// `keycode`, on the current keyboard layout: (char1 << 16) | char2. `state` carries dead keys.
UInt32 KeyTranslate(const void* transData, UInt16 keycode, UInt32* state);

// ---- Time ----
UInt32 TickCount();
// Waits (timers keep firing, no event is taken).
void Delay(UInt32 numTicks, UInt32* finalTicks);
UInt32 GetDblTime(); // ticks
UInt32 GetCaretTime(); // ticks of one on or off phase of the caret

namespace qb::events {

// A token for the keyboard layout (what the classic KCHR handle was); KeyTranslate accepts it
// or null.
const void* CurrentKeyLayout();

// The modifiers of the last event taken or built, and of the keys held now.
EventModifiers LastEventModifiers();

// Drops every queued event, pending activate and input state (for tests).
void ResetForTesting();

} // namespace qb::events
