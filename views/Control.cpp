// Control panes: value setting without flicker, preparation in window coordinates, keeping the
// control on the pane's interior, activation and clicks.
#include "views/Control.h"

#include "framework/Exceptions.h"
#include "platform/base/intlimits.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/Environs.h"
#include "views/Window.h"

namespace {

// Keeps one Control Manager control in step with its pane and decides when that control may draw.
// Drawing, clicks and value changes first go through SetPreparedView, which puts the port's origin
// at (0, 0), because controls live in window coordinates. Control Manager calls that would draw at
// once are wrapped in HidePen and ShowPen, or made while the control is marked invisible, and the
// drawing follows through an update or DrawAreaNow. Moving the pane may leave the control hidden;
// DrawIfVisible then puts it in place and shows it.
bool PenHidden() { return qd.thePort && GetPortPenVisibility(qd.thePort) < 0; }

// Raises the drawing hold for its lifetime when asked.
struct HoldWhile {
    explicit HoldWhile(bool hold)
        : held(hold)
    {
        if (held)
            ++gControlDrawHold;
    }
    ~HoldWhile()
    {
        // Tests the remembered flag, not the pen: the pen may have changed meanwhile, and the
        // shared count must go down exactly as often as it went up.
        if (held)
            --gControlDrawHold;
    }
    bool held;
};

// The port of the control's window, current with origin (0, 0), for the duration.
struct WindowPortAtZero {
    explicit WindowPortAtZero(GrafPtr port)
    {
        GetPort(&saved);
        SetPort(port);
        GetPortBounds(port, &bounds);
        SetOrigin(0, 0);
    }
    ~WindowPortAtZero()
    {
        // SetOrigin works on the current port, so the old origin goes back before the saved port
        // does. Code in between must leave the control's port current.
        SetOrigin(bounds.left, bounds.top);
        SetPort(saved);
    }
    GrafPtr saved = nullptr;
    Rect bounds {};
};

} // namespace

CControl::CControl() = default;

CControl::CControl(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
    : CPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing)
{
}

CControl::~CControl()
{
    if (itsControl)
        DisposeControl(itsControl);
    itsControl = nullptr;
}

// ---- Values and titles ----

void CControl::SetControlField(void (*setter)(ControlHandle, SInt16), short value)
{
    if (!itsControl)
        return;
    SetPreparedView();
    // A hidden pen counts as a hold for the length of this call, even when nobody else raised the
    // count.
    HoldWhile hold(PenHidden());
    if (gControlDrawHold > 0 && IsControlVisible(itsControl)) {
        // The setters redraw a visible control. Marking it invisible, with the redraw argument
        // false both times, changes the value without touching the screen; a control that was
        // already invisible stays so.
        SetControlVisibility(itsControl, false, false);
        setter(itsControl, value);
        SetControlVisibility(itsControl, true, false);
    } else {
        setter(itsControl, value);
    }
}

void CControl::SetValue(short value)
{
    SetControlField(&SetControlValue, value);
    // Reads the value back because the Control Manager keeps it within minimum and maximum:
    // setting 12 with a maximum of 10 broadcasts 10. The message goes out even if nothing changed,
    // and its pointer is to a local, good only during the call.
    int16_t now = GetValue();
    BroadcastChange(kControlValueChanged, &now);
}

short CControl::GetValue() { return itsControl ? GetControlValue(itsControl) : 0; }
void CControl::SetMaxValue(short value) { SetControlField(&SetControlMaximum, value); }
short CControl::GetMaxValue() { return itsControl ? GetControlMaximum(itsControl) : 0; }
void CControl::SetMinValue(short value) { SetControlField(&SetControlMinimum, value); }
short CControl::GetMinValue() { return itsControl ? GetControlMinimum(itsControl) : 0; }

void CControl::SetTitle(ConstStr255Param title)
{
    if (!itsControl)
        return;
    SetPreparedView();
    SetControlTitle(itsControl, title);
}

void CControl::GetTitle(Str255 title)
{
    title[0] = 0;
    if (itsControl)
        GetControlTitle(itsControl, title);
}

void CControl::SetActionProc(ControlActionUPP action)
{
    if (itsControl)
        SetControlAction(itsControl, action);
}

// ---- Visibility and activity ----

void CControl::Show()
{
    if (visible)
        return;
    if (itsControl) {
        SetPreparedView();
        // With the pen hidden ShowControl draws nothing; the rectangle is invalidated instead, so
        // the control appears with the next update.
        HidePen();
        ShowControl(itsControl);
        ShowPen();
        Rect bounds;
        GetControlBounds(itsControl, &bounds);
        InvalWindowRect(GetControlOwner(itsControl), &bounds);
    }
    visible = true;
    // The preparation above was made while the pane still counted as hidden, so its clip must not
    // be used again.
    ForgetPreparedView();
}

void CControl::Hide()
{
    if (!visible)
        return;
    if (itsControl) {
        SetPreparedView();
        HidePen();
        HideControl(itsControl);
        ShowPen();
        Rect bounds;
        GetControlBounds(itsControl, &bounds);
        InvalWindowRect(GetControlOwner(itsControl), &bounds);
    }
    CView::Hide();
}

void CControl::MakeActive()
{
    if (active)
        return;
    // Pending updates are drawn before the state changes, since the end of this method removes the
    // pane's rectangle from the update region.
    if (CWindow* window = GetWindow())
        window->ProcessUpdate();
    active = true;
    // Forces a new preparation now that the active flag has changed. The control's highlight is
    // then set with the pen hidden, and DrawAreaNow does the visible drawing once.
    ForgetPreparedView();
    SetPreparedView();
    if (itsControl) {
        HidePen();
        HiliteControl(itsControl, kControlNoPart);
        ShowPen();
    }
    Rect r;
    FrameToWindowRect(visibleRect, r);
    DrawAreaNow(&r);
    if (CWindow* window = GetWindow())
        ValidWindowRect(window->GetMacWindow(), &r);
}

void CControl::MakeInactive()
{
    if (!active)
        return;
    active = false;
    ForgetPreparedView();
    SetPreparedView();
    if (itsControl) {
        HidePen();
        HiliteControl(itsControl, kControlInactivePart);
        ShowPen();
    }
    Rect r;
    FrameToWindowRect(visibleRect, r);
    DrawAreaNow(&r);
    if (CWindow* window = GetWindow())
        ValidWindowRect(window->GetMacWindow(), &r);
}

// ---- Preparation and drawing ----

void CControl::SetPreparedView()
{
    CView::SetPreparedView(); // the previous pane restores its environment
    if (printing) {
        PrepareToDraw();
    } else {
        SetPort(itsPort);
        SetOrigin(0, 0);
        Rect clip { 0, 0, 0, 0 };
        // A pane that is not really visible keeps the empty clip, so Control Manager calls made
        // after this leave no marks.
        if (IsReallyVisible())
            FrameToWindowRect(visibleRect, clip);
        ClipRect(&clip);
    }
    if (itsEnvironment)
        itsEnvironment->ApplySettings();
}

void CControl::PrepareToDraw()
{
    SetOrigin(0, 0);
    Rect clip { 0, 0, 0, 0 };
    switch (printClipMode) {
    case kPrintClipVisible:
        FrameToWindowRect(visibleRect, clip);
        break;
    case kPrintClipFrame:
        FrameToWindowRect(frame, clip);
        break;
    default:
        clip = gPrintClipRect;
        break;
    }
    ClipRect(&clip);
}

void CControl::DrawWithSubviews(const Rect* area)
{
    SetPreparedView();
    if (!printing) {
        Rect visible, clip;
        FrameToWindowRect(visibleRect, visible);
        // A null area means the whole visible part. An area that misses the pane gives an empty
        // clip, not the whole pane.
        if (!area || !SectRect(area, &visible, &clip))
            clip = area ? Rect { 0, 0, 0, 0 } : visible;
        ClipRect(&clip);
        DrawIfVisible(&clip);
    }
    RestoreEnvironment();
}

void CControl::DrawIfVisible(const Rect*)
{
    // This comes before the hidden case below, so a control hidden by a move stays hidden while
    // the hold lasts and comes back with the first draw after it.
    if (gControlDrawHold > 0 || !itsControl)
        return;
    if (IsControlVisible(itsControl)) {
        Draw1Control(itsControl);
        return;
    }
    // PlaceControl hides the control when it is to be redrawn. It is moved first and shown second,
    // so that ShowControl draws it at its new place.
    Rect interior = InteriorWindowRect();
    MoveControl(itsControl, interior.left, interior.top);
    ShowControl(itsControl);
}

// ---- Moving and sizing ----

Rect CControl::InteriorWindowRect()
{
    Rect32 interior;
    GetInteriorRect(interior);
    // The origin is subtracted before narrowing to 16 bits: an interior top of 40000 with a
    // vOrigin of 39990 gives 10, though 40000 alone would not fit.
    return Rect { Clamp16(interior.top - vOrigin), Clamp16(interior.left - hOrigin),
        Clamp16(interior.bottom - vOrigin), Clamp16(interior.right - hOrigin) };
}

void CControl::PlaceControl(bool redraw, bool resize)
{
    if (!itsControl || !itsPort)
        return;
    WindowRef window = GetControlOwner(itsControl);
    WindowPortAtZero zero(itsPort);
    RgnHandle savedUpdate = nullptr;
    if (redraw) {
        HidePen();
        HideControl(itsControl); // it shows itself again when next drawn
        ShowPen();
    } else {
        // Moving a control adds to the window's update region, so the region is saved here and put
        // back below. If there is no memory for it, that step is skipped and the move's own
        // additions stay pending.
        savedUpdate = NewRgn();
        if (savedUpdate)
            GetWindowRegion(window, kWindowUpdateRgn, savedUpdate);
    }
    Rect interior = InteriorWindowRect();
    HidePen();
    MoveControl(itsControl, interior.left, interior.top);
    if (resize)
        SizeControl(itsControl, short(interior.right - interior.left), short(interior.bottom - interior.top));
    ShowPen();
    if (savedUpdate) {
        // The move itself must not cause drawing: only what was pending stays pending.
        Rect all;
        GetPortBounds(itsPort, &all);
        ValidWindowRect(window, &all);
        Rect content;
        GetWindowBounds(window, kWindowContentRgn, &content);
        // The update region comes in global coordinates but is handed back in local ones. With the
        // content's left edge at 100, a pending area starting at 120 becomes 20.
        OffsetRgn(savedUpdate, short(-content.left), short(-content.top));
        InvalWindowRgn(window, savedUpdate);
        DisposeRgn(savedUpdate);
    }
}

void CControl::OffsetBy(int32_t dh, int32_t dv, bool redraw)
{
    // The pane moves first, because PlaceControl works out the control's place from the pane's new
    // position.
    CPane::OffsetBy(dh, dv, redraw);
    PlaceControl(redraw, false);
}

void CControl::ChangeSizeBy(const Rect& delta, bool redraw)
{
    CPane::ChangeSizeBy(delta, redraw);
    PlaceControl(redraw, true);
}

void CControl::InvalidateLongRect(const Rect32& r)
{
    if (!IsReallyVisible() || !itsPort)
        return;
    Rect32 part;
    // Cutting to the visible part comes before the conversion, as a long rectangle may exceed
    // 16-bit window coordinates.
    if (!SectRect32(&r, &visibleRect, &part))
        return;
    Rect windowRect;
    FrameToWindowRect(part, windowRect);
    if (WindowRef mac = GetWindowFromPort(itsPort))
        InvalWindowRect(mac, &windowRect);
}

// ---- Clicks ----

void CControl::OnPress(Point where, int16_t, uint32_t)
{
    if (!itsControl)
        return;
    Point32 framePoint { where.v, where.h };
    Point windowPoint;
    FrameToWindowPoint16(framePoint, windowPoint);
    SetPreparedView();
    ControlPartCode part = TestControl(itsControl, windowPoint);
    // Part codes above 128 are indicators such as the thumb. The value is compared before and
    // after tracking: a drag from 10 to 25 reports 15, and one that ends where it began reports
    // nothing.
    if (part > 128) {
        short before = GetValue();
        TrackControl(itsControl, windowPoint, nullptr);
        short after = GetValue();
        if (after != before)
            DoThumbDragged(short(after - before));
    } else if (part > 0) {
        // Tracking runs the action set through SetActionProc while the button is down. It returns
        // no part when the mouse is released outside, and Toggle is then not called.
        if (TrackControl(itsControl, windowPoint, kControlUseOwnAction) != kControlNoPart)
            Toggle(part);
    }
}
