// The drop site of a window: tracking, auto-scroll, keys during a drag and the drop itself.
#include "views/DragDropHandler.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/events/events.h"
#include "platform/icons/cursors.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/Desktop.h"
#include "views/DragHelpers.h"
#include "views/Panorama.h"
#include "views/ScrollPane.h"
#include "views/Window.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Turns the Drag Manager's callbacks for a window into calls on the pane under the mouse.
// TrackingProc leads to Track, which picks the target, hilites it and starts a timer and a
// keyboard handler; between messages these two go on sending status, and the timer also moves the
// cursor and scrolls. ReceiveProc leads to Receive, which hands the items to the target one by
// one. theDrag is set only during the two callbacks, while itsTarget, dropping and status carry
// over from one to the next. Views are held by plain pointers, so ForgetView must hear of a view
// before it goes away.
CView* gDropTarget = nullptr;

namespace {

KeyMap gDragKeyMap; // the keys seen down during a drag, for the background

const EventTypeSpec kDragKeyEvents[] = {
    { kEventClassKeyboard, kEventRawKeyDown },
    { kEventClassKeyboard, kEventRawKeyUp },
    { kEventClassKeyboard, kEventRawKeyRepeat },
};

std::vector<CDragDropHandler*> gDropSites; // every handler, for ForgetView

int16_t CurrentModifiers() { return int16_t(GetCurrentKeyModifiers()); }

bool HasFlavor(DragRef drag, DragItemRef item, FlavorType type)
{
    FlavorFlags flags = 0;
    return GetFlavorFlags(drag, item, type, &flags) == noErr;
}

bool ListHas(const OSType* list, OSType type)
{
    for (; list && *list; ++list)
        if (*list == type || *list == kAnyFlavor)
            return true;
    return false;
}

} // namespace

CDragDropHandler::CDragDropHandler() { gDropSites.push_back(this); }

CDragDropHandler::~CDragDropHandler()
{
    gDropSites.erase(std::remove(gDropSites.begin(), gDropSites.end(), this), gDropSites.end());
    // The timer, the keyboard handler and the window's drag handlers all carry this object as
    // their refcon, so none may outlast it.
    RemoveTimerAndKeys();
    SetWindow(nullptr);
}

// Clears each pointer to the view that the handlers hold, so that neither the timer nor the next
// message calls it. Clearing itsDropReceiver also ends the delivery loop in Receive.
void CDragDropHandler::ForgetView(CView* view)
{
    if (!view)
        return;
    if (gDropTarget == view)
        gDropTarget = nullptr;
    for (CDragDropHandler* h : gDropSites) {
        // The hilite stays marked shown: the next tracking message, which has the drag, hides it.
        if (h->itsTarget == view)
            h->itsTarget = nullptr;
        if (h->itsDropReceiver == view)
            h->itsDropReceiver = nullptr;
        if (h->autoScrollPanorama && static_cast<CView*>(h->autoScrollPanorama) == view) {
            h->autoScrollPanorama = nullptr;
            h->autoScrollTime = 0;
        }
    }
}

void CDragDropHandler::SetWindow(CWindow* window)
{
    if (itsWindow && itsWindow->GetMacWindow()) {
        RemoveTrackingHandler(TrackingProc, itsWindow->GetMacWindow());
        RemoveReceiveHandler(ReceiveProc, itsWindow->GetMacWindow());
    }
    itsWindow = window;
    if (window && window->GetMacWindow()) {
        RaiseOnOSErr(InstallTrackingHandler(TrackingProc, window->GetMacWindow(), this));
        RaiseOnOSErr(InstallReceiveHandler(ReceiveProc, window->GetMacWindow(), this));
    }
}

bool CDragDropHandler::BlockedByOtherModal()
{
    CWindow* top = gDesktop ? gDesktop->GetTopWindow() : nullptr;
    return top && top->IsModal() && top != itsWindow;
}

OSErr CDragDropHandler::TrackingProc(
    DragTrackingMessage message, WindowRecord* window, void* refCon, DragRef drag)
{
    auto* self = static_cast<CDragDropHandler*>(refCon);
    if (!self->itsWindow || window != self->itsWindow->GetMacWindow() || self->BlockedByOtherModal())
        return noErr;
    CanFailScope mustSucceed(false);
    self->theDrag = drag;
    OSErr result = noErr;
    try {
        result = self->Track(message);
    } catch (const CException& e) {
        result = e.error;
    } catch (...) {
        result = memFullErr;
    }
    // The drag is known only during the callback, so timer ticks between messages run with theDrag
    // null.
    self->theDrag = nullptr;
    return result;
}

OSErr CDragDropHandler::ReceiveProc(WindowRecord* window, void* refCon, DragRef drag)
{
    auto* self = static_cast<CDragDropHandler*>(refCon);
    if (!self->itsWindow || window != self->itsWindow->GetMacWindow() || self->BlockedByOtherModal())
        return dragNotAcceptedErr;
    CanFailScope mustSucceed(false);
    self->theDrag = drag;
    OSErr result = noErr;
    try {
        result = self->Receive();
    } catch (const CException& e) {
        if (e.error != 1 && gApplication)
            gApplication->ReportError(e.error, e.message);
        if (gApplication)
            gApplication->RefreshScreen();
        result = memFullErr;
    } catch (...) {
        if (gApplication)
            gApplication->RefreshScreen();
        result = memFullErr;
    }
    self->theDrag = nullptr;
    gDropTarget = nullptr;
    return result;
}

void CDragDropHandler::SendStatus(const DragStatus& s)
{
    // The receiver takes a pointer it may write through, so it gets a copy. The cast relies on
    // DragStatus being laid out as an EventRecord. Without a target the window gets the status.
    DragStatus copy = s;
    CBureaucrat* to = itsTarget ? static_cast<CBureaucrat*>(itsTarget) : itsWindow;
    if (to)
        to->HandleCommandEvent(cmdDragStatus, reinterpret_cast<EventRecord*>(&copy));
}

void CDragDropHandler::RemoveTimerAndKeys()
{
    // Both are removed and forgotten before an error is raised, and the first error wins; a second
    // call finds nothing left and raises nothing.
    OSStatus first = noErr;
    if (timer) {
        first = RemoveEventLoopTimer(timer);
        timer = nullptr;
    }
    if (keyboardHandler) {
        OSStatus err = RemoveEventHandler(keyboardHandler);
        keyboardHandler = nullptr;
        if (first == noErr)
            first = err;
    }
    RaiseOnOSErr(OSErr(first));
}

OSErr CDragDropHandler::Track(DragTrackingMessage message)
{
    DragAttributes attributes = 0;
    GetDragAttributes(theDrag, &attributes);
    DragStatus s;
    switch (message) {
    case kDragTrackingEnterHandler:
        // Receive sets dropping and a leave message after it reads it, so it is reset only when a
        // new drag arrives.
        dropping = false;
        break;
    case kDragTrackingEnterWindow:
        hiliteWanted = hiliteShown = false;
        itsTarget = nullptr;
        autoScrollTime = 0;
        autoScrollPanorama = nullptr;
        s = DragStatus { kDragStatusEntered, 0, CurrentModifiers() };
        if (itsWindow) {
            DragStatus copy = s;
            itsWindow->HandleCommandEvent(cmdDragStatus, reinterpret_cast<EventRecord*>(&copy));
        }
        std::memset(gDragKeyMap, 0, sizeof gDragKeyMap);
        RemoveTimerAndKeys(); // an enter without a leave before it: one timer, never two
        // First after 0.2 seconds, then every 0.01 seconds, so keys and scrolling work while the
        // mouse rests.
        RaiseOnOSErr(OSErr(InstallEventLoopTimer(GetCurrentEventLoop(), 0.2, 0.01, TimerProc, this, &timer)));
        RaiseOnOSErr(OSErr(InstallEventHandler(
            GetUserFocusEventTarget(), KeyboardProc, 3, kDragKeyEvents, this, &keyboardHandler)));
        itsWindow->SetDragInside(true);
        break;
    case kDragTrackingInWindow: {
        Point mouse { 0, 0 };
        GetDragMouse(theDrag, &mouse, nullptr);
        CView* target = itsWindow->IsBlockedByModal() ? nullptr : FindTargetPane(mouse);
        if (target != itsTarget) {
            // The old target loses its hilite and hears of its exit before the new one hears of
            // its entry.
            SetHilite(false); // also the hilite of a target that went
            if (itsTarget)
                itsTarget->DragExited(this);
            // A refused pane leaves itsTarget null, so it differs again at the next message and
            // its flavors are tested anew.
            if (target && !FlavorsAcceptable(target))
                target = nullptr;
            itsTarget = target;
            // Over the source itself no hilite is wanted until the drag has left the window it
            // started in.
            hiliteWanted = (attributes & kDragHasLeftSenderWindow) || target != gDragSourceView;
            if (target) {
                auto* pano = dynamic_cast<CPanorama*>(target);
                if (pano && pano->GetScrollPane()) {
                    // This stays set when the mouse leaves the pane, so UpdateCursor can scroll it
                    // while there is no target.
                    autoScrollPanorama = pano;
                    autoScrollTime = 0;
                }
                if (hiliteWanted)
                    SetHilite(true);
                target->DragEntered(this);
            }
        }
        s.modifiers = CurrentModifiers();
        uint8_t code = 0, ch = 0;
        if (GetTypedKey(code, ch, s.modifiers)) {
            s.kind = kDragStatusKey;
            // Key code in the high part, character in the low byte: code 36 with character 13
            // gives 9229.
            s.value = int32_t(code) * 256 + ch;
        }
        SendStatus(s);
        if (s.modifiers & cmdKey) {
            if (!itsWindow->IsReallyActive() || gInBackground) {
                itsWindow->Select();
                gDesktop->UpdateRegularWindows();
                gDesktop->UpdateFloatingWindows();
            }
        }
        UpdateCursor(mouse);
        break;
    }
    case kDragTrackingLeaveWindow:
        itsWindow->SetDragInside(false);
        RemoveTimerAndKeys();
        SetHilite(false);
        if (itsTarget) {
            itsTarget->DragExited(this);
            itsTarget = nullptr;
        }
        // The target is already cleared, so this status goes to the window; the 1 tells it that a
        // drop came before.
        s = DragStatus { kDragStatusLeft, dropping ? 1 : 0, CurrentModifiers() };
        SendStatus(s);
        break;
    case kDragTrackingLeaveHandler:
        RemoveTimerAndKeys();
        itsTarget = nullptr;
        break;
    default:
        break;
    }
    status = s;
    return noErr;
}

void CDragDropHandler::UpdateCursor(Point mouse)
{
    if (!itsTarget) {
        InitCursor();
        if (autoScrollPanorama)
            AutoScroll(mouse);
        return;
    }
    itsTarget->SetPreparedView();
    Point local = mouse;
    GlobalToLocal(&local);
    UpdateModifiers();
    short action = itsTarget->GetDropAction(this);
    SetThemeCursor(action == kDropActionCopy ? kThemeCopyArrowCursor
            : action == kDropActionAlias     ? kThemeAliasArrowCursor
                                             : kThemeArrowCursor);
    itsTarget->DragMoved(local, this);
}

void CDragDropHandler::AutoScroll(Point mouse)
{
    uint32_t now = TickCount();
    // Zero means the wait has not begun: scrolling is held back past 10 ticks, then past 2 between
    // steps. Starting at tick 100, the first scroll comes at 111 at the earliest, the next at 114.
    if (autoScrollTime == 0) {
        autoScrollTime = now + 10;
        return;
    }
    if (now <= autoScrollTime)
        return;
    autoScrollTime = now + 2;
    autoScrollPanorama->SetPreparedView();
    Point local = mouse;
    GlobalToLocal(&local);
    Point32 p;
    autoScrollPanorama->PortToFramePoint(local, p);
    Rect32 f;
    autoScrollPanorama->GetFrameRect(f);
    // The distance beyond the frame grows to two and a half times, so the point asked for lies
    // farther out: with bottom 100, a point at 110 becomes 125. Inside the frame nothing changes.
    if (p.v > f.bottom)
        p.v += (p.v - f.bottom) * 3 / 2;
    else if (p.v < f.top)
        p.v -= (f.top - p.v) * 3 / 2;
    autoScrollPanorama->AutoScrollToPoint(p);
}

void CDragDropHandler::TimerProc(EventLoopTimerRef, void* refCon)
{
    auto* self = static_cast<CDragDropHandler*>(refCon);
    CanFailScope mustSucceed(false);
    try {
        self->UpdateStatus();
    } catch (...) {
        // A tick that fails is skipped: the next one tries again.
    }
}

void CDragDropHandler::UpdateStatus()
{
    // Starts from the last status and changes kind, so value may still be that of an earlier key;
    // receivers must look at kind first.
    DragStatus s = status;
    uint8_t code = 0, ch = 0;
    if (GetTypedKey(code, ch, s.modifiers)) {
        s.kind = kDragStatusKey;
        s.value = int32_t(code) * 256 + ch;
    } else {
        s.kind = kDragStatusInside;
    }
    SendStatus(s);
    status = s;
    Point mouse;
    GetGlobalMouse(&mouse);
    UpdateCursor(mouse);
}

OSStatus CDragDropHandler::KeyboardProc(EventHandlerCallRef, EventRef event, void* refCon)
{
    auto* self = static_cast<CDragDropHandler*>(refCon);
    try {
        UInt32 kind = GetEventKind(event);
        UInt32 code = 0, modifiers = 0;
        char ch = 0;
        RaiseOnOSErr(OSErr(
            GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code)));
        RaiseOnOSErr(
            OSErr(GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch)));
        RaiseOnOSErr(OSErr(GetEventParameter(
            event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers)));
        // A release is passed on, while presses and repeats end here; any failure also passes the
        // event on.
        if (kind == kEventRawKeyUp)
            return eventNotHandledErr;
        self->NoteKey(kind == kEventRawKeyRepeat ? kDragStatusKeyRepeat : kDragStatusKey, uint8_t(code),
            uint8_t(ch), int16_t(modifiers));
        return noErr;
    } catch (...) {
        return eventNotHandledErr;
    }
}

void CDragDropHandler::NoteKey(int16_t kind, uint8_t keyCode, uint8_t character, int16_t modifiers)
{
    DragStatus s { kind, int32_t(keyCode) * 256 + character, modifiers };
    SendStatus(s);
    status = s;
}

bool CDragDropHandler::GetTypedKey(uint8_t& keyCode, uint8_t& character, int16_t modifiers)
{
    if (!gInBackground) {
        EventRecord ev;
        // EventAvail only looks; the flush then drops all waiting key events, so of several keys
        // typed since the last call just the first is reported.
        if (!EventAvail(keyDownMask | autoKeyMask, &ev))
            return false;
        keyCode = uint8_t((ev.message >> 8) & 0x7F);
        character = uint8_t(ev.message & 0xFF);
        FlushEvents(keyDownMask | keyUpMask | autoKeyMask, 0);
        return true;
    }
    // In the background the key events go to another program, so the keyboard's state is compared
    // with the state last seen.
    KeyMap now;
    GetKeys(now);
    auto* a = reinterpret_cast<uint8_t*>(now);
    auto* b = reinterpret_cast<uint8_t*>(gDragKeyMap);
    bool found = false;
    for (int code = 0; code < 128; ++code) {
        // One bit per key: code 36 is bit 4 of byte 4.
        bool down = (a[code >> 3] >> (code & 7)) & 1;
        bool was = (b[code >> 3] >> (code & 7)) & 1;
        if (down == was)
            continue;
        // Releases and further presses are recorded too, or they would show up as changes again at
        // the next poll; only the first new press is reported.
        b[code >> 3] ^= uint8_t(1 << (code & 7));
        if (down && !found) {
            found = true;
            keyCode = uint8_t(code);
            UInt32 state = 0;
            character = uint8_t(KeyTranslate(nullptr, UInt16(code | (modifiers & 0xFF00)), &state) & 0xFF);
        }
    }
    return found;
}

namespace {

bool AcceptsAt(CView* view, void* data)
{
    // The flag is tested here too, as CanAcceptDrag is virtual and an override may not look at it.
    return view->acceptsDrags && view->CanAcceptDrag(*static_cast<Point*>(data));
}

} // namespace

CView* CDragDropHandler::FindTargetPane(Point mouse)
{
    itsWindow->SetPreparedView();
    Point local = mouse;
    GlobalToLocal(&local);
    return itsWindow->FindSubviewMatching(AcceptsAt, &local);
}

bool CDragDropHandler::FlavorsAcceptable(CView* pane)
{
    UInt16 count = 0;
    if (CountDragItems(theDrag, &count) != noErr)
        return false;
    // Every item has to match, by one of its flavors or failing that by its file type; a single
    // misfit refuses the whole drag. Proxy items don't count, and a drag with no items passes.
    for (UInt16 i = 1; i <= count; ++i) {
        DragItemRef item = 0;
        if (GetDragItemReferenceNumber(theDrag, i, &item) != noErr)
            return false;
        if (HasFlavor(theDrag, item, FourCC("prxy")))
            continue;
        bool ok = false;
        UInt16 flavors = 0;
        CountDragItemFlavors(theDrag, item, &flavors);
        for (UInt16 f = 1; f <= flavors && !ok; ++f) {
            FlavorType type = 0;
            if (GetFlavorType(theDrag, item, f, &type) == noErr && ListHas(pane->acceptedFlavors, type))
                ok = true;
        }
        OSType fileType = 0;
        if (!ok && DragGetFileTypeCreator(theDrag, item, &fileType, nullptr))
            ok = ListHas(pane->acceptedFileTypes, fileType);
        if (!ok)
            return false;
    }
    return true;
}

void CDragDropHandler::UpdateModifiers()
{
    SInt16 now = 0, up = 0;
    DragGetModifiers(theDrag, &now, nullptr, &up);
    // After the drop the keys held at the release decide, not those held now.
    SInt16 modifiers = dropping ? up : now;
    DragAttributes attributes = 0;
    // Without a drag the attributes stay 0 and moveWithinSource is false; Receive calls this again
    // with the drag at hand.
    if (theDrag)
        GetDragAttributes(theDrag, &attributes);
    moveWithinSource = (attributes & kDragInsideSenderWindow) && itsTarget && itsTarget == gDragSourceView
        && !(modifiers & optionKey);
    makeAlias = (modifiers & cmdKey) && (modifiers & optionKey);
}

void CDragDropHandler::SetHilite(bool show)
{
    if (!show) {
        if (hiliteShown) {
            itsWindow->SetPreparedView();
            Rect bounds;
            GetPortBounds(GetWindowPort(itsWindow->GetMacWindow()), &bounds);
            ClipRect(&bounds);
            HideDragHilite(theDrag);
            hiliteShown = false;
        }
        return;
    }
    if (hiliteShown || !itsTarget)
        return;
    RgnHandle region = NewRgn();
    itsTarget->GetDropHiliteRgn(region);
    // The base's GetDropHiliteRgn leaves the region empty: then nothing is shown and there is
    // nothing to hide later.
    if (!EmptyRgn(region)) {
        itsWindow->SetPreparedView();
        Rect bounds;
        GetPortBounds(GetWindowPort(itsWindow->GetMacWindow()), &bounds);
        ClipRect(&bounds);
        ShowDragHilite(theDrag, region, true);
        hiliteShown = true;
    }
    DisposeRgn(region);
}

namespace {

struct DeliverData {
    CDragDropHandler* handler;
    CView* target;
};

} // namespace

OSErr CDragDropHandler::Receive()
{
    dropping = true;
    UpdateModifiers();
    gDropTarget = itsTarget;
    short answer = kDropRefused;
    if (itsTarget) {
        SetHilite(false);
        // The answer is not used; the call lets the target settle its choice with the release's
        // keys before BeginDrop.
        itsTarget->GetDropAction(this);
        answer = itsTarget->BeginDrop(this);
    }
    switch (answer) {
    case kDropMoveOntoSource:
        // StartDrag finds this marker after TrackDrag and calls DragFinished, so the source can
        // delete what it gave. With no source in this program there is nobody to read it, and the
        // drop is refused.
        if (gDragSourceView) {
            SInt32 marker = -1;
            AEDesc location {};
            RaiseOnOSErr(AECreateDesc(kDropOnSourceType, &marker, 4, &location));
            OSErr err = SetDropLocation(theDrag, &location);
            AEDisposeDesc(&location);
            return err;
        }
        return dragNotAcceptedErr;
    case kDropTaken:
        return noErr;
    case kDropRefused:
        return dragNotAcceptedErr;
    default:
        break;
    }
    // An item may take the target away (a drop that makes the window's panes again): what is
    // left of the drop goes nowhere then.
    CView* target = itsTarget;
    // ForgetView clears itsDropReceiver when the view goes, so target may be used only while it is
    // set; it is tested before each call.
    itsDropReceiver = target;
    try {
        UInt16 count = 0;
        CountDragItems(theDrag, &count);
        for (UInt16 i = 1; i <= count && itsDropReceiver; ++i) {
            DragItemRef item = 0;
            if (GetDragItemReferenceNumber(theDrag, i, &item) == noErr
                && !HasFlavor(theDrag, item, FourCC("prxy")))
                target->DropItem(this, item);
        }
        if (itsDropReceiver)
            target->DropDone(this);
        if (itsDropReceiver)
            target->EndDrop();
    } catch (...) {
        // EndDrop also closes a failed drop if the target is still there; the exception then goes
        // on to ReceiveProc.
        if (itsDropReceiver)
            target->EndDrop();
        itsDropReceiver = nullptr;
        InitCursor();
        throw;
    }
    itsDropReceiver = nullptr;
    InitCursor();
    return noErr;
}
