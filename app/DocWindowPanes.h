// The panes of a document window that the document talks to after building them, and the few
// small pane kinds the window needs: a group pane whose horizontal sizing the side panel's
// moves change, and plain panes holding the places of the small panes (page indicator, size
// box, tab ruler) until they get their own classes.
#pragma once

#include "views/DrawingHelpers.h"
#include "views/IconButton.h"
#include "views/PatternPanes.h"

class CDocWindow;
class CScrollPane;
class CMediaPane;
class CSteText;
class CBrowser;
class CBrowserHead;
class CBrowserModified;
class CBrowserScrollPane;
class CBrowserStretch;

class CDocGroupPane : public CGroupPane {
public:
    void SetHSizing(uint8_t sizing) { hSizing = sizing; }
};

// A pane's rectangle in its enclosure, and a move of each of its edges there.
inline Rect32 PlaceOf(CPane* p)
{
    short w = 0, h = 0;
    p->GetSize(w, h);
    return Rect32 { p->GetVEncl(), p->GetHEncl(), p->GetVEncl() + h, p->GetHEncl() + w };
}

inline void MoveEdges(CPane* p, int32_t top, int32_t left, int32_t bottom, int32_t right, bool redraw = false)
{
    Rect delta { short(top), short(left), short(bottom), short(right) };
    p->ChangeSizeBy(delta, redraw);
}

// A button of the window made in code: its place, size and primary command.
class CDocButton : public CIButton {
public:
    void InitButton(CView* enclosure, CBureaucrat* supervisor, short h, short v, short w, short ht,
        uint8_t hSizing, uint8_t vSizing, long primaryCommand)
    {
        SetUpPane(enclosure, supervisor, w, ht, h, v, hSizing, vSizing);
        InitAsButton(true);
        command = primaryCommand;
    }
    void MarkContextMenu() { hasContextMenu = true; }
    // Until the buttons have their icons, a raised (or, toggled, sunken) square shows each.
    void DrawIfVisible(const Rect* area) override
    {
        if (GetIcon()) {
            CIButton::DrawIfVisible(area);
            return;
        }
        Rect r;
        Rect32ToRect(&frame, &r);
        DrawBevelRect(r, !IsToggled());
    }
};

// The page indicator: the current page's place among the current topic's pages.
class CPageIndicator : public CPane {
public:
    using CPane::CPane;
    void SetPage(short page, short count, bool redraw)
    {
        pageNumber = page;
        pageCount = count;
        if (redraw)
            InvalidateFrame();
    }
    short pageNumber = 0;
    short pageCount = 0;
};

// Database buttons, by index: note, search results, help, global scrap, trash.
constexpr int kDataBaseButtons = 5;

struct DocWindowPanes {
    CDocWindow* window = nullptr;
    CPatternPane* background = nullptr;
    CDocGroupPane* pageArea = nullptr;
    CDocGroupPane* sidePanel = nullptr;
    CGroupPane* headerStrip = nullptr;
    CGroupPane* footerStrip = nullptr;
    CPageIndicator* pageIndicator = nullptr;
    CWhiteBorderBox* bodyBox = nullptr;
    CWhiteBorderBox* titleBox = nullptr;
    CWhiteBorderBox* searchBox = nullptr;
    CDocButton* button599 = nullptr;
    CDocButton* newPageButton = nullptr;
    CDocButton* deletePageButton = nullptr;
    CDocButton* printButton = nullptr;
    CDocButton* cornerButton[2] {}; // in the page area, in the background pane
    CPane* sizeBox[2] {}; // likewise
    CDocButton* findButton = nullptr;
    CDocButton* browserButton = nullptr;
    CBrowserStretch* divider = nullptr;
    CDocButton* button650 = nullptr;
    CDocButton* button651 = nullptr;
    CDocButton* dataBaseButtons[kDataBaseButtons] {};
    CScrollPane* bodyScrollPane = nullptr;
    CScrollPane* mediaScrollPanes[3] {}; // picture, movie, HTML
    CMediaPane* mediaPanes[3] {}; // in them, in that order
    CScrollPane* emptyPagePane = nullptr;
    CSteText* title = nullptr;
    CSteText* body = nullptr;
    CSteText* search = nullptr;
    CPane* tabRuler = nullptr;
    // While the browser is shown.
    CBrowserScrollPane* browserScrollPane = nullptr;
    CBrowserHead* browserHead = nullptr;
    CBrowser* browser = nullptr;
    CBrowserModified* modifiedPane = nullptr;
};
