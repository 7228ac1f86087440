// Control records: making (from parameters or "CNTL"), the list of each window, disposing
// (also when the window goes), values, titles, references, visibility, highlighting, bounds,
// data tags, pop-up menus and the classic messages.
#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/controls/controls_internal.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace qb::controls {
namespace {

// Handles of the controls that Make has finished and Destroy has not yet taken. StateOf looks a
// handle up here by value before following it.
std::unordered_set<ControlRef>& Live()
{
    static std::unordered_set<ControlRef> live;
    return live;
}

// The window's controlList field viewed as a ControlRef and returned by reference, so that Make
// and Unlink can change the start of the list in place.
ControlRef& Head(WindowRef w) { return *reinterpret_cast<ControlRef*>(&w->controlList); }

void Unlink(ControlRef c)
{
    WindowRef w = (*c)->contrlOwner;
    if (!w)
        return;
    // link points at the slot that holds the current handle: first the window's head, then the
    // nextControl field of each record. The same assignment therefore removes the first control or
    // a later one.
    ControlRef* link = &Head(w);
    while (*link) {
        if (*link == c) {
            *link = (**link)->nextControl;
            break;
        }
        link = &(**link)->nextControl;
    }
}

// The caller must pass a live control; nothing here checks it. The order matters: erasing comes
// while the record and its state are intact, unlinking still reads the record, and the handle
// leaves the live set before its memory is released.
void Destroy(ControlRef c, bool erase)
{
    if (erase && (*c)->contrlVis && IsValidWindowPtr((*c)->contrlOwner))
        EraseControl(c);
    Unlink(c);
    Live().erase(c);
    delete (*c)->qbState;
    (*c)->qbState = nullptr;
    DisposeHandle(reinterpret_cast<Handle>(c));
}

// The window is going: its controls go with it, without drawing.
void OnPortClose(CGrafPtr port)
{
    // Collected first, because Destroy erases from Live() and would invalidate the iterator of a
    // loop running over it.
    std::vector<ControlRef> mine;
    for (ControlRef c : Live())
        if (static_cast<GrafPtr>((*c)->contrlOwner) == port)
            mine.push_back(c);
    for (ControlRef c : mine)
        Destroy(c, false);
    // The listener hears of ports in general, so the port is treated as a window only once a
    // control has named it as owner.
    if (!mine.empty())
        static_cast<WindowRef>(port)->controlList = nullptr;
}

// Setters store their change and then come here, so a hidden control is updated without appearing
// on screen.
void Redraw(ControlRef c)
{
    if ((*c)->contrlVis)
        DrawControl(c);
}

// Pop-up buttons: the menu is the one with the ID in the menu lists, else it is read from its
// resource and put into the submenu list.
void FindPopupMenu(ControlState& s)
{
    // With ID 0 nothing is looked up and s.menu stays as it was.
    if (s.menuID == 0)
        return;
    s.menu = GetMenuHandle(s.menuID);
    if (!s.menu) {
        s.menu = GetMenu(s.menuID);
        // Once it is in the list, the next pop-up with this menu ID finds the same menu through
        // GetMenuHandle instead of loading it again.
        if (s.menu)
            InsertMenu(s.menu, hierMenu);
    }
}

// Both ways of creating a control end here. Gives null when the window is not valid or the handle
// cannot be allocated, and in both cases nothing has been linked or registered yet.
ControlRef Make(WindowRef window, const Rect& bounds, ConstStr255Param title, bool visible, SInt32 value,
    SInt32 min, SInt32 max, SInt16 procID, SRefCon refCon)
{
    if (!IsValidWindowPtr(window))
        return nullptr;
    // One listener, registered with the first control, serves all windows, because OnPortClose
    // picks out the closing port's controls itself.
    static bool listening = false;
    if (!listening) {
        qb::qd::AddPortCloseListener(OnPortClose);
        listening = true;
    }
    Handle h = NewHandleClear(Size(sizeof(ControlRecord)));
    if (!h)
        return nullptr;
    auto c = reinterpret_cast<ControlRef>(h);
    // Placement new runs the record's constructor inside the handle's block. The block is later
    // released with DisposeHandle, while the state is a separate heap object that Destroy has to
    // delete itself.
    ControlRecord* r = new (*h) ControlRecord;
    auto* s = new ControlState;
    r->qbState = s;
    r->contrlOwner = window;
    r->contrlRect = bounds;
    r->contrlRfCon = refCon;
    // The count includes the length byte: a 5-character title copies 6 bytes.
    if (title)
        std::memcpy(r->contrlTitle, title, size_t(title[0]) + 1);
    s->procID = procID;
    s->kind = KindFor(procID);
    s->windowFont = (procID & useWFont) != 0;
    s->live = procID == kControlScrollBarLiveProc;
    s->secondary = procID == kControlGroupBoxSecondaryTextTitleProc;
    if (s->kind == Kind::PopupButton) {
        // value: the title's style, minimum: the menu ID, maximum: the title's width.
        s->menuID = SInt16(min);
        s->titleWidth = SInt16(std::max<SInt32>(0, max));
        FindPopupMenu(*s);
        s->minimum = 1;
        s->maximum = s->menu ? CountMenuItems(s->menu) : 0;
        // A pop-up's value is a 1-based item number. A menu of 5 items gives the range 1..5 and
        // value 1; without a menu, or with an empty one, the maximum and the value are 0.
        s->value = s->maximum >= 1 ? 1 : 0;
    } else {
        s->minimum = min;
        // Raised to the minimum first, since std::clamp needs its low bound not above its high
        // one. Minimum 10, maximum 5 and value 7 give the range 10..10 and value 10.
        s->maximum = std::max(min, max);
        s->value = std::clamp(value, s->minimum, s->maximum);
    }
    // Must come before ShowControl, which asks StateOf and would ignore a handle that is not
    // registered.
    Live().insert(c);
    // New controls go to the front of the list. DrawControls walks it backwards, so the newest
    // control is drawn last and lies on top.
    r->nextControl = Head(window);
    Head(window) = c;
    SyncRecord(c);
    if (visible)
        ShowControl(c);
    return c;
}

} // namespace

// The check that the public calls rely on: a null, unknown or disposed handle gives null. The live
// set is asked before *control is read, so the order of these tests must stay.
ControlState* StateOf(ControlRef control)
{
    return control && Live().count(control) && *control ? (*control)->qbState : nullptr;
}

// The bits above the low four choose the family and, for buttons, the low three bits choose the
// variant. 369 is 23 * 16 + 1, a check box, and 370 a radio button; 1008 is 63 * 16, a pop-up
// button. Bit 3 plays no part, so 9 gives the same kind as 1. An ID that matches no case is
// treated as a push button.
Kind KindFor(SInt16 procID)
{
    switch (procID >> 4) {
    case 0:
    case 23:
        switch (procID & 7) {
        case 1:
            return Kind::CheckBox;
        case 2:
            return Kind::RadioButton;
        default:
            return Kind::PushButton;
        }
    case 1:
    case 24:
        return Kind::ScrollBar;
    case 25:
    case 63:
        return Kind::PopupButton;
    case 10:
        return Kind::GroupBox;
    case 27:
        return Kind::SizeBox;
    default:
        return Kind::PushButton;
    }
}

// The 32-bit fields of the state are the real values and the record holds a pinned 16-bit copy:
// 40000 is stored there as 32767. Call this after each change to value, minimum or maximum, or the
// 16-bit getters return old numbers.
void SyncRecord(ControlRef c)
{
    ControlState* s = (*c)->qbState;
    (*c)->contrlValue = Clamp16(s->value);
    (*c)->contrlMin = Clamp16(s->minimum);
    (*c)->contrlMax = Clamp16(s->maximum);
}

// "CNTL": bounds (8), value (2), visible (1 + 1), max (2), min (2), procID (2), refCon (4), title.
bool ParseControlTemplate(const uint8_t* data, size_t size, ControlTemplate& t)
{
    ByteReader r(data, size);
    t.bounds.top = r.s16();
    t.bounds.left = r.s16();
    t.bounds.bottom = r.s16();
    t.bounds.right = r.s16();
    t.value = r.s16();
    t.visible = r.u8() != 0;
    // The second byte of the visible field is read and dropped, which puts the maximum at offset
    // 12.
    r.u8();
    t.maximum = r.s16();
    t.minimum = r.s16();
    t.procID = r.s16();
    t.refCon = r.s32();
    std::memset(t.title, 0, sizeof t.title);
    t.title[0] = r.u8();
    // A length byte that promises more text than the data holds makes this copy nothing and fail
    // the whole template.
    r.bytes(t.title + 1, t.title[0]);
    return r.ok();
}

// A snapshot of the list, front control first. Because the handles are copied, a caller can
// destroy controls while it iterates, as KillControls does. An invalid window gives an empty
// vector.
std::vector<ControlRef> ControlsOf(WindowRef window)
{
    std::vector<ControlRef> out;
    if (!IsValidWindowPtr(window))
        return out;
    for (ControlRef c = Head(window); c; c = (*c)->nextControl)
        out.push_back(c);
    return out;
}

} // namespace qb::controls

using namespace qb::controls;

ControlHandle NewControl(WindowRef owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle,
    Boolean initiallyVisible, SInt16 initialValue, SInt16 minimumValue, SInt16 maximumValue, SInt16 procID,
    SRefCon controlReference)
{
    if (!boundsRect)
        return nullptr;
    return Make(owningWindow, *boundsRect, controlTitle, initiallyVisible, initialValue, minimumValue,
        maximumValue, procID, controlReference);
}

ControlHandle GetNewControl(SInt16 resourceID, WindowRef owningWindow)
{
    Handle h = GetResource(FourCC("CNTL"), resourceID);
    // Both levels are tested, since a handle can exist while its master pointer is null.
    if (!h || !*h)
        return nullptr;
    ControlTemplate t;
    // Everything, the title included, is copied into t before Make allocates memory, so Make does
    // not depend on the resource's block staying where it is.
    if (!ParseControlTemplate(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), t))
        return nullptr;
    return Make(owningWindow, t.bounds, t.title, t.visible, t.value, t.minimum, t.maximum, t.procID,
        SRefCon(t.refCon));
}

// A handle that is no longer in the live set is ignored.
void DisposeControl(ControlHandle theControl)
{
    if (StateOf(theControl))
        Destroy(theControl, true);
}

// Erases visible controls as it goes, unlike OnPortClose, because here the window stays open.
void KillControls(WindowRef theWindow)
{
    for (ControlRef c : ControlsOf(theWindow))
        Destroy(c, true);
}

Boolean IsValidControlHandle(ControlHandle theControl) { return StateOf(theControl) != nullptr; }

void DrawControls(WindowRef theWindow)
{
    // Back to front, so that the front ones end on top.
    std::vector<ControlRef> list = ControlsOf(theWindow);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        Redraw(*it);
}

void Draw1Control(ControlHandle theControl)
{
    if (StateOf(theControl))
        Redraw(theControl);
}

void UpdateControls(WindowRef inWindow, RgnHandle inUpdateRegion)
{
    std::vector<ControlRef> list = ControlsOf(inWindow);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        RgnHandle area = NewRgn();
        // The structure part includes the ring of a default button, so a button is also redrawn
        // when only its ring lies in the update region. The test uses the bounding box, not the
        // exact shape.
        GetControlRegion(*it, kControlStructureMetaPart, area);
        Rect r;
        GetRegionBounds(area, &r);
        DisposeRgn(area);
        // A null region selects all of the window's controls; Redraw still passes over the hidden
        // ones.
        if (!inUpdateRegion || RectInRgn(&r, inUpdateRegion))
            Redraw(*it);
    }
}

void ShowControl(ControlHandle theControl)
{
    if (!StateOf(theControl) || (*theControl)->contrlVis)
        return;
    (*theControl)->contrlVis = 255;
    DrawControl(theControl);
}

void HideControl(ControlHandle theControl)
{
    if (!StateOf(theControl) || !(*theControl)->contrlVis)
        return;
    // Erased before the flag is cleared, so the control still counts as visible while its area is
    // wiped, as in Destroy.
    EraseControl(theControl);
    (*theControl)->contrlVis = 0;
}

OSErr SetControlVisibility(ControlHandle inControl, Boolean inIsVisible, Boolean inDoDraw)
{
    if (!StateOf(inControl))
        return errUnknownControl;
    // The record stores 255 for visible and the argument is a Boolean, so both are reduced to bool
    // before they are compared.
    if (bool((*inControl)->contrlVis) == bool(inIsVisible))
        return noErr;
    // Without drawing only the flag changes, and the screen keeps its present content until
    // something else redraws the area.
    if (inDoDraw) {
        if (inIsVisible)
            ShowControl(inControl);
        else
            HideControl(inControl);
    } else {
        (*inControl)->contrlVis = inIsVisible ? 255 : 0;
    }
    return noErr;
}

Boolean IsControlVisible(ControlHandle inControl) { return StateOf(inControl) && (*inControl)->contrlVis; }

void HiliteControl(ControlHandle theControl, ControlPartCode hiliteState)
{
    if (!StateOf(theControl))
        return;
    // Only the low byte is kept. 0 means no highlight and 255 inactive; other values name the
    // highlighted part. An unchanged byte returns early, without a redraw.
    UInt8 h = UInt8(hiliteState);
    if ((*theControl)->contrlHilite == h)
        return;
    (*theControl)->contrlHilite = h;
    Redraw(theControl);
}

UInt16 GetControlHilite(ControlHandle control) { return StateOf(control) ? (*control)->contrlHilite : 0; }
Boolean IsControlActive(ControlHandle inControl)
{
    // A control with a highlighted part still counts as active; only 255 does not. An unknown
    // handle gives false.
    return StateOf(inControl) && (*inControl)->contrlHilite != 255;
}
Boolean IsControlHilited(ControlHandle control)
{
    return StateOf(control) && (*control)->contrlHilite != 0 && (*control)->contrlHilite != 255;
}

OSErr ActivateControl(ControlHandle inControl)
{
    if (!StateOf(inControl))
        return errUnknownControl;
    // Only the inactive state is lifted. A control whose part 10 is highlighted keeps that
    // highlight.
    if ((*inControl)->contrlHilite == 255)
        HiliteControl(inControl, 0);
    return noErr;
}

OSErr DeactivateControl(ControlHandle inControl)
{
    if (!StateOf(inControl))
        return errUnknownControl;
    // HiliteControl ignores an unchanged state, so deactivating twice draws once.
    HiliteControl(inControl, kControlInactivePart);
    return noErr;
}

OSStatus SetControlColorProc(ControlHandle inControl, ControlColorUPP inProc)
{
    ControlState* s = StateOf(inControl);
    if (!s)
        return errUnknownControl;
    // Only stored: nothing is redrawn here, so a caller that wants a new look at once has to draw
    // the control.
    s->colorProc = inProc;
    return noErr;
}

void MoveControl(ControlHandle theControl, SInt16 h, SInt16 v)
{
    if (!StateOf(theControl))
        return;
    Rect r = (*theControl)->contrlRect;
    Rect moved = r;
    // h and v are the new top-left corner, not a distance. With left at 30 and h at 50 the
    // rectangle shifts by 20 and keeps its size.
    OffsetRect(&moved, short(h - r.left), short(v - r.top));
    SetControlBounds(theControl, &moved);
}

void SizeControl(ControlHandle theControl, SInt16 w, SInt16 h)
{
    if (!StateOf(theControl))
        return;
    Rect r = (*theControl)->contrlRect;
    // The top-left corner stays fixed and a negative size counts as 0: left 10 with w -5 gives
    // right 10.
    r.right = short(r.left + std::max<short>(0, w));
    r.bottom = short(r.top + std::max<short>(0, h));
    SetControlBounds(theControl, &r);
}

Rect* GetControlBounds(ControlHandle control, Rect* bounds)
{
    // Apart from this case the rectangle is always written: an unknown control gives all zeros.
    if (!bounds)
        return nullptr;
    *bounds = StateOf(control) ? (*control)->contrlRect : Rect {};
    return bounds;
}

void SetControlBounds(ControlHandle control, const Rect* bounds)
{
    // Equal bounds end here, so a move or resize that changes nothing neither erases nor draws.
    if (!StateOf(control) || !bounds || EqualRect(bounds, &(*control)->contrlRect))
        return;
    bool visible = (*control)->contrlVis;
    if (visible) {
        // Erased where it was (no update), drawn where it is.
        GrafPtr saved = nullptr;
        GetPort(&saved);
        // EraseRgn works in the current port, so the owner's port is selected for it and the
        // caller's put back afterwards.
        SetPort((*control)->contrlOwner);
        // The region is taken while contrlRect still holds the old bounds. After the assignment
        // below it would describe the new place, and the old image would stay on screen.
        RgnHandle area = NewRgn();
        GetControlRegion(control, kControlStructureMetaPart, area);
        EraseRgn(area);
        DisposeRgn(area);
        SetPort(saved);
    }
    (*control)->contrlRect = *bounds;
    if (visible)
        DrawControl(control);
}

void SetControlValue(ControlHandle theControl, SInt16 newValue)
{
    SetControl32BitValue(theControl, newValue);
}
SInt16 GetControlValue(ControlHandle theControl)
{
    // Reads the record's pinned copy, so a value beyond 16 bits comes back as the nearest limit;
    // GetControl32BitValue gives it in full. The minimum and maximum getters below work the same
    // way.
    return StateOf(theControl) ? (*theControl)->contrlValue : 0;
}
void SetControlMinimum(ControlHandle theControl, SInt16 v) { SetControl32BitMinimum(theControl, v); }
SInt16 GetControlMinimum(ControlHandle theControl)
{
    return StateOf(theControl) ? (*theControl)->contrlMin : 0;
}
void SetControlMaximum(ControlHandle theControl, SInt16 v) { SetControl32BitMaximum(theControl, v); }
SInt16 GetControlMaximum(ControlHandle theControl)
{
    return StateOf(theControl) ? (*theControl)->contrlMax : 0;
}

void SetControl32BitValue(ControlHandle theControl, SInt32 newValue)
{
    ControlState* s = StateOf(theControl);
    if (!s)
        return;
    // A pop-up without items has minimum 1 and maximum 0, which std::clamp does not accept, so the
    // high bound is raised to at least the minimum.
    newValue = std::clamp(newValue, s->minimum, std::max(s->minimum, s->maximum));
    // Compared after clamping: asking for 200 in a range of 0..100 that already stands at 100 does
    // not redraw.
    if (newValue == s->value)
        return;
    s->value = newValue;
    SyncRecord(theControl);
    Redraw(theControl);
}

SInt32 GetControl32BitValue(ControlHandle theControl)
{
    ControlState* s = StateOf(theControl);
    return s ? s->value : 0;
}

void SetControl32BitMinimum(ControlHandle theControl, SInt32 newMinimum)
{
    ControlState* s = StateOf(theControl);
    if (!s)
        return;
    // A new minimum pushes the maximum up with it, and only then is the value clamped. The range
    // 0..10 with value 4 and a new minimum of 20 becomes 20..20 with value 20.
    s->minimum = newMinimum;
    s->maximum = std::max(s->maximum, newMinimum);
    s->value = std::clamp(s->value, s->minimum, s->maximum);
    SyncRecord(theControl);
    Redraw(theControl);
}

SInt32 GetControl32BitMinimum(ControlHandle theControl)
{
    ControlState* s = StateOf(theControl);
    return s ? s->minimum : 0;
}

void SetControl32BitMaximum(ControlHandle theControl, SInt32 newMaximum)
{
    ControlState* s = StateOf(theControl);
    if (!s)
        return;
    // Here the minimum wins: with the range 5..50, a new maximum of 2 gives 5..5 and the value
    // becomes 5. When setting both limits to a lower range, set the minimum first.
    s->maximum = std::max(newMaximum, s->minimum);
    s->value = std::clamp(s->value, s->minimum, s->maximum);
    SyncRecord(theControl);
    Redraw(theControl);
}

SInt32 GetControl32BitMaximum(ControlHandle theControl)
{
    ControlState* s = StateOf(theControl);
    return s ? s->maximum : 0;
}

void SetControlViewSize(ControlHandle theControl, SInt32 newViewSize)
{
    ControlState* s = StateOf(theControl);
    // Negative sizes count as 0, also in this comparison, so -3 on a control whose view size is 0
    // does nothing.
    if (!s || s->viewSize == std::max<SInt32>(0, newViewSize))
        return;
    s->viewSize = std::max<SInt32>(0, newViewSize);
    Redraw(theControl);
}

SInt32 GetControlViewSize(ControlHandle theControl)
{
    ControlState* s = StateOf(theControl);
    return s ? s->viewSize : 0;
}

void SetControlTitle(ControlHandle theControl, ConstStr255Param title)
{
    if (!StateOf(theControl))
        return;
    // Cleared in full, so a shorter title leaves no bytes of the old one behind and a null title
    // becomes the empty string.
    std::memset((*theControl)->contrlTitle, 0, sizeof(Str255));
    if (title)
        std::memcpy((*theControl)->contrlTitle, title, size_t(title[0]) + 1);
    Redraw(theControl);
}

void GetControlTitle(ControlHandle theControl, Str255 title)
{
    if (!title)
        return;
    // Set first, so an unknown control gives an empty string. The buffer must be a full Str255,
    // since up to 256 bytes are copied.
    title[0] = 0;
    if (StateOf(theControl))
        std::memcpy(title, (*theControl)->contrlTitle, size_t((*theControl)->contrlTitle[0]) + 1);
}

void SetControlReference(ControlHandle theControl, SRefCon data)
{
    if (StateOf(theControl))
        (*theControl)->contrlRfCon = data;
}

SRefCon GetControlReference(ControlHandle theControl)
{
    return StateOf(theControl) ? (*theControl)->contrlRfCon : 0;
}

void SetControlAction(ControlHandle theControl, ControlActionUPP actionProc)
{
    if (StateOf(theControl))
        (*theControl)->contrlAction = actionProc;
}

ControlActionUPP GetControlAction(ControlHandle theControl)
{
    return StateOf(theControl) ? (*theControl)->contrlAction : nullptr;
}

WindowRef GetControlOwner(ControlHandle control)
{
    return StateOf(control) ? (*control)->contrlOwner : nullptr;
}

SInt16 GetControlProcID(ControlHandle control)
{
    ControlState* s = StateOf(control);
    return s ? s->procID : 0;
}

OSErr SetControlData(
    ControlHandle inControl, ControlPartCode, ResType inTagName, Size inSize, const void* inData)
{
    ControlState* s = StateOf(inControl);
    if (!s)
        return errUnknownControl;
    if (!inData)
        return paramErr;
    // The part code is ignored. Each tag first checks that the control is of the kind that has it,
    // then that the size matches exactly, and only then reads the value through inData.
    switch (inTagName) {
    case kControlPushButtonDefaultTag:
    case kControlPushButtonCancelTag: {
        if (s->kind != Kind::PushButton)
            return errDataNotSupported;
        if (inSize != Size(sizeof(Boolean)))
            return errDataSizeMismatch;
        bool on = *static_cast<const Boolean*>(inData);
        bool& field = inTagName == kControlPushButtonDefaultTag ? s->isDefault : s->isCancel;
        if (field == on)
            return noErr;
        // Done before the flag changes, because GetControlRegion counts the ring as part of the
        // structure only while isDefault is set.
        if (field && (*inControl)->contrlVis)
            EraseControl(inControl); // the ring goes
        field = on;
        Redraw(inControl);
        return noErr;
    }
    case kControlPopupButtonMenuHandleTag:
        if (s->kind != Kind::PopupButton)
            return errDataNotSupported;
        if (inSize != Size(sizeof(MenuRef)))
            return errDataSizeMismatch;
        SetControlPopupMenuHandle(inControl, *static_cast<const MenuRef*>(inData));
        return noErr;
    case kControlPopupButtonMenuIDTag:
        if (s->kind != Kind::PopupButton)
            return errDataNotSupported;
        if (inSize != Size(sizeof(SInt16)))
            return errDataSizeMismatch;
        SetControlPopupMenuID(inControl, *static_cast<const SInt16*>(inData));
        return noErr;
    default:
        return errDataNotSupported;
    }
}

OSErr GetControlData(ControlHandle inControl, ControlPartCode, ResType inTagName, Size inBufferSize,
    void* inBuffer, Size* outActualSize)
{
    ControlState* s = StateOf(inControl);
    if (!s)
        return errUnknownControl;
    // Reports the full size before looking at the buffer, so a null buffer works as a size query
    // and a caller refused with errDataSizeMismatch still learns how much room is needed. A short
    // buffer receives nothing, not a partial copy.
    auto give = [&](const void* data, Size size) -> OSErr {
        if (outActualSize)
            *outActualSize = size;
        if (!inBuffer)
            return noErr;
        if (inBufferSize < size)
            return errDataSizeMismatch;
        std::memcpy(inBuffer, data, size_t(size));
        return noErr;
    };
    switch (inTagName) {
    case kControlPushButtonDefaultTag:
    case kControlPushButtonCancelTag: {
        if (s->kind != Kind::PushButton)
            return errDataNotSupported;
        Boolean on = inTagName == kControlPushButtonDefaultTag ? s->isDefault : s->isCancel;
        return give(&on, sizeof on);
    }
    case kControlPopupButtonMenuHandleTag:
        if (s->kind != Kind::PopupButton)
            return errDataNotSupported;
        return give(&s->menu, sizeof s->menu);
    case kControlPopupButtonMenuIDTag:
        if (s->kind != Kind::PopupButton)
            return errDataNotSupported;
        return give(&s->menuID, sizeof s->menuID);
    default:
        return errDataNotSupported;
    }
}

OSErr GetControlDataSize(ControlHandle inControl, ControlPartCode inPart, ResType inTagName, Size* outMaxSize)
{
    // The null buffer makes give stop after it has reported the size. For an unknown control or
    // unsupported tag the error is passed on and *outMaxSize is not written.
    return GetControlData(inControl, inPart, inTagName, 0, nullptr, outMaxSize);
}

void SetControlPopupMenuHandle(ControlHandle control, MenuRef popupMenu)
{
    ControlState* s = StateOf(control);
    if (!s || s->kind != Kind::PopupButton)
        return;
    // The former menu is only replaced; it is neither disposed nor taken out of the menu list
    // here.
    s->menu = popupMenu;
    s->menuID = GetMenuID(popupMenu);
    s->maximum = popupMenu ? CountMenuItems(popupMenu) : 0;
    s->minimum = 1;
    // With 5 items the value 8 becomes 5 and 0 becomes 1. Without items both bounds are 0, so the
    // value becomes 0, the same state that Make sets up.
    s->value = std::clamp(s->value, std::min<SInt32>(1, s->maximum), std::max<SInt32>(0, s->maximum));
    SyncRecord(control);
    Redraw(control);
}

MenuRef GetControlPopupMenuHandle(ControlHandle control)
{
    ControlState* s = StateOf(control);
    return s && s->kind == Kind::PopupButton ? s->menu : nullptr;
}

void SetControlPopupMenuID(ControlHandle control, SInt16 menuID)
{
    ControlState* s = StateOf(control);
    if (!s || s->kind != Kind::PopupButton)
        return;
    s->menuID = menuID;
    // This fills in s->menu only. The call after it derives the range and value from that menu,
    // updates the record and redraws.
    FindPopupMenu(*s);
    SetControlPopupMenuHandle(control, s->menu);
}

SInt16 GetControlPopupMenuID(ControlHandle control)
{
    ControlState* s = StateOf(control);
    return s && s->kind == Kind::PopupButton ? s->menuID : 0;
}

OSStatus GetControlRegion(ControlHandle inControl, ControlPartCode inPart, RgnHandle outRegion)
{
    ControlState* s = StateOf(inControl);
    if (!s)
        return errUnknownControl;
    if (!outRegion)
        return paramErr;
    Rect r = (*inControl)->contrlRect;
    switch (inPart) {
    case kControlStructureMetaPart:
        // A negative inset enlarges the rectangle: an outset of 4 would turn a left and right of
        // 10 and 30 into 6 and 34.
        if (s->kind == Kind::PushButton && s->isDefault)
            InsetRect(&r, short(-DefaultRingOutset()), short(-DefaultRingOutset()));
        break;
    case kControlContentMetaPart:
    case kControlEntireControl:
        break;
    default:
        r = PartRect(inControl, inPart);
        // A part without area on this control is reported as invalid. The region is emptied as
        // well, so a caller that ignores the status does not go on with an old shape.
        if (EmptyRect(&r)) {
            SetEmptyRgn(outRegion);
            return errInvalidPartCode;
        }
        break;
    }
    RectRgn(outRegion, &r);
    return noErr;
}

OSErr GetBestControlRect(ControlHandle inControl, Rect* outRect, SInt16* outBaseLineOffset)
{
    ControlState* s = StateOf(inControl);
    if (!s || !outRect)
        return s ? OSErr(paramErr) : OSErr(errUnknownControl);
    // Text is measured with the current port's font, so the owner's port is made current and its
    // font, size and face are noted before UseTitleFont changes them. The control itself is not
    // resized; only the caller's rectangle is filled.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    GrafPtr port = (*inControl)->contrlOwner;
    SetPort(port);
    short oldFont = GetPortTextFont(port), oldSize = GetPortTextSize(port);
    Style oldFace = GetPortTextFace(port);
    UseTitleFont(inControl);
    short titleWidth = StringWidth((*inControl)->contrlTitle);
    FontInfo fi;
    GetFontInfo(&fi);
    Rect r = (*inControl)->contrlRect;
    short height = short(r.bottom - r.top);
    switch (s->kind) {
    case Kind::PushButton:
        height = 20;
        // The title width plus a fixed margin: a title 52 wide gives a button 80 wide.
        r.right = short(r.left + titleWidth + 28);
        break;
    case Kind::CheckBox:
    case Kind::RadioButton:
        // Grows with the font but never falls below 16: an ascent of 15 and a descent of 5 give
        // 22.
        height = std::max<short>(16, short(fi.ascent + fi.descent + 2));
        r.right = short(r.left + 18 + titleWidth + 2);
        break;
    case Kind::PopupButton: {
        height = 20;
        short widest = 0;
        // Items count from 1. The test of s->menu in the condition leaves widest at 0 when there
        // is no menu. A title width of 40 and a widest item of 70 give 144 in all.
        for (UInt16 i = 1; s->menu && i <= CountMenuItems(s->menu); ++i) {
            Str255 text;
            GetMenuItemText(s->menu, short(i), text);
            widest = std::max(widest, StringWidth(text));
        }
        r.right = short(r.left + s->titleWidth + widest + 34);
        break;
    }
    // The other kinds have no preferred size here and get their present bounds back.
    default:
        break;
    }
    r.bottom = short(r.top + height);
    *outRect = r;
    // Measured from the bottom edge, so it is negative. Height 20, ascent 12 and descent 3 leave 5
    // spare; half of that, rounded down, is 2, and with the descent the result is -5.
    if (outBaseLineOffset)
        *outBaseLineOffset = short(-((height - fi.ascent - fi.descent) / 2 + fi.descent));
    // These calls act on the current port, so they must come before the caller's port is restored.
    TextFont(oldFont);
    TextSize(oldSize);
    TextFace(oldFace);
    SetPort(saved);
    return noErr;
}

SInt32 SendControlMessage(ControlHandle inControl, SInt16 inMessage, void* inParam)
{
    if (!StateOf(inControl))
        return 0;
    switch (inMessage) {
    case drawCntl:
        Redraw(inControl);
        return 0;
    case testCntl: {
        // The point travels inside the pointer value itself, v in the high 16 bits and h in the
        // low: 0x00320014 is v 50, h 20. The casts to SInt16 bring negative coordinates back.
        auto packed = UInt32(reinterpret_cast<uintptr_t>(inParam));
        Point p { SInt16(packed >> 16), SInt16(packed & 0xFFFF) };
        return TestControl(inControl, p);
    }
    case calcCntlRgn:
        // Gives 1 when the region was filled and 0 for a null parameter or an error. The thumb
        // message below does the same with the indicator part, so a control without one answers 0.
        return inParam
            && GetControlRegion(inControl, kControlEntireControl, static_cast<RgnHandle>(inParam)) == noErr;
    case calcThumbRgn:
        return inParam
            && GetControlRegion(inControl, kControlIndicatorPart, static_cast<RgnHandle>(inParam)) == noErr;
    default:
        return 0;
    }
}
