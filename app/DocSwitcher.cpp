/*
 * Keeps an ordered list of rows and a second list of aliases for the header's menu, and lays the
 * rows out in a small window whose height follows their number. A change in the number of rows is
 * followed by FitWindowToRows, which sizes the window and has PlaceRows put the panes in list
 * order. Document events look for a row by document pointer first and by file second, so a closed
 * row is taken up again when its file reopens. RestoreState fills both lists from gPrefFile and
 * SaveState writes them back, rows first. ToggleVisible and CloseWindow keep the shown flag and
 * the menu command's text in step.
 */
#include "app/DocSwitcher.h"

#include "app/AppGlobals.h"
#include "app/BackgroundErrors.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "app/PaletteRows.h"
#include "app/SmallPanes.h"
#include "database/NoteFile.h"
#include "database/Preferences.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/windows/windows.h"
#include "views/Alias.h"
#include "views/ColourIcon.h"
#include "views/Desktop.h"
#include "views/DragDropHandler.h"
#include "views/FontMenu.h"
#include "views/Pane.h"

#include <algorithm>
#include <cstring>

CDocSwitcher* gDocSwitcher = nullptr;

namespace {

constexpr short kDocStrings = 600;
constexpr short kShowPaletteText = 33, kHidePaletteText = 34, kHeaderTitle = 42, kPaletteName = 43;
constexpr short kHeaderDivider = 21;
constexpr short kGrowHandleSize = 11, kGrowHandleFromRight = 13, kGrowHandleFromBottom = 14;
constexpr short kArrowIconID = 3002;
constexpr short kRecentMenuID = 6001;

// An empty string from the resource leaves the command's present text standing.
void SetPaletteCommandText(short index)
{
    if (!gMenuBar)
        return;
    Str255 text;
    GetIndString(text, kDocStrings, index);
    if (text[0])
        gMenuBar->SetCommandText(cmdTogglePalette, text);
}

// PtrToHand copies the bytes into a new handle, so the preferences can clear their records later
// without touching the alias. Empty bytes or a failed allocation give null, and RestoreState skips
// such an entry.
std::unique_ptr<CAlias> AliasFromBytes(const std::vector<uint8_t>& bytes)
{
    Handle h = nullptr;
    if (bytes.empty() || PtrToHand(bytes.data(), &h, long(bytes.size())) != noErr || !h)
        return nullptr;
    return std::make_unique<CAlias>(reinterpret_cast<AliasHandle>(h));
}

// Works on a copy of the alias handle, which is disposed here once its bytes are in the vector.
// Without a handle the result is empty, and SaveState drops a row whose bytes are empty.
std::vector<uint8_t> BytesOfAlias(const CAlias& alias)
{
    Handle h = alias.CopyAliasHandle();
    if (!h)
        return {};
    std::vector<uint8_t> bytes(size_t(GetHandleSize(h)));
    std::memcpy(bytes.data(), *h, bytes.size());
    DisposeHandle(h);
    return bytes;
}

} // namespace

// The four numbers are top, left, bottom and right, the order SaveRect stores. The stored bottom
// is ignored, since FitWindowToRows sets the height from the rows. For example {100, 40, 200, 300}
// is 260 wide, so the right edge is pulled in to 240 and the bottom becomes 119.
Rect PaletteStartRect(const int16_t stored[4])
{
    Rect r { stored[0], stored[1], stored[2], stored[3] };
    // A zero top and left count as nothing stored. The zero bottom given here is replaced below,
    // which makes the default {50, 50, 69, 200}.
    if (r.top == 0 && r.left == 0)
        r = Rect { 50, 50, 0, 200 };
    int width = r.right - r.left;
    if (width < kPaletteMinWidth)
        r.right = short(r.left + kPaletteMinWidth);
    else if (width > kPaletteMaxWidth)
        r.right = short(r.left + kPaletteMaxWidth);
    r.bottom = short(r.top + kPaletteHeaderHeight);
    return r;
}

// ---- The window ----

CDocSwitcherWindow::CDocSwitcherWindow(const Rect& bounds, CBureaucrat* director)
{
    InitWithParams(bounds, false, floatProc, true, true, gDesktop, director);
    SetFirstClickActs(true); // a palette acts on the click that brings it forward
    SetFloating(false);
    // Made as a floating window that hides with the application.
    ChangeWindowAttributes(GetMacWindow(), kWindowHideOnSuspendAttribute, 0);
}

// The stored flag also decides whether MakeInactive passes a deactivation on, so it must change
// together with the window class and the suspend attribute.
void CDocSwitcherWindow::SetFloating(bool flag)
{
    if (flag == floatsOverAll)
        return;
    floatsOverAll = flag;
    // Both classes ask the window manager to keep the window above; only the floating one
    // hides while the application is in the background.
    HIWindowChangeClass(GetMacWindow(), flag ? kUtilityWindowClass : kFloatingWindowClass);
    if (flag)
        ChangeWindowAttributes(GetMacWindow(), 0, kWindowHideOnSuspendAttribute);
    else
        ChangeWindowAttributes(GetMacWindow(), kWindowHideOnSuspendAttribute, 0);
}

// A window that floats over all others ignores deactivation and stays active.
void CDocSwitcherWindow::MakeInactive()
{
    if (!floatsOverAll)
        CWindow::MakeInactive();
}

// ---- The header strip ----

CDBToolPane::CDBToolPane(CDocSwitcher* palette, CView* enclosure, short width)
    : CPane(enclosure, palette, width, kPaletteHeaderHeight, 0, 0, sizELASTIC, sizFIXEDBOTTOM)
    , palette(palette)
{
    SetWantsClicks(true);
    // The grow handle, which resizes the palette's width.
    auto* grow = new CSizePane;
    // In a strip 150 wide the handle lies at (137, 5) and is 11 pixels square, which leaves two
    // pixels to its right and three below it.
    grow->Init(this, palette, short(width - kGrowHandleFromRight),
        short(kPaletteHeaderHeight - kGrowHandleFromBottom), kGrowHandleSize, kGrowHandleSize);
}

// Paints from back to front: the face covers the whole strip, so the frame, the light edges, the
// icon, the divider, the arrow and the title must follow it.
void CDBToolPane::DrawIfVisible(const Rect*)
{
    short width = 0, height = 0;
    GetSize(width, height);
    Rect frame { 0, 0, height, width };
    RGBColor face { 0xDCDC, 0xDCDC, 0xDCDC }, light { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBColor grey { 0x6000, 0x6000, 0x6000 }, black { 0, 0, 0 };
    RGBForeColor(&face);
    PaintRect(&frame);
    RGBForeColor(&black);
    FrameRect(&frame);
    // The light line runs up the left side and along the top, one pixel inside the black frame.
    RGBForeColor(&light);
    MoveTo(1, short(height - 2));
    LineTo(1, 1);
    LineTo(short(width - 2), 1);
    DrawAppIcon(face);
    RGBForeColor(&black);
    MoveTo(kHeaderDivider, 1);
    LineTo(kHeaderDivider, short(height - 2));
    // With no recent entries the arrow is drawn disabled and the title grey, matching
    // HandleClickEvent, which then pops up no menu. The list must therefore redraw the header when
    // it becomes empty.
    bool empty = palette->GetRecent().empty();
    try {
        CEIcon* arrow = CEIcon::AcquireCachedIcon(kArrowIconID, kArrowIconID);
        arrow->Draw(short(width - 17), 7, short(empty ? kIconNormal | kIconDisabled : kIconNormal), 0);
        CEIcon::ReleaseCachedIcon(arrow);
    } catch (const CException&) {
        // Drawn without the arrow.
    }
    Str255 title;
    GetIndString(title, kDocStrings, kHeaderTitle);
    TextFont(1);
    TextSize(10);
    RGBForeColor(empty ? &grey : &black);
    // The title starts at 27 and may take the width less 48. At 150 wide it gets 102 pixels and
    // ends by 129, clear of the arrow at 133.
    TruncString(short(width - 48), title, truncEnd);
    MoveTo(27, 14);
    DrawString(title);
    RGBForeColor(&black);
}

// A press on the icon is tracked on its own; one to the right of the divider rebuilds the file
// items of the recent menu, pops it up and hands the chosen command to DoRecentCommand.
void CDBToolPane::HandleClickEvent(MouseInfo* info)
{
    Point32 frame {};
    WindowToFramePoint(info->where, frame);
    Rect32 bounds {};
    GetFrameRect(bounds);
    if (InAppIcon(frame)) {
        TrackIconPress();
        return;
    }
    // The icon is tested before this, so it still follows a press while a modal window is in front
    // or the recent list is empty.
    if (ModalWindowInFront() || frame.h - bounds.left <= kHeaderDivider + 1 || palette->GetRecent().empty())
        return;
    MenuRef menu = gMenuBar ? gMenuBar->GetMenuRef(kRecentMenuID) : nullptr;
    if (!menu)
        return;
    // The old file items go, then one per entry of the recent list at the top.
    for (long command = cmdFirstRecentFile + 1;; ++command) {
        // The file items carry consecutive commands from 1210 on, so the first command without an
        // owning menu marks the end of the old ones. Left in place, they would pile up with each
        // press.
        short menuID = 0, item = 0;
        MenuRef owner = nullptr;
        gMenuBar->ItemForCommand(command, &menuID, &owner, &item);
        if (!owner)
            break;
        gMenuBar->RemoveCommandItem(command);
    }
    const auto& recent = palette->GetRecent();
    for (size_t i = 0; i < recent.size(); ++i) {
        Str255 name;
        try {
            recent[i]->GetTargetName(name, true);
        } catch (const CException&) {
            name[0] = 0;
        }
        // An entry whose name cannot be had still gets an item, a single space, so that item
        // positions and commands keep matching the indices of the list.
        if (name[0] == 0)
            name[0] = 1, name[1] = ' ';
        // Entry i goes in after item i, which puts entry 0 first with command 1210, the next with
        // 1211 and so on.
        gMenuBar->InsertCommandItem(cmdFirstRecentFile + long(i) + 1, name, kRecentMenuID, short(i));
    }
    MenuFontSave saved;
    // The font is changed before the menu is measured, because its size depends on the font, and
    // put back once the menu has closed.
    SetMenuFontSaved(menu, 1, 10, saved);
    CalcMenuSize(menu);
    Rect global {};
    FrameToGlobalRect(bounds, global);
    long choice = PopUpMenuSelect(menu, short(global.top + 1), short(global.left + 23), 1);
    RestoreMenuFont(saved);
    // The high word of the choice is the menu ID and the low word the item number. A release
    // outside the menu gives zero and does nothing.
    if (short(choice >> 16) == kRecentMenuID && short(choice & 0xFFFF) > 0)
        DoRecentCommand(gMenuBar->CommandForItem(kRecentMenuID, short(choice & 0xFFFF)));
}

void CDBToolPane::DoRecentCommand(long command)
{
    if (command == cmdClearRecentFiles) {
        palette->ClearRecent();
        return;
    }
    long i = command - cmdFirstRecentFile;
    const auto& recent = palette->GetRecent();
    // Entries count from 1 in commands and from 0 in the list: command 1210 gives i = 1 and opens
    // recent[0]. A command outside the list is reported and goes no further.
    bool held = i >= 1 && size_t(i) <= recent.size();
    if (!held) {
        ReportAssertionFailure("dbAlias", "CDBToolPane.cp", __LINE__);
        return;
    }
    if (palette->GetApp())
        OpenPaletteNoteFile(palette->GetApp(), recent[size_t(i - 1)].get(), nullptr);
}

// ---- The director ----

CDocSwitcher::CDocSwitcher(CEditApp* app, bool floatsOverAll)
    : app(app)
    , floatsOverAll(floatsOverAll)
{
    // Commands go on to the application, but the palette is not one of the directors its
    // closing closes: closing the palette only hides it.
    SetSupervisor(app);
    // Without a preferences file the zero rectangle makes PaletteStartRect use its default place.
    int16_t none[4] = { 0, 0, 0, 0 };
    Rect bounds = PaletteStartRect(gPrefFile ? gPrefFile->settings.paletteRect : none);
    window = new CDocSwitcherWindow(bounds, this);
    itsWindow = window;
    // The window is built in its hide-on-suspend form, so this call changes it just when
    // floatsOverAll is set.
    window->SetFloating(floatsOverAll);
    short width = short(bounds.right - bounds.left);
    root = new CPane(window, this, width, kPaletteHeaderHeight, 0, 0, sizELASTIC, sizELASTIC);
    root->SetWantsClicks(true); // passes clicks on to the rows and the header
    header = new CDBToolPane(this, root, width);
    header->AcceptDrops();
    if (gHasDragManager) {
        dragHandler = new CDragDropHandler;
        dragHandler->SetWindow(window);
    }
    // PlaceRows uses both the root and the header, so the window can be fitted no earlier than
    // this.
    FitWindowToRows();
    Str255 name;
    GetIndString(name, kDocStrings, kPaletteName);
    SetName(name);
}

CDocSwitcher::~CDocSwitcher()
{
    delete dragHandler;
    // The global is cleared just when it points at this palette, so destroying another one leaves
    // it alone.
    if (gDocSwitcher == this)
        gDocSwitcher = nullptr;
}

// Appends an empty row at the end of the list. The window is not resized here, so the caller must
// call FitWindowToRows after it has set the row up.
CDBPane* CDocSwitcher::NewRow()
{
    short width = 0, height = 0;
    root->GetSize(width, height);
    // The row is two pixels wider than the root and PlaceRows sets it at -1, so it reaches one
    // pixel past the root on both sides. The list's size before the push gives its top: the third
    // row starts at 46.
    auto* row = new CDBPane(this, root, short(width + 2), short(kPaletteRowPitch * long(rows.size())));
    rows.push_back(row);
    return row;
}

long CDocSwitcher::IndexOfRow(const CDBPane* row) const
{
    auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : long(it - rows.begin());
}

CDBPane* CDocSwitcher::RowOfDocument(CEditDoc* document) const
{
    // Closed rows have a null document, so a null argument must match nothing instead of the first
    // closed row.
    for (CDBPane* row : rows)
        if (document && row->GetDocument() == document)
            return row;
    return nullptr;
}

// Must run after the number of rows changes. Three rows give a height of 19 + 3 * 23 = 88.
void CDocSwitcher::FitWindowToRows()
{
    short height = short(kPaletteHeaderHeight + kPaletteRowPitch * long(rows.size()));
    // The minimum and maximum height are equal, so the user can change the width, within 80 to
    // 200, but not the height.
    window->SetSizeLimits(Rect { height, kPaletteMinWidth, height, kPaletteMaxWidth });
    Rect content {};
    window->GetContentRectGlobal(content);
    window->SetSize(short(content.right - content.left), height, false);
    PlaceRows();
}

void CDocSwitcher::PlaceRows()
{
    // The rows in list order from the top, the header at the bottom, and the root's subviews
    // in the same order.
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->PlaceInEnclosure(-1, short(kPaletteRowPitch * long(i)), true);
        // Taking a row out and adding it again moves it behind the other subviews. Done for the
        // rows in turn, this leaves them in list order, even after MoveRow has reordered the list.
        root->RemoveSubview(rows[i]);
        root->AddSubview(rows[i]);
    }
    header->PlaceInEnclosure(0, short(kPaletteRowPitch * long(rows.size())), true);
}

void CDocSwitcher::RemoveFromRecent(const CFileRef& file)
{
    size_t before = recent.size();
    std::erase_if(recent, [&](const std::unique_ptr<CAlias>& a) { return a->RefersTo(file); });
    // The header's look depends on whether the list is empty, so it is redrawn when the last entry
    // goes and not for other removals.
    if (before && recent.empty())
        header->InvalidateFrame();
}

void CDocSwitcher::ClearRecent()
{
    recent.clear();
    header->InvalidateFrame();
}

// ---- The preferences ----

void CDocSwitcher::RestoreState(bool reopen)
{
    if (!gPrefFile)
        return;
    CDBPane* forward = nullptr;
    CDBPane* activeRow = nullptr;
    auto open = [this](CDBPane* row) {
        try {
            row->OpenDatabase();
        } catch (const CException& e) {
            // One file that cannot open leaves the others to open.
            if (app)
                app->ReportError(e.error, e.message);
        }
    };
    for (const prefrecords::Location& location : gPrefFile->dbLocations) {
        // An entry without a usable alias is skipped, since nothing else in the record names its
        // file.
        std::unique_ptr<CAlias> alias = AliasFromBytes(location.alias);
        if (!alias)
            continue;
        if (!location.isRow) {
            recent.push_back(std::move(alias));
            continue;
        }
        CDBPane* row = NewRow();
        row->AttachAlias(std::move(alias));
        row->SetPinned(location.pinned);
        row->SetHidden(location.hidden);
        if (!reopen || !location.open)
            continue;
        // The active visible row is held back and opened after the loop, so that it comes up last.
        // A hidden row opens here even when it was marked active, and is never chosen to come
        // forward.
        if (!location.active || location.hidden) {
            open(row);
            if (!location.hidden)
                forward = row;
        }
        if (location.active && !location.hidden)
            activeRow = row;
    }
    FitWindowToRows();
    // Without an active row, the last visible row handled in the loop is brought forward, provided
    // its file did open.
    if (activeRow)
        open(activeRow);
    else if (forward && forward->GetDocument())
        forward->ActivateDocument();
    // ToggleVisible flips the state, so without the test of shown a palette already on screen
    // would be hidden.
    if (gPrefFile->settings.paletteShown && !shown)
        ToggleVisible();
}

// A hidden palette leaves the stored rectangle as it was, so the place it had when last visible
// survives.
void CDocSwitcher::SaveRect()
{
    if (!gPrefFile || !window->IsVisible())
        return;
    Rect content {};
    window->GetContentRectGlobal(content);
    int16_t* r = gPrefFile->settings.paletteRect;
    r[0] = content.top, r[1] = content.left, r[2] = content.bottom, r[3] = content.right;
}

// Rebuilds the location list from nothing. Rows are written top to bottom, which is the order
// RestoreState creates them in.
void CDocSwitcher::SaveState()
{
    if (!gPrefFile)
        return;
    SaveRect();
    gPrefFile->settings.paletteShown = shown;
    auto& locations = gPrefFile->dbLocations;
    locations.clear();
    for (CDBPane* row : rows) {
        prefrecords::Location location;
        try {
            // A fresh alias made from the file's present place is preferred to the one the row
            // holds, so a file that has moved is recorded where it is now.
            CFileRef ref;
            row->GetFileRef(ref);
            FSSpec spec {};
            if (!ref.GetPath().empty() && ref.GetFSSpec(&spec) == noErr)
                location.alias = BytesOfAlias(CAlias(spec));
        } catch (const CException&) {
            // Not found now (an absent volume, a missing file) or no alias can name it.
        }
        // A closed file that cannot be found keeps the alias the row has.
        if (location.alias.empty() && !row->GetDocument() && row->GetAlias())
            location.alias = BytesOfAlias(*row->GetAlias());
        // A record without an alias could not be restored, so the row is left out of the
        // preferences.
        if (location.alias.empty())
            continue;
        location.open = row->GetDocument() != nullptr;
        location.pinned = row->IsPinned();
        location.active = row->IsActive();
        location.hidden = row->IsHidden();
        location.isRow = 1;
        locations.push_back(std::move(location));
    }
    // Recent entries set nothing but the alias. RestoreState tells them from rows by isRow.
    for (const auto& alias : recent) {
        prefrecords::Location location;
        location.alias = BytesOfAlias(*alias);
        locations.push_back(std::move(location));
    }
}

// ---- Documents ----

void CDocSwitcher::AddDocument(CEditDoc* document, const CFileRef* previous, bool pinned)
{
    // A document without a file on disk gets no row, as there would be nothing to make an alias
    // from.
    CNoteFile* file = document ? document->GetNoteFile() : nullptr;
    if (!file || !file->HasFileRef())
        return;
    const CFileRef& ref = file->GetFileRef();
    // The row is sought in three steps, and the first match wins: the one already showing this
    // document, a closed one for the same file, then a closed one for the previous file. Rows with
    // another open document are never taken over.
    CDBPane* row = RowOfDocument(document);
    for (CDBPane* r : rows)
        if (!row && !r->GetDocument() && r->RefersToFile(ref))
            row = r;
    for (CDBPane* r : rows)
        if (!row && previous && !r->GetDocument() && r->RefersToFile(*previous))
            row = r;
    if (!row) {
        bool first = rows.empty();
        row = NewRow();
        // The first row of an empty palette is pinned whatever the caller asks.
        row->SetPinned(pinned || first);
    }
    if (row->GetDocument() != document)
        row->AttachDocument(document);
    // A document whose window is not visible changes neither the hidden mark nor the active row.
    if (document->GetWindow() && document->GetWindow()->IsVisible()) {
        row->SetHidden(false);
        SetActiveDocument(document);
    }
    FitWindowToRows();
    // A file with a row does not stay in the recent list as well, under its previous or its
    // present reference.
    if (previous)
        RemoveFromRecent(*previous);
    RemoveFromRecent(ref);
}

void CDocSwitcher::DocumentClosed(CEditDoc* document)
{
    CDBPane* row = RowOfDocument(document);
    if (!row)
        return;
    // The alias is renewed while the document is still attached, because from then on the row
    // knows its file through the alias. The row itself stays in the list.
    row->RenewAlias();
    row->AttachDocument(nullptr);
}

void CDocSwitcher::SetDocumentHidden(CEditDoc* document, bool hidden)
{
    if (CDBPane* row = RowOfDocument(document))
        row->SetHidden(hidden);
}

// At most the rows holding this document end up active; null clears the mark everywhere. Rows
// whose mark is already right are not touched.
void CDocSwitcher::SetActiveDocument(CEditDoc* document)
{
    for (CDBPane* row : rows) {
        bool flag = document && row->GetDocument() == document;
        if (row->IsActive() != flag)
            row->SetActive(flag);
    }
}

// When the document has no row, the result is false and the rectangle is left unchanged.
bool CDocSwitcher::GetDocumentRowRect(CEditDoc* document, Rect& out)
{
    CDBPane* row = RowOfDocument(document);
    if (!row)
        return false;
    Rect32 frame {};
    row->GetFrameRect(frame);
    row->FrameToGlobalRect(frame, out);
    return true;
}

// ---- Rows ----

void CDocSwitcher::MoveRow(CDBPane* row, CDBPane* target, bool above)
{
    long from = IndexOfRow(row), at = IndexOfRow(target);
    if (from < 0 || at < 0)
        return;
    long to = above ? at : at + 1;
    // The target position was counted with the row still in the list, so it drops by one when the
    // row comes from above. In A B C D, moving A below C gives 3, then 2; after A is erased,
    // inserting at 2 yields B C A D.
    if (from < to)
        --to;
    if (to == from)
        return;
    rows.erase(rows.begin() + from);
    rows.insert(rows.begin() + to, row);
    PlaceRows();
}

void CDocSwitcher::AddFile(const CFileRef& file, CDBPane* target, bool above)
{
    // A file that already has a row, open or closed, is not added twice, and the existing row
    // keeps its place.
    for (CDBPane* row : rows)
        if (row->RefersToFile(file))
            return;
    FSSpec spec {};
    if (file.GetFSSpec(&spec) != noErr)
        return;
    CDBPane* row = NewRow();
    row->AttachAlias(std::make_unique<CAlias>(spec));
    row->SetPinned(true);
    if (target && IndexOfRow(target) >= 0) {
        // NewRow has put the row last, so taking it off again does not shift the target's index.
        // Without a target in the list it stays at the bottom.
        rows.pop_back();
        long at = IndexOfRow(target) + (above ? 0 : 1);
        rows.insert(rows.begin() + at, row);
    }
    FitWindowToRows();
    RemoveFromRecent(file);
}

void CDocSwitcher::RemoveRow(CDBPane* row)
{
    long at = IndexOfRow(row);
    if (at < 0)
        return;
    // The row leaves the list before it is deleted, because FitWindowToRows goes through the list
    // and would reach a dead pane.
    rows.erase(rows.begin() + at);
    delete row;
    FitWindowToRows();
}

// ---- Showing and hiding ----

void CDocSwitcher::ToggleVisible()
{
    if (shown) {
        // SaveRect ignores a window that is not visible, so the rectangle must be stored before
        // the window is hidden.
        SaveRect();
        CloseWindow(window);
        return;
    }
    window->Select();
    shown = true;
    SetPaletteCommandText(kHidePaletteText);
}

bool CDocSwitcher::Close(bool)
{
    // The test keeps a second close from showing the palette again, as ToggleVisible would.
    if (shown)
        ToggleVisible();
    return true;
}

// The one place that clears shown, so the flag and the command's text are right whether the close
// came from the window or from ToggleVisible. Other windows are ignored.
void CDocSwitcher::CloseWindow(CWindow* closing)
{
    if (closing != window)
        return;
    window->Hide();
    shown = false;
    OnWindowDeactivate(window);
    SetPaletteCommandText(kShowPaletteText);
}
