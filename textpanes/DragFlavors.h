// Reading dropped items: a flavour's data, its presence, the item's name, the file a dragged
// or promised file item stands for, and the dropped item as flavoured text, so drops take the
// same insertion road as pages and files. The modifiers and the file type and creator of an
// item are the views' helpers (views/DragHelpers.h).
#pragma once

#include "database/FlavoredData.h"
#include "platform/drag/drag.h"
#include "platform/files/files.h"
#include "views/DragHelpers.h"

// The flavour's data in a new handle sized to what was read, or null when the item has none
// (or it cannot be had).
Handle DragGetFlavorHandle(DragRef drag, DragItemRef item, FlavorType type);
bool DragHasFlavor(DragRef drag, DragItemRef item, FlavorType type);
// The file's name of an "hfs " flavour, else the clipping name, else the clipping file name,
// else an empty string.
void DragGetItemName(DragRef drag, DragItemRef item, Str255 name);
// The file of an "hfs " flavour; else, for a promised file, the FSSpec read from the
// flavour the promise names (asking for it makes the sender create the file). False when none
// can be had.
bool DragGetFSSpec(DragRef drag, DragItemRef item, FSSpec* spec);

// A dragged item as flavoured text, read from the drag as the flavours are asked for; every
// flavour handed out is a copy. `hidden` is a flavour the source must not see (the one being
// supplied from it).
class CFlavoredDragText : public CFlavoredText {
public:
    CFlavoredDragText(DragRef drag, DragItemRef item, FlavorType hidden = 0)
        : itsDrag(drag)
        , itsItem(item)
        , itsHidden(hidden)
    {
    }
    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    Handle GetTextHandle(bool* isCopy) override;
    bool HasOtherFlavor(OSType type) override;
    // Unicode only when the item has no 8-bit text beside it.
    bool IsUnicode() override;

private:
    DragRef itsDrag;
    DragItemRef itsItem;
    FlavorType itsHidden;
};

// The item as a new flavoured source owned by the caller: its text, Unicode text or RTF; else
// a dragged text, web page or RTF file read from disk; else null.
CFlavoredText* MakeDragFlavoredData(DragRef drag, DragItemRef item);
