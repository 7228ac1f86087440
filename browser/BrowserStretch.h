// The divider between the page area and the side panel: dragging it widens or narrows the side
// panel within its limits, and far enough right hides the browser (and back shows it).
#pragma once

#include "views/IconButton.h"

class CBrowserDocument;

class CBrowserStretch : public CIButton {
public:
    void Init(CBrowserDocument* document, CView* enclosure, CBureaucrat* supervisor, short width,
        short height, short h, short v, uint8_t hSizing, uint8_t vSizing);
    // What the document tells after every change of layout.
    void Tell(int32_t pageWidth, int32_t panelWidth, bool browserShown)
    {
        thePageWidth = short(pageWidth);
        thePanelWidth = short(panelWidth);
        theBrowserShown = browserShown;
    }

    void HandleClickEvent(MouseInfo* info) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    bool ContainsWindowPoint(Point where) override;
    void DrawIfVisible(const Rect* area) override;

    short GetPageWidth() const { return thePageWidth; }
    short GetPanelWidth() const { return thePanelWidth; }
    bool IsBrowserShown() const { return theBrowserShown != 0; }

private:
    CBrowserDocument* theWindowDoc = nullptr;
    short thePageWidth = 0;
    short thePanelWidth = 0;
    uint8_t theBrowserShown = 0;
};
