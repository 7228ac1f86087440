// Internal to platform/events: the queue, the input state and the pump shared by its files.
#pragma once

#include "platform/backend/backend.h"
#include "platform/backend/clock.h"
#include "platform/events/event_hooks.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

namespace qb::events {

constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

EventRef MakeEvent(UInt32 eventClass, UInt32 kind, int64_t micros);

template <typename T> void SetParam(EventRef e, EventParamName name, EventParamType type, const T& value)
{
    SetEventParameter(e, name, type, sizeof(T), &value);
}

template <typename T> bool GetParam(EventRef e, EventParamName name, EventParamType type, T* value)
{
    return GetEventParameter(e, name, type, nullptr, sizeof(T), nullptr, value) == noErr;
}

const WindowServices& Services();
EventTargetRef TargetOfWindow(void* window); // the application's when the window has none

// One queued event. Input arrives "raw" (not yet offered to handlers); dispatching it either
// consumes it or turns it into an event record that WaitNextEvent returns.
struct QueueEntry {
    EventRef ref = nullptr; // the callback-event form (owned); built lazily for posted records
    bool raw = true;
    bool inDispatch = false;
    bool becomesRecord = false; // set by the standard handler during dispatch
    EventRecord rec; // valid once !raw
    void* window = nullptr; // the window under the mouse (mouse events)
    ~QueueEntry();
};
using EntryPtr = std::shared_ptr<QueueEntry>;

std::deque<EntryPtr>& TheQueue();
void Enqueue(EntryPtr entry);
void RemoveEntry(const QueueEntry* entry);
EventRef EntryRef(QueueEntry& entry);
// The classic kind a queued entry has or will have (0 when it has none).
EventKind EntryKind(QueueEntry& entry);
// Offers the raw entries to the handlers, oldest first, for a wait that takes the records of
// `caller`. Input a handler may take there and then (key presses, clicks) is held back while
// earlier input waits as records or held entries, so that nothing overtakes what was typed or
// clicked before it; it goes ahead of them only when the caller takes its kind and none of
// theirs. Key releases and modifier changes go as they come. `recordsWait` is false for the
// run loops, which take no records: nothing is held back there.
void DispatchPending(EventMask caller, bool recordsWait = true);

// Input state, kept from the input as it arrives.
struct InputState {
    Point pointer;
    UInt16 modifiers = 0; // without btnState
    UInt32 buttons = 0; // bit 0 primary, bit 1 secondary
    KeyMap keys = {};
    // Click counting.
    int64_t lastDownMicros = std::numeric_limits<int64_t>::min() / 2;
    Point lastDownWhere;
    int lastDownButton = 0;
    UInt32 clickCount = 0;
    void* pressWindow = nullptr; // where the button went down
    // Suspend and resume.
    bool appActive = true;
    bool focusLost = false;
    EventModifiers lastEventModifiers = 0;
};
InputState& Input();
UInt16 ModifiersWithButton(); // the modifiers as an event record carries them
void EnsureStarted();

// Waiting. Poll: a tracking loop's look at the input (the headless clock moves one tick when
// nothing is scripted). Until: block until input arrives or `deadline` (µs) passes.
enum class Wait { NoWait, Poll, Until };
// False when nothing can ever arrive (headless, no time-out, nothing scripted, no timer).
bool Pump(Wait how, int64_t deadline = 0);

int64_t NextTimerMicros();
void FireDueTimers();

// QuitApplicationEventLoop and QuitEventLoop state.
int& ApplicationLoopDepth();
bool& QuitRequested();
bool& RunLoopQuitRequested();

QueueEntry* CurrentDispatch(); // the entry whose handlers run now, or null

} // namespace qb::events
