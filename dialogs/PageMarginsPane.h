// The margins pane of the preferences dialog: the paper drawn to scale with the page area, the
// header and footer lines and a handle at each corner; the four edges of the page are dragged
// with the mouse, and the new page area is sent to the dialog (kMarginsDraggedNotice).
#pragma once

#include "database/PageLayout.h"
#include "dialogs/MarginGeometry.h"
#include "views/MarginsPane.h"

class CPageMarginsPane : public CMarginsPane {
public:
    // Edges a press drags.
    enum : uint8_t { kLeftEdge = 1, kTopEdge = 2, kRightEdge = 4, kBottomEdge = 8 };

    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing) override;

    // The layout drawn (the dialog's work copy) and the width of the document's body text.
    void SetLayout(const PageLayout* layout, short bodyWidth);
    // Fits the paper into the pane (the pane keeps its centre) and returns pane pixels per point.
    // A paper of 0 or less is taken as the default page.
    float FitPaper(short width, short height);
    // The page area in paper points.
    void SetMargins(const Rect& pageArea);
    void SetMinimumMargins(const margins::Margins& minimum);

    float GetScale() const { return scale; }
    short GetPaperWidth() const { return paperWidth; }
    short GetPaperHeight() const { return paperHeight; }
    // In frame coordinates.
    const Rect& GetPageRect() const { return pageRect; }
    const Rect& GetDragLimits() const { return limits; }
    // The page rectangle back in paper points.
    Rect PageAreaInPoints() const;

    // The edges a press at a frame point drags: a corner handle's two, else the edge within 3
    // pixels (right, left, bottom, top in that order), else none.
    uint8_t HitEdges(Point where) const;
    // Moves the edges to a frame point, within the drag limits and 7 pixels from the opposite edge.
    void DragEdgesTo(uint8_t edges, Point where);
    // Tells the dialog the new page area.
    void SendPageArea();

    void DrawIfVisible(const Rect* area) override;
    void OnPress(Point where, int16_t modifiers, uint32_t when) override;

    // Installs this pane as the dialogs' margins pane.
    static void Install();

private:
    Rect HandleRect(int corner) const;

    float scale = 1.0f;
    short paperWidth = margins::kDefaultPaperWidth;
    short paperHeight = margins::kDefaultPaperHeight;
    Rect pageRect { 1, 1, 1, 1 };
    Rect limits { 1, 1, 1, 1 }; // top, left, bottom, right limits of the page edges
    short bodyWidth = 0;
    short boxWidth = 0, boxHeight = 0; // the pane's size before the first fit
    const PageLayout* layout = nullptr;
};
