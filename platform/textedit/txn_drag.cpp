// Drags over the system text object: not taken yet (the pane that owns the object tracks
// drags itself until the Drag Manager is in).
#include "platform/textedit/txn_internal.h"

OSErr TXNDragTracker(TXNObject, TXNFrameID, DragTrackingMessage, WindowRef, DragReference, Boolean)
{
    return dragNotAcceptedErr;
}

OSErr TXNDragReceiver(TXNObject, TXNFrameID, WindowRef, DragReference, Boolean)
{
    return dragNotAcceptedErr;
}
