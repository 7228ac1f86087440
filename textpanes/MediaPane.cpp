// Media panes: zoom modes, hand scrolling, arrow keys and the list that sees events first.
#include "textpanes/MediaPane.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/PtrArray.h"
#include "framework/Switchboard.h"
#include "platform/events/carbon_events.h"
#include "platform/fonts/fonts.h"
#include "platform/icons/cursors.h"
#include "platform/menus/menus.h"
#include "platform/windows/windows.h"
#include "views/MouseTracking.h"
#include "views/Window.h"

#include <algorithm>

namespace {

// Lays content out at a zoom mode and scrolls it by hand or by key. ApplyZoom is the centre: it
// asks the subclass for the content's size through GetScaledBounds, tells it the resulting place
// through SetContentBounds, and sets the panorama's bounds, to which ScrollClamped later holds
// every position it is given. The panes also share one list, ordered by activation, which a
// switchboard hook walks to offer events before normal dispatch. InitMediaPane puts a pane on that
// list and the destructor takes it off.
constexpr short kArrowStep = 10;
constexpr short kOptionArrowStep = 100;
constexpr uint32_t kTrackTicks = 3600;

// Every media pane, the most recently activated first.
CList<CMediaPane>& Panes()
{
    // Allocated once and never deleted, so a pane destroyed late in the process can still remove
    // itself.
    static CList<CMediaPane>* list = new CList<CMediaPane>(3);
    return *list;
}

bool AskMediaPaneEvent(EventRecord* event) { return CMediaPane::AnyPaneWants(event); }

void InstallMediaPaneHook()
{
    // The current hooks are read, one is changed and the whole set is written back, so the others
    // survive. Later panes find the hook in place and change nothing.
    SwitchboardHooks hooks = GetSwitchboardHooks();
    if (hooks.mediaPanesWant != AskMediaPaneEvent) {
        hooks.mediaPanesWant = AskMediaPaneEvent;
        SetSwitchboardHooks(hooks);
    }
}

int32_t Width(const Rect32& r) { return r.right - r.left; }
int32_t Height(const Rect32& r) { return r.bottom - r.top; }

} // namespace

CMediaPane::~CMediaPane() { Panes().RemoveItem(this); }

void CMediaPane::InitMediaPane(
    CView* enclosure, CBureaucrat* supervisor, short w, short h, long hE, long vE, uint8_t hS, uint8_t vS)
{
    SetUpPanorama(enclosure, supervisor, w, h, hE, vE, hS, vS);
    zoomMode = kZoomNatural;
    SetWantsClicks(true);
    SetCanBecomeTarget(true);
    // CanZoom is virtual, so a subclass that refuses zooming gets no context menu here and must
    // set the flag itself if it has another menu.
    if (CanZoom())
        hasContextMenu = true;
    if (!Panes().Contains(this))
        Panes().AppendItem(this);
    InstallMediaPaneHook();
}

// A mode past the last one is ignored. The new mode shows only after ApplyZoom.
void CMediaPane::SetZoomMode(uint8_t mode)
{
    if (mode <= kZoomFill)
        zoomMode = mode;
}

void CMediaPane::ApplyZoom()
{
    // The layout below puts the content's corner on the frame's corner, so any old scroll position
    // is undone first.
    if (position.h != 0 || position.v != 0)
        ScrollByUnits(-position.h, -position.v, false);
    Rect32 f;
    GetFrameRect(f);
    Rect r {};
    // Cleared before GetScaledBounds is asked, because subclasses only ever set it.
    noNaturalSize = false;
    if (zoomMode == kZoomFill)
        GetScaledBounds(r, 1.0); // tells whether the content has a natural size
    switch (zoomMode) {
    case kZoomNatural:
    case kZoomHalf:
    case kZoomDouble:
        GetScaledBounds(r, zoomMode == kZoomNatural ? 1.0 : zoomMode == kZoomHalf ? 0.5 : 2.0);
        break;
    case kZoomFit: {
        GetScaledBounds(r, 1.0);
        int w = r.right - r.left, h = r.bottom - r.top;
        // An empty natural size has no ratio: the content stays empty.
        if (w > 0 && h > 0 && !noNaturalSize) {
            // The smaller ratio keeps both sides inside: 800 by 400 in a frame of 400 by 300 gives
            // 0.5 and 0.75, so 0.5 is used.
            double ratio = std::min(double(Width(f)) / w, double(Height(f)) / h);
            GetScaledBounds(r, ratio);
        } else {
            r = Rect {};
        }
        break;
    }
    default:
        break;
    }
    Rect32 content;
    // Filling, or content without a size of its own, takes the whole frame whatever rectangle came
    // back.
    if (zoomMode == kZoomFill || noNaturalSize) {
        content = Rect32 { 0, 0, Height(f), Width(f) };
    } else {
        content = Rect32 { r.top, r.left, r.bottom, r.right };
    }
    // Frame coordinates from the frame's top-left, which the content's (0, 0) is.
    OffsetRect32(&content, f.left, f.top);
    Rect port;
    FrameToPortRect(content, port);
    SetContentBounds(port);
    // The bounds are kept in scroll units, so pixels are divided by the scales.
    Rect32 b { content.top / vScale, content.left / hScale, content.bottom / vScale, content.right / hScale };
    SetBounds(b);
}

bool CMediaPane::ContentFits()
{
    short hUnits, vUnits;
    GetFrameUnits(hUnits, vUnits);
    return bounds.right - bounds.left <= hUnits && bounds.bottom - bounds.top <= vUnits;
}

bool CMediaPane::ScrollClamped(Point32 p, bool redraw)
{
    short hUnits, vUnits;
    GetFrameUnits(hUnits, vUnits);
    // The inner max keeps the upper limit from falling below the lower one when the content is
    // smaller than the frame; the position is then pinned to the start. With bounds from 0 to 500
    // and 300 units visible, a request for 250 becomes 200.
    p.h = std::clamp(p.h, bounds.left, std::max(bounds.left, bounds.right - hUnits));
    p.v = std::clamp(p.v, bounds.top, std::max(bounds.top, bounds.bottom - vUnits));
    if (p.h == position.h && p.v == position.v)
        return false;
    // Such a pane moves without drawing, then has its whole frame invalidated and updated at once,
    // so that a drag shows each step.
    if (redraw && RedrawsOnScroll()) {
        ScrollToPosition(p, false);
        InvalidateFrame();
        if (CWindow* w = GetWindow())
            w->ProcessUpdate();
    } else {
        ScrollToPosition(p, redraw);
    }
    return true;
}

void CMediaPane::FollowEnclosureResize(const Rect& delta)
{
    CPanorama::FollowEnclosureResize(delta);
    // These layouts depend on the frame's size and are made anew. The others keep their size, and
    // only a position now out of range is corrected.
    if (zoomMode == kZoomFit || zoomMode == kZoomFill || noNaturalSize) {
        ApplyZoom();
        InvalidateFrame();
        return;
    }
    if (ScrollClamped(position, false))
        InvalidateFrame();
}

void CMediaPane::SetDefaultCursor(Point where, RgnHandle region)
{
    // The hand appears only when there is something to scroll.
    if ((GetCurrentKeyModifiers() & controlKey) || ContentFits()) {
        CPanorama::SetDefaultCursor(where, region);
        return;
    }
    if (CursHandle hand = GetCursor(kHandCursorID))
        SetCursor(*hand);
    else
        InitCursor();
}

void CMediaPane::PopUpAt(MenuRef menu, Point global, short* item)
{
    SInt16 oldFont = 0;
    UInt16 oldSize = 0;
    GetMenuFont(menu, &oldFont, &oldSize);
    SetMenuFont(menu, applFont, 10);
    // The width used to centre the menu must be measured in the temporary font. A click at 300
    // with a menu 120 wide gives a left edge of 246.
    CalcMenuSize(menu);
    InitCursor();
    long chosen = PopUpMenuSelect(menu, short(global.v + 1), short(global.h - GetMenuWidth(menu) / 2 + 6), 1);
    // The menu gets its own font back, whatever was chosen. The high word of the result is the
    // menu's ID, zero when nothing was chosen, and the low word is the item.
    SetMenuFont(menu, oldFont, oldSize);
    *item = short(chosen >> 16) ? short(chosen & 0xFFFF) : 0;
}

void CMediaPane::PopUpZoomMenu(Point where)
{
    if (!gMenuBar)
        return;
    if (!gMenuBar->GetMenuRef(kZoomMenuID))
        gMenuBar->AddMenu(kZoomMenuID, false, 0, true);
    MenuRef menu = gMenuBar->GetMenuRef(kZoomMenuID);
    if (!menu)
        return;
    gMenuBar->UpdateAllMenus();
    for (long c = cmdZoomNatural; c <= cmdZoomFill; ++c)
        gMenuBar->CheckCommand(c, c == cmdZoomNatural + zoomMode);
    Point global = PortToGlobalPoint(where);
    short item = 0;
    PopUpAt(menu, global, &item);
    long command = item ? gMenuBar->CommandForItem(kZoomMenuID, item) : 0;
    if (command >= cmdZoomNatural && command <= cmdZoomFill) {
        // The commands run in the order of the modes: 1403 less 1400 is 3, kZoomFit.
        zoomMode = uint8_t(command - cmdZoomNatural);
        ApplyZoom();
        InvalidateFrame();
    }
}

void CMediaPane::HandScroll(Point start)
{
    // Points come in the prepared port's coordinates, which move as the pane scrolls: they are
    // compared in window coordinates.
    SetPreparedView();
    Point last = PortToWindowPoint(start);
    Point where = start;
    while (TrackMouseOnce(where, kTrackTicks)) {
        Point now = PortToWindowPoint(where);
        int dh = now.h - last.h, dv = now.v - last.v;
        // Taken even when the scroll is clamped, so after dragging past an edge the content moves
        // as soon as the mouse turns back.
        last = now;
        // The movement is subtracted so the content follows the hand: 10 pixels to the right at a
        // scale of 1 lowers the horizontal position by 10.
        if (dh || dv)
            ScrollClamped(Point32 { position.v - dv / vScale, position.h - dh / hScale }, true);
        // Scrolling changes the port's origin, so the view is prepared again before the next point
        // is read.
        SetPreparedView();
    }
}

Point CMediaPane::PortToWindowPoint(Point p) const
{
    short h = 0, v = 0;
    GetPortOrigin(h, v);
    // With the origin at v 50, a port point at v 70 lies at v 20 in the window.
    return Point { short(p.v - v), short(p.h - h) };
}

Point CMediaPane::PortToGlobalPoint(Point p)
{
    Point global = PortToWindowPoint(p);
    // Without a window the result stays in window coordinates.
    if (CWindow* w = GetWindow()) {
        Rect content;
        GetWindowBounds(w->GetMacWindow(), kWindowContentRgn, &content);
        global.h = short(global.h + content.left);
        global.v = short(global.v + content.top);
    }
    return global;
}

void CMediaPane::HandleClickEvent(MouseInfo* info)
{
    bool control = (info->modifiers & controlKey) != 0;
    // The hold test comes last because it waits on the mouse: it is reached only for a plain
    // first-button press in a pane that zooms. A shorter press goes on to hand scrolling.
    if (CanZoom()
        && (info->button == 2 || (info->button == 1 && control)
            || (info->button == 1 && WaitForMouseHold(true)))) {
        PopUpZoomMenu(info->where);
        return;
    }
    if (info->button == 1)
        HandScroll(info->where);
}

void CMediaPane::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    int32_t modifiers = event ? event->modifiers : 0;
    if (modifiers & controlKey) {
        CPanorama::HandleKeyDown(character, keyCode, event);
        return;
    }
    int32_t step = (modifiers & optionKey) ? kOptionArrowStep : kArrowStep;
    Point32 p = position;
    // Codes 28 to 31 are the left, right, up and down arrows. The step is in pixels and is divided
    // by the scale to give scroll units.
    switch (uint8_t(character)) {
    case 28:
        p.h -= step / hScale;
        break;
    case 29:
        p.h += step / hScale;
        break;
    case 30:
        p.v -= step / vScale;
        break;
    case 31:
        p.v += step / vScale;
        break;
    default:
        CPanorama::HandleKeyDown(character, keyCode, event);
        return;
    }
    ScrollClamped(p, true);
}

void CMediaPane::HandleAutoKey(char character, uint8_t keyCode, EventRecord* event)
{
    if (uint8_t(character) >= 28 && uint8_t(character) <= 31)
        HandleKeyDown(character, keyCode, event);
    else
        CPanorama::HandleAutoKey(character, keyCode, event);
}

void CMediaPane::MakeActive()
{
    CPanorama::MakeActive();
    // Puts this pane ahead of the others when AnyPaneWants next offers an event.
    Panes().MoveItemToFront(this);
}

bool CMediaPane::IsOwnEvent(const EventRecord* e)
{
    CWindow* window = GetWindow();
    WindowRef mine = window ? window->GetMacWindow() : nullptr;
    if (!e || !mine || !IsReallyVisible())
        return false;
    switch (e->what) {
    // These events name no window, so every visible pane qualifies and the list's order decides
    // who is asked first.
    case nullEvent:
    case osEvt:
        return true;
    case mouseDown:
    case mouseUp: {
        WindowRef w = nullptr;
        return FindWindow(e->where, &w) == inContent && w == mine;
    }
    case keyDown:
    case keyUp:
    case autoKey:
        return gTarget == this && FrontNonFloatingWindow() == mine;
    case updateEvt:
    case activateEvt:
        // For update and activate events the message field carries the window.
        return reinterpret_cast<WindowRef>(e->message) == mine;
    default:
        return false;
    }
}

bool CMediaPane::AnyPaneWants(EventRecord* event)
{
    CList<CMediaPane>& panes = Panes();
    for (long i = 1; i <= panes.GetNumItems(); ++i) {
        CMediaPane* pane = panes.ItemAt(i);
        // The list counts from 1. A pane that declines passes the event on to the next; the first
        // that takes it ends the search.
        if (pane && pane->IsOwnEvent(event) && pane->HandleEventForPane(event))
            return true;
    }
    return false;
}
