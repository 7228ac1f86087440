// The drop hilite: a two-pixel frame in the theme's highlight colour, drawn by us into the
// port the receiver prepared; the pixels under it are kept so hiding puts them back.
#include "platform/drag/drag_internal.h"

#include "platform/appearance/appearance.h"
#include "platform/quickdraw/quickdraw.h"

// Draws and removes the frame that marks a drop area, keeping in the drag record what is needed to
// undo it. Showing first hides an earlier frame, builds the new one as the difference of two
// regions, saves the pixels under it and only then paints. Hiding copies those pixels back, frees
// the region and the saved pixels and clears the record, so a second call finds nothing to do.
OSErr ShowDragHilite(DragRef d, RgnHandle region, Boolean inside)
{
    using namespace qb::drag;
    if (!Valid(d))
        return badDragRefErr;
    if (!region || !*region)
        return paramErr;
    HideDragHilite(d);
    GrafPtr port = nullptr;
    GetPort(&port);
    if (!port)
        return paramErr;

    RgnHandle frame = NewRgn();
    RgnHandle other = NewRgn();
    CopyRgn(region, other);
    // With inside set, a region 100 wide gives a copy 96 wide, and the difference is a ring of 2
    // within the edge. Otherwise the copy is 104 wide and the ring lies outside.
    InsetRgn(other, inside ? 2 : -2, inside ? 2 : -2);
    if (inside)
        DiffRgn(region, other, frame);
    else
        DiffRgn(other, region, frame);
    DisposeRgn(other);
    Rect bounds, portBounds;
    GetRegionBounds(frame, &bounds);
    GetPortBounds(port, &portBounds);
    if (EmptyRgn(frame) || !SectRect(&bounds, &portBounds, &bounds)) {
        DisposeRgn(frame);
        return noErr;
    }

    // Keep what the frame covers.
    Rect local { 0, 0, int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left) };
    GWorldPtr saved = nullptr;
    if (NewGWorld(&saved, 32, &local, nullptr, nullptr, 0) == noErr && saved) {
        LockPixels(GetGWorldPixMap(saved));
        CopyBits(GetPortBitMapForCopyBits(port), GetPortBitMapForCopyBits(saved), &bounds, &local, srcCopy,
            nullptr);
    }

    RGBColor fore;
    GetForeColor(&fore);
    PenState pen;
    GetPenState(&pen);
    PenNormal();
    RGBColor colour = qb::appearance::CurrentTheme().selection;
    RGBForeColor(&colour);
    PaintRgn(frame);
    RGBForeColor(&fore);
    SetPenState(&pen);

    d->hilitePort = port;
    d->hiliteRgn = frame;
    d->hiliteSaved = saved;
    d->hiliteBounds = bounds;
    return noErr;
}

OSErr HideDragHilite(DragRef d)
{
    using namespace qb::drag;
    if (!Valid(d))
        return badDragRefErr;
    if (!d->hiliteRgn)
        return noErr;
    // A port that has gone cannot be restored, but the region and saved pixels are still freed
    // below.
    if (d->hiliteSaved && IsValidPort(d->hilitePort)) {
        GrafPtr was = nullptr;
        GetPort(&was);
        SetPort(d->hilitePort);
        Rect local { 0, 0, int16_t(d->hiliteBounds.bottom - d->hiliteBounds.top),
            int16_t(d->hiliteBounds.right - d->hiliteBounds.left) };
        // The frame region masks the copy, so whatever was drawn inside the ring meanwhile stays.
        CopyBits(GetPortBitMapForCopyBits(d->hiliteSaved), GetPortBitMapForCopyBits(d->hilitePort), &local,
            &d->hiliteBounds, srcCopy, d->hiliteRgn);
        SetPort(was);
    }
    if (d->hiliteSaved)
        DisposeGWorld(d->hiliteSaved);
    DisposeRgn(d->hiliteRgn);
    d->hiliteSaved = nullptr;
    d->hiliteRgn = nullptr;
    d->hilitePort = nullptr;
    return noErr;
}
