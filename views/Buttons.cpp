// Push buttons, check boxes and radio buttons.
#include "views/Buttons.h"

#include "framework/Exceptions.h"
#include "platform/events/events.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "views/BGColEnvironment.h"
#include "views/DrawingHelpers.h"
#include "views/PaneBorder.h"
#include "views/Window.h"

#include <algorithm>

CList<CButton>* gButtons = nullptr; // made with the first button

namespace {

// The port of the enclosure's window, current with origin (0, 0).
WindowRef PrepareWindowPort(CView* enclosure)
{
    // The port and its origin are changed directly below, so no view may go on counting as the
    // prepared one.
    CView::ForgetPreparedView();
    GrafPtr port = enclosure ? enclosure->GetMacPort() : nullptr;
    if (!port)
        return nullptr;
    SetPort(port);
    SetOrigin(0, 0);
    return GetWindowFromPort(port);
}

} // namespace

// ---- CButton

CButton::CButton() { InitFields(); }

CButton::CButton(short resID, CView* enclosure, CBureaucrat* supervisor)
    : CControl(enclosure, supervisor, 0, 0, 0, 0, sizFIXEDSTICKY, sizFIXEDSTICKY)
{
    InitFields();
    MakeControlFromResource(resID);
}

CButton::CButton(short h, short v, short w, short hgt, ConstStr255Param title, bool show, short proc,
    CView* enclosure, CBureaucrat* supervisor)
    : CControl(enclosure, supervisor, w, hgt, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY)
{
    InitFields();
    MakeControl(title, show, proc);
}

// Each constructor runs InitFields(), so the list exists by now. Leaving the button in it would
// let RefreshButtonBackgrounds() reach a deleted object.
CButton::~CButton() { gButtons->RemoveItem(this); }

void CButton::InitFields()
{
    SetWantsClicks(true);
    clickCommand = 0;
    procID = 0;
    if (!gButtons)
        gButtons = new CList<CButton>(3);
    gButtons->AppendItem(this);
}

void CButton::InitFromResource(short resID, CView* enclosure, CBureaucrat* supervisor)
{
    SetEnclosureAndSupervisor(enclosure, supervisor);
    MakeControlFromResource(resID);
    // A button already among the enclosure's subviews is not added a second time.
    if (enclosure && !enclosure->GetSubviews()->Contains(this))
        enclosure->AddSubview(this);
}

void CButton::InitWithParams(short h, short v, short w, short hgt, ConstStr255Param title, bool show,
    short proc, CView* enclosure, CBureaucrat* supervisor)
{
    SetUpPane(enclosure, supervisor, w, hgt, h, v, sizFIXEDSTICKY, sizFIXEDSTICKY);
    MakeControl(title, show, proc);
}

void CButton::MakeControlFromResource(short resID)
{
    WindowRef window = PrepareWindowPort(itsEnclosure);
    appearanceControl = true;
    Handle cntl = GetResource(FourCC("CNTL"), resID);
    RaiseOnNilResource(cntl);
    auto* bytes = reinterpret_cast<uint8_t*>(*cntl);
    // In a CNTL resource, bytes 10 and 11 hold the visible flag and bytes 16 and 17 the procID,
    // high byte first: 00 02 gives 2, radioButProc. A resource shorter than 18 bytes counts as
    // hidden, with procID 0.
    bool shown = GetHandleSize(cntl) >= 18 && (bytes[10] | bytes[11]) != 0;
    bytes[10] = bytes[11] = 0; // made hidden; shown below
    procID = GetHandleSize(cntl) >= 18 ? int16_t((bytes[16] << 8) | bytes[17]) : 0;
    itsControl = GetNewControl(resID, window);
    if (!itsControl)
        RaiseError(memFullErr);
    // The reference leads from the control back to this object, for code that is handed only the
    // control.
    SetControlReference(itsControl, SRefCon(this));
    // The pane starts out hidden like its control, so the two agree until Show() is called below.
    visible = false;
    active = true;
    hSizing = vSizing = sizFIXEDSTICKY;
    Rect b;
    GetControlBounds(itsControl, &b);
    width = short(b.right - b.left);
    height = short(b.bottom - b.top);
    int32_t eh = 0, ev = 0;
    if (itsEnclosure)
        itsEnclosure->GetOrigin(eh, ev);
    // The bounds were read with the port's origin at (0, 0), so the enclosure's origin is added to
    // place the pane: a control at left 20 with an enclosure origin of 5 gives hEncl 25.
    hEncl = b.left + eh;
    vEncl = b.top + ev;
    // Nothing is measured here, so the frame equals the control's rectangle until
    // MeasureStructure() runs.
    structureOutsets = Rect { 0, 0, 0, 0 };
    CalcFrame();
    CalcVisibleRect();
    if (shown) {
        Show();
        bytes[10] = 0;
        bytes[11] = 1;
    }
}

void CButton::MakeControl(ConstStr255Param title, bool show, short proc)
{
    Rect r = InteriorWindowRect();
    WindowRef window = PrepareWindowPort(itsEnclosure);
    appearanceControl = true;
    // The value starts at 0 with a range of 0 to 1, the off and on that check boxes and radio
    // buttons use.
    itsControl = NewControl(window, &r, title, show, 0, 0, 1, proc, 0);
    if (!itsControl)
        RaiseError(memFullErr);
    SetControlReference(itsControl, SRefCon(this));
    visible = show;
    procID = proc;
    MeasureStructure(false);
    SetupColours();
}

// The structure of the control (a default ring included) reaches beyond its rectangle: the
// frame covers it and the outsets say by how much.
void CButton::MeasureStructure(bool redraw)
{
    RgnHandle structure = NewRgn();
    Rect control;
    GetControlBounds(itsControl, &control);
    // Stays in force when the structure region cannot be had or is empty, which makes all four
    // outsets 0.
    Rect outer = control;
    if (GetControlRegion(itsControl, kControlStructureMetaPart, structure) == noErr && !EmptyRgn(structure))
        GetRegionBounds(structure, &outer);
    DisposeRgn(structure);
    Rect now { short(control.top - outer.top), short(control.left - outer.left),
        short(outer.bottom - control.bottom), short(outer.right - control.right) };
    // Only the difference from the last outsets is applied, so measuring twice does not grow the
    // frame twice. If the structure reaches 4 pixels out on each side, the first call gives a
    // delta of -4, -4, 4, 4 and the next one 0. The call goes to CPane's own ChangeSizeBy()
    // because only the frame may change; the virtual one, as SizeToFit() uses it, takes the
    // control along.
    Rect delta { short(-(now.top - structureOutsets.top)), short(-(now.left - structureOutsets.left)),
        short(now.bottom - structureOutsets.bottom), short(now.right - structureOutsets.right) };
    structureOutsets = now;
    if (delta.top || delta.left || delta.bottom || delta.right)
        CPane::ChangeSizeBy(delta, redraw);
}

void CButton::SetupColours()
{
    // While it draws, the button's back colour and pattern are the dialog background's.
    if (cPreparedView == this)
        ForgetPreparedView(); // the old environment is restored before it goes
    delete itsEnvironment;
    itsEnvironment = new CBGColEnvironment(gDialogBackgroundColour, gBackgroundPixPat);
}

// Each environment copied the colour and the pattern handle when it was made, so new values of the
// globals reach existing buttons only by making their environments again.
void CButton::RefreshButtonBackgrounds()
{
    // The list counts from 1 and is null as long as no button has been made.
    for (long i = 1; gButtons && i <= gButtons->GetNumItems(); ++i)
        if (CButton* b = gButtons->ItemAt(i))
            b->SetupColours();
}

// The reverse of MeasureStructure(): taking the outsets off the frame gives the control's own
// rectangle. A frame with left 6 and a left outset of 4 gives 10.
void CButton::GetInteriorRect(Rect32& r)
{
    r = Rect32 { frame.top + structureOutsets.top, frame.left + structureOutsets.left,
        frame.bottom - structureOutsets.bottom, frame.right - structureOutsets.right };
}

void CButton::DrawIfVisible(const Rect* area)
{
    // A button made by the default constructor has no control until one of the Init methods has
    // run.
    if (gControlDrawHold > 0 || !itsControl)
        return;
    CControl::DrawIfVisible(area);
}

// The part is ignored, and a command of 0 means that nothing is sent.
void CButton::Toggle(short)
{
    if (clickCommand != 0 && itsSupervisor)
        itsSupervisor->HandleCommand(clickCommand);
}

void CButton::SetDefaultButton(bool makeDefault)
{
    isDefault = makeDefault;
    if (!itsControl)
        return;
    Boolean flag = makeDefault;
    SetPreparedView();
    // A control that draws its own default ring changes its structure with the flag, so the
    // outsets are measured again, this time with redrawing.
    if (SetControlData(itsControl, 0, kControlPushButtonDefaultTag, 1, &flag) == noErr) {
        MeasureStructure(true);
        return;
    }
    // A control without a default ring of its own: a rounded border around it.
    if (makeDefault) {
        // A border that is already there stays and no ring is added. In the same way, only a round
        // rectangle border is taken off again below.
        if (!itsBorder) {
            auto* ring = new CPaneBorder(kBorderRoundRect);
            ring->SetRoundCorners(16, 16);
            ring->SetPenSize(3, 3);
            ring->SetMargins(Rect { -1, -1, 1, 1 });
            SetBorder(ring);
        }
    } else if (itsBorder && itsBorder->GetEdges() == kBorderRoundRect) {
        SetBorder(nullptr);
    }
}

void CButton::SimulateClick()
{
    if (!IsReallyActive() || !itsControl)
        return;
    SetPreparedView();
    // The button is shown pressed for 8 ticks, about 0.13 seconds, so that a press from the
    // keyboard can be seen.
    HiliteControl(itsControl, 1);
    UInt32 final = 0;
    Delay(8, &final);
    HiliteControl(itsControl, 0);
    // Toggle() is virtual, so a simulated click also flips a check box or turns a radio button on,
    // just as it sends a push button's command.
    Toggle(10);
}

// A push button counts with its whole width. For the others the title is measured in the system
// font (font 0, size 0) with 18 added for the box, but never beyond the pane: a title of 50 gives
// 68 in a pane of 100 and 60 in a pane of 60. The port's font and size are put back afterwards.
short CButton::GetTitleWidthForBox()
{
    if ((procID & 0x0F) == pushButProc)
        return width;
    Str255 title;
    GetTitle(title);
    GrafPtr port = nullptr;
    GetPort(&port);
    short oldFont = GetPortTextFont(port), oldSize = GetPortTextSize(port);
    TextFont(0);
    TextSize(0);
    short w = StringWidth(title);
    TextFont(oldFont);
    TextSize(oldSize);
    return std::min<short>(width, short(w + 18));
}

short CButton::SizeToFit(bool allowGrow)
{
    short natural = 0;
    Rect best;
    SInt16 baseline = 0;
    if (itsControl && GetBestControlRect(itsControl, &best, &baseline) == noErr) {
        // The control's own best width is taken when it can give one, but at least 70.
        natural = std::max<short>(70, short(best.right - best.left));
    } else if ((procID & 0x0F) != pushButProc) {
        natural = short(GetTitleWidthForBox() + 2);
    } else {
        Str255 title;
        GetTitle(title);
        TextFont(0);
        TextSize(0);
        short w = StringWidth(title);
        // The two branches meet without a jump: a title of 42 gives 58 and one of 43 gives 59, so
        // 58 is the least width.
        natural = w < 43 ? 58 : short(w + 16);
    }
    Rect32 interior;
    GetInteriorRect(interior);
    // The natural width is that of the control, so it is compared with the interior and not with
    // the frame, which includes the outsets.
    short current = short(interior.right - interior.left);
    if (natural > current && !allowGrow)
        return 0;
    // Negative when the button shrinks: a natural width of 80 in an interior of 100 gives -20.
    // Only the right edge moves. Shrinking needs no permission; allowGrow matters only for
    // widening.
    short change = short(natural - current);
    ChangeSizeBy(Rect { 0, 0, 0, change }, false); // the control follows the pane
    return change;
}

// ---- CCheckBox

CCheckBox::CCheckBox()
    : CGroupButton(nullptr, 0)
{
}

CCheckBox::CCheckBox(short resID, CView* enclosure, CBureaucrat* supervisor)
    : CButton(resID, enclosure, supervisor)
    , CGroupButton(enclosure, 0)
{
}

CCheckBox::CCheckBox(short h, short v, short w, short hgt, ConstStr255Param title, bool show,
    CView* enclosure, CBureaucrat* supervisor)
    : CButton(h, v, w, hgt, title, show, checkBoxProc, enclosure, supervisor)
    , CGroupButton(enclosure, 0)
{
}

void CCheckBox::InitFromResource(short resID, CView* enclosure, CBureaucrat* supervisor)
{
    CButton::InitFromResource(resID, enclosure, supervisor);
    // The default constructor gave the group part no enclosure, so the button joins one here.
    JoinEnclosure(enclosure);
}

void CCheckBox::InitWithParams(short h, short v, short w, short hgt, ConstStr255Param title, bool show,
    CView* enclosure, CBureaucrat* supervisor)
{
    CButton::InitWithParams(h, v, w, hgt, title, show, checkBoxProc, enclosure, supervisor);
    JoinEnclosure(enclosure);
}

// The group hears only of a change to on, and only after the value is stored, so members that ask
// for it get the new one.
void CCheckBox::SetValue(short value)
{
    short previous = GetValue();
    CButton::SetValue(value);
    if (value != 0 && value != previous)
        NotifyGroup();
}

void CCheckBox::Toggle(short)
{
    // Flips the value: 0 becomes 1 and 1 becomes 0.
    SetValue(short(1 - GetValue()));
    if (clickCommand != 0 && itsSupervisor)
        itsSupervisor->HandleCommand(clickCommand);
    // Read afresh, since the command's handler may have changed the value in the meantime.
    if (GetValue() == 1)
        NotifyGroup();
}

// ---- CRadioControl

CRadioControl::CRadioControl()
    : CGroupButton(nullptr, 0)
{
}

CRadioControl::CRadioControl(short resID, CView* enclosure, CBureaucrat* supervisor)
    : CButton(resID, enclosure, supervisor)
    , CGroupButton(enclosure, 1)
{
}

CRadioControl::CRadioControl(short h, short v, short w, short hgt, ConstStr255Param title, bool show,
    CView* enclosure, CBureaucrat* supervisor)
    : CButton(h, v, w, hgt, title, show, radioButProc, enclosure, supervisor)
    , CGroupButton(enclosure, 1)
{
}

// Sent before the base destructors run, while the button's control part still exists.
CRadioControl::~CRadioControl() { BroadcastChange(kRadioDying, nullptr); }

void CRadioControl::InitFromResource(short resID, CView* enclosure, CBureaucrat* supervisor)
{
    CButton::InitFromResource(resID, enclosure, supervisor);
    // The default constructor left the group number at 0. It must be 1, as the other two
    // constructors set it, before the enclosure is joined.
    groupID = 1;
    JoinEnclosure(enclosure);
}

void CRadioControl::InitWithParams(short h, short v, short w, short hgt, ConstStr255Param title, bool show,
    CView* enclosure, CBureaucrat* supervisor)
{
    CButton::InitWithParams(h, v, w, hgt, title, show, radioButProc, enclosure, supervisor);
    groupID = 1;
    JoinEnclosure(enclosure);
}

void CRadioControl::SetValue(short value)
{
    short previous = GetValue();
    CButton::SetValue(value);
    if (value != 0 && value != previous)
        NotifyGroup();
}

void CRadioControl::Toggle(short)
{
    // Clicking a radio button that is on does nothing and sends no command; it goes off through
    // TurnOff() or SetValue().
    if (GetValue() != 0)
        return;
    SetValue(1);
    if (clickCommand != 0 && itsSupervisor)
        itsSupervisor->HandleCommand(clickCommand);
}

// Goes straight to the base, since a button going off has nothing to tell its group.
void CRadioControl::TurnOff() { CButton::SetValue(0); }
