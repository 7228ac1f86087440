// A list pane of the format editor: one row of 16 pixels per format (icon, name and command
// key) or separator (a bar), in a scroll pane. A click selects a format row and tells the
// dialog (kFormatSelectedNotice); a deletion tells it too (kFormatDeletedNotice). A press drags
// the row; formats dropped here go in at the insertion line, and a row dragged to the dialog's
// trash goes when the drag is over.
#pragma once

#include "dialogs/FormatRows.h"
#include "views/Panorama.h"

class CEIcon;
class CScrollPane;
class FormatDragTokens;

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

    // The dialog's drag tokens, shared by both panes and the template buttons; without them the
    // rows do not drag.
    void SetDragTokens(FormatDragTokens* dragTokens) { tokens = dragTokens; }
    // The row a drag over the pane would insert at, or -1.
    int InsertionRowShown() const { return insertionRow; }

    // ---- Drag and drop
    void MakeDragOutline(RgnHandle region) override;
    void AddDragFlavors() override;
    void DragFinished() override;
    void GetDropHiliteRgn(RgnHandle region) override;
    short GetDropAction(CDragDropHandler* handler) override;
    void DragMoved(Point local, CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;

    ~CFormatPanorama() override;

private:
    // The row's icon and name (or bar) rectangle, in port coordinates.
    Rect RowRect(int index);
    void DrawRow(int index, bool dragImage);
    void ShowInsertionRow(int row);
    CEIcon* Icon(bool separator);

    FormatRows rows;
    CEIcon* formatIcon = nullptr;
    CEIcon* separatorIcon = nullptr;
    FormatDragTokens* tokens = nullptr;
    int draggedRow = -1;
    int insertionRow = -1;
    bool trashed = false; // the row being dragged was dropped on the trash
};

// The grey place of the document list when the editor edits the global list alone.
class CDummyPanorama : public CPanorama {
public:
    void Init(CScrollPane* scrollPane, CBureaucrat* supervisor);
    void DrawIfVisible(const Rect* area) override;
};
