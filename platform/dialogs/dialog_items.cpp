// Dialogs: making them from item lists, their items, edit fields and drawing.
#include "platform/dialogs/dialog_internal.h"

#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/fonts/fonts.h"
#include "platform/icons/icondata.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstring>

namespace qb::dialogs {

namespace {

// Builds dialog windows from parsed item lists, then draws, edits, queries and tears them down.
// The creation calls end in MakeDialog, which opens the window hidden, attaches a DialogState,
// registers the dialog in gDialogs and has AddItems turn list entries into live items. Item
// numbers passed in are 1-based and resolved by ItemAt, while editField and the item vector count
// from 0. An edit item shares one text handle with its TextEdit record; AttachEditRecord and
// DetachEditRecord join and part the two. IsDialog and OwnerOfText search gDialogs, so
// DisposeDialog takes a dialog off that list before freeing its parts.
std::vector<DialogRef> gDialogs;

// Makes a port current for the enclosing scope and restores the earlier one on the way out, early
// returns included, so callers find their own port still set.
class PortSaver {
public:
    explicit PortSaver(GrafPtr port)
    {
        GetPort(&old_);
        SetPort(port);
    }
    ~PortSaver() { SetPort(old_); }

private:
    GrafPtr old_ = nullptr;
};

// When the copy yields no handle an empty one stands in, so text items normally start with a
// handle that can be read and resized.
Handle TextHandle(const std::string& s)
{
    Handle h = nullptr;
    PtrToHand(s.data(), &h, long(s.size()));
    return h ? h : NewHandle(0);
}

// Copies the bytes out, so the result stays valid if the block later moves or is resized. A null
// or emptied handle reads as empty text.
std::string HandleText(Handle h)
{
    if (!h || !*h)
        return {};
    return std::string(*h, size_t(GetHandleSize(h)));
}

// Expects item.handle to hold the text already. TENew takes its font settings from the current
// port, hence the switch to the dialog's port. If it fails, te stays null and the item is drawn as
// a bare frame.
void AttachEditRecord(DialogRef d, Item& item)
{
    PortSaver port(GetWindowPort(d));
    item.te = TENew(&item.rect, &item.rect);
    if (!item.te)
        return;
    TERec& te = **item.te;
    // TENew allocated a text handle of its own, which would leak once the field is overwritten.
    DisposeHandle(te.hText);
    te.hText = item.handle; // the item's text handle is the record's text
    // The record's length field is 16 bits wide, so the size is capped before the cast. TECalText
    // must follow, because the text was swapped without the record's line starts being recomputed.
    te.teLength = SInt16(std::min<Size>(GetHandleSize(item.handle), qb::textedit::kMaxLength));
    TECalText(item.te);
}

// Leaves the text in item.handle and frees the rest of the record. A second call does nothing,
// since te is null by then.
void DetachEditRecord(Item& item)
{
    if (!item.te)
        return;
    (**item.te).hText = NewHandle(0); // the record must not free the item's handle
    TEDispose(item.te);
    item.te = nullptr;
}

// A colour icon with the item's ID wins over a one-bit one; with neither found, px stays empty and
// nothing is drawn.
void DrawIcon(const Item& item)
{
    qb::icons::IconPixels px;
    Handle c = GetResource(FourCC("cicn"), item.resID);
    if (c && *c) {
        qb::icons::DecodeCIcon(reinterpret_cast<const uint8_t*>(*c), size_t(GetHandleSize(c)), px);
    } else if (Handle icon = GetResource(FourCC("ICON"), item.resID); icon && *icon) {
        qb::icons::DecodeOneBitIcon(
            reinterpret_cast<const uint8_t*>(*icon), size_t(GetHandleSize(icon)), 32, 0, px);
    }
    if (px.empty())
        return;
    GrafPtr port = nullptr;
    GetPort(&port);
    qb::qd::PixelBuffer buf;
    if (!qb::qd::GetPortPixels(port, &buf))
        return;
    // The icon is cropped to the item, not scaled: a 32 x 32 icon in a 20 x 20 rectangle shows its
    // top left 20 x 20 pixels.
    int w = std::min<int>(px.width, item.rect.right - item.rect.left);
    int h = std::min<int>(px.height, item.rect.bottom - item.rect.top);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The top byte is alpha; pixels where it is 0 are skipped so the dialog's background
            // shows through.
            uint32_t p = px.at(x, y);
            if (p >> 24)
                qb::qd::WritePixelARGB(buf, item.rect.left + x, item.rect.top + y, p);
        }
    Rect r = item.rect;
    // The pixels were written straight into the port's buffer, so the changed area is reported by
    // hand.
    qb::qd::NoteDamage(port, r);
}

// Draws into the current port, so DrawDialog and DrawDialogItem set the port and background colour
// first.
void DrawItem(DialogRef d, DialogItemIndex itemNo, Item& item)
{
    if (item.hidden)
        return;
    // kind() masks off the disable bit, so a disabled item takes the same case as an enabled one.
    switch (item.kind()) {
    case ctrlItem + btnCtrl:
    case ctrlItem + chkCtrl:
    case ctrlItem + radCtrl:
    case ctrlItem + resCtrl:
        if (item.handle)
            DrawButton(item.handle);
        break;
    case statText: {
        std::string text = HandleText(item.handle);
        if (item.expand)
            text = ExpandParams(text);
        GrafPtr port = nullptr;
        GetPort(&port);
        // Style and size belong to the port and would carry over to the items drawn next, so both
        // are put back after the text.
        Style face = port->txFace;
        SInt16 size = port->txSize;
        TextFace(item.face);
        if (item.size > 0)
            TextSize(item.size);
        TETextBox(text.data(), long(text.size()), &item.rect, teFlushDefault);
        TextFace(face);
        TextSize(size);
        break;
    }
    case editText: {
        // The frame lies 3 pixels outside the item: a rectangle from 10 to 30 gets a frame from 7
        // to 33. HideDialogItem and ShowDialogItem invalidate 4 pixels around an item, which
        // covers it.
        Rect frame = item.rect;
        InsetRect(&frame, -3, -3);
        RGBColor border { 0x8888, 0x8888, 0x8888 };
        RGBForeColor(&border);
        FrameRect(&frame);
        RGBColor black { 0, 0, 0 };
        RGBForeColor(&black);
        if (item.te)
            TEUpdate(&item.rect, item.te);
        break;
    }
    case iconItem:
        DrawIcon(item);
        break;
    case picItem:
        if (item.handle)
            DrawPicture(reinterpret_cast<PicHandle>(item.handle), &item.rect);
        break;
    case userItem:
        // For user items the handle field holds a drawing procedure, not a memory handle; it stays
        // null until SetDialogItem installs one.
        if (item.handle)
            reinterpret_cast<UserItemUPP>(item.handle)(d, itemNo);
        break;
    default:
        break;
    }
}

void FreeItem(Item& item)
{
    // The record must go first: while attached it shares the text handle that is disposed of
    // below.
    DetachEditRecord(item);
    if (!item.handle || !item.ownsHandle)
        return;
    switch (item.kind()) {
    case ctrlItem + btnCtrl:
    case ctrlItem + chkCtrl:
    case ctrlItem + radCtrl:
    case ctrlItem + resCtrl:
        DisposeButton(item.handle);
        break;
    case statText:
    case editText:
        DisposeHandle(item.handle);
        break;
    default:
        break; // procedures and resources are not ours
    }
    item.handle = nullptr;
}

// Dialogs draw themselves: their update events never reach the application.
OSStatus DrawOnUpdate(EventHandlerCallRef, EventRef, void* data)
{
    auto d = static_cast<DialogRef>(data);
    // The pointer is looked up in gDialogs before it is used, so an event for a dialog already
    // taken off the list is passed on.
    if (!IsDialog(d))
        return eventNotHandledErr;
    // BeginUpdate limits drawing to the damaged area and clears it; without this pair the window
    // would keep asking for updates.
    BeginUpdate(d);
    DrawDialog(d);
    EndUpdate(d);
    return noErr;
}

// Maps a bare text handle back to its dialog and item, for calls such as SetDialogItemText that
// are given no dialog. `out` is left untouched when nothing matches, so callers preset it to null.
DialogRef OwnerOfText(Handle h, Item** out)
{
    for (DialogRef d : gDialogs)
        for (Item& item : D(d).items)
            if (item.handle == h && (item.kind() == statText || item.kind() == editText)) {
                *out = &item;
                return d;
            }
    return nullptr;
}

} // namespace

// The pointer leads into the item vector, so it must not be kept across AddItems or ShortenDITL,
// which can move or remove items.
Item* ItemAt(DialogRef d, DialogItemIndex itemNo)
{
    if (!d || !d->qbDialog || itemNo < 1 || size_t(itemNo) > D(d).items.size())
        return nullptr;
    return &D(d).items[size_t(itemNo - 1)];
}

// Appends to the existing items, so it serves both a new dialog and AppendDITL. Numbering
// continues from the current count.
void AddItems(DialogRef d, const std::vector<DITLItem>& list)
{
    for (const DITLItem& src : list) {
        Item item;
        item.rect = src.rect;
        item.type = DialogItemType(src.type);
        switch (item.kind()) {
        case ctrlItem + btnCtrl:
        case ctrlItem + chkCtrl:
        case ctrlItem + radCtrl:
            item.handle = NewButton(d, item.rect, SInt16(item.kind() - ctrlItem), src.data);
            break;
        case ctrlItem + resCtrl:
            // For this kind, as for icons and pictures, the item data is a resource ID and not
            // text.
            item.resID = ResIDOfItem(src);
            item.handle = ButtonFromCNTL(d, item.rect, item.resID);
            break;
        case statText:
        case editText:
            item.handle = TextHandle(src.data);
            break;
        case iconItem:
            item.resID = ResIDOfItem(src);
            item.ownsHandle = false;
            break;
        case picItem:
            item.resID = ResIDOfItem(src);
            item.handle = reinterpret_cast<Handle>(GetPicture(item.resID));
            item.ownsHandle = false;
            break;
        default:
            // User items and unknown kinds start without a handle and own nothing.
            item.ownsHandle = false;
            break;
        }
        D(d).items.push_back(item);
        // The edit record is attached to the stored element, not to the local copy, so that te is
        // set in the item the dialog keeps.
        Item& added = D(d).items.back();
        if (added.kind() == editText) {
            AttachEditRecord(d, added);
            // The first edit item takes the focus with its whole text selected; later ones,
            // including appended ones, leave an existing focus alone.
            if (d->editField < 0)
                SetEditField(d, int(D(d).items.size() - 1), 0, kMaxSInt16);
        }
    }
}

// Takes over `items` on success, and DisposeDialog later frees it; on failure null is returned and
// the handle is not disposed of here. `list` must be the parsed form of the same items.
DialogRef MakeDialog(void* storage, const Rect& bounds, const std::string& title, bool visible, short procID,
    WindowRef behind, bool goAway, SRefCon refCon, Handle items, const std::vector<DITLItem>& list)
{
    auto* d = storage ? static_cast<DialogRef>(storage) : new DialogRecord;
    Str255 ptitle;
    // A Str255 keeps its length in the first byte, so the title is cut at 255 bytes.
    size_t n = std::min<size_t>(title.size(), 255);
    ptitle[0] = uint8_t(n);
    std::memcpy(ptitle + 1, title.data(), n);
    // The window is created hidden whatever `visible` says, and shown at the end once its items
    // exist.
    if (!NewCWindow(d, &bounds, ptitle, false, procID, behind, goAway, long(refCon))) {
        if (!storage)
            delete d;
        return nullptr;
    }
    d->windowKind = dialogKind;
    d->items = items;
    d->textH = nullptr;
    d->editField = -1;
    d->aDefItem = 1;
    d->qbDialog = new DialogState;
    // Records who allocated the DialogRecord, so that DisposeDialog does not delete storage the
    // caller supplied.
    D(d).ownsStorage = !storage;
    RGBColor content { 0xFFFF, 0xFFFF, 0xFFFF };
    D(d).content = content;
    SetWindowContentColor(d, &content);
    {
        // Font and size are set before AddItems runs, because new edit records pick them up from
        // this port.
        PortSaver port(GetWindowPort(d));
        TextFont(0);
        TextSize(12);
    }
    // Registration comes before the handler is installed, since DrawOnUpdate ignores windows that
    // are not in gDialogs.
    gDialogs.push_back(d);
    static const EventTypeSpec kUpdate { kEventClassWindow, kEventWindowUpdate };
    InstallEventHandler(GetWindowEventTarget(d), DrawOnUpdate, 1, &kUpdate, d, &D(d).updateHandler);
    AddItems(d, list);
    if (visible)
        ShowWindow(d);
    return d;
}

void SetEditField(DialogRef d, int index, int selStart, int selEnd)
{
    // The outgoing record is still touched here, so code that frees the focused edit item has to
    // move the focus first, as ShortenDITL does.
    if (d->textH)
        TEDeactivate(d->textH);
    d->editField = -1;
    d->textH = nullptr;
    // An index out of range, or an item without an edit record, leaves the dialog with no focus.
    if (index < 0 || size_t(index) >= D(d).items.size() || !D(d).items[size_t(index)].te)
        return;
    d->editField = SInt16(index);
    d->textH = D(d).items[size_t(index)].te;
    TESetSelect(selStart, selEnd, d->textH);
    // In an inactive window the field becomes the focus without being activated.
    if (IsWindowActive(d))
        TEActivate(d->textH);
}

void TabToNextField(DialogRef d, bool backward)
{
    auto& items = D(d).items;
    int n = int(items.size());
    if (n == 0)
        return;
    // Without a focus the start is chosen so that the first step lands on an end of the list: with
    // 5 items, forward goes from 4 to 0 and backward from 0 to 4.
    int start = d->editField >= 0 ? d->editField : (backward ? 0 : n - 1);
    for (int step = 1; step <= n; ++step) {
        // Adding n before the second remainder keeps the index from going negative: for n = 5, -1
        // becomes 4. The last step returns to the start, so a lone field is selected again.
        int i = ((start + (backward ? -step : step)) % n + n) % n;
        if (items[size_t(i)].kind() == editText && !items[size_t(i)].hidden && items[size_t(i)].te) {
            SetEditField(d, i, 0, kMaxSInt16);
            return;
        }
    }
}

// Joins the shown static texts in item order, with ParamText substitution where the item asks for
// it.
std::string DialogText(DialogRef dialog)
{
    std::string out;
    if (!dialog || !dialog->qbDialog)
        return out;
    for (Item& item : D(dialog).items)
        if (item.kind() == statText && !item.hidden) {
            // The separator depends on what has been collected so far, so empty texts at the front
            // add no blank lines.
            if (!out.empty())
                out += '\n';
            out += item.expand ? ExpandParams(HandleText(item.handle)) : HandleText(item.handle);
        }
    return out;
}

// Compares addresses without reading through `window`, so it also works for windows that are not
// dialogs.
bool IsDialog(WindowRef window)
{
    return window
        && std::find(gDialogs.begin(), gDialogs.end(), static_cast<DialogRef>(window)) != gDialogs.end();
}

} // namespace qb::dialogs

using namespace qb::dialogs;

DialogRef NewDialog(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
    short procID, WindowRef behind, Boolean goAwayFlag, SRefCon refCon, Handle items)
{
    if (!boundsRect)
        return nullptr;
    std::vector<DITLItem> list;
    // A null or empty handle gives a dialog without items, whereas a list that does not parse
    // makes the call fail.
    if (items && *items) {
        auto parsed = ParseDITL(reinterpret_cast<const uint8_t*>(*items), size_t(GetHandleSize(items)));
        if (!parsed)
            return nullptr;
        list = std::move(*parsed);
    }
    std::string t = title ? std::string(reinterpret_cast<const char*>(title) + 1, title[0]) : std::string();
    return MakeDialog(storage, *boundsRect, t, visible, procID, behind, goAwayFlag, refCon, items, list);
}

DialogRef NewColorDialog(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
    short procID, WindowRef behind, Boolean goAwayFlag, SRefCon refCon, Handle items)
{
    return NewDialog(storage, boundsRect, title, visible, procID, behind, goAwayFlag, refCon, items);
}

// Needs both the template and its item list; if either is missing or malformed the result is null
// and no window is made.
DialogRef GetNewDialog(short dialogID, void* storage, WindowRef behind)
{
    Handle dlog = GetResource(FourCC("DLOG"), dialogID);
    if (!dlog || !*dlog)
        return nullptr;
    auto t = ParseDLOG(reinterpret_cast<const uint8_t*>(*dlog), size_t(GetHandleSize(dlog)));
    if (!t)
        return nullptr;
    Handle ditl = GetResource(FourCC("DITL"), t->itemsID);
    if (!ditl || !*ditl)
        return nullptr;
    Handle items = ditl;
    // The dialog gets its own copy of the list, because DisposeDialog disposes of the handle and
    // the resource itself must stay loaded for later use.
    if (HandToHand(&items) != noErr)
        return nullptr;
    auto list = ParseDITL(reinterpret_cast<const uint8_t*>(*items), size_t(GetHandleSize(items)));
    if (!list) {
        DisposeHandle(items);
        return nullptr;
    }
    // Passed as hidden so that the colour table below is applied before the window first appears;
    // t->visible is honoured at the end.
    DialogRef d = MakeDialog(
        storage, t->bounds, t->title, false, t->procID, behind, t->goAway, t->refCon, items, *list);
    if (!d)
        return nullptr;
    if (Handle ctab = GetResource(FourCC("dctb"), dialogID); ctab && *ctab) {
        if (auto c
            = ColorTableEntry(reinterpret_cast<const uint8_t*>(*ctab), size_t(GetHandleSize(ctab)), 0)) {
            // Both places need the colour: DrawDialog erases with the one in the state, and the
            // window keeps its own.
            D(d).content = *c;
            SetWindowContentColor(d, &*c);
        }
    }
    if (t->visible)
        ShowWindow(d);
    return d;
}

// Does nothing for null or for a dialog whose state is already gone. Item pointers and text
// handles owned by the dialog are invalid afterwards.
void DisposeDialog(DialogRef theDialog)
{
    if (!theDialog || !theDialog->qbDialog)
        return;
    auto& list = gDialogs;
    // Off the list first, so that IsDialog and OwnerOfText no longer find a half-freed dialog.
    list.erase(std::remove(list.begin(), list.end(), theDialog), list.end());
    DialogState* s = theDialog->qbDialog;
    if (s->sheetHandler)
        RemoveEventHandler(s->sheetHandler);
    if (s->updateHandler)
        RemoveEventHandler(s->updateHandler);
    // Items go while the window still exists, since their controls and edit records were made for
    // it.
    for (Item& item : s->items)
        FreeItem(item);
    if (theDialog->items)
        DisposeHandle(theDialog->items);
    theDialog->items = nullptr;
    theDialog->textH = nullptr;
    // Read out now because the state holding it is deleted next, while the record itself is needed
    // until CloseWindow has run.
    bool owns = s->ownsStorage;
    delete s;
    theDialog->qbDialog = nullptr;
    CloseWindow(theDialog);
    if (owns)
        delete theDialog;
}

// Same teardown as DisposeDialog, but clearing ownsStorage first keeps the DialogRecord's memory
// allocated.
void CloseDialog(DialogRef theDialog)
{
    if (theDialog && theDialog->qbDialog)
        theDialog->qbDialog->ownsStorage = false;
    DisposeDialog(theDialog);
}

WindowRef GetDialogWindow(DialogRef dialog) { return dialog; }

DialogRef GetDialogFromWindow(WindowRef window)
{
    return IsDialog(window) ? static_cast<DialogRef>(window) : nullptr;
}

CGrafPtr GetDialogPort(DialogRef dialog) { return dialog ? GetWindowPort(dialog) : nullptr; }

TEHandle GetDialogTextEditHandle(DialogRef dialog) { return dialog ? dialog->textH : nullptr; }

// Converts the 0-based editField to an item number: 0 gives 1, and no focus gives -1.
SInt16 GetDialogKeyboardFocusItem(DialogRef dialog)
{
    return dialog && dialog->editField >= 0 ? SInt16(dialog->editField + 1) : -1;
}

DialogItemIndex GetDialogDefaultItem(DialogRef dialog) { return dialog ? dialog->aDefItem : 0; }

DialogItemIndex GetDialogCancelItem(DialogRef dialog)
{
    return dialog && dialog->qbDialog ? D(dialog).cancelItem : 0;
}

// Moves the default mark from the old push button to the new one. Other kinds, and numbers outside
// the list, are stored but mark no button; 0 or less also clears defaultSet.
OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem)
{
    if (!theDialog || !theDialog->qbDialog)
        return paramErr;
    if (Item* old = ItemAt(theDialog, theDialog->aDefItem);
        old && old->kind() == ctrlItem + btnCtrl && old->handle)
        SetButtonDefault(old->handle, false);
    theDialog->aDefItem = newItem;
    D(theDialog).defaultSet = newItem > 0;
    if (Item* item = ItemAt(theDialog, newItem); item && item->kind() == ctrlItem + btnCtrl && item->handle)
        SetButtonDefault(item->handle, true);
    // The whole window is invalidated, which covers the surroundings of both the old and the new
    // button.
    InvalWindowRect(theDialog, &theDialog->portRect);
    return noErr;
}

OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem)
{
    if (!theDialog || !theDialog->qbDialog)
        return paramErr;
    D(theDialog).cancelItem = newItem;
    return noErr;
}

OSErr SetDialogTracksCursor(DialogRef theDialog, Boolean tracks)
{
    if (!theDialog || !theDialog->qbDialog)
        return paramErr;
    D(theDialog).tracksCursor = tracks;
    return noErr;
}

// Repaints everything: background, alert icon, then the items in list order, so a later item
// covers an earlier one where they overlap.
void DrawDialog(DialogRef theDialog)
{
    if (!theDialog || !theDialog->qbDialog)
        return;
    PortSaver port(GetWindowPort(theDialog));
    RGBColor savedBack;
    GetBackColor(&savedBack);
    RGBBackColor(&D(theDialog).content);
    Rect all = theDialog->portRect;
    EraseRect(&all);
    if (D(theDialog).alertIcon >= 0)
        DrawAlertIcon(D(theDialog).alertIcon, D(theDialog).iconRect);
    auto& items = D(theDialog).items;
    for (size_t i = 0; i < items.size(); ++i)
        DrawItem(theDialog, DialogItemIndex(i + 1), items[i]);
    RGBBackColor(&savedBack);
}

// The region is ignored and the full dialog is drawn.
void UpdateDialog(DialogRef theDialog, RgnHandle) { DrawDialog(theDialog); }

// Draws one item without erasing the window first; the content colour is set as background for the
// drawing calls that use it.
void DrawDialogItem(DialogRef theDialog, DialogItemIndex itemNo)
{
    Item* item = ItemAt(theDialog, itemNo);
    if (!item)
        return;
    PortSaver port(GetWindowPort(theDialog));
    RGBColor savedBack;
    GetBackColor(&savedBack);
    RGBBackColor(&D(theDialog).content);
    DrawItem(theDialog, itemNo, *item);
    RGBBackColor(&savedBack);
}

// A bad item number yields type 0, a null handle and an empty rectangle, and output pointers that
// are null are skipped. The handle is the item's own, not a copy.
void GetDialogItem(
    DialogRef theDialog, DialogItemIndex itemNo, DialogItemType* itemType, Handle* item, Rect* box)
{
    Item* it = ItemAt(theDialog, itemNo);
    if (itemType)
        *itemType = it ? it->type : 0;
    if (item)
        *item = it ? it->handle : nullptr;
    if (box)
        *box = it ? it->rect : Rect {};
}

void SetDialogItem(
    DialogRef theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item, const Rect* box)
{
    Item* it = ItemAt(theDialog, itemNo);
    if (!it)
        return;
    // Passing back the handle from GetDialogItem, to change just the type or rectangle, keeps the
    // edit record and the ownership as they were.
    if (item != it->handle) {
        // The old handle stays the caller's business once they replace it.
        DetachEditRecord(*it);
        it->handle = item;
        it->ownsHandle = false;
    }
    // True when the kind stays the same, so that at most the disable bit differs; the focus test
    // at the end relies on it.
    bool enabledOnly = (it->type & 0x7F) == (itemType & 0x7F);
    it->type = itemType;
    if (box)
        it->rect = *box;
    if (it->kind() == editText && it->handle && !it->te)
        AttachEditRecord(theDialog, *it);
    else if (it->te && box) {
        (**it->te).destRect = (**it->te).viewRect = it->rect;
        TECalText(it->te);
    }
    if (!enabledOnly && it->kind() != editText && theDialog->editField == itemNo - 1)
        SetEditField(theDialog, -1, 0, 0);
}

// Gives the stored text, without ParamText substitution, cut to the 255 bytes a Str255 can hold.
void GetDialogItemText(Handle item, Str255 text)
{
    if (!text)
        return;
    text[0] = 0;
    if (!item || !*item)
        return;
    Size n = std::min<Size>(GetHandleSize(item), 255);
    text[0] = uint8_t(n);
    std::memcpy(text + 1, *item, size_t(n));
}

// Works on any text handle. If it belongs to an open dialog the item is redrawn at once; otherwise
// just the bytes change.
void SetDialogItemText(Handle item, ConstStr255Param text)
{
    if (!item || !text)
        return;
    Item* it = nullptr;
    DialogRef d = OwnerOfText(item, &it);
    // Going through the record keeps its length and line starts in step with the text; afterwards
    // all of it is selected.
    if (it && it->te) {
        TESetText(text + 1, text[0], it->te); // the record's text is this handle
        TESetSelect(0, kMaxSInt16, it->te);
    } else {
        SetHandleSize(item, text[0]);
        // After a failed resize the block may be too small, so nothing is copied.
        if (MemError() == noErr && text[0])
            std::memcpy(*item, text + 1, text[0]);
    }
    // DrawDialogItem wants an item number, so the item is found again by its address.
    if (d)
        for (size_t i = 0; i < D(d).items.size(); ++i)
            if (&D(d).items[i] == it)
                DrawDialogItem(d, DialogItemIndex(i + 1));
}

void SelectDialogItemText(DialogRef theDialog, DialogItemIndex itemNo, SInt16 strtSel, SInt16 endSel)
{
    Item* it = ItemAt(theDialog, itemNo);
    if (it && it->kind() == editText)
        SetEditField(theDialog, itemNo - 1, strtSel, endSel);
}

void HideDialogItem(DialogRef theDialog, DialogItemIndex itemNo)
{
    Item* it = ItemAt(theDialog, itemNo);
    if (!it || it->hidden)
        return;
    it->hidden = true;
    if (it->handle && it->kind() >= ctrlItem && it->kind() <= ctrlItem + resCtrl)
        ShowButton(it->handle, false);
    // The item is already marked hidden, so the search passes over it. If no other field qualifies
    // the focus has not moved, and the next test clears it.
    if (theDialog->editField == itemNo - 1)
        TabToNextField(theDialog, false);
    if (theDialog->editField == itemNo - 1)
        SetEditField(theDialog, -1, 0, 0);
    Rect r = it->rect;
    InsetRect(&r, -4, -4);
    InvalWindowRect(theDialog, &r);
}

// Undoes the hiding but does not give an edit item its focus back.
void ShowDialogItem(DialogRef theDialog, DialogItemIndex itemNo)
{
    Item* it = ItemAt(theDialog, itemNo);
    if (!it || !it->hidden)
        return;
    it->hidden = false;
    if (it->handle && it->kind() >= ctrlItem && it->kind() <= ctrlItem + resCtrl)
        ShowButton(it->handle, true);
    Rect r = it->rect;
    InsetRect(&r, -4, -4);
    InvalWindowRect(theDialog, &r);
}

// Returns a 0-based index, unlike the item numbers used elsewhere: a hit on item 1 gives 0. Where
// items overlap the earlier one wins, and disabled items count as hits.
DialogItemIndexZeroBased FindDialogItem(DialogRef theDialog, Point thePt)
{
    if (!theDialog || !theDialog->qbDialog)
        return -1;
    auto& items = D(theDialog).items;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].hidden && PtInRect(thePt, &items[i].rect))
            return DialogItemIndexZeroBased(i);
    return -1;
}

DialogItemIndex CountDITL(DialogRef theDialog)
{
    return theDialog && theDialog->qbDialog ? DialogItemIndex(D(theDialog).items.size()) : 0;
}

// Copies what it needs from the list and does not keep or dispose of the handle. Rectangles are
// used as stored, without shifting them below the existing items.
void AppendDITL(DialogRef theDialog, Handle theHandle)
{
    if (!theDialog || !theDialog->qbDialog || !theHandle || !*theHandle)
        return;
    auto list = ParseDITL(reinterpret_cast<const uint8_t*>(*theHandle), size_t(GetHandleSize(theHandle)));
    if (!list)
        return;
    AddItems(theDialog, *list);
    InvalWindowRect(theDialog, &theDialog->portRect);
}

void ShortenDITL(DialogRef theDialog, DialogItemIndex numberItems)
{
    if (!theDialog || !theDialog->qbDialog || numberItems <= 0)
        return;
    auto& items = D(theDialog).items;
    // Removing 2 of 7 items keeps 5; asking for 10 of 7 keeps none instead of wrapping below zero.
    size_t keep = items.size() > size_t(numberItems) ? items.size() - size_t(numberItems) : 0;
    // Must come before FreeItem, because dropping the focus still touches the edit record about to
    // be freed.
    if (theDialog->editField >= int(keep))
        SetEditField(theDialog, -1, 0, 0);
    for (size_t i = keep; i < items.size(); ++i)
        FreeItem(items[i]);
    items.resize(keep);
    InvalWindowRect(theDialog, &theDialog->portRect);
}

// The kinds from ctrlItem to ctrlItem + resCtrl are the ones whose handle is a control; others are
// ignored here and in the two value calls below.
void HiliteDialogItem(DialogRef theDialog, DialogItemIndex itemNo, SInt16 part)
{
    Item* it = ItemAt(theDialog, itemNo);
    if (!it || !it->handle || it->kind() < ctrlItem || it->kind() > ctrlItem + resCtrl)
        return;
    SetButtonHilite(it->handle, part);
}

SInt16 GetDialogItemValue(DialogRef theDialog, DialogItemIndex itemNo)
{
    Item* it = ItemAt(theDialog, itemNo);
    if (!it || !it->handle || it->kind() < ctrlItem || it->kind() > ctrlItem + resCtrl)
        return 0;
    return ButtonValue(it->handle);
}

void SetDialogItemValue(DialogRef theDialog, DialogItemIndex itemNo, SInt16 value)
{
    Item* it = ItemAt(theDialog, itemNo);
    if (!it || !it->handle || it->kind() < ctrlItem || it->kind() > ctrlItem + resCtrl)
        return;
    SetButtonValue(it->handle, value);
}

// Like the three calls after it, acts on the focused edit item through textH and does nothing when
// there is none.
void DialogCut(DialogRef theDialog)
{
    if (theDialog && theDialog->textH)
        TECut(theDialog->textH);
}

void DialogCopy(DialogRef theDialog)
{
    if (theDialog && theDialog->textH)
        TECopy(theDialog->textH);
}

void DialogPaste(DialogRef theDialog)
{
    if (theDialog && theDialog->textH)
        TEPaste(theDialog->textH);
}

void DialogDelete(DialogRef theDialog)
{
    if (theDialog && theDialog->textH)
        TEDelete(theDialog->textH);
}
