/*
 * Ties a drag to a numeric token, turns a pointer height into an insertion row and applies the
 * drop to the rows. Resolve hands back the remembered drag only for the current token, and
 * DropFormat then inserts, moves or copies.
 */
#include "dialogs/FormatDrag.h"

#include <cstring>

uint32_t FormatDragTokens::Issue(const FormatDrag& d)
{
    drag = d;
    // Zero means no current drag, so a counter that wraps to 0 steps on to 1.
    if (++counter == 0)
        ++counter;
    current = counter;
    return current;
}

bool FormatDragTokens::Resolve(const void* data, size_t size, FormatDrag& out) const
{
    if (!current || !data || size != sizeof(uint32_t))
        return false;
    uint32_t token = 0;
    std::memcpy(&token, data, sizeof token);
    if (token != current)
        return false;
    out = drag;
    if (!out.templateRow && (!out.source || out.index < 0 || out.index >= out.source->Count()))
        return false;
    return true;
}

int InsertionRow(long v, int rowCount)
{
    // Rounds to the nearest row edge: v = 7 gives 0, v = 8 gives 1, v = 24 gives 2.
    long row = (v + 8) / 16;
    if (v + 8 < 0)
        row = 0;
    return row > rowCount ? rowCount : int(row);
}

void DropFormat(const FormatDrag& drag, FormatRows& target, int insertionRow, bool option)
{
    if (insertionRow < 0 || insertionRow > target.Count())
        return;
    if (drag.templateRow) {
        target.Insert(insertionRow, CopiedRow(*drag.templateRow));
        return;
    }
    if (!drag.source || drag.index < 0 || drag.index >= drag.source->Count())
        return;
    if (option) {
        target.Insert(insertionRow, CopiedRow(drag.source->At(drag.index)));
        return;
    }
    if (drag.source == &target) {
        target.Move(drag.index, insertionRow);
        return;
    }
    // Copied first, because the source row is deleted below.
    FormatRow row = drag.source->At(drag.index);
    target.Insert(insertionRow, row);
    if (!row.IsSeparator())
        target.Select(insertionRow);
    if (drag.source->Selected() == drag.index)
        drag.source->Select(-1);
    drag.source->Delete(drag.index);
}

bool DragEndDeletes(short itemID) { return itemID == kFormatTrashItem; }
