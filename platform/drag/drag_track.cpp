// TrackDrag: sets the drag up and hands it to the engine of the backend.
#include "platform/drag/drag_internal.h"

#include "platform/backend/backend.h"

OSErr TrackDrag(DragRef d, const EventRecord* event, RgnHandle)
{
    using namespace qb::drag;
    if (!Valid(d) || d->tracking || d->fromOutside)
        return badDragRefErr;
    if (!event)
        return paramErr;
    d->tracking = true;
    d->origin = event->where;
    d->mouse = event->where;
    d->downModifiers = SInt16(event->modifiers & ~btnState);
    d->upModifiers = 0;
    d->attributes = 0;
    d->senderWindow = WindowAt(event->where);
    AEDisposeDesc(&d->dropLocation);
    OSErr st = GtkAvailable() ? TrackGtk(d) : TrackHeadless(d);
    d->tracking = false;
    HideDragHilite(d);
    return st;
}
