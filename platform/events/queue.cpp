// The event queue: native input becomes callback events, handlers see them first, and what
// they pass on becomes event records for WaitNextEvent.
#include "platform/backend/headless.h"
#include "platform/events/events_internal.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qb::events {
namespace {

constexpr size_t kMaxQueued = 4096; // beyond this the oldest input is dropped
constexpr SInt16 kInContent = 3;

// Callbacks supplied by the window code. Those used here are tested for null before they are
// called, so events also work with none installed.
WindowServices gServices;
InputState gInput;
std::deque<EntryPtr> gQueue;
bool gStarted = false;
// How many RunApplicationEventLoop calls are nested. WaitNextEvent reads it to decide whether a
// quit request is its own to consume.
int gLoopDepth = 0;
bool gQuit = false;
bool gRunLoopQuit = false;
std::vector<QueueEntry*> gDispatching; // entries being dispatched, innermost last
bool (*gHighLevelSource)(EventRecord*, bool) = nullptr;

struct PendingActivate {
    void* window;
    bool activate;
};
// Activations waiting to be returned as activateEvt records, oldest first, with at most one entry
// for a window (see PostActivate).
std::vector<PendingActivate> gActivates;

// The tick count wraps at 32 bits, as the record's `when` field is that wide.
UInt32 Ticks(int64_t micros) { return UInt32(uint64_t(backend::MicrosToTicks(micros))); }

// ---- building queue entries from input ----

EntryPtr NewEntry(UInt32 cls, UInt32 kind, const backend::InputEvent& in)
{
    auto e = std::make_shared<QueueEntry>();
    e->ref = MakeEvent(cls, kind, in.micros);
    e->rec.when = Ticks(in.micros);
    // The record copies the pointer and modifiers from gInput, so callers update gInput first and
    // build the entry afterwards.
    e->rec.where = gInput.pointer;
    e->rec.modifiers = ModifiersWithButton();
    return e;
}

void* WindowAt(Point where, SInt16* part)
{
    *part = 0;
    return gServices.findWindow ? gServices.findWindow(where, part) : nullptr;
}

void SetMouseParams(EventRef ref, const backend::InputEvent& in, void* window)
{
    SetParam(ref, kEventParamMouseLocation, typeQDPoint, in.where);
    // Whether the button is down is told by the event kind, so btnState stays out of the parameter
    // and appears in the record alone.
    SetParam(ref, kEventParamKeyModifiers, typeUInt32, UInt32(in.modifiers & ~btnState));
    if (window)
        SetParam(ref, kEventParamWindowRef, typeWindowRef, window);
}

void OnButton(const backend::InputEvent& in, bool down)
{
    auto& s = gInput;
    // Button 2 has its own bit and every other button shares bit 1, so `buttons` is nonzero while
    // at least one bit is held.
    UInt32 bit = in.button == 2 ? 2 : 1;
    s.pointer = in.where;
    s.modifiers = UInt16(in.modifiers & ~btnState);
    SInt16 part = 0;
    void* window = nullptr;
    if (down) {
        s.buttons |= bit;
        auto& b = backend::Current();
        int64_t dbl = backend::TicksToMicros(GetDblTime());
        int dist = b.DoubleClickDistance();
        // A press continues a series when it uses the same button, soon enough after the last
        // press and close enough to it on both axes. The comparison is with the previous press,
        // not the first, so three quick presses count 1, 2, 3.
        bool again = in.button == s.lastDownButton && in.micros - s.lastDownMicros <= dbl
            && std::abs(in.where.h - s.lastDownWhere.h) <= dist
            && std::abs(in.where.v - s.lastDownWhere.v) <= dist;
        s.clickCount = again ? s.clickCount + 1 : 1;
        s.lastDownMicros = in.micros;
        s.lastDownWhere = in.where;
        s.lastDownButton = in.button;
        window = WindowAt(in.where, &part);
        // Remembered so that the release goes to the window that was pressed, even if the pointer
        // has left it by then.
        s.pressWindow = window;
        if (gServices.pressed)
            gServices.pressed(window);
    } else {
        s.buttons &= ~bit;
        window = s.pressWindow ? s.pressWindow : WindowAt(in.where, &part);
        s.pressWindow = nullptr;
    }
    EntryPtr e = NewEntry(kEventClassMouse, down ? kEventMouseDown : kEventMouseUp, in);
    SetMouseParams(e->ref, in, window);
    SetParam(e->ref, kEventParamMouseButton, typeMouseButton, EventMouseButton(in.button));
    // A release carries the count of its own press, since only a press changes it.
    SetParam(e->ref, kEventParamClickCount, typeUInt32, s.clickCount);
    e->window = window;
    Enqueue(e);
}

void SetKeyBit(unsigned vk, bool on)
{
    // The key map has 128 bits; a larger code would write past its end.
    if (vk >= 128)
        return;
    if (on)
        gInput.keys[vk / 8] |= UInt8(1 << (vk % 8));
    else
        gInput.keys[vk / 8] &= UInt8(~(1 << (vk % 8)));
}

void OnKey(const backend::InputEvent& in, bool down)
{
    auto& s = gInput;
    s.modifiers = UInt16(in.modifiers & ~btnState);
    SetKeyBit(in.keyCode, down);
    // Press and release of a modifier key give the same event kind; handlers learn the new state
    // from the modifiers parameter. Dispatch gives this kind no standard handler, so it leaves no
    // record.
    if (backend::IsModifierKey(in.keyCode)) {
        EntryPtr e = NewEntry(kEventClassKeyboard, kEventRawKeyModifiersChanged, in);
        SetParam(e->ref, kEventParamKeyModifiers, typeUInt32, UInt32(s.modifiers));
        Enqueue(e);
        return;
    }
    UInt32 kind = !down ? kEventRawKeyUp : in.repeat ? kEventRawKeyRepeat : kEventRawKeyDown;
    EntryPtr e = NewEntry(kEventClassKeyboard, kind, in);
    SetParam(e->ref, kEventParamKeyCode, typeUInt32, UInt32(in.keyCode));
    SetParam(e->ref, kEventParamKeyMacCharCodes, typeChar, char(in.charCode));
    SetParam(e->ref, kEventParamKeyModifiers, typeUInt32, UInt32(s.modifiers));
    if (in.unicode) {
        UniChar text[2];
        UInt32 n = 1;
        // Characters above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (in.unicode > 0xFFFF) {
            text[0] = UniChar(0xD800 + ((in.unicode - 0x10000) >> 10));
            text[1] = UniChar(0xDC00 + ((in.unicode - 0x10000) & 0x3FF));
            n = 2;
        } else {
            text[0] = UniChar(in.unicode);
        }
        SetEventParameter(e->ref, kEventParamKeyUnicodes, typeUnicodeText, n * sizeof(UniChar), text);
    }
    // The classic layout, character in the low byte and key code in the next: key 0x24 with
    // character 0x0D gives 0x240D. EntryRef takes it apart again.
    e->rec.message = (UInt32(in.keyCode) << 8) | in.charCode;
    Enqueue(e);
}

void OnWheel(const backend::InputEvent& in)
{
    gInput.pointer = in.where;
    gInput.modifiers = UInt16(in.modifiers & ~btnState);
    SInt16 part = 0;
    // A wheel turn goes to the window under the pointer, whether or not that window has the focus.
    void* window = WindowAt(in.where, &part);
    EntryPtr e = NewEntry(kEventClassMouse, kEventMouseWheelMoved, in);
    SetMouseParams(e->ref, in, window);
    SetParam(e->ref, kEventParamMouseWheelAxis, typeMouseWheelAxis, EventMouseWheelAxis(in.wheelAxis));
    SetParam(e->ref, kEventParamMouseWheelDelta, typeSInt32, SInt32(in.wheelDelta));
    e->window = window;
    Enqueue(e);
}

void SetApplicationActive(bool active, void* window, int64_t micros)
{
    // The state changes before the service is called, so a service asking ApplicationIsActive gets
    // the new answer.
    gInput.appActive = active;
    if (gServices.applicationActivated)
        gServices.applicationActivated(active);
    backend::InputEvent in;
    in.micros = micros;
    EntryPtr e = NewEntry(kEventClassApplication, active ? kEventAppActivated : kEventAppDeactivated, in);
    if (window)
        SetParam(e->ref, kEventParamWindowRef, typeWindowRef, window);
    Enqueue(e);
}

void OnInput(const backend::InputEvent& in, void*)
{
    using T = backend::InputEvent::Type;
    // An exception stops here instead of unwinding through the backend that called this sink. The
    // input being handled may then stay unqueued.
    try {
        switch (in.type) {
        case T::ButtonDown:
        case T::ButtonUp:
            OnButton(in, in.type == T::ButtonDown);
            break;
        case T::Motion:
            // Motion updates the state without queueing anything; tracking loops and the
            // mouse-moved test in TakeNext read the pointer from there.
            gInput.pointer = in.where;
            gInput.modifiers = UInt16(in.modifiers & ~btnState);
            break;
        case T::KeyDown:
        case T::KeyUp:
            OnKey(in, in.type == T::KeyDown);
            break;
        case T::Wheel:
            OnWheel(in);
            break;
        case T::FocusIn:
            // When the focus passes from one of our windows to another, this cancels the loss
            // noted just before, and the application stays active.
            gInput.focusLost = false;
            if (gServices.windowInput)
                gServices.windowInput(in);
            if (!gInput.appActive)
                SetApplicationActive(true, in.owner, in.micros);
            break;
        case T::FocusOut:
            gInput.focusLost = true; // decided after the rest of this input (CheckSuspend)
            break;
        default:
            if (gServices.windowInput)
                gServices.windowInput(in);
            break;
        }
    } catch (...) {
    }
}

int gToolkitModals = 0; // toolkit dialogs running

// The focus left our windows; when none has it after one more turn of the loop, the
// application is suspended.
void CheckSuspend()
{
    // While a toolkit dialog runs, the flag stays set and nothing is decided; EndToolkitModal
    // clears it.
    if (!gInput.focusLost || gToolkitModals > 0)
        return;
    // A turn of the backend itself, without waiting, gives a focus-in still on its way the chance
    // to clear the flag. Calling our own Pump here would lead back into this function.
    backend::Current().Pump(false, 0);
    if (gInput.focusLost) {
        gInput.focusLost = false;
        if (gInput.appActive)
            SetApplicationActive(false, nullptr, backend::NowMicros());
    }
}

// ---- standard handling ----

OSStatus BecomeRecord(QueueEntry* e, EventKind what)
{
    e->rec.what = what;
    // This is only a mark: the entry stays raw until DispatchPending sees the mark after the
    // handlers have returned.
    e->becomesRecord = true;
    return noErr;
}

OSStatus StdTextInput(EventRef, void* data)
{
    // `data` is the original key entry, also when this runs for the text event made in StdRawKey,
    // so the kind is read from the key event and not from the event passed in.
    auto* e = static_cast<QueueEntry*>(data);
    return BecomeRecord(e, GetEventKind(e->ref) == kEventRawKeyRepeat ? autoKey : keyDown);
}

// A key press not handled as a key goes on as text input ("text" 2), unless the command key is
// down; text input nobody handles becomes the key-down record.
OSStatus StdRawKey(EventRef ref, void* data)
{
    auto* e = static_cast<QueueEntry*>(data);
    UInt32 mods = 0;
    GetParam(ref, kEventParamKeyModifiers, typeUInt32, &mods);
    UInt32 size = 0;
    // With no buffer, this call only measures the text; the second call below copies it.
    bool hasText
        = GetEventParameter(ref, kEventParamKeyUnicodes, typeUnicodeText, nullptr, 0, &size, nullptr) == noErr
        && size > 0;
    if ((mods & cmdKey) || !hasText)
        return StdTextInput(ref, data);
    std::vector<uint8_t> text(size);
    GetEventParameter(ref, kEventParamKeyUnicodes, typeUnicodeText, nullptr, size, nullptr, text.data());
    EventRef t = MakeEvent(
        kEventClassTextInput, kEventTextInputUnicodeForKeyEvent, int64_t(GetEventTime(ref) * 1e6));
    SetEventParameter(t, kEventParamTextInputSendText, typeUnicodeText, size, text.data());
    // The text event carries the key event, so that a text handler can still look at the key and
    // its modifiers.
    SetParam(t, kEventParamTextInputSendKeyboardEvent, typeEventRef, ref);
    // The key's entry goes along as data: if no handler takes the text, StdTextInput turns that
    // same entry into the record, in its place in the queue.
    OSStatus status = SendEventWithStandard(t, GetUserFocusEventTarget(), StdTextInput, e);
    ReleaseEvent(t);
    return status;
}

OSStatus SendWindowClickEvent(
    UInt32 kind, void* window, EventRef mouse, SInt16 part, ClickActivationResult* result)
{
    Point where {};
    UInt32 mods = 0, clicks = 1;
    EventMouseButton button = 1;
    GetParam(mouse, kEventParamMouseLocation, typeQDPoint, &where);
    GetParam(mouse, kEventParamKeyModifiers, typeUInt32, &mods);
    GetParam(mouse, kEventParamClickCount, typeUInt32, &clicks);
    GetParam(mouse, kEventParamMouseButton, typeMouseButton, &button);
    EventRef e = MakeEvent(kEventClassWindow, kind, int64_t(GetEventTime(mouse) * 1e6));
    SetParam(e, kEventParamDirectObject, typeWindowRef, window);
    SetParam(e, kEventParamWindowRef, typeWindowRef, window);
    SetParam(e, kEventParamMouseLocation, typeQDPoint, where);
    SetParam(e, kEventParamKeyModifiers, typeUInt32, mods);
    SetParam(e, kEventParamClickCount, typeUInt32, clicks);
    SetParam(e, kEventParamMouseButton, typeMouseButton, button);
    SetParam(e, kEventParamWindowPartCode, typeWindowPartCode, part);
    SetParam(e, kEventParamEventRef, typeEventRef, mouse);
    OSStatus status = SendEventToEventTarget(e, TargetOfWindow(window));
    // The answer is read only from a handled event. Otherwise the value the caller put in `result`
    // stands, which is how StdMouseDown supplies its default.
    if (result && status == noErr)
        GetParam(e, kEventParamClickActivation, typeClickActivationResult, result);
    ReleaseEvent(e);
    return status;
}

// A press nobody handled: in the content of an inactive window the window is asked how the
// click activates it; a content click is offered to the window; the rest becomes mouseDown.
OSStatus StdMouseDown(EventRef ref, void* data)
{
    auto* e = static_cast<QueueEntry*>(data);
    void* w = e->window;
    SInt16 part = 0;
    // The window is looked up again, as it may have moved or been covered since the press was
    // queued. A press outside the content, or where another window is now found, skips the click
    // events and becomes a record.
    if (w && gServices.findWindow && gServices.findWindow(e->rec.where, &part) == w && part == kInContent) {
        // Without a needsClickActivation service, a window counts as inactive unless it is the
        // focus window.
        bool inactive = gServices.needsClickActivation
            ? gServices.needsClickActivation(w)
            : !(gServices.focusWindow && gServices.focusWindow() == w);
        if (inactive) {
            ClickActivationResult r = kActivateAndHandleClick;
            SendWindowClickEvent(kEventWindowGetClickActivation, w, ref, part, &r);
            if (!(r & 1))
                return noErr; // the click is ignored
        }
        // Anything but eventNotHandledErr, other errors included, means that a handler took the
        // click; then no record is made and the second event is not sent.
        if (SendWindowClickEvent(kEventWindowClickContentRgn, w, ref, part, nullptr) != eventNotHandledErr)
            return noErr;
        if (SendWindowClickEvent(kEventWindowHandleContentClick, w, ref, part, nullptr) != eventNotHandledErr)
            return noErr;
    }
    return BecomeRecord(e, mouseDown);
}

OSStatus StdMouseUp(EventRef, void* data) { return BecomeRecord(static_cast<QueueEntry*>(data), mouseUp); }
OSStatus StdKeyUp(EventRef, void* data) { return BecomeRecord(static_cast<QueueEntry*>(data), keyUp); }

OSStatus StdAppActivation(EventRef ref, void* data)
{
    auto* e = static_cast<QueueEntry*>(data);
    // The message kind goes in the top byte, and resumeFlag below it tells a resume from a
    // suspend.
    e->rec.message = (UInt32(suspendResumeMessage) << 24)
        | (GetEventKind(ref) == kEventAppActivated ? UInt32(resumeFlag) : 0u);
    return BecomeRecord(e, osEvt);
}

void Dispatch(QueueEntry& e)
{
    UInt32 cls = GetEventClass(e.ref), kind = GetEventKind(e.ref);
    EventTargetRef target = GetApplicationEventTarget();
    StandardHandler standard = nullptr;
    if (cls == kEventClassMouse) {
        target = TargetOfWindow(e.window);
        // A wheel turn has no standard handler, so one that nobody handles is dropped after
        // dispatch.
        standard = kind == kEventMouseDown ? StdMouseDown : kind == kEventMouseUp ? StdMouseUp : nullptr;
    } else if (cls == kEventClassKeyboard) {
        target = GetUserFocusEventTarget();
        standard = kind == kEventRawKeyUp          ? StdKeyUp
            : kind == kEventRawKeyModifiersChanged ? nullptr
                                                   : StdRawKey;
    } else if (cls == kEventClassApplication) {
        standard = StdAppActivation;
    }
    // A handler may run an event loop of its own and dispatch further entries, hence a stack:
    // CurrentDispatch gives the innermost one. The status of the send is not needed, because
    // becomesRecord decides what happens to the entry.
    gDispatching.push_back(&e);
    SendEventWithStandard(e.ref, target, standard, &e);
    gDispatching.pop_back();
}

// ---- taking events ----

void FillGenerated(EventRecord* ev, EventKind what, uintptr_t message, EventModifiers extra = 0)
{
    ev->what = what;
    ev->message = message;
    ev->when = TickCount();
    ev->where = gInput.pointer;
    ev->modifiers = EventModifiers(ModifiersWithButton() | extra);
}

// Kind n is bit n of the mask, so mouseDown, 1, is tested with 2. The limit keeps the shift within
// the 16 kinds a mask can name.
bool Matches(EventMask mask, EventKind what) { return what < 16 && (mask & (1u << what)); }

bool NeedsUpdate(void* window)
{
    for (void* w = gServices.nextWindowNeedingUpdate(nullptr); w; w = gServices.nextWindowNeedingUpdate(w))
        if (w == window)
            return true;
    return false;
}

bool TakeUpdate(EventRecord* ev, bool remove, std::vector<void*>* sent)
{
    if (!gServices.nextWindowNeedingUpdate)
        return false;
    for (void* w = gServices.nextWindowNeedingUpdate(nullptr); w;) {
        // A mere look returns the record without asking any handler. It also leaves before `sent`
        // is used, which is why EventAvail can pass null for it.
        if (!remove) {
            FillGenerated(ev, updateEvt, uintptr_t(w));
            return true;
        }
        if (std::find(sent->begin(), sent->end(), w) != sent->end()) {
            w = gServices.nextWindowNeedingUpdate(w);
            continue;
        }
        // The window is noted before its handler runs; were it not, a handler that draws nothing
        // would be asked without end.
        sent->push_back(w);
        EventRef u = MakeEvent(kEventClassWindow, kEventWindowUpdate, backend::NowMicros());
        SetParam(u, kEventParamDirectObject, typeWindowRef, w);
        OSStatus status = SendEventToEventTarget(u, TargetOfWindow(w));
        ReleaseEvent(u);
        if (status == eventNotHandledErr) {
            FillGenerated(ev, updateEvt, uintptr_t(w));
            return true;
        }
        // Handled. A window the handler drew is asked again when it needs drawing again later in
        // the same wait (a drop or a timer changing it while the program sleeps); only one left
        // needing an update stays passed over, so that a handler that does not draw is asked
        // once per wait, not in a loop.
        if (!NeedsUpdate(w))
            sent->erase(std::find(sent->begin(), sent->end(), w));
        // Look again from the front (the handler may have changed the windows).
        w = gServices.nextWindowNeedingUpdate(nullptr);
    }
    return false;
}

bool TakeNext(EventMask mask, EventRecord* ev, RgnHandle mouseRgn, bool remove, std::vector<void*>* sent)
{
    // The order here is the priority: activations, then queued records, updates, mouse-moved
    // events and high-level events. Updates come after input, so a waiting key or click is
    // returned before a redraw.
    if ((mask & activMask) && !gActivates.empty()) {
        PendingActivate a = gActivates.front();
        if (remove)
            gActivates.erase(gActivates.begin());
        FillGenerated(ev, activateEvt, uintptr_t(a.window), a.activate ? activeFlag : 0);
        return true;
    }
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
        QueueEntry& e = **it;
        // Raw entries have not been offered to their handlers yet, so they cannot be returned as
        // records.
        if (e.raw || e.inDispatch || !Matches(mask, e.rec.what))
            continue;
        *ev = e.rec;
        if (remove)
            gQueue.erase(it);
        return true;
    }
    if ((mask & updateMask) && TakeUpdate(ev, remove, sent))
        return true;
    // Nothing is stored for this event: it is made afresh on each call while the pointer is
    // outside the region, until the caller passes a region that contains it.
    if ((mask & osMask) && mouseRgn && *mouseRgn && !PtInRgn(gInput.pointer, mouseRgn)) {
        FillGenerated(ev, osEvt, uintptr_t(UInt32(mouseMovedMessage) << 24));
        return true;
    }
    if ((mask & highLevelEventMask) && gHighLevelSource && gHighLevelSource(ev, remove))
        return true;
    return false;
}

void Returned(const EventRecord& ev) { gInput.lastEventModifiers = ev.modifiers; }

} // namespace

// ---- internal interface ----

QueueEntry::~QueueEntry() { ReleaseEvent(ref); }

const WindowServices& Services() { return gServices; }
void SetWindowServices(const WindowServices& s) { gServices = s; }
void SetHighLevelEventSource(bool (*source)(EventRecord*, bool remove)) { gHighLevelSource = source; }
InputState& Input() { return gInput; }
std::deque<EntryPtr>& TheQueue() { return gQueue; }
int& ApplicationLoopDepth() { return gLoopDepth; }
bool& QuitRequested() { return gQuit; }
bool& RunLoopQuitRequested() { return gRunLoopQuit; }

// The bit works in reverse: btnState is set while no button is down.
UInt16 ModifiersWithButton() { return UInt16(gInput.modifiers | (gInput.buttons ? 0 : btnState)); }

void EnsureStarted()
{
    if (gStarted)
        return;
    // Set before the backend is touched, so that a nested call returns at once and the sink is
    // added a single time.
    gStarted = true;
    backend::Current();
    backend::AddInputSink(OnInput, nullptr);
}

void Start() { EnsureStarted(); }

void Enqueue(EntryPtr entry)
{
    // An entry being dispatched is not dropped, since a handler is still working on it; the oldest
    // of the others goes instead. If all are in dispatch, the queue grows past the limit.
    if (gQueue.size() >= kMaxQueued)
        for (auto it = gQueue.begin(); it != gQueue.end(); ++it)
            if (!(*it)->inDispatch) {
                gQueue.erase(it);
                break;
            }
    gQueue.push_back(std::move(entry));
}

void RemoveEntry(const QueueEntry* entry)
{
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it)
        if (it->get() == entry) {
            gQueue.erase(it);
            return;
        }
}

EventKind EntryKind(QueueEntry& e)
{
    // The kind of a raw entry comes from its event, because rec.what is not filled in until a
    // standard handler makes it a record. Wheel turns and modifier changes have no classic kind
    // and give nullEvent.
    if (!e.raw)
        return e.rec.what;
    UInt32 cls = GetEventClass(e.ref), kind = GetEventKind(e.ref);
    if (cls == kEventClassMouse)
        return kind == kEventMouseDown ? mouseDown : kind == kEventMouseUp ? mouseUp : nullEvent;
    if (cls == kEventClassKeyboard)
        return kind == kEventRawKeyDown  ? keyDown
            : kind == kEventRawKeyRepeat ? autoKey
            : kind == kEventRawKeyUp     ? keyUp
                                         : nullEvent;
    if (cls == kEventClassApplication)
        return osEvt;
    return nullEvent;
}

EventRef EntryRef(QueueEntry& e)
{
    // Posted records start without an event. One is built when first asked for and kept in the
    // entry, so later calls give the same reference, and the entry releases it at its end.
    if (e.ref)
        return e.ref;
    const EventRecord& r = e.rec;
    int64_t micros = backend::TicksToMicros(r.when);
    UInt32 mods = r.modifiers & ~(btnState | activeFlag);
    switch (r.what) {
    case mouseDown:
    case mouseUp:
        e.ref = MakeEvent(kEventClassMouse, r.what == mouseDown ? kEventMouseDown : kEventMouseUp, micros);
        SetParam(e.ref, kEventParamMouseLocation, typeQDPoint, r.where);
        SetParam(e.ref, kEventParamKeyModifiers, typeUInt32, mods);
        break;
    case keyDown:
    case autoKey:
    case keyUp:
        e.ref = MakeEvent(kEventClassKeyboard,
            r.what == keyDown       ? kEventRawKeyDown
                : r.what == autoKey ? kEventRawKeyRepeat
                                    : kEventRawKeyUp,
            micros);
        // The reverse of the packing in OnKey: message 0x240D gives key code 0x24 and character
        // 0x0D.
        SetParam(e.ref, kEventParamKeyCode, typeUInt32, UInt32((r.message & keyCodeMask) >> 8));
        SetParam(e.ref, kEventParamKeyMacCharCodes, typeChar, char(r.message & charCodeMask));
        SetParam(e.ref, kEventParamKeyModifiers, typeUInt32, mods);
        break;
    default:
        e.ref = MakeEvent(0, r.what, micros);
        break;
    }
    return e.ref;
}

namespace {

// A raw entry a handler may take there and then (a key as text, a click, a wheel turn): it must
// not overtake input waiting before it. Key releases and modifier changes are never taken so
// and go as they come.
bool HandledInPlace(QueueEntry& e)
{
    const UInt32 cls = GetEventClass(e.ref), kind = GetEventKind(e.ref);
    if (cls == kEventClassKeyboard)
        return kind == kEventRawKeyDown || kind == kEventRawKeyRepeat;
    return cls == kEventClassMouse;
}

// A record of input still to be taken, which later input must not overtake. Key-up records are
// left out: many loops never take them.
bool WaitingInput(const QueueEntry& e)
{
    const EventKind k = e.rec.what;
    return k == keyDown || k == autoKey || k == mouseDown || k == mouseUp;
}

// The oldest raw entry that may be offered now. An entry to be handled in place waits behind
// earlier input still waiting (records and raw entries held back), unless the caller takes its
// kind and takes none of what waits: the caller takes it ahead of them, as a masked wait does.
EntryPtr NextToDispatch(EventMask caller, bool recordsWait)
{
    // Take a key-down record followed by a raw click. A caller that takes both kinds gets the key
    // first, and the click is held. A caller that takes mouse events alone has no use for the key,
    // so the click is offered now.
    bool waits = false; // input waits ahead
    bool callerTakesWaiting = false; // some of it is of a kind the caller takes
    for (auto& e : gQueue) {
        if (e->inDispatch)
            continue;
        const EventKind kind = EntryKind(*e);
        const bool taken = kind != nullEvent && Matches(caller, kind);
        if (!e->raw) {
            // The event loops that only run handlers pass false for recordsWait: they take no
            // records, so a record left in the queue would hold back the input behind it for good.
            if (recordsWait && WaitingInput(*e)) {
                waits = true;
                callerTakesWaiting = callerTakesWaiting || taken;
            }
            continue;
        }
        if (!HandledInPlace(*e) || !waits || (taken && !callerTakesWaiting))
            return e;
        // Held: what follows waits behind it too (its kind, when the caller takes it, is
        // already among what waits).
    }
    return nullptr;
}

} // namespace

void DispatchPending(EventMask caller, bool recordsWait)
{
    // The search starts again from the front after each entry, because handlers may add or remove
    // entries. `next` shares ownership, so the entry outlives its removal from the queue by a
    // handler.
    while (EntryPtr next = NextToDispatch(caller, recordsWait)) {
        // The mark hides the entry from nested loops, tracking calls and flushing while its
        // handlers run; without it a nested loop would dispatch it again.
        next->inDispatch = true;
        Dispatch(*next);
        next->inDispatch = false;
        // An entry that becomes a record keeps its place, so records come out in the order the
        // input arrived.
        if (next->becomesRecord)
            next->raw = false;
        else
            RemoveEntry(next.get());
    }
}

bool Pump(Wait how, int64_t deadline)
{
    EnsureStarted();
    auto& b = backend::Current();
    switch (how) {
    case Wait::NoWait:
        b.Pump(false, 0);
        break;
    case Wait::Poll:
        b.Poll();
        break;
    case Wait::Until: {
        // The wait ends at the deadline or the next timer, whichever is first: with a deadline of
        // 5000000 and a timer due at 2000000, it ends at 2000000 and the caller comes round again.
        int64_t until = std::min(deadline, NextTimerMicros());
        if (until == kForever && backend::IsHeadless() && qb::headless::PendingInput() == 0)
            return false; // nothing can ever arrive
        b.Pump(true, until);
        break;
    }
    }
    // Timers, the suspend check and the idle service run after every kind of pump, so even a call
    // like Button can run timer code. Queued entries are not dispatched here.
    FireDueTimers();
    CheckSuspend();
    if (gServices.idle)
        gServices.idle();
    // True says that waiting may go on, not that something arrived; callers look at the queue and
    // the clock themselves.
    return true;
}

void PostActivate(void* window, bool activate)
{
    // A deactivation followed by an activation of the same window leaves nothing to report, and a
    // repeat of what is already waiting is ignored.
    for (auto it = gActivates.begin(); it != gActivates.end(); ++it)
        if (it->window == window) {
            if (it->activate != activate)
                gActivates.erase(it); // the two cancel: the window ends as it was
            return;
        }
    gActivates.push_back({ window, activate });
}

void ForgetWindow(void* window)
{
    gActivates.erase(std::remove_if(gActivates.begin(), gActivates.end(),
                         [window](auto& a) { return a.window == window; }),
        gActivates.end());
    // The input itself stays queued without its window, in both the entry and the event's
    // parameter, so that no handler is given a window that is gone.
    for (auto& e : gQueue)
        if (e->window == window) {
            e->window = nullptr;
            if (e->ref)
                SetParam(e->ref, kEventParamWindowRef, typeWindowRef, static_cast<void*>(nullptr));
        }
    if (gInput.pressWindow == window)
        gInput.pressWindow = nullptr;
}

bool ApplicationIsActive() { return gInput.appActive; }

bool PressQueued()
{
    // Unlike FindMouse, this also counts a press whose handlers are running.
    return std::any_of(gQueue.begin(), gQueue.end(), [](const EntryPtr& e) {
        return GetEventClass(e->ref) == kEventClassMouse && GetEventKind(e->ref) == kEventMouseDown;
    });
}

void BeginToolkitModal() { ++gToolkitModals; }

void EndToolkitModal()
{
    // Dialogs can nest, so only the end of the outermost one goes on; an end without a beginning
    // is ignored.
    if (gToolkitModals == 0 || --gToolkitModals > 0)
        return;
    // The focus went to the dialog, not to another application, so the loss must not lead to a
    // suspend.
    gInput.focusLost = false;
    if (gServices.refocus)
        gServices.refocus();
}

void PostRecord(const EventRecord& record)
{
    EnsureStarted();
    auto e = std::make_shared<QueueEntry>();
    // Being a record from the start, it is not offered to handlers by DispatchPending; TakeNext
    // can return it straight away.
    e->raw = false;
    e->rec = record;
    Enqueue(e);
}

QueueEntry* CurrentDispatch() { return gDispatching.empty() ? nullptr : gDispatching.back(); }

EventModifiers LastEventModifiers() { return gInput.lastEventModifiers; }

void ResetForTesting()
{
    // The services, the loop depth and the input sink stay as they are; only queued input and
    // state are cleared.
    gQueue.clear();
    gActivates.clear();
    gInput = InputState {};
    gQuit = gRunLoopQuit = false;
    if (backend::IsHeadless())
        qb::headless::DiscardInput();
}

} // namespace qb::events

using namespace qb::events;

// ---- the classic calls ----

Boolean WaitNextEvent(EventMask mask, EventRecord* ev, UInt32 sleep, RgnHandle mouseRgn)
{
    EventRecord scratch;
    // With no record to fill, the event is still taken from the queue.
    if (!ev)
        ev = &scratch;
    Pump(Wait::NoWait);
    int64_t deadline = qb::backend::NowMicros() + qb::backend::TicksToMicros(sleep);
    // Inside RunApplicationEventLoop, the request is left standing for that loop to see once this
    // call returns.
    bool quitIsMine = ApplicationLoopDepth() == 0;
    // Lives for one call, so a window whose handler did not draw is asked again in the next wait.
    std::vector<void*> updated;
    for (;;) {
        // Handlers come before TakeNext, because a raw entry can be returned only after they have
        // passed it on.
        DispatchPending(mask);
        if (TakeNext(mask, ev, mouseRgn, true, &updated)) {
            Returned(*ev);
            return true;
        }
        if ((mask & updateMask) && qb::backend::IsHeadless())
            qb::headless::NoteNothingToHandle();
        // Tested after TakeNext, so events already waiting are returned before a quit ends the
        // wait.
        if (quitIsMine && QuitRequested()) {
            QuitRequested() = false;
            break;
        }
        // With a sleep of 0 the deadline has already passed here, so the call makes one round and
        // returns a null event.
        if (qb::backend::NowMicros() >= deadline || !Pump(Wait::Until, deadline))
            break;
    }
    FillGenerated(ev, nullEvent, 0);
    Returned(*ev);
    return false;
}

Boolean GetNextEvent(EventMask mask, EventRecord* ev) { return WaitNextEvent(mask, ev, 0, nullptr); }

Boolean EventAvail(EventMask mask, EventRecord* ev)
{
    EventRecord scratch;
    if (!ev)
        ev = &scratch;
    Pump(Wait::NoWait);
    // The record stays in the queue, but handlers do run here, and input they take is gone
    // afterwards.
    DispatchPending(mask);
    if (TakeNext(mask, ev, nullptr, false, nullptr))
        return true;
    FillGenerated(ev, nullEvent, 0);
    return false;
}

void FlushEvents(EventMask whichMask, EventMask stopMask)
{
    EnsureStarted();
    auto& q = TheQueue();
    for (auto it = q.begin(); it != q.end();) {
        EventKind k = EntryKind(**it);
        // The scan ends at the first entry of a stop kind. With key, click, key queued, flushing
        // keys and stopping at clicks removes the first key alone. Entries without a classic kind
        // neither stop the scan nor get removed.
        if (k && Matches(stopMask, k))
            break;
        if (k && Matches(whichMask, k) && !(*it)->inDispatch)
            it = q.erase(it);
        else
            ++it;
    }
}

OSErr PostEvent(EventKind kind, UInt32 message)
{
    // Update and activate events are refused: they are generated from the state of the windows,
    // not posted.
    bool allowed
        = (kind >= mouseDown && kind <= autoKey) || kind == diskEvt || (kind >= app1Evt && kind <= osEvt);
    if (!allowed)
        return evtNotEnb;
    EnsureStarted();
    auto e = std::make_shared<QueueEntry>();
    e->raw = false;
    FillGenerated(&e->rec, kind, message);
    Enqueue(e);
    return noErr;
}

UInt32 GetCurrentKeyModifiers()
{
    EnsureStarted();
    return Input().modifiers;
}

UInt32 GetCurrentEventKeyModifiers()
{
    // A handler gets the modifiers as they were when its event arrived, which can differ from the
    // keys held now if the event waited in the queue.
    if (QueueEntry* e = CurrentDispatch()) {
        UInt32 mods = 0;
        if (GetParam(e->ref, kEventParamKeyModifiers, typeUInt32, &mods))
            return mods;
    }
    return Input().modifiers;
}

UInt32 GetCurrentButtonState() { return Input().buttons; }

EventQueueRef GetMainEventQueue()
{
    // There is a single queue, and the address of this variable serves as its identity; nothing is
    // read through it.
    static int tag;
    return reinterpret_cast<EventQueueRef>(&tag);
}
EventQueueRef GetCurrentEventQueue() { return GetMainEventQueue(); }

EventRef FindSpecificEventInQueue(EventQueueRef queue, EventComparatorUPP comparator, void* data)
{
    if (queue != GetMainEventQueue() || !comparator)
        return nullptr;
    Pump(Wait::NoWait);
    auto entries = TheQueue(); // the comparator may not change the queue, but be safe
    for (auto& e : entries)
        if (!e->inDispatch && comparator(EntryRef(*e), data))
            return e->ref;
    return nullptr;
}

ItemCount GetNumEventsInQueue(EventQueueRef queue)
{
    return queue == GetMainEventQueue() ? ItemCount(TheQueue().size()) : 0;
}

OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event)
{
    if (queue != GetMainEventQueue())
        return paramErr;
    // Compares the references the entries already hold. A posted record can therefore be found
    // once a search or a cancel check has built its event.
    for (auto& e : TheQueue())
        if (e->ref == event && !e->inDispatch) {
            RemoveEntry(e.get());
            return noErr;
        }
    return eventNotInQueueErr;
}

Boolean IsUserCancelEventRef(EventRef event)
{
    // Repeats do not count, so a held Escape key cancels once.
    if (GetEventClass(event) != kEventClassKeyboard || GetEventKind(event) != kEventRawKeyDown)
        return false;
    UInt32 code = 0, mods = 0;
    char ch = 0;
    GetParam(event, kEventParamKeyCode, typeUInt32, &code);
    GetParam(event, kEventParamKeyModifiers, typeUInt32, &mods);
    GetParam(event, kEventParamKeyMacCharCodes, typeChar, &ch);
    // Escape is known by its key code, whatever the modifiers, but the period by its character, so
    // Command-period works wherever the layout puts it.
    return code == kVK_Escape || (ch == '.' && (mods & cmdKey));
}

Boolean CheckEventQueueForUserCancel()
{
    Pump(Wait::NoWait);
    for (auto& e : TheQueue())
        if (!e->inDispatch && IsUserCancelEventRef(EntryRef(*e))) {
            RemoveEntry(e.get());
            return true;
        }
    return false;
}

OSStatus RunCurrentEventLoop(EventTimeout timeout)
{
    // A negative timeout waits without limit; 0 dispatches what is there and returns
    // eventLoopTimedOutErr unless a handler quits the loop.
    int64_t deadline = timeout < 0 ? kForever : qb::backend::NowMicros() + int64_t(timeout * 1e6);
    bool& quit = RunLoopQuitRequested();
    // A request made before the loop starts is discarded; it has to come while the loop runs.
    quit = false;
    Pump(Wait::NoWait);
    for (;;) {
        // The mask is 0 because this loop takes no records: what handlers pass on stays queued for
        // a later WaitNextEvent.
        DispatchPending(0, false);
        if (quit) {
            // Cleared on the way out, so that ending a nested loop does not also end the one
            // around it.
            quit = false;
            return noErr;
        }
        if (qb::backend::NowMicros() >= deadline || !Pump(Wait::Until, deadline))
            return eventLoopTimedOutErr;
    }
}

OSStatus QuitEventLoop(EventLoopRef loop)
{
    if (loop != GetMainEventLoop())
        return paramErr;
    // Sets a flag only; the loop notices it after the entries now pending have been dispatched.
    RunLoopQuitRequested() = true;
    return noErr;
}

void RunApplicationEventLoop()
{
    ++ApplicationLoopDepth();
    QuitRequested() = false;
    Pump(Wait::NoWait);
    for (;;) {
        DispatchPending(0, false);
        // Without a deadline, Pump returns false only in a headless run with no input and no timer
        // left, and the loop then ends instead of waiting for ever.
        if (QuitRequested() || !Pump(Wait::Until, kForever))
            break;
    }
    // One request ends one loop: it is cleared here, so an outer loop keeps running.
    QuitRequested() = false;
    --ApplicationLoopDepth();
}

// With no application loop running, the next WaitNextEvent that finds no event consumes this and
// returns a null event early.
void QuitApplicationEventLoop() { QuitRequested() = true; }
