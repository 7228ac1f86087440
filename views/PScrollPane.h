// A scroll pane of dialogs: framed in black, with a sunken border and white scroll bars.
#pragma once

#include "views/PaneBorder.h"
#include "views/ScrollPane.h"

class CPScrollPaneBorder : public CPaneBorder {
public:
    CPScrollPaneBorder();
    void DrawBorder(const Rect& r) override;
};

class CPScrollPane : public CScrollPane {
public:
    CPScrollPane() = default;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, bool hasHBar, bool hasVBar, bool hasSizeBox);
    void DrawIfVisible(const Rect* area) override;
};
