// What the event layer and the window layer tell each other. Windows are `void*` here (the
// window records of platform/windows); the window layer registers its services when it starts.
#pragma once

#include "platform/backend/backend.h"
#include "platform/events/carbon_events.h"

namespace qb::events {

struct WindowServices {
    // The visible window at a global point, front to back, and the part code there (0: none).
    void* (*findWindow)(Point global, SInt16* part) = nullptr;
    EventTargetRef (*targetOf)(void* window) = nullptr;
    // The next visible window after `after` (null: from the front) whose update region is not
    // empty; null when there is none.
    void* (*nextWindowNeedingUpdate)(void* after) = nullptr;
    // The window that gets the keys (the active window), or null.
    void* (*focusWindow)() = nullptr;
    // True when a click in the window's content first has to activate it.
    bool (*needsClickActivation)(void* window) = nullptr;
    // The application was suspended (false) or resumed (true).
    void (*applicationActivated)(bool active) = nullptr;
    // Window input from the backend (bounds changed, close, zoom, focus...).
    void (*windowInput)(const qb::backend::InputEvent& event) = nullptr;
    // A mouse button went down (before the press is queued).
    void (*pressed)(void* window) = nullptr;
    // Called after each turn of the pump.
    void (*idle)() = nullptr;
    // Gives the keyboard focus back to the active window.
    void (*refocus)() = nullptr;
};
void SetWindowServices(const WindowServices& services);
// Connects the event layer to the backend's input (done on first use of the queue as well).
void Start();

// High-level events (platform/appleevents): fills the record of the next one, taking it
// when `remove`; false when none waits.
void SetHighLevelEventSource(bool (*source)(EventRecord* event, bool remove));

// Called by the window layer.
void PostActivate(void* window, bool activate); // an activate (or deactivate) event is due
void ForgetWindow(void* window); // the window goes: drop what names it
bool ApplicationIsActive(); // not suspended
bool PressQueued(); // a mouse-down waits in the queue, not yet taken by the application
// A dialog of the toolkit's own (a file chooser, the print dialog) runs between these: the focus
// it takes stays the application's, so it brings no suspend, and when it ends the focus goes
// back to the active window (no window manager need do it).
void BeginToolkitModal();
void EndToolkitModal();
// Queues an event record as it stands (synthetic clicks for the window manager's buttons).
void PostRecord(const EventRecord& record);

// Targets for objects that receive callback events (windows, later controls and menus).
EventTargetRef NewEventTarget(EventTargetRef parent, void* object);
void DisposeEventTarget(EventTargetRef target);
void SetEventTargetParent(EventTargetRef target, EventTargetRef parent);
void* EventTargetObject(EventTargetRef target);

// Dispatches `event` to `target`'s chain; `standard` runs at the end of the chain (when every
// handler passed the event on, or a handler called CallNextEventHandler). It returns noErr when
// it did something, eventNotHandledErr otherwise.
using StandardHandler = OSStatus (*)(EventRef event, void* data);
OSStatus SendEventWithStandard(EventRef event, EventTargetRef target, StandardHandler standard, void* data);

} // namespace qb::events
