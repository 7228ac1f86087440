// TrackDrag: sets the drag up and hands it to the engine of the backend.
#include "platform/drag/drag_internal.h"

#include "platform/backend/backend.h"
#include "platform/quickdraw/quickdraw.h"

// Prepares one of our drags, runs it to its end in the gtk or headless engine and then clears the
// tracking state, which until then keeps DisposeDrag from freeing the record.
OSErr TrackDrag(DragRef d, const EventRecord* event, RgnHandle outline)
{
    using namespace qb::drag;
    if (!Valid(d) || d->tracking || d->fromOutside)
        return badDragRefErr;
    if (!event)
        return paramErr;
    d->tracking = true;
    EmptyPromiseFolders();
    d->origin = event->where;
    d->mouse = event->where;
    d->downModifiers = SInt16(event->modifiers & ~btnState);
    d->upModifiers = 0;
    d->attributes = 0;
    d->senderWindow = WindowAt(event->where);
    // Drops a location left by an earlier run, so receivers do not take it for this one's.
    AEDisposeDesc(&d->dropLocation);
    if (outline && *outline) {
        d->outline = NewRgn();
        CopyRgn(outline, d->outline);
    }
    OSErr st = GtkAvailable() ? TrackGtk(d) : TrackHeadless(d);
    d->tracking = false;
    if (d->outline)
        DisposeRgn(d->outline);
    d->outline = nullptr;
    HideDragHilite(d);
    return st;
}
