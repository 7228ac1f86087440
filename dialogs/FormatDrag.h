// Drags of formats inside the format editor. The 'JWFM' flavour carries a token the dialog
// issued for the drag it started; a drop whose token the dialog did not issue (another window,
// another process, stale data) changes nothing. Only the dialog's own trash item deletes.
#pragma once

#include "dialogs/FormatRows.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kFormatDragFlavor = FourCC("JWFM");
constexpr uint32_t kTrashDragFlavor = FourCC("JWTR");
constexpr short kFormatTrashItem = 33;

// What a drag carries: a row of a pane, or a template (the new-format or separator button).
struct FormatDrag {
    FormatRows* source = nullptr;
    int index = -1;
    const FormatRow* templateRow = nullptr;
};

class FormatDragTokens {
public:
    // The token for a drag the dialog starts; it replaces any earlier one.
    uint32_t Issue(const FormatDrag& drag);
    // The drag named by flavour data, when it is the token of the dialog's current drag.
    bool Resolve(const void* data, size_t size, FormatDrag& out) const;
    // The drag ended.
    void Clear() { current = 0; }

private:
    uint32_t current = 0;
    uint32_t counter = 0;
    FormatDrag drag;
};

// The insertion row for a drag at vertical position v in a pane of rows 16 pixels high.
int InsertionRow(long v, int rowCount);

// A drop of a resolved drag on target at an insertion row: copies with option or from a
// template, moves within a pane, and moves from the other pane (selected here unless it is a
// separator; the source's selection is cleared when it held the record).
void DropFormat(const FormatDrag& drag, FormatRows& target, int insertionRow, bool option);

// A drag of a format that ended on a dialog item: only the trash item deletes the record.
bool DragEndDeletes(short itemID);
