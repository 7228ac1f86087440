// The scroll pane of the body text, which makes room at its top for the tab ruler while the
// ruler is shown: its interior, and so the text, starts below the ruler.
#pragma once

#include "views/ScrollPane.h"

class CTabRuler;

class CBodyScrollPane : public CScrollPane {
public:
    using CScrollPane::CScrollPane;

    void SetRuler(CTabRuler* ruler) { itsRuler = ruler; }
    CTabRuler* GetRuler() const { return itsRuler; }
    // Moves the text down (or up) by the ruler's height and shows (or hides) the ruler.
    void ShowRuler(bool show);
    bool IsRulerShown() const { return rulerShown; }

    void GetInteriorRect(Rect32& interior) override;

private:
    CTabRuler* itsRuler = nullptr;
    bool rulerShown = false;
};
