// Small queries of the current drag that the framework and the drag and drop classes make.
// `drag` is the drag reference the drag handler or drag source holds, or null when no drag is
// under way.
#pragma once

#include "platform/drag/drag.h"
#include "platform/events/events.h"

// The modifiers now, at the mouse-down and at the mouse-up (each out pointer may be null).
// Without a drag all three are built from the keys held now. A Drag Manager error raises.
void DragGetModifiers(DragRef drag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers);

// The file type and creator of an item from its "hfs " flavor, else its "phfs" flavor (the
// promised type and creator); false when the item has neither. The outs may be null.
bool DragGetFileTypeCreator(DragRef drag, DragItemRef item, OSType* fileType, OSType* creator);

// Whether a command with its event is the drag status of Space typed (pressed or repeating)
// during a drag: the targets that spring open on it ask this.
bool IsSpaceTypedDuringDrag(long command, const EventRecord* event);

// Moves a drag outline made in the current port's coordinates to global ones, as the drag
// takes it.
void MoveRegionToGlobal(RgnHandle region);
