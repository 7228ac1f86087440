// The control items of dialogs: push buttons, check boxes and radio buttons are controls of
// the dialog window, drawn and tracked by the Control Manager in the window's font.
#include "platform/dialogs/dialog_internal.h"

#include "platform/controls/controls.h"

#include <algorithm>
#include <cstring>

namespace qb::dialogs {

namespace {

// Wraps the Control Manager for a dialog's button items, whose generic Handle is really a
// ControlHandle and is cast back on use. Buttons are made from a title or a "CNTL" template, then
// drawn, tracked, flashed and disposed through that handle.
ControlHandle C(Handle h) { return reinterpret_cast<ControlHandle>(h); }

} // namespace

Handle NewButton(DialogRef d, const Rect& r, SInt16 kind, const std::string& title)
{
    Str255 t;
    size_t n = std::min<size_t>(title.size(), 255);
    t[0] = uint8_t(n);
    std::memcpy(t + 1, title.data(), n);
    ControlHandle c = NewControl(d, &r, t, true, 0, 0, 1, SInt16(kind | useWFont), 0);
    return reinterpret_cast<Handle>(c);
}

Handle ButtonFromCNTL(DialogRef d, const Rect& r, SInt16 id)
{
    ControlHandle c = GetNewControl(id, d);
    if (!c)
        return nullptr;
    // The dialog item's rectangle replaces the place and size the template gave.
    MoveControl(c, r.left, r.top);
    SizeControl(c, SInt16(r.right - r.left), SInt16(r.bottom - r.top));
    return reinterpret_cast<Handle>(c);
}

void DisposeButton(Handle h)
{
    if (h && IsValidControlHandle(C(h)))
        DisposeControl(C(h));
}

void DrawButton(Handle h) { Draw1Control(C(h)); }

bool TrackButton(Handle h, Point local)
{
    if (!IsControlActive(C(h)) || !IsControlVisible(C(h)))
        return false;
    // Holds control until the mouse is released; a release outside the button gives kControlNoPart
    // and so no hit.
    return TrackControl(C(h), local, nullptr) != kControlNoPart;
}

void FlashButton(Handle h)
{
    if (!IsControlActive(C(h)))
        return;
    HiliteControl(C(h), kControlButtonPart);
    UInt32 end = 0;
    // Eight ticks of a sixtieth of a second, about 0.13 s, keep the pressed look visible.
    Delay(8, &end);
    HiliteControl(C(h), kControlNoPart);
}

bool ButtonActive(Handle h) { return IsControlActive(C(h)); }

void SetButtonHilite(Handle h, SInt16 part) { HiliteControl(C(h), ControlPartCode(part)); }

void SetButtonDefault(Handle h, bool isDefault)
{
    // SetControlData reads raw bytes of the size given, so the flag must be a Boolean variable.
    Boolean flag = isDefault;
    SetControlData(C(h), kControlEntireControl, kControlPushButtonDefaultTag, sizeof flag, &flag);
}

SInt16 ButtonValue(Handle h) { return GetControlValue(C(h)); }

void SetButtonValue(Handle h, SInt16 value) { SetControlValue(C(h), value); }

void ShowButton(Handle h, bool show) { SetControlVisibility(C(h), show, false); }

} // namespace qb::dialogs
