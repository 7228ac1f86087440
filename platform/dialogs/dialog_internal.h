// Internal to platform/dialogs: the items of a dialog, its side state, the control items and
// the drawing helpers shared by the dialog, event and alert files.
#pragma once

#include "platform/dialogs/dialog_templates.h"
#include "platform/dialogs/dialogs.h"

#include <string>
#include <vector>

namespace qb::dialogs {

struct Item {
    Rect rect;
    DialogItemType type = 0; // with the disable bit
    Handle handle = nullptr; // text handle, button handle, resource handle or user procedure
    TEHandle te = nullptr; // edit items
    SInt16 resID = 0;
    bool hidden = false;
    bool ownsHandle = true;
    bool expand = true; // static text shows the ParamText texts
    Style face = 0; // static text style and size (0: the port's size)
    SInt16 size = 0;
    DialogItemType kind() const { return DialogItemType(type & 0x7F); }
    bool enabled() const { return (type & itemDisable) == 0; }
};

struct DialogState {
    std::vector<Item> items;
    DialogItemIndex cancelItem = 0;
    bool defaultSet = false; // SetDialogDefaultItem was called (draw the ring)
    bool tracksCursor = false;
    bool ownsStorage = true;
    RGBColor content { 0xFFFF, 0xFFFF, 0xFFFF };
    SInt16 alertIcon = -1; // the icon an alert draws at its top left (kStopIcon...), or -1
    Rect iconRect;
    // Sheets made by CreateStandardSheet.
    EventTargetRef notifyTarget = nullptr;
    bool isSheet = false;
    OptionBits sheetFlags = 0;
    EventHandlerRef sheetHandler = nullptr;
    EventHandlerRef updateHandler = nullptr;
};

inline DialogState& D(DialogRef d) { return *d->qbDialog; }
Item* ItemAt(DialogRef d, DialogItemIndex itemNo); // null outside 1..count

// Makes the dialog window and its items from the parsed item list.
DialogRef MakeDialog(void* storage, const Rect& bounds, const std::string& title, bool visible, short procID,
    WindowRef behind, bool goAway, SRefCon refCon, Handle items, const std::vector<DITLItem>& list);
void AddItems(DialogRef d, const std::vector<DITLItem>& list);

// The focused edit item moves to `index` (0-based; -1 for none), its text selected as given.
void SetEditField(DialogRef d, int index, int selStart, int selEnd);
// Tab order: the next (or previous) enabled, shown edit item after the focused one.
void TabToNextField(DialogRef d, bool backward);

// Control items are Control Manager controls; their handle is what GetDialogItem gives.
Handle NewButton(DialogRef d, const Rect& r, SInt16 kind, const std::string& title);
Handle ButtonFromCNTL(DialogRef d, const Rect& r, SInt16 id);
void DisposeButton(Handle h);
void DrawButton(Handle h);
// Tracks a press on the button from a local point until the button goes up; true when released
// inside.
bool TrackButton(Handle h, Point local);
// Presses the button for a moment (keyboard equivalents).
void FlashButton(Handle h);
bool ButtonActive(Handle h);
void SetButtonHilite(Handle h, SInt16 part);
void SetButtonDefault(Handle h, bool isDefault);
SInt16 ButtonValue(Handle h);
void SetButtonValue(Handle h, SInt16 value);
void ShowButton(Handle h, bool show);

// The alert icons (our artwork), 32 x 32 at the rectangle's top left.
void DrawAlertIcon(SInt16 icon, const Rect& r);

// Runs a modal loop on the front dialog until an item is hit (ModalDialog's work).
DialogItemIndex RunModal(DialogRef d, ModalFilterUPP filter, ModalKind kind);

} // namespace qb::dialogs
