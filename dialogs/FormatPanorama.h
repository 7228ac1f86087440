// A list pane of the format editor: one row of 16 pixels per format (icon, name and command
// key) or separator (a bar), in a scroll pane. A click selects a format row and tells the
// dialog (kFormatSelectedNotice); a deletion tells it too (kFormatDeletedNotice).
#pragma once

#include "dialogs/FormatRows.h"
#include "views/Panorama.h"

class CScrollPane;

constexpr short kFormatRowHeight = 16;

class CFormatPanorama : public CPanorama {
public:
    // Fills the scroll pane's interior less 2 pixels on each side.
    void Init(CScrollPane* scrollPane, CBureaucrat* supervisor);

    FormatRows& Rows() { return rows; }
    const FormatRows& Rows() const { return rows; }

    // Selects a row (-1 none; a separator is refused) and tells the dialog when it changed.
    bool SelectFormat(int index, bool redraw);
    // Appends a row and returns its index.
    int AddFormat(const FormatRow& row);
    // Removes a row (the selection moves as the rows say) and tells the dialog.
    void DeleteFormat(int index);
    void UpdateBounds();
    void ScrollToSelection() override;
    // The row at a frame point, or -1.
    int RowAt(long v) const;

    void DrawIfVisible(const Rect* area) override;
    void OnPress(Point where, int16_t modifiers, uint32_t when) override;

private:
    FormatRows rows;
};

// The grey place of the document list when the editor edits the global list alone.
class CDummyPanorama : public CPanorama {
public:
    void Init(CScrollPane* scrollPane, CBureaucrat* supervisor);
    void DrawIfVisible(const Rect* area) override;
};
