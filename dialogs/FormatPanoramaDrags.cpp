// The drags of a format list pane: a row drags itself with the dialog's token ('JWFM') and the
// trash flavour ('JWTR'); formats dropped on the pane go in at the insertion row, copied with
// Option or from a template button, moved otherwise. Only drops inside the program reach the
// trash: the dialog's trash answers a drop with a move onto the source.
#include "dialogs/FormatPanorama.h"

#include "dialogs/DialogNotices.h"
#include "dialogs/FormatDrag.h"
#include "platform/drag/drag.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DragDropHandler.h"
#include "views/DragHelpers.h"
#include "views/ScrollPane.h"
#include "views/Window.h"

#include <algorithm>

Rect CFormatPanorama::RowRect(int index)
{
    Rect32 r32 { int32_t(index * kFormatRowHeight), frame.left, int32_t((index + 1) * kFormatRowHeight),
        frame.right };
    Rect r;
    FrameToPortRect(r32, r);
    const FormatRow& row = rows.At(index);
    if (row.IsSeparator())
        return Rect { short(r.top + 7), short(r.left + 20), short(r.top + 11), short(r.right - 3) };
    Str255 name;
    name[0] = uint8_t(row.name.size() > 255 ? 255 : row.name.size());
    std::copy(row.name.begin(), row.name.begin() + name[0], name + 1);
    TextFont(1);
    TextSize(9);
    TextFace(normal);
    short right = short(r.left + 20 + StringWidth(name) + 3);
    if (right > r.right - 14)
        right = short(r.right - 14);
    return Rect { short(r.top + 2), short(r.left + 18), short(r.top + 14), right };
}

void CFormatPanorama::MakeDragOutline(RgnHandle region)
{
    if (draggedRow < 0 || draggedRow >= rows.Count())
        return;
    SetPreparedView();
    // The icon and the name (or the bar), in port coordinates first.
    Rect32 r32 { int32_t(draggedRow * kFormatRowHeight), frame.left,
        int32_t((draggedRow + 1) * kFormatRowHeight), frame.right };
    Rect r;
    FrameToPortRect(r32, r);
    Rect icon { short(r.top + 2), short(r.left + 2), short(r.top + 14), short(r.left + 14) };
    Rect rest = RowRect(draggedRow);
    RectRgn(region, &icon);
    RgnHandle part = NewRgn();
    RectRgn(part, &rest);
    UnionRgn(region, part, region);
    DisposeRgn(part);
    if (GWorldPtr world = MakeDragImage(region, kDragRegionAndImage)) {
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        GetGWorld(&port, &device);
        SetGWorld(world, nullptr);
        TextFont(1);
        TextSize(9);
        TextFace(normal);
        DrawRow(draggedRow, true);
        SetGWorld(port, device);
    }
    MoveRegionToGlobal(region);
}

void CFormatPanorama::AddDragFlavors()
{
    const uint32_t token = tokens->Issue(FormatDrag { &rows, draggedRow, nullptr });
    AddFlavor(1, kFormatDragFlavor, &token, sizeof token, flavorSenderOnly | flavorNotSaved);
    AddFlavor(1, kTrashDragFlavor, nullptr, 0, flavorNotSaved);
}

void CFormatPanorama::DragFinished()
{
    // Only the dialog's trash, inside the program, takes a format; a trash elsewhere does not.
    DragAttributes attributes = 0;
    if (theDrag && GetDragAttributes(theDrag, &attributes) == noErr
        && (attributes & kDragInsideSenderApplication))
        trashed = true;
}

void CFormatPanorama::GetDropHiliteRgn(RgnHandle region)
{
    CScrollPane* scroll = GetScrollPane();
    if (!scroll)
        return;
    Rect32 frameRect;
    scroll->GetFrameRect(frameRect);
    Rect r;
    scroll->FrameToWindowRect(frameRect, r);
    RectRgn(region, &r);
}

short CFormatPanorama::GetDropAction(CDragDropHandler* handler)
{
    SInt16 now = 0, down = 0;
    DragGetModifiers(handler ? handler->theDrag : nullptr, &now, &down, nullptr);
    return ((now | down) & optionKey) ? kDropActionCopy : kDropActionMove;
}

void CFormatPanorama::ShowInsertionRow(int row)
{
    if (row == insertionRow)
        return;
    insertionRow = row;
    Rect area;
    FrameToWindowRect(frame, area);
    DrawAreaNow(&area);
}

void CFormatPanorama::DragMoved(Point local, CDragDropHandler*)
{
    Point32 f;
    PortToFramePoint(local, f);
    ShowInsertionRow(InsertionRow(f.v, rows.Count()));
}

void CFormatPanorama::DragExited(CDragDropHandler*) { ShowInsertionRow(-1); }

short CFormatPanorama::BeginDrop(CDragDropHandler*)
{
    return insertionRow >= 0 && tokens ? kDropDeliverItems : kDropRefused;
}

void CFormatPanorama::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    DragRef drag = handler ? handler->theDrag : nullptr;
    const int at = insertionRow;
    ShowInsertionRow(-1);
    if (!drag || !tokens || at < 0)
        return;
    // A token the dialog did not issue for its current drag (another window or program, stale
    // data) changes nothing.
    uint32_t token = 0;
    Size size = sizeof token;
    FormatDrag dragged;
    if (GetFlavorData(drag, item, kFormatDragFlavor, &token, &size, 0) != noErr
        || !tokens->Resolve(&token, size_t(size), dragged))
        return;
    SInt16 now = 0, down = 0, up = 0;
    DragGetModifiers(drag, &now, &down, &up);
    const bool option = ((down | up) & optionKey) != 0;
    auto* source = dynamic_cast<CFormatPanorama*>(gDragSourceView);
    if (source && &source->Rows() != dragged.source)
        source = nullptr;
    const bool movedIn = !option && !dragged.templateRow && dragged.source != &rows;
    DropFormat(dragged, rows, at, option);
    if (source && source != this) {
        source->UpdateBounds();
        source->InvalidateFrame();
    }
    UpdateBounds();
    InvalidateFrame();
    // A format moved in from the other pane is selected here, and the dialog takes it.
    if (movedIn && rows.Selected() >= 0) {
        const FormatRow* selected = &rows.At(rows.Selected());
        BroadcastChange(long(kFormatSelectedNotice), &selected);
    }
    if (CWindow* window = GetWindow())
        window->ProcessUpdate();
}
