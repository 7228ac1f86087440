// The panes of a document window that the document talks to after building them, and the few
// small pane kinds the window needs: a group pane whose horizontal sizing the side panel's
// moves change.
#pragma once

#include "app/BodyScrollPane.h"
#include "app/DocButtons.h"
#include "app/PageIndicator.h"
#include "app/SmallPanes.h"
#include "app/TabRuler.h"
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

// Database buttons, by index: note, search results, help, global scrap, trash.
constexpr int kDataBaseButtons = 5;

struct DocWindowPanes {
    CDocWindow* window = nullptr;
    CPatternPane* background = nullptr;
    CDocGroupPane* pageArea = nullptr;
    CDocGroupPane* sidePanel = nullptr;
    CGroupPane* headerStrip = nullptr;
    CGroupPane* footerStrip = nullptr;
    CSideNum* pageIndicator = nullptr;
    CWhiteBorderBox* bodyBox = nullptr;
    CWhiteBorderBox* titleBox = nullptr;
    CWhiteBorderBox* searchBox = nullptr;
    CWindowButton* button599 = nullptr;
    CDocButton* newPageButton = nullptr;
    CDocButton* deletePageButton = nullptr;
    CDocButton* printButton = nullptr;
    CWindowButton* cornerButton[2] {}; // in the page area, in the background pane
    CSizePane* sizeBox[2] {}; // likewise
    CWindowButton* findButton = nullptr;
    CWindowButton* browserButton = nullptr;
    CBrowserStretch* divider = nullptr;
    CWindowButton* button650 = nullptr;
    CWindowButton* button651 = nullptr;
    CDocDBButton* dataBaseButtons[kDataBaseButtons] {};
    CBodyScrollPane* bodyScrollPane = nullptr;
    CScrollPane* mediaScrollPanes[3] {}; // picture, movie, HTML
    CMediaPane* mediaPanes[3] {}; // in them, in that order
    CEmptyPane* emptyPagePane = nullptr;
    CSteText* title = nullptr;
    CSteText* body = nullptr;
    CSteText* search = nullptr;
    CTabRuler* tabRuler = nullptr;
    // While the browser is shown.
    CBrowserScrollPane* browserScrollPane = nullptr;
    CBrowserHead* browserHead = nullptr;
    CBrowser* browser = nullptr;
    CBrowserModified* modifiedPane = nullptr;
};
