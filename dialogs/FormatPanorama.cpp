/*
 * Draws a list pane of the format editor and turns presses into selections, drags and deletions.
 * The rows and their selection live in a FormatRows; the methods here change it, then adjust the
 * bounds, redraw and broadcast notices to the dialog. A press selects its row and then runs the
 * whole drag inside OnPress, with draggedRow and trashed carrying state between it and the drag
 * methods. Positions are frame coordinates, one unit per pixel, and are converted to port
 * coordinates for drawing. CDummyPanorama only fills its place with grey.
 */
#include "dialogs/FormatPanorama.h"

#include "dialogs/DialogNotices.h"
#include "dialogs/FormatDrag.h"
#include "framework/Exceptions.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/ColourIcon.h"
#include "views/ScrollPane.h"

#include <cstring>

namespace {

// A separator's bar is drawn raised, with the light edge above and to the left and the dark edge
// below and to the right; kDraggedBar fills it while it is dragged.
constexpr RGBColor kBar { 0x1111, 0x1111, 0x5555 };
constexpr RGBColor kLightEdge { 0xDDDD, 0xDDDD, 0xFFFF };
constexpr RGBColor kDarkEdge { 0x5555, 0x5555, 0x5555 };
constexpr RGBColor kDraggedBar { 0, 0, 0x3333 };
constexpr RGBColor kSelected { 0xB5B5, 0xD5D5, 0xFFFF };
constexpr RGBColor kInsertionLine { 0x8888, 0x8888, 0x8888 };
constexpr short kFormatIconID = 7000, kSeparatorIconID = 7001;

// The pane sits 2 pixels in from the interior's top left, so 4 come off each dimension: an
// interior of 100 by 200 gives a pane of 96 by 196. With scales of 1 the vertical scroll step is
// one row's height in pixels.
void SetUpIn(CPanorama* pane, CScrollPane* scrollPane, CBureaucrat* supervisor)
{
    Rect32 interior;
    scrollPane->GetInteriorRect(interior);
    short w = short(interior.right - interior.left - 4), h = short(interior.bottom - interior.top - 4);
    pane->SetUpPanorama(scrollPane, supervisor, w, h, 2, 2, sizELASTIC, sizELASTIC);
    pane->SetScales(1, 1);
    scrollPane->SetSteps(1, kFormatRowHeight);
    scrollPane->AttachPanorama(pane);
}

} // namespace

void CFormatPanorama::Init(CScrollPane* scrollPane, CBureaucrat* supervisor)
{
    // Static because acceptedFlavors refers to it after Init has returned.
    static const OSType kPaneFlavors[] = { kFormatDragFlavor, 0 };
    SetUpIn(this, scrollPane, supervisor);
    SetWantsClicks(true);
    acceptsDrags = true;
    acceptedFlavors = kPaneFlavors;
    UpdateBounds();
}

// Returns false only when the rows refuse the index. Selecting the row that is already selected
// succeeds without a notice, so callers that need one must clear the selection first, as
// DeleteFormat does.
bool CFormatPanorama::SelectFormat(int index, bool redraw)
{
    int old = rows.Selected();
    if (!rows.Select(index))
        return false;
    if (old != index) {
        if (redraw)
            InvalidateFrame();
        // The notice carries the address of this pointer, which is null when nothing is selected.
        // It points into the rows, so a listener should not keep it past a change to them.
        const FormatRow* selected = index >= 0 ? &rows.At(index) : nullptr;
        BroadcastChange(long(kFormatSelectedNotice), &selected);
    }
    return true;
}

// The new row is neither selected nor announced; that is left to the caller.
int CFormatPanorama::AddFormat(const FormatRow& row)
{
    int index = rows.Add(row);
    UpdateBounds();
    InvalidateFrame();
    return index;
}

void CFormatPanorama::DeleteFormat(int index)
{
    if (index < 0 || index >= rows.Count())
        return;
    int before = rows.Selected();
    // Copied before the row goes, as the deletion notice still has to describe it.
    FormatRow gone = rows.At(index);
    rows.Delete(index);
    UpdateBounds();
    InvalidateFrame();
    // The rows have already picked the next selection, which may have the deleted row's number.
    // Clearing it first makes SelectFormat see a change: if row 2 goes and row 2 is selected
    // again, the notice is still sent. If no selection is left, only the deletion notice goes out.
    if (before == index) {
        int now = rows.Selected();
        rows.Select(-1);
        SelectFormat(now, true);
    }
    BroadcastChange(long(kFormatDeletedNotice), &gone);
}

// The extra pixel leaves room for an insertion line after the last row: 3 rows make a height of
// 49, and the line is at 48.
void CFormatPanorama::UpdateBounds()
{
    SetBounds(Rect32 { 0, 0, int32_t(rows.Count() * kFormatRowHeight + 1), 1 });
}

// Scrolls just far enough to show the whole row, and not at all if it is in view. In a pane 100
// high at position 0, row 7 starts at 112 and ends at 129 with the extra pixel, so the pane
// scrolls to 29.
void CFormatPanorama::ScrollToSelection()
{
    int row = rows.Selected();
    if (row < 0)
        return;
    Point32 position;
    GetPosition(position);
    short w = 0, h = 0;
    GetSize(w, h);
    int32_t top = int32_t(row * kFormatRowHeight);
    if (top < position.v)
        ScrollToPosition(Point32 { top, position.h }, true);
    else if (top + kFormatRowHeight + 1 > position.v + h)
        ScrollToPosition(Point32 { int32_t(top + kFormatRowHeight + 1 - h), position.h }, true);
}

int CFormatPanorama::RowAt(long v) const
{
    // Division rounds towards zero, so without this test a point just above the list would hit row
    // 0.
    if (v < 0)
        return -1;
    long row = v / kFormatRowHeight;
    return row < rows.Count() ? int(row) : -1;
}

CFormatPanorama::~CFormatPanorama()
{
    for (CEIcon* icon : { formatIcon, separatorIcon })
        if (icon)
            CEIcon::ReleaseCachedIcon(icon);
}

// Loads each icon on first use and keeps it until the destructor releases it. A failed load leaves
// the pointer null, so the next draw tries again.
CEIcon* CFormatPanorama::Icon(bool separator)
{
    CEIcon*& icon = separator ? separatorIcon : formatIcon;
    if (!icon) {
        try {
            icon = CEIcon::AcquireCachedIcon(
                separator ? kSeparatorIconID : kFormatIconID, separator ? kSeparatorIconID : kFormatIconID);
        } catch (const CException&) {
            icon = nullptr; // drawn without it
        }
    }
    return icon;
}

void CFormatPanorama::OnPress(Point where, int16_t, uint32_t)
{
    // The press arrives in frame coordinates.
    int row = RowAt(where.v);
    if (row < 0)
        return;
    // Sent before the selection moves, so a listener still finds the previous row selected. It
    // goes out for a press on a separator too.
    BroadcastChange(long(kFormatPressedNotice), nullptr);
    if (!rows.At(row).IsSeparator())
        SelectFormat(row, true);
    // AddDragFlavors uses tokens directly, so no drag may start without them.
    if (!tokens)
        return;
    // The press drags the row (a format or a separator); a drop on the trash removes it once
    // the drag is over.
    draggedRow = row;
    trashed = false;
    InvalidateFrame();
    bool dragged = false;
    // MakeDragOutline and AddDragFlavors read draggedRow during the drag. It and the token are
    // cleared on failure as well, or the row would go on counting as dragged.
    try {
        dragged = StartDrag();
    } catch (...) {
        draggedRow = -1;
        tokens->Clear();
        throw;
    }
    const int gone = draggedRow;
    draggedRow = -1;
    tokens->Clear();
    InvalidateFrame();
    // A drop may have changed the rows during the drag, so the index is checked again before the
    // deletion.
    if (dragged && trashed && gone >= 0 && gone < rows.Count())
        DeleteFormat(gone);
}

// Draws for the pane and, with dragImage true, for the drag's picture, which shows the row neither
// selected nor pressed in. The caller sets font, size and face in the current port beforehand.
void CFormatPanorama::DrawRow(int i, bool dragImage)
{
    const FormatRow& row = rows.At(i);
    Rect32 r32 { int32_t(i * kFormatRowHeight), frame.left, int32_t((i + 1) * kFormatRowHeight),
        frame.right };
    Rect r;
    FrameToPortRect(r32, r);
    RGBColor black { 0, 0, 0 };
    const bool selected = rows.Selected() == i && !dragImage;
    if (CEIcon* icon = Icon(row.IsSeparator()))
        icon->Draw(short(r.left + 2), short(r.top + 2), selected ? kIconSelected : kIconNormal, 0);
    if (row.IsSeparator()) {
        // Two pixels high, 8 below the row's top: row 1 of an unscrolled pane has its bar 24 to 26
        // pixels down.
        Rect bar { short(r.top + 8), short(r.left + 20), short(r.top + 10), short(r.right - 3) };
        if (i == draggedRow && !dragImage) {
            // Pressed in: darker and one pixel lower and to the right.
            OffsetRect(&bar, 1, 1);
            RGBForeColor(&kDraggedBar);
            PaintRect(&bar);
            RGBForeColor(&black);
            return;
        }
        RGBForeColor(&kLightEdge);
        MoveTo(bar.left - 1, bar.bottom);
        LineTo(bar.left - 1, bar.top - 1);
        LineTo(bar.right, bar.top - 1);
        RGBForeColor(&kBar);
        PaintRect(&bar);
        RGBForeColor(&kDarkEdge);
        MoveTo(bar.left, bar.bottom);
        LineTo(bar.right, bar.bottom);
        LineTo(bar.right, bar.top);
        RGBForeColor(&black);
        return;
    }
    Str255 name;
    name[0] = uint8_t(row.name.size() > 255 ? 255 : row.name.size());
    std::memcpy(name + 1, row.name.data(), name[0]);
    if (selected && name[0]) {
        Rect hilite { short(r.top + 2), short(r.left + 18), short(r.top + 14),
            short(r.left + 20 + StringWidth(name) + 3) };
        // Stops short of the command key, which is drawn from 12 pixels before the right edge.
        if (hilite.right > r.right - 14)
            hilite.right = short(r.right - 14);
        RGBForeColor(&kSelected);
        PaintRect(&hilite);
    }
    RGBForeColor(&black);
    MoveTo(short(r.left + 20), short(r.top + 12));
    DrawString(name);
    if (row.format.key) {
        TextFace(bold);
        unsigned char key[2] = { 1, row.format.key };
        MoveTo(short(r.right - 12), short(r.top + 12));
        DrawString(key);
        // The next row's name is measured and drawn in the port's face, so bold must not stay on.
        TextFace(normal);
    }
}

// Repaints the whole frame whatever area is passed: the white fill removes old highlights and
// insertion lines before the rows are drawn over it.
void CFormatPanorama::DrawIfVisible(const Rect*)
{
    Rect all;
    FrameToPortRect(frame, all);
    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF }, black { 0, 0, 0 };
    RGBForeColor(&white);
    PaintRect(&all);
    // DrawRow relies on these settings; RowRect measures names with the same ones, so the drag
    // outline fits the drawn text.
    TextFont(1);
    TextSize(9);
    TextFace(normal);
    for (int i = 0; i < rows.Count(); ++i)
        DrawRow(i, false);
    if (insertionRow >= 0) {
        // The insertion line across the pane, between the rows the drop would go.
        Rect32 line32 { int32_t(insertionRow * kFormatRowHeight), frame.left,
            int32_t(insertionRow * kFormatRowHeight + 1), frame.right };
        Rect line;
        FrameToPortRect(line32, line);
        RGBForeColor(&kInsertionLine);
        PaintRect(&line);
    }
    RGBForeColor(&black);
}

// Takes the same place in the scroll pane as a real list, but without asking for clicks or drags.
void CDummyPanorama::Init(CScrollPane* scrollPane, CBureaucrat* supervisor)
{
    SetUpIn(this, scrollPane, supervisor);
}

void CDummyPanorama::DrawIfVisible(const Rect*)
{
    Rect all;
    FrameToPortRect(frame, all);
    RGBColor grey { 0xDDDD, 0xDDDD, 0xDDDD }, black { 0, 0, 0 };
    RGBForeColor(&grey);
    PaintRect(&all);
    RGBForeColor(&black);
}
