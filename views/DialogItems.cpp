/*
 * Wraps the Dialog Manager's item calls so that callers can name an item by dialog and number.
 * Read fetches an item's type, handle and box together; getters return one part, and setters hand
 * the other parts back unchanged, because SetDialogItem replaces all three. The control and text
 * functions pass the item's handle on, so the item must be of the matching kind.
 */
#include "views/DialogItems.h"

#include "platform/events/events.h"
#include "platform/windows/windows.h"

namespace {

constexpr DialogItemType kItemDisabledBit = 0x80;

struct Item {
    DialogItemType type = 0;
    Handle handle = nullptr;
    Rect box {};
};

Item Read(DialogRef dialog, DialogItemIndex item)
{
    Item i;
    GetDialogItem(dialog, item, &i.type, &i.handle, &i.box);
    return i;
}

// The cast checks nothing: the handle is a control only if the item is one, while a text item's
// handle refers to its text.
ControlHandle ControlOf(const Item& i) { return reinterpret_cast<ControlHandle>(i.handle); }

} // namespace

void GetDialogItemRect(DialogRef dialog, DialogItemIndex item, Rect& r) { r = Read(dialog, item).box; }

void SetDialogItemRect(DialogRef dialog, DialogItemIndex item, const Rect& r)
{
    Item i = Read(dialog, item);
    SetDialogItem(dialog, item, i.type, i.handle, &r);
}

Handle GetDialogItemHandle(DialogRef dialog, DialogItemIndex item) { return Read(dialog, item).handle; }

// The handle being replaced is not disposed here, so a caller that owns it must fetch it first.
void SetDialogItemHandle(DialogRef dialog, DialogItemIndex item, Handle h)
{
    Item i = Read(dialog, item);
    SetDialogItem(dialog, item, i.type, h, &i.box);
}

void SetDialogItemEnabled(DialogRef dialog, DialogItemIndex item, bool enable)
{
    Item i = Read(dialog, item);
    // Only the top bit changes: type 4 becomes 0x84 when disabled and 4 again when enabled, so
    // repeated calls do no harm.
    DialogItemType type
        = enable ? DialogItemType(i.type & ~kItemDisabledBit) : DialogItemType(i.type | kItemDisabledBit);
    SetDialogItem(dialog, item, type, i.handle, &i.box);
}

void HiliteDialogControl(DialogRef dialog, DialogItemIndex item, ControlPartCode part)
{
    HiliteControl(ControlOf(Read(dialog, item)), part);
}

void SetDialogControlValue(DialogRef dialog, DialogItemIndex item, short value)
{
    SetControlValue(ControlOf(Read(dialog, item)), value);
}

short GetDialogControlValue(DialogRef dialog, DialogItemIndex item)
{
    return GetControlValue(ControlOf(Read(dialog, item)));
}

void SetDialogItemString(DialogRef dialog, DialogItemIndex item, ConstStr255Param text)
{
    SetDialogItemText(Read(dialog, item).handle, text);
}

void GetDialogItemString(DialogRef dialog, DialogItemIndex item, Str255 text)
{
    GetDialogItemText(Read(dialog, item).handle, text);
}

// Marks the box for redrawing at the next update; nothing is drawn at once.
void InvalDialogItem(DialogRef dialog, DialogItemIndex item)
{
    Rect box = Read(dialog, item).box;
    InvalWindowRect(GetDialogWindow(dialog), &box);
}

void FlashDialogButton(DialogRef dialog, DialogItemIndex item)
{
    ControlHandle control = ControlOf(Read(dialog, item));
    HiliteControl(control, 1);
    // Counted from after the highlight is set. The call blocks for about a twelfth of a second,
    // and Delay gives up a tick at a time instead of spinning on TickCount.
    UInt32 end = TickCount() + 5;
    while (TickCount() < end) {
        UInt32 ticks = 0;
        Delay(1, &ticks);
    }
    HiliteControl(control, 0);
}

SInt32 SendControlMessageSafe(ControlHandle control, SInt16 message, void* parameter)
{
    return control ? SendControlMessage(control, message, parameter) : 0;
}
