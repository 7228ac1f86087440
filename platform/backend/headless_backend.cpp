// The headless backend: native windows are records over the toolkit's buffers on a virtual
// screen, input comes from a script, the clock is virtual.
#include "platform/backend/backend_impl.h"
#include "platform/backend/clock.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>

namespace qb::backend {
namespace {

// The record behind a native window handle. `client` starts as a copy of `spec.client` and then
// follows moves and resizes, while `spec.client` keeps the bounds given at creation.
struct HeadlessWindow final : NativeWindow {
    WindowSpec spec;
    Rect client;
    bool visible = false;
    PixelBuffer buffer;
    std::string title;
};

// An unchecked downcast, so `w` must come from this backend's CreateWindow. Null stays null, which
// lets a focus event without a window pass through.
HeadlessWindow* HW(NativeWindow* w) { return static_cast<HeadlessWindow*>(w); }

// Scripted input: each item is due `afterTicks` after the pump first looked at it as the next.
struct Scripted {
    InputEvent event;
    uint32_t afterTicks = 0;
    std::function<void()> action; // run instead of delivering `event`, when set
    bool untilDocumentFocused = false; // holds what follows until a document window has the focus
    bool untilNothingToHandle = false; // holds what follows until the program finds no event
    // Set by Head() when it fixes `due`, so looking at the same item again does not push its time
    // further away.
    bool dueSet = false;
    int64_t due = 0;
};

class HeadlessBackend final : public Backend {
public:
    // Held by unique_ptr so that a record keeps its address when the vector grows: `focused`,
    // queued events and the toolkit hold plain pointers to it.
    std::vector<std::unique_ptr<HeadlessWindow>> windows;
    // Owners, not windows, in the order Restack received them; FocusTarget searches from the
    // front.
    std::vector<const void*> stacking;
    std::deque<Scripted> script;
    HeadlessWindow* focused = nullptr;
    bool appActive = true;
    std::vector<Rect> screens { Rect { 0, 0, 1024, 1280 } };
    std::vector<Rect> workAreas { Rect { 0, 0, 1024, 1280 } };
    int doubleClickMillis = 400;
    int blinkMillis = 1200;
    int beeps = 0;
    Point pointer { 512, 640 };
    UInt16 modifiers = 0;

    const char* Name() const override { return "headless"; }
    bool HasWindowManager() const override { return false; }

    NativeWindow* CreateWindow(const WindowSpec& spec) override
    {
        auto w = std::make_unique<HeadlessWindow>();
        w->spec = spec;
        w->client = spec.client;
        windows.push_back(std::move(w));
        return windows.back().get();
    }

    // Clears the references to the record before freeing it. Queued events aimed at the window
    // stay in the script, keeping their place and delay, but lose their window and owner.
    void DestroyWindow(NativeWindow* native) override
    {
        HeadlessWindow* w = HW(native);
        if (focused == w)
            focused = nullptr;
        // Reads `w->spec.owner`, so it has to come before the erase from `windows`, which frees
        // `w`.
        stacking.erase(std::remove(stacking.begin(), stacking.end(), w->spec.owner), stacking.end());
        for (auto& s : script)
            if (s.event.window == w)
                s.event.window = nullptr, s.event.owner = nullptr;
        windows.erase(std::remove_if(windows.begin(), windows.end(), [w](auto& p) { return p.get() == w; }),
            windows.end());
    }

    void SetTitle(NativeWindow* w, const std::string& utf8) override { HW(w)->title = utf8; }
    void SetBuffer(NativeWindow* w, const PixelBuffer& b) override { HW(w)->buffer = b; }
    void SetClientBounds(NativeWindow* w, const Rect& r) override { HW(w)->client = r; }
    void SetSizeLimits(NativeWindow*, int, int, int, int) override { }
    // Hiding the focused window drops the focus without handing it to another window; showing a
    // window does not focus it.
    void SetVisible(NativeWindow* w, bool v) override
    {
        HW(w)->visible = v;
        if (!v && focused == w)
            focused = nullptr;
    }
    void SetTransientFor(NativeWindow* w, NativeWindow* parent) override
    {
        HW(w)->spec.transientFor = parent;
    }
    void Restack(NativeWindow* const* order, size_t n) override
    {
        stacking.clear();
        for (size_t i = 0; i < n; ++i)
            stacking.push_back(HW(order[i])->spec.owner);
    }
    // Ignored while the application is inactive, and no FocusIn event is delivered for a focus the
    // program sets itself.
    void Focus(NativeWindow* w, uint32_t) override
    {
        if (appActive)
            focused = HW(w);
    }
    void Damage(NativeWindow*, const Rect&) override { }
    void Flush(NativeWindow*) override { }
    FrameExtents Frame(NativeWindow*) override { return {}; }
    void BeginMoveDrag(NativeWindow*, Point, uint32_t) override { }
    void BeginResizeDrag(NativeWindow*, Point, uint32_t) override { }

    int ScreenCount() override { return int(screens.size()); }
    Rect ScreenBounds(int i) override { return i >= 0 && i < int(screens.size()) ? screens[i] : Rect {}; }
    Rect WorkArea(int i) override { return i >= 0 && i < int(workAreas.size()) ? workAreas[i] : Rect {}; }

    // Returns the next item that may be delivered, or null when the script is empty or a gate
    // holds it. This is more than a query: it removes focus gates that are met and fixes the due
    // time of the item it returns.
    Scripted* Head()
    {
        while (!script.empty() && script.front().untilDocumentFocused) {
            if (!focused || !focused->visible || focused->spec.role != WindowRole::Document)
                return nullptr;
            script.pop_front();
        }
        // This gate is left in place here; NoteNothingToHandle takes it out.
        if (script.empty() || script.front().untilNothingToHandle)
            return nullptr;
        Scripted& s = script.front();
        if (!s.dueSet) {
            // The delay counts from the moment the item reaches the front, so delays add up along
            // the script. With delays of 10 and 5 ticks, the second item is due 5 ticks after the
            // first was delivered, if the next look at the script comes at once.
            s.due = NowMicros() + TicksToMicros(s.afterTicks);
            s.dueSet = true;
        }
        return &s;
    }

    // Delivers the front item whether or not its time has come, moving the clock to its due time.
    // Call it only after Head() has returned non-null, since it checks neither for an empty script
    // nor for a gate, and `due` is set by Head().
    void DeliverHead()
    {
        // Copied and removed before anything runs, because an action or event handler may itself
        // queue input or clear the script.
        Scripted s = script.front();
        script.pop_front();
        AdvanceClockTo(s.due);
        if (s.action) {
            s.action();
            return;
        }
        // The focus event goes out ahead of the press, so the program is active again by the time
        // it handles the click. FocusOut has cleared `focused`, so the target is usually the first
        // visible window in the stacking order.
        if (s.event.type == InputEvent::Type::ButtonDown && !appActive) {
            // A click on one of our windows brings the application back first.
            InputEvent in;
            in.type = InputEvent::Type::FocusIn;
            HeadlessWindow* target = FocusTarget();
            in.window = target;
            in.owner = target ? target->spec.owner : nullptr;
            in.micros = NowMicros();
            Apply(in);
            Deliver(in);
        }
        // Stamped at delivery, as the time at which the event was queued says nothing about when
        // it happens on the virtual clock.
        s.event.micros = NowMicros();
        // State is updated before delivery so that a handler asking for the pointer, modifiers or
        // focus sees what the event brought. Apply also fills in the position of key events.
        Apply(s.event);
        Deliver(s.event);
    }

    // Delivers every scripted input that is due; a blocking pump first lets the clock run to the
    // next input (or the deadline).
    void Pump(bool block, int64_t deadline) override
    {
        Scripted* s = Head();
        // With the next input due at 300 and a deadline of 500, the clock stops at 300 and the
        // input is delivered. With a deadline of 200 it stops at 200 and that input stays queued.
        if (block) {
            if (s && s->due <= deadline)
                AdvanceClockTo(s->due);
            else
                AdvanceClockTo(deadline);
        }
        // The head is fetched anew on each pass, since a delivery can change the script. Items
        // with no delay follow in the same pump; the first one with a delay gets its due time here
        // and normally ends the loop.
        while ((s = Head()) && s->due <= NowMicros())
            DeliverHead();
    }

    // When no input is due, a poll costs one tick of virtual time. Without that, a program that
    // loops on polling would see the clock stand still and would not reach input scripted for
    // later.
    void Poll() override
    {
        Scripted* s = Head();
        if (!s || s->due > NowMicros())
            AdvanceClock(TicksToMicros(1));
        Pump(false, 0);
    }

    // Keeps the backend's own view of the pointer, modifiers and focus in step with the script.
    void Apply(InputEvent& e)
    {
        using T = InputEvent::Type;
        switch (e.type) {
        case T::ButtonDown:
        case T::ButtonUp:
        case T::Motion:
        case T::Wheel:
            pointer = e.where;
            // Mouse() adds controlKey to events of button 2. The event keeps it, but the
            // remembered modifier state drops it, so ModifierState does not report a control key
            // held down.
            modifiers = e.button == 2 ? UInt16(e.modifiers & ~controlKey) : e.modifiers;
            break;
        case T::KeyDown:
        case T::KeyUp:
            // Scripted key events have no position of their own, so they take the last pointer
            // position.
            e.where = pointer;
            modifiers = e.modifiers;
            break;
        case T::FocusIn:
            // Any FocusIn makes the application active, and one without a window leaves `focused`
            // null.
            appActive = true;
            focused = HW(e.window);
            break;
        case T::FocusOut:
            appActive = false;
            focused = nullptr;
            break;
        case T::BoundsChanged:
            // The window is null when the owner was unknown at queueing or the window has been
            // destroyed since.
            if (e.window)
                HW(e.window)->client = e.bounds;
            break;
        default:
            break;
        }
    }

    bool GrabPointer(NativeWindow*) override { return true; }
    void UngrabPointer() override { }
    UInt16 ModifierState() override { return modifiers; }
    Point PointerPosition() override { return pointer; }

    int DoubleClickMillis() override { return doubleClickMillis; }
    int DoubleClickDistance() override { return 5; }
    int CursorBlinkMillis() override { return blinkMillis; }
    int DragThreshold() override { return 4; }

    // Uses the built-in US layout and reports no pending state, so a key gives its character at
    // once. The mask keeps the low seven bits: 0xA4 becomes 0x24, which is 36, the Return key.
    UInt32 TranslateKey(UInt16 keyCode, UInt16 mods, bool, UInt32* state) override
    {
        if (state)
            *state = 0;
        return UsLayoutChar(keyCode & 0x7F, mods);
    }
    void Beep() override { ++beeps; }
    void SetCursor(const CursorSpec& c) override
    {
        cursorVisible = c.visible;
        cursorName = c.themeName;
    }
    bool cursorVisible = true;
    std::string cursorName;
    void* NativeHandle(NativeWindow*) override { return nullptr; }

    HeadlessWindow* ByOwner(const void* owner)
    {
        for (auto& w : windows)
            if (w->spec.owner == owner)
                return w.get();
        return nullptr;
    }
    // The window that holds the focus or, when there is none, the first visible one in stacking
    // order; null if no stacked window is visible.
    HeadlessWindow* FocusTarget()
    {
        if (focused)
            return focused;
        for (const void* o : stacking)
            if (HeadlessWindow* w = ByOwner(o); w && w->visible)
                return w;
        return nullptr;
    }
};

// Not an owner: the backend belongs to the unique_ptr that MakeHeadlessBackend returns.
HeadlessBackend* gHeadless = nullptr;

HeadlessBackend& H()
{
    if (!gHeadless)
        Current(); // chooses; tests run with QUILLBOX_BACKEND=headless
    static HeadlessBackend fallback; // used only if a test calls this API under gtk
    return gHeadless ? *gHeadless : fallback;
}

// Appends an ordinary event with no action and no gate. Nothing is delivered until a pump, a poll
// or DeliverAll reaches it.
void Queue(InputEvent e, uint32_t afterTicks) { H().script.push_back({ e, afterTicks, {} }); }

InputEvent Mouse(InputEvent::Type type, Point where, UInt16 modifiers, int button)
{
    InputEvent e;
    e.type = type;
    e.where = where;
    e.button = button;
    e.modifiers = modifiers;
    // The second button reads as a control-click to the program; Apply takes the bit out again for
    // the remembered state.
    if (button == 2)
        e.modifiers |= controlKey;
    return e;
}

InputEvent Key(InputEvent::Type type, UInt16 keyCode, int charCode, UInt16 modifiers, bool repeat)
{
    InputEvent e;
    e.type = type;
    e.keyCode = keyCode;
    e.modifiers = modifiers;
    e.repeat = repeat;
    // A negative `charCode` asks for the US layout: key 0 with shiftKey gives 'A' (65). Otherwise
    // the caller's character is used, whatever the key.
    e.charCode = charCode >= 0 ? UInt8(charCode) : UsLayoutChar(keyCode, modifiers);
    e.unicode = e.charCode ? MacRomanToUnicode(e.charCode) : 0;
    return e;
}

} // namespace

std::unique_ptr<Backend> MakeHeadlessBackend()
{
    auto b = std::make_unique<HeadlessBackend>();
    // Must be set before the script is loaded: the loader queues steps through H(), which would
    // otherwise call Current() while the backend is still being made.
    gHeadless = b.get();
    // Test-only: the script a test hands to the whole program (see headless_script.cpp).
    if (const char* path = std::getenv("QUILLBOX_INPUT_SCRIPT"); path && *path)
        if (!qb::headless::LoadInputScript(path))
            std::fprintf(stderr, "quillbox: the input script %s cannot be read\n", path);
    return b;
}

} // namespace qb::backend

namespace qb::headless {

using qb::backend::InputEvent;
using T = InputEvent::Type;

void MouseDown(Point p, UInt16 m, int button, uint32_t after)
{
    qb::backend::Queue(qb::backend::Mouse(T::ButtonDown, p, m, button), after);
}
void MouseUp(Point p, UInt16 m, int button, uint32_t after)
{
    qb::backend::Queue(qb::backend::Mouse(T::ButtonUp, p, m, button), after);
}
void MouseMove(Point p, UInt16 m, uint32_t after)
{
    qb::backend::Queue(qb::backend::Mouse(T::Motion, p, m, 0), after);
}
// Press and release are two script items, so a click counts twice in PendingInput.
void Click(Point p, UInt16 m, int button)
{
    MouseDown(p, m, button);
    MouseUp(p, m, button);
}
void KeyDown(UInt16 code, UInt16 m, uint32_t after)
{
    qb::backend::Queue(qb::backend::Key(T::KeyDown, code, -1, m, false), after);
}
void KeyDownChar(UInt16 code, UInt8 c, UInt16 m, uint32_t after)
{
    qb::backend::Queue(qb::backend::Key(T::KeyDown, code, c, m, false), after);
}
void KeyRepeat(UInt16 code, UInt16 m, uint32_t after)
{
    qb::backend::Queue(qb::backend::Key(T::KeyDown, code, -1, m, true), after);
}
void KeyUp(UInt16 code, UInt16 m, uint32_t after)
{
    qb::backend::Queue(qb::backend::Key(T::KeyUp, code, -1, m, false), after);
}
void Wheel(Point p, int axis, int delta, UInt16 m, uint32_t after)
{
    InputEvent e = qb::backend::Mouse(T::Wheel, p, m, 0);
    e.wheelAxis = axis;
    e.wheelDelta = delta;
    qb::backend::Queue(e, after);
}

// The window is chosen now, at queueing, not when the event is delivered. Focus changes still
// waiting in the script are therefore not taken into account.
void SetApplicationActive(bool active, uint32_t after)
{
    InputEvent e;
    e.type = active ? T::FocusIn : T::FocusOut;
    auto& h = qb::backend::H();
    if (qb::backend::HeadlessWindow* w = h.FocusTarget()) {
        e.window = w;
        e.owner = w->spec.owner;
    }
    qb::backend::Queue(e, after);
}

// Looks the owner up at queueing, so the window must already exist. For an unknown owner the event
// is still queued, with a null window and owner. A null `bounds` leaves the event's bounds at
// their default.
static void QueueForOwner(T type, const void* owner, const Rect* bounds, uint32_t after)
{
    auto& h = qb::backend::H();
    InputEvent e;
    e.type = type;
    qb::backend::HeadlessWindow* w = h.ByOwner(owner);
    e.window = w;
    e.owner = w ? w->spec.owner : nullptr;
    if (bounds)
        e.bounds = *bounds;
    qb::backend::Queue(e, after);
}

void UserSetBounds(const void* owner, const Rect& r, uint32_t after)
{
    QueueForOwner(T::BoundsChanged, owner, &r, after);
}
void UserClose(const void* owner, uint32_t after) { QueueForOwner(T::CloseRequest, owner, nullptr, after); }
void UserZoom(const void* owner, uint32_t after) { QueueForOwner(T::ZoomRequest, owner, nullptr, after); }
void UserFocus(const void* owner, uint32_t after) { QueueForOwner(T::FocusIn, owner, nullptr, after); }

// The action takes its turn in the script like an event and obeys its delay, but DeliverHead runs
// it instead of Apply and Deliver.
void Call(std::function<void()> action, uint32_t after)
{
    qb::backend::H().script.push_back({ InputEvent {}, after, std::move(action) });
}

// The gate holds back only what is queued after it. Head() removes it on the first look that finds
// a visible document window focused.
void AwaitDocumentFocus()
{
    qb::backend::Scripted gate;
    gate.untilDocumentFocused = true;
    qb::backend::H().script.push_back(std::move(gate));
}

void AwaitNothingToHandle()
{
    qb::backend::Scripted gate;
    gate.untilNothingToHandle = true;
    qb::backend::H().script.push_back(std::move(gate));
}

void NoteNothingToHandle()
{
    auto& h = qb::backend::H();
    // Called for its side effect: a focus gate that is now met is removed, so a settled gate right
    // behind it can be released in this same call.
    h.Head(); // the focus gates before it
    if (!h.script.empty() && h.script.front().untilNothingToHandle) {
        // One settled gate is released per call. The pump then sends the items behind it that have
        // no delay, before the caller goes on to its idle time.
        h.script.pop_front();
        h.Pump(false, 0);
    }
}

size_t PendingInput() { return qb::backend::H().script.size(); }
// Does not wait for delays: the clock jumps to the due time of each item. Input queued by handlers
// along the way goes out too, and the loop ends at an empty script or a closed gate.
void DeliverAll()
{
    auto& h = qb::backend::H();
    while (h.Head())
        h.DeliverHead();
}
void DiscardInput() { qb::backend::H().script.clear(); }

// Moves the clock without pumping; input that falls due is left for the next pump or poll.
void AdvanceTicks(uint32_t ticks) { qb::backend::AdvanceClock(qb::backend::TicksToMicros(ticks)); }
void AdvanceMicros(int64_t micros) { qb::backend::AdvanceClock(micros); }

qb::backend::PixelBuffer WindowPixels(const void* owner)
{
    auto* w = qb::backend::H().ByOwner(owner);
    return w ? w->buffer : qb::backend::PixelBuffer {};
}
bool WindowShown(const void* owner)
{
    auto* w = qb::backend::H().ByOwner(owner);
    return w && w->visible;
}
Rect WindowClientBounds(const void* owner)
{
    auto* w = qb::backend::H().ByOwner(owner);
    return w ? w->client : Rect {};
}
std::string WindowTitle(const void* owner)
{
    auto* w = qb::backend::H().ByOwner(owner);
    return w ? w->title : std::string();
}
// False for every window while the application is inactive, since FocusOut clears `focused`.
bool WindowFocused(const void* owner)
{
    auto* w = qb::backend::H().ByOwner(owner);
    return w && qb::backend::H().focused == w;
}
std::vector<const void*> NativeStackingOrder() { return qb::backend::H().stacking; }

// Delivers the change at once, past the script, after storing the new values so that handlers read
// them. Both lists are indexed by screen number and ScreenCount counts `bounds`, so `work` needs
// an entry for each screen.
void SetScreens(const std::vector<Rect>& bounds, const std::vector<Rect>& work)
{
    auto& h = qb::backend::H();
    h.screens = bounds;
    h.workAreas = work;
    qb::backend::InputEvent e;
    e.type = qb::backend::InputEvent::Type::ScreensChanged;
    e.micros = qb::backend::NowMicros();
    qb::backend::Deliver(e);
}
// Sends no event; the new values show when the program next asks for them.
void SetSettings(int dbl, int blink)
{
    auto& h = qb::backend::H();
    h.doubleClickMillis = dbl;
    h.blinkMillis = blink;
}
int BeepCount() { return qb::backend::H().beeps; }
bool CursorShown() { return qb::backend::H().cursorVisible; }
std::string CursorThemeName() { return qb::backend::H().cursorName; }

} // namespace qb::headless
