// Panes: preparation for drawing, drawing with subviews and borders, dimming, invalidation,
// printing and mouse tracking.
#include "views/Pane.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/Task.h"
#include "platform/base/intlimits.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/Environs.h"
#include "views/PaneBorder.h"
#include "views/Printer.h"
#include "views/Window.h"

// Filled by DrawPrintedPageRect for one page at a time and read by PrepareToDraw when the clip
// mode is kPrintClipPage.
Rect gPrintClipRect { 0, 0, 0, 0 };

namespace {

WindowRef MacWindowOf(GrafPtr port) { return port ? GetWindowFromPort(port) : nullptr; }

// The sums are made in int and then limited to 16 bits, so an edge at 32000 moved by 8000 stops at
// 32767 instead of wrapping to a negative value.
Rect OffsetClamped(const Rect& r, short dh, short dv)
{
    return Rect { Clamp16(r.top + dv), Clamp16(r.left + dh), Clamp16(r.bottom + dv), Clamp16(r.right + dh) };
}

} // namespace

// The environment is restored while it still exists, and the shared prepared pointer is cleared so
// that it cannot refer to a deleted pane. The pane owns its environment and its border.
CPane::~CPane()
{
    if (cPreparedView == this) {
        RestoreEnvironment();
        cPreparedView = nullptr;
    }
    delete itsEnvironment;
    itsEnvironment = nullptr;
    delete itsBorder;
    itsBorder = nullptr;
    if (itsLastTask && itsSupervisor) {
        itsLastTask = nullptr;
        itsSupervisor->RecordTask(nullptr); // the task refers to this pane: the undo chain goes
    }
}

// ---- Flags ----

void CPane::SetPrintClipMode(uint8_t mode) { printClipMode = mode; }
void CPane::SetOptionFlag(bool enable) { enabled = enable; }
bool CPane::GetOptionFlag() { return enabled; }

// The base class comes first because InvalidateLongRect ignores a pane that is not really visible;
// Hide uses the opposite order.
void CPane::Show()
{
    if (visible)
        return;
    CView::Show();
    InvalidateFrameAndBorder();
}

void CPane::Hide()
{
    if (!visible)
        return;
    InvalidateFrameAndBorder(); // while invalidation still works
    CView::Hide();
}

// ---- Preparation ----

void CPane::SetPreparedView()
{
    // Preparing the same pane twice costs nothing, so code that changes the origin or clip behind
    // its back must call ForgetPreparedView, as DrawSubview does.
    if (cPreparedView == this)
        return;
    CView::SetPreparedView();
    if (printing) {
        PrepareToDraw();
    } else {
        SetPort(itsPort);
        short h, v;
        GetPortOrigin(h, v);
        SetOrigin(h, v);
        Rect clip { 0, 0, 0, 0 };
        // A hidden pane gets an empty clip, so drawing into it has no effect.
        if (!IsReallyVisible() || !VisiblePortRect(visibleRect, clip))
            clip = Rect { 0, 0, 0, 0 };
        ClipRect(&clip);
    }
    ApplyEnvironment();
}

void CPane::PrepareToDraw()
{
    short h, v;
    GetPortOrigin(h, v);
    SetOrigin(h, v);
    Rect clip { 0, 0, 0, 0 };
    switch (printClipMode) {
    case kPrintClipVisible:
        FrameToPortRect(visibleRect, clip);
        break;
    case kPrintClipPage:
        // The page rectangle is in window coordinates; adding the port origin turns it into port
        // coordinates. With a vertical origin of 100, a top of 20 becomes 120.
        clip = OffsetClamped(gPrintClipRect, h, v);
        break;
    default:
        FrameToPortRect(frame, clip);
        break;
    }
    ClipRect(&clip);
}

void CPane::ApplyEnvironment()
{
    if (itsEnvironment)
        itsEnvironment->ApplyChain();
}

void CPane::RestoreEnvironment()
{
    if (itsEnvironment)
        itsEnvironment->RestoreChain();
}

void CPane::AppendEnvironment(CEnvirons* environment)
{
    if (itsEnvironment)
        itsEnvironment->AppendEnvironment(environment);
    else
        itsEnvironment = environment;
}

// The new environment becomes the head and the existing chain is attached behind it, before the
// member is overwritten and the old head lost.
void CPane::InsertEnvironment(CEnvirons* environment)
{
    if (!environment)
        return;
    if (itsEnvironment)
        environment->AppendEnvironment(itsEnvironment);
    itsEnvironment = environment;
}

// ---- Drawing ----

void CPane::DrawIfVisible(const Rect*) { }

// patBic erases the pixels that are set in the gray pattern, which thins out what is already
// drawn. The area must be in the current port's coordinates, and drawing must be finished first.
void CPane::PaintDimmed(const Rect& area)
{
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    PenMode(patBic);
    PaintRect(&area);
    PenNormal();
}

// Draws the pane, then its subviews on top. A null area means the whole frame. The area is kept in
// window coordinates for the subviews, and a shifted copy in port coordinates serves this pane.
void CPane::DrawWithSubviews(const Rect* windowArea)
{
    Rect area;
    if (windowArea)
        area = *windowArea;
    else
        FrameToWindowRect(frame, area);
    SetPreparedView();
    short h, v;
    GetPortOrigin(h, v);
    Rect drawArea = OffsetClamped(area, h, v);
    if (!printing) {
        Rect visiblePort { 0, 0, 0, 0 };
        VisiblePortRect(visibleRect, visiblePort);
        // An empty intersection does not skip the drawing: the draw chain and DrawIfVisible still
        // run, with an empty rectangle and an empty clip.
        if (!SectRect(&drawArea, &visiblePort, &drawArea))
            drawArea = Rect { 0, 0, 0, 0 };
        ClipRect(&drawArea);
    }
    if (itsEnvironment)
        itsEnvironment->ApplyDrawChain(this, &drawArea);
    DrawIfVisible(&drawArea);
    if (itsEnvironment)
        itsEnvironment->RestoreDrawChain(this, &drawArea);
    // Dimmed before the subviews are drawn, so each subview is dimmed only by its own flag.
    if (!enabled)
        PaintDimmed(drawArea);
    if (itsSubviews && itsSubviews->GetNumItems() > 0) {
        Rect subArea = area;
        if (!printing) {
            Rect visibleWindow;
            FrameToWindowRect(visibleRect, visibleWindow);
            if (!SectRect(&visibleWindow, &area, &subArea))
                subArea = Rect { 0, 0, 0, 0 };
        }
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub))
            if (auto* pane = dynamic_cast<CPane*>(sub))
                DrawSubview(pane, subArea, printing);
    }
    RestoreEnvironment();
}

void CPane::DrawSubview(CPane* sub, const Rect& area, bool printing)
{
    if (!sub->IsReallyVisible())
        return;
    Rect borderRect;
    // The border can lie outside the pane's frame, where the pane's own clip would cut it off. It
    // is therefore drawn in window coordinates, with a zero origin on the printer or with the
    // window prepared on screen.
    if (sub->BorderWindowRect(borderRect)) {
        Rect clip;
        if (SectRect(&borderRect, &area, &clip)) {
            if (printing) {
                SetOrigin(0, 0);
            } else if (CWindow* window = sub->GetWindow()) {
                window->SetPreparedView();
            }
            ClipRect(&clip);
            // The clip has just been narrowed, so the next SetPreparedView must set the port up in
            // full.
            ForgetPreparedView();
            Rect frameRect;
            sub->FrameToWindowRect(sub->frame, frameRect);
            sub->itsBorder->DrawBorder(frameRect);
            if (!sub->enabled)
                PaintDimmed(clip);
        }
    }
    // Printing does not cut the area to the visible rectangle, so parts scrolled out of view can
    // be printed.
    if (printing) {
        sub->DrawWithSubviews(&area);
        return;
    }
    Rect subVisible, r;
    sub->FrameToWindowRect(sub->visibleRect, subVisible);
    if (!SectRect(&subVisible, &area, &r))
        return;
    // A pane must leave the background colour as it found it, or its siblings would erase with the
    // wrong one. The check is made only where Color QuickDraw is present.
    if (gEnvFlags.HasColorQuickDraw()) {
        RGBColor back1, back2;
        GetBackColor(&back1);
        sub->DrawWithSubviews(&r);
        GetBackColor(&back2);
        FW_CHECK(back1.red == back2.red && back1.green == back2.green && back1.blue == back2.blue, "CPane");
    } else {
        sub->DrawWithSubviews(&r);
    }
}

void CPane::DrawAreaNow(const Rect* area)
{
    if (!IsReallyVisible())
        return;
    CWindow* window = GetWindow();
    if (!window)
        return;
    window->SetPreparedView();
    DrawOnEachDevice(static_cast<DrawMethod>(&CPane::DrawWithSubviews), area);
    // Leaves this pane prepared, whichever view was drawn last.
    SetPreparedView();
}

// ---- Invalidation ----

void CPane::InvalidateFrame() { InvalidateLongRect(frame); }

void CPane::InvalidateShortRect(const Rect& r)
{
    Rect32 wide;
    RectToRect32(&r, &wide);
    InvalidateLongRect(wide);
}

void CPane::InvalidateLongRect(const Rect32& r)
{
    if (!IsReallyVisible())
        return;
    WindowRef mac = MacWindowOf(itsPort);
    Rect portRect;
    if (mac && VisiblePortRect(r, portRect))
        InvalWindowRect(mac, &portRect); // the pane is prepared: port coordinates
}

bool CPane::BorderWindowRect(Rect& r)
{
    if (!itsBorder)
        return false;
    FrameToWindowRect(frame, r);
    itsBorder->CalcBorderRect(r);
    return true;
}

// Uses the window's coordinates because the border may lie outside the pane's visible rectangle,
// to which InvalidateLongRect would cut it.
void CPane::InvalidateBorder()
{
    Rect r;
    if (!BorderWindowRect(r))
        return;
    WindowRef mac = MacWindowOf(itsPort);
    CWindow* window = mac ? CWindow::FromMacWindow(mac) : nullptr;
    if (!window)
        return;
    window->SetPreparedView();
    InvalWindowRect(mac, &r);
}

void CPane::InvalidateFrameAndBorder()
{
    InvalidateFrame();
    InvalidateBorder();
}

// ---- Borders ----

void CPane::SetBorder(CPaneBorder* border)
{
    // Takes over the border and deletes the old one, so the border already set must not be passed
    // again. Without a window there is nothing to invalidate.
    WindowRef mac = MacWindowOf(itsPort);
    CWindow* window = mac ? CWindow::FromMacWindow(mac) : nullptr;
    if (!window) {
        delete itsBorder;
        itsBorder = border;
        return;
    }
    // Was the pane's own area already waiting for an update?
    bool waiting = false;
    if (RgnHandle update = NewRgn()) {
        // The update region is in global coordinates, so the visible rectangle is converted to
        // match.
        GetWindowRegion(mac, kWindowUpdateRgn, update);
        Rect global;
        FrameToGlobalRect(visibleRect, global);
        waiting = RectInRgn(&global, update);
        DisposeRgn(update);
    }
    window->SetPreparedView();
    Rect r;
    // Both the old and the new outer rectangle are invalidated, since they can differ in size.
    if (BorderWindowRect(r))
        InvalWindowRect(mac, &r);
    delete itsBorder;
    itsBorder = border;
    if (BorderWindowRect(r))
        InvalWindowRect(mac, &r);
    // The outer rectangles include the pane's interior, which needs no redrawing. It is validated
    // only if no update was pending there, as that update would otherwise be lost.
    if (!waiting) {
        Rect visibleWindow;
        FrameToWindowRect(visibleRect, visibleWindow);
        ValidWindowRect(mac, &visibleWindow); // only the ring is drawn again
    }
}

// The old border goes first, so a failed load leaves the pane without one. Unlike SetBorder, this
// invalidates nothing.
void CPane::MakeBorder(short templateID)
{
    delete itsBorder;
    itsBorder = nullptr;
    auto* border = new CPaneBorder;
    try {
        border->LoadTemplate(templateID);
    } catch (...) {
        delete border;
        throw;
    }
    itsBorder = border;
}

CPaneBorder* CPane::GetBorder() { return itsBorder; }

// ---- Printing ----

void CPane::BeginPrinting(short* firstPage, short* lastPage)
{
    // The flag has to reach nested panes too, because each one chooses its own clipping by it. The
    // page pointers are passed down untouched.
    printing = true;
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub))
            if (auto* pane = dynamic_cast<CPane*>(sub))
                pane->BeginPrinting(firstPage, lastPage);
    }
    ForgetPreparedView();
}

void CPane::EndPrinting()
{
    printing = false;
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub))
            if (auto* pane = dynamic_cast<CPane*>(sub))
                pane->EndPrinting();
    }
    // The port was set up for printing, so the next preparation must start afresh.
    ForgetPreparedView();
}

void CPane::SetUpPageStrips(CPrinter* printer, short, short) { printer->SetUniformStrips(1, 1); }

void CPane::DrawPrintedPage(short page, short pageWidth, short pageHeight, CPrinter* printer)
{
    Rect32 pageRect;
    printer->GetPageRect(page, &pageRect);
    DrawPrintedPageRect(pageRect, pageWidth, pageHeight);
}

void CPane::DrawPrintedPageRect(const Rect32& pageRect, short pageWidth, short pageHeight)
{
    FrameToWindowRect(pageRect, gPrintClipRect);
    // Forces PrepareToDraw to run again, so that the clip follows the new page rectangle.
    ForgetPreparedView();
    Rect32 page { frame.top, frame.left, frame.top + pageHeight, frame.left + pageWidth };
    Rect area;
    FrameToWindowRect(page, area);
    try {
        DrawWithSubviews(&area);
    } catch (...) {
        // Cleared on failure as well, so that no later drawing clips to an old page.
        gPrintClipRect = Rect { 0, 0, 0, 0 };
        throw;
    }
    gPrintClipRect = Rect { 0, 0, 0, 0 };
}

// ---- Mouse tracking ----

void CPane::TrackMouse(CMouseTask* task, const Point32& start, const Rect32& pin)
{
    // Calls MouseTaskHookA once, MouseTaskHookB for every poll while the button is down and
    // MouseTaskHookC once at the end. The pane is prepared again before each reading because a
    // hook may have prepared another view, and GetMouse answers in the current port's coordinates.
    SetPreparedView();
    task->MouseTaskHookA(start);
    Point32 previous = start, current = start;
    while (StillDown()) {
        SetPreparedView();
        Point mouse;
        GetMouse(&mouse);
        PortToFramePoint(mouse, current);
        PinPoint32InRect32(&pin, &current);
        task->MouseTaskHookB(current, previous, start);
        previous = current;
    }
    SetPreparedView();
    EventRecord up;
    // EventAvail leaves the mouse-up in the queue. Its position is where the button was released,
    // which may differ from the last poll; without such an event the last polled point is used.
    if (EventAvail(mUpMask, &up)) {
        Point where = up.where;
        GlobalToLocal(&where);
        PortToFramePoint(where, current);
    }
    PinPoint32InRect32(&pin, &current);
    task->MouseTaskHookC(current, previous, start);
}
