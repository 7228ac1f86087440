// The scroll pane that holds the outline below its header strip, with the folder-tab border that
// the header's tab continues, and its shape for the window's background pattern.
#pragma once

#include "views/PaneBorder.h"
#include "views/PatternPanes.h"
#include "views/ScrollPane.h"

class CBrowserHead;

// A folder tab: a tab 24 pixels wide on the left of an 18-pixel band, and the body below.
class CBrowserBorder : public CPaneBorder {
public:
    CBrowserBorder();
    void CalcBorderRect(Rect& r) override;
    void DrawBorder(const Rect& r) override;
};

class CBrowserScrollPane : public CScrollPane, public CExtPane {
public:
    void Init(CView* enclosure, CBureaucrat* supervisor);
    void SetHeader(CBrowserHead* head);
    // Moves the outline's top by the change of the header's height.
    void UpdateHeaderHeight();
    CBrowserHead* GetHeader() const { return theHeadPane; }

    void GetInteriorRect(Rect32& interior) override;
    bool ContainsWindowPoint(Point where) override;
    void GetOutlineRgn(RgnHandle region) override;

private:
    CBrowserHead* theHeadPane = nullptr;
    short theHeadHeight = 0;
};
