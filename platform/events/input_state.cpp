// The mouse and keyboard state, time, and the tracking calls: they look at the input as it
// arrives without handing it to handlers, so a tracking loop sees its own mouse-up.
#include "platform/events/events_internal.h"
#include "platform/quickdraw/quickdraw.h"

#include <cstdlib>
#include <cstring>

namespace qb::events {
namespace {

// The first queued mouse event of `kind` (mouseDown or mouseUp), raw or not.
EntryPtr FindMouse(EventKind kind)
{
    // An entry whose handlers are still running is passed over, so a tracking loop started inside
    // a mouse-down handler does not find the press that started it.
    for (auto& e : TheQueue())
        if (!e->inDispatch && EntryKind(*e) == kind)
            return e;
    return nullptr;
}

// Whether `a` comes before `b` in the queue.
bool QueuedBefore(const QueueEntry& a, const QueueEntry& b)
{
    for (auto& e : TheQueue()) {
        if (e.get() == &a)
            return true;
        if (e.get() == &b)
            return false;
    }
    return false;
}

bool MousePending() { return FindMouse(mouseDown) || FindMouse(mouseUp); }

Point WhereOf(QueueEntry& e)
{
    Point p = e.rec.where;
    if (e.raw)
        GetParam(e.ref, kEventParamMouseLocation, typeQDPoint, &p);
    return p;
}

UInt32 ModifiersOf(QueueEntry& e)
{
    // btnState and activeFlag are bits of a record, not keys, so they are dropped here.
    UInt32 m = e.rec.modifiers & ~(btnState | activeFlag);
    if (e.raw)
        GetParam(e.ref, kEventParamKeyModifiers, typeUInt32, &m);
    return m;
}

void ToPortLocal(GrafPtr port, Point* p)
{
    if (!port)
        GetPort(&port);
    if (!port)
        return;
    // GlobalToLocal works through the current port, so the port is switched for the call and then
    // put back.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    GlobalToLocal(p);
    SetPort(saved);
}

// Rounds to the nearest tick: 265 ms gives (15900 + 500) / 1000 = 16.
UInt32 MillisToTicks(int ms) { return UInt32((int64_t(ms) * 60 + 500) / 1000); }

// Virtual-key bits of each modifier: left key, right key.
struct ModifierKeys {
    UInt16 bit;
    unsigned left, right;
};
constexpr ModifierKeys kModifierKeys[] = {
    { cmdKey, kVK_Command, kVK_RightCommand },
    { shiftKey, kVK_Shift, kVK_RightShift },
    { optionKey, kVK_Option, kVK_RightOption },
    { controlKey, kVK_Control, kVK_RightControl },
    { alphaLock, kVK_CapsLock, kVK_CapsLock },
};

// Eight keys to a byte, lowest bit first: key 58 is bit 2 of byte 7.
bool KeyBit(const KeyMap keys, unsigned k) { return keys[k / 8] & (1 << (k % 8)); }
void SetBit(KeyMap keys, unsigned k, bool on)
{
    if (on)
        keys[k / 8] |= UInt8(1 << (k % 8));
    else
        keys[k / 8] &= UInt8(~(1 << (k % 8)));
}

int gLayoutToken;

} // namespace

const void* CurrentKeyLayout() { return &gLayoutToken; }

} // namespace qb::events

using namespace qb::events;

Boolean Button()
{
    Pump(Wait::Poll);
    return Input().buttons != 0;
}

Boolean StillDown()
{
    Pump(Wait::Poll);
    // The button can be down again after a release and a new press; a queued mouse event shows
    // that the press being tracked has ended.
    return Input().buttons != 0 && !MousePending();
}

Boolean WaitMouseUp()
{
    if (StillDown())
        return true;
    // The release belongs to the finished tracking, so it is taken out before an event loop can
    // receive it.
    if (EntryPtr up = FindMouse(mouseUp))
        RemoveEntry(up.get());
    return false;
}

void GetGlobalMouse(Point* p)
{
    Pump(Wait::NoWait);
    if (p)
        *p = Input().pointer;
}

void GetMouse(Point* p)
{
    if (!p)
        return;
    GetGlobalMouse(p);
    ToPortLocal(nullptr, p);
}

Boolean WaitMouseMoved(Point initial)
{
    int threshold = qb::backend::Current().DragThreshold();
    for (;;) {
        Pump(Wait::Poll);
        if (!Input().buttons || FindMouse(mouseUp))
            return false;
        Point p = Input().pointer;
        // Either axis is enough, but it must pass the threshold: with a threshold of 4, a move of
        // 4 does not count and a move of 5 does.
        if (std::abs(p.h - initial.h) > threshold || std::abs(p.v - initial.v) > threshold)
            return true;
    }
}

void GetKeys(KeyMap keys)
{
    Pump(Wait::NoWait);
    std::memcpy(keys, Input().keys, sizeof(KeyMap));
    // The modifier keys follow the keyboard's own state (keys pressed outside our windows).
    UInt16 held = qb::backend::Current().ModifierState();
    for (const auto& m : kModifierKeys) {
        bool down = held & m.bit;
        if (!down) {
            SetBit(keys, m.left, false);
            SetBit(keys, m.right, false);
        } else if (!KeyBit(keys, m.left) && !KeyBit(keys, m.right)) {
            // The modifier state does not tell left from right, so the left key stands in when
            // neither is marked.
            SetBit(keys, m.left, true);
        }
    }
}

UInt32 KeyTranslate(const void*, UInt16 keycode, UInt32* state)
{
    EnsureStarted();
    // The key code is split three ways: 0x02B1 gives key 0x31, modifiers 0x0200 and bit 7 set.
    return qb::backend::Current().TranslateKey(
        UInt16(keycode & 0x7F), UInt16(keycode & 0xFF00), keycode & 0x80, state);
}

UInt32 TickCount() { return qb::backend::NowTicks(); }

void Delay(UInt32 numTicks, UInt32* finalTicks)
{
    int64_t deadline = qb::backend::NowMicros() + qb::backend::TicksToMicros(numTicks);
    // Pump can return before the deadline, for a timer for instance, so the clock is read again
    // each time round. Input arriving meanwhile stays queued.
    while (qb::backend::NowMicros() < deadline)
        if (!Pump(Wait::Until, deadline))
            break;
    if (finalTicks)
        *finalTicks = TickCount();
}

UInt32 GetDblTime()
{
    EnsureStarted();
    return MillisToTicks(qb::backend::Current().DoubleClickMillis());
}

UInt32 GetCaretTime()
{
    EnsureStarted();
    return MillisToTicks(qb::backend::Current().CursorBlinkMillis() / 2);
}

OSStatus TrackMouseLocationWithOptions(GrafPtr port, OptionBits options, EventTimeout timeout, Point* outPt,
    UInt32* outModifiers, MouseTrackingResult* outResult)
{
    if (!outResult)
        return paramErr;
    // A timeout of zero or less means no deadline; 1.5 becomes 1500000 microseconds.
    int64_t deadline = timeout > 0 ? qb::backend::NowMicros() + int64_t(timeout * 1e6) : kForever;
    auto& in = Input();
    // Whether the button was down before this call looked: a press its first look delivers is
    // reported, not missed.
    bool startedDown = in.buttons != 0;
    Pump(Wait::Poll);
    // The starting point is read after the first poll, so movement which that poll delivers is not
    // reported as a move.
    Point start = in.pointer;
    UInt16 startMods = in.modifiers;
    auto finish = [&](MouseTrackingResult r, Point where, UInt32 mods) {
        if (outPt) {
            *outPt = where;
            ToPortLocal(port, outPt);
        }
        if (outModifiers)
            *outModifiers = mods;
        *outResult = r;
        return noErr;
    };
    for (bool first = true;; first = false) {
        // The first pass does not wait, because the poll above may already have queued something
        // to report.
        if (!first && !Pump(Wait::Until, deadline))
            return finish(kMouseTrackingTimedOut, in.pointer, in.modifiers);
        EntryPtr up = FindMouse(mouseUp);
        EntryPtr down = startedDown ? nullptr : FindMouse(mouseDown);
        // A quick click queues its press and release together: the press is reported first,
        // so that it is not left behind for the event loop as a press that never ends.
        if (down && (!up || QueuedBefore(*down, *up))) {
            Point where = WhereOf(*down);
            UInt32 mods = ModifiersOf(*down);
            RemoveEntry(down.get());
            // The release of a quick click stays queued, and the next call reports it as the
            // mouse-up.
            return finish(kMouseTrackingMouseDown, where, mods);
        }
        if (up) {
            Point where = WhereOf(*up);
            UInt32 mods = ModifiersOf(*up);
            if (!(options & kTrackMouseLocationOptionDontConsumeMouseUp))
                RemoveEntry(up.get());
            return finish(kMouseTrackingMouseUp, where, mods);
        }
        for (auto& e : TheQueue())
            if (!e->inDispatch && IsUserCancelEventRef(EntryRef(*e))) {
                // Erasing from the queue invalidates the loop's iterator, so the function must
                // return straight after it.
                RemoveEntry(e.get());
                return finish(kMouseTrackingUserCancelled, in.pointer, in.modifiers);
            }
        // Movement is tested after the queue, so a release that arrives together with a move is
        // reported as the release.
        if (in.pointer.h != start.h || in.pointer.v != start.v)
            return finish(
                in.buttons ? kMouseTrackingMouseDragged : kMouseTrackingMouseMoved, in.pointer, in.modifiers);
        if (in.modifiers != startMods)
            return finish(kMouseTrackingKeyModifiersChanged, in.pointer, in.modifiers);
        if (qb::backend::NowMicros() >= deadline)
            return finish(kMouseTrackingTimedOut, in.pointer, in.modifiers);
    }
}

OSStatus TrackMouseLocation(GrafPtr port, Point* outPt, MouseTrackingResult* outResult)
{
    return TrackMouseLocationWithOptions(port, 0, kEventDurationForever, outPt, nullptr, outResult);
}
