// The drags of the database palette: a row drags itself (to another place in the palette, or
// to a trash, which removes it) and takes rows and note files dropped on it with an insertion
// line; its state button takes text, entries and files for the row's document; the header's
// application icon opens dropped note files and gives anything else to the current document.
#include "app/DocSwitcher.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "app/PaletteRows.h"

#include "app/BackgroundErrors.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "platform/drag/drag.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "textpanes/DragFlavors.h"
#include "views/DragDropHandler.h"
#include "views/DragHelpers.h"
#include "views/Window.h"

#include <cstring>

namespace {

constexpr OSType kTrashableFlavor = FourCC("JWTR");

bool FromThisProcess(DragRef drag)
{
    DragAttributes attributes = 0;
    return drag && GetDragAttributes(drag, &attributes) == noErr
        && (attributes & kDragInsideSenderApplication);
}

// The file an item names by its "hfs " flavour.
bool DroppedFile(DragRef drag, DragItemRef item, CFileRef& out)
{
    uint8_t bytes[qb::drag::kHFSFlavorBytes] = {};
    Size size = sizeof bytes;
    qb::drag::HFSFlavorData hfs;
    if (GetFlavorData(drag, item, kDragFlavorTypeHFS, bytes, &size, 0) != noErr
        || !qb::drag::ReadHFSFlavor(bytes, size_t(size), hfs))
        return false;
    FSSpec spec {};
    spec.vRefNum = hfs.vRefNum;
    spec.parID = hfs.parID;
    std::memcpy(spec.name, hfs.name, sizeof spec.name);
    try {
        out = CFileRef(spec);
    } catch (const CException&) {
        return false;
    }
    return true;
}

// The document of a row that takes drops: open, with a note database that is not locked.
CEditDoc* DropDocument(CDBPane* row)
{
    CEditDoc* doc = row ? row->GetDocument() : nullptr;
    CNoteDataBase* notes = doc ? doc->GetNoteDataBase() : nullptr;
    return notes && !notes->GetLocked() ? doc : nullptr;
}

} // namespace

// ---- The row as the drag's source ----

void CDBPane::MakeDragOutline(RgnHandle region)
{
    Rect32 frame {};
    GetFrameRect(frame);
    Rect global {};
    FrameToGlobalRect(frame, global);
    RectRgn(region, &global);
}

void CDBPane::AddDragFlavors()
{
    std::vector<uint8_t> token = MakeDragToken();
    AddFlavor(1, kRowDragFlavor, token.data(), Size(token.size()), flavorSenderOnly | flavorNotSaved);
    AddFlavor(1, kTrashableFlavor, nullptr, 0, flavorNotSaved);
}

void CDBPane::DragFinished()
{
    // The drag still holds this row: it goes once the drag is over.
    trashedByDrag = true;
}

// ---- The row as a target ----

bool CDBPane::CanAcceptDrag(Point windowPoint)
{
    if (!CPane::CanAcceptDrag(windowPoint))
        return false;
    return !stateButton || !stateButton->ContainsWindowPoint(windowPoint);
}

int32_t CDBPane::FrameVOf(Point local)
{
    Point32 frame {};
    PortToFramePoint(local, frame);
    Rect32 bounds {};
    GetFrameRect(bounds);
    return frame.v - bounds.top;
}

void CDBPane::ShowInsertionMark(uint8_t mark)
{
    if (mark == insertionMark)
        return;
    insertionMark = mark;
    Rect32 frame {};
    GetFrameRect(frame);
    Rect area {};
    FrameToWindowRect(frame, area);
    DrawAreaNow(&area);
}

void CDBPane::DragMoved(Point local, CDragDropHandler*)
{
    uint8_t before = insertionMark;
    uint8_t mark = InsertionMarkAt(FrameVOf(local));
    insertionMark = before;
    ShowInsertionMark(mark);
}

void CDBPane::DragExited(CDragDropHandler*) { ShowInsertionMark(0); }

void CDBPane::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    DragRef drag = handler ? handler->theDrag : nullptr;
    if (!drag)
        return;
    Point mouse {};
    GetDragMouse(drag, &mouse, nullptr);
    SetPreparedView();
    GlobalToLocal(&mouse);
    int32_t v = FrameVOf(mouse);
    ShowInsertionMark(0);
    if (Handle token = DragGetFlavorHandle(drag, item, kRowDragFlavor)) {
        std::vector<uint8_t> bytes(
            reinterpret_cast<uint8_t*>(*token), reinterpret_cast<uint8_t*>(*token) + GetHandleSize(token));
        DisposeHandle(token);
        DropRow(bytes, FromThisProcess(drag), v);
        return;
    }
    CFileRef file;
    if (DroppedFile(drag, item, file))
        DropFile(file, v);
}

// ---- The state button ----

CDBButton::CDBButton(CDBPane* row, short h, short v, short iconID)
    : row(row)
{
    static const OSType kButtonFlavors[]
        = { FourCC("TEXT"), FourCC("utxt"), FourCC("JWEL"), FourCC("JWEN"), 0 };
    static const OSType kButtonFileTypes[]
        = { FourCC("TEXT"), FourCC("ttro"), FourCC("utxt"), kNoteFileType, FourCC("fold"), 0 };
    InitWithIcon(row, row, h, v, sizFIXEDLEFT, sizFIXEDTOP, iconID, true);
    hasShadow = false;
    acceptsDrags = true;
    acceptedFlavors = kButtonFlavors;
    acceptedFileTypes = kButtonFileTypes;
}

void CDBButton::HandleClickEvent(MouseInfo* info)
{
    if (ModalWindowInFront())
        return;
    // Drawn pressed while the press may still become a drag of the button, which carries only
    // the trash flavour and does nothing when it ends; otherwise a press on its row, and one
    // held still for half a second a control-click there (the row's menu).
    pressedByDrag = true;
    RedrawOnRow();
    const bool held = CDBPane::PressHeldStill();
    const bool dragged = !held && StartDrag();
    pressedByDrag = false;
    RedrawOnRow();
    if (dragged)
        return;
    MouseInfo press = *info;
    if (held)
        press.modifiers |= controlKey;
    row->HandleClickEvent(&press);
}

void CDBButton::AddDragFlavors()
{
    AddFlavor(1, kTrashableFlavor, nullptr, 0, flavorSenderOnly | flavorNotSaved);
}

void CDBButton::DrawCurrentState()
{
    short state = kIconNormal;
    if (pressedByDrag)
        state = kIconSelected;
    else if (!row->GetDocument())
        state = short(kIconNormal | kIconDisabled);
    DrawState(uint8_t(state));
}

void CDBButton::DrawState(uint8_t state)
{
    // Drawn over the row's face, which the row paints first.
    if (!IsReallyVisible() || !itsIcon)
        return;
    SetPreparedView();
    drawnState = state;
    Rect r = IconPortRect();
    itsIcon->Draw(r.left, r.top, state, iconLabel);
}

void CDBButton::RedrawOnRow()
{
    Rect32 frame {};
    GetFrameRect(frame);
    Rect area {};
    FrameToWindowRect(frame, area);
    row->DrawAreaNow(&area);
}

bool CDBButton::CanAcceptDrag(Point windowPoint)
{
    if (!CPane::CanAcceptDrag(windowPoint) || !DropDocument(row))
        return false;
    // Only drags from elsewhere: not the palette's own rows.
    auto* source = dynamic_cast<CPane*>(gDragSourceView);
    return !source || source->GetWindow() != GetWindow();
}

short CDBButton::GetDropAction(CDragDropHandler* handler)
{
    return handler && handler->MakesAlias() ? kDropActionAlias : kDropActionCopy;
}

void CDBButton::DragEntered(CDragDropHandler*)
{
    pressedByDrag = true;
    springPoint = Point { -1, -1 };
    springTicks = TickCount();
    RedrawOnRow();
}

void CDBButton::DragMoved(Point local, CDragDropHandler*)
{
    if (local.h != springPoint.h || local.v != springPoint.v) {
        springPoint = local;
        springTicks = TickCount();
        return;
    }
    if (TickCount() - springTicks >= kSpringTicks)
        SpringOpen();
}

void CDBButton::DragExited(CDragDropHandler*)
{
    pressedByDrag = false;
    RedrawOnRow();
}

void CDBButton::HandleCommandEvent(long command, EventRecord* event)
{
    if (IsSpaceTypedDuringDrag(command, event)) {
        SpringOpen();
        return;
    }
    CIButton::HandleCommandEvent(command, event);
}

void CDBButton::SpringOpen()
{
    CEditDoc* doc = row->GetDocument();
    CWindow* window = doc ? doc->GetWindow() : nullptr;
    if (!window || window->IsVisible())
        return;
    doc->ShowWindowAtMouse();
    springPoint = Point { -1, -1 };
}

short CDBButton::BeginDrop(CDragDropHandler*)
{
    pressedByDrag = false;
    RedrawOnRow();
    CEditDoc* doc = DropDocument(row);
    if (!doc)
        return kDropRefused;
    doc->PrepareRootDrop();
    dropOpen = true;
    return kDropDeliverItems;
}

void CDBButton::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    if (CEditDoc* doc = DropDocument(row))
        doc->ReceiveDroppedFiles(handler, item);
}

void CDBButton::EndDrop()
{
    if (!dropOpen)
        return;
    dropOpen = false;
    if (CEditDoc* doc = row->GetDocument())
        doc->EndRootDrop();
}

// ---- The header strip: the application's drops ----

void CDBToolPane::AcceptDrops()
{
    static const OSType kHeaderFlavors[]
        = { FourCC("TEXT"), FourCC("utxt"), FourCC("JWEL"), FourCC("JWEN"), 0 };
    static const OSType kHeaderFileTypes[] = { FourCC("TEXT"), FourCC("ttro"), FourCC("utxt"), kNoteFileType,
        kProtectedNoteFileType, FourCC("fold"), 0 };
    acceptsDrags = true;
    acceptedFlavors = kHeaderFlavors;
    acceptedFileTypes = kHeaderFileTypes;
}

bool CDBToolPane::CanAcceptDrag(Point windowPoint)
{
    if (!CPane::CanAcceptDrag(windowPoint))
        return false;
    // Only over the application's icon.
    Point32 frame {};
    WindowToFramePoint(windowPoint, frame);
    return InAppIcon(frame);
}

// The icon itself is drawn pressed instead of a frame around it.
void CDBToolPane::GetDropHiliteRgn(RgnHandle region) { SetEmptyRgn(region); }

short CDBToolPane::GetDropAction(CDragDropHandler*) { return kDropActionCopy; }

short CDBToolPane::BeginDrop(CDragDropHandler*)
{
    CEditApp* app = palette->GetApp();
    if (!app)
        return kDropRefused;
    app->BeginDrop();
    return kDropDeliverItems;
}

void CDBToolPane::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    if (CEditApp* app = palette->GetApp())
        app->ReceiveDrop(handler, item);
}

void CDBToolPane::EndDrop()
{
    if (CEditApp* app = palette->GetApp())
        app->EndDrop();
}

// ---- The application's side ----

void CEditApp::BeginDrop()
{
    dropDocument = currentDocument ? currentDocument : recentDocument;
    if (dropDocument)
        dropDocument->PrepareRootDrop();
}

void CEditApp::ReceiveDrop(CDragDropHandler* handler, DragItemRef item)
{
    DragRef drag = handler ? handler->theDrag : nullptr;
    if (!drag)
        return;
    OSType type = 0;
    if (DragGetFileTypeCreator(drag, item, &type, nullptr)
        && (type == kNoteFileType || type == kProtectedNoteFileType)) {
        CFileRef file;
        if (!DroppedFile(drag, item, file))
            RaiseException(kSilentErr, 0);
        CFileSel selection(file);
        OpenDocument(selection);
        return;
    }
    if (!dropDocument)
        RaiseException(kSilentErr, 0);
    dropDocument->ReceiveDroppedFiles(handler, item);
}

void CEditApp::EndDrop()
{
    if (dropDocument && documents && documents->IndexOfItem(dropDocument) > 0)
        dropDocument->EndRootDrop();
    dropDocument = nullptr;
}
