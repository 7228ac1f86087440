// Two small panes of the document window: the grow handle in its bottom-right corner, which
// resizes the window as its own grow box would (the palette's header has one too), and the
// pane shown in place of the body for a page that has no text to show.
#pragma once

#include "views/Pane.h"

class CSizePane : public CPane {
public:
    void Init(CView* enclosure, CBureaucrat* supervisor, short left, short top, short width, short height);
    void MakeActive() override;
    void MakeInactive() override;
    void RouteClick(MouseInfo* info) override;
    void DrawIfVisible(const Rect* area) override;
};

class CEmptyPane : public CPane {
public:
    // Fills its place; once set up, a resize redraws only what it uncovers.
    void InitPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);
    void DrawIfVisible(const Rect* area) override;
};
