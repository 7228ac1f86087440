/*
 * Keeps the ruler's height free at the top of the interior while the ruler is shown. ShowRuler
 * sets its flag before it resizes anything, because GetInteriorRect reads that flag.
 */
#include "app/BodyScrollPane.h"

#include "app/TabRuler.h"
#include "views/Panorama.h"
#include "views/ScrollBar.h"

void CBodyScrollPane::ShowRuler(bool show)
{
    if (!itsRuler || show == rulerShown)
        return;
    if (!show)
        itsRuler->Hide();
    rulerShown = show;
    short w = 0, h = 0;
    itsRuler->GetSize(w, h);
    if (CPanorama* panorama = GetPanorama()) {
        // Only the top edge moves: a 16-pixel ruler gives 16 when shown and -16 when hidden.
        Rect top { short(show ? h : -h), 0, 0, 0 };
        panorama->ChangeSizeBy(top, true);
    }
    if (CScrollBar* bar = GetVBar())
        bar->InvalidateFrame();
    AdjustScrollBars();
    if (show)
        itsRuler->Show();
}

void CBodyScrollPane::GetInteriorRect(Rect32& interior)
{
    CScrollPane::GetInteriorRect(interior);
    if (itsRuler && rulerShown) {
        short w = 0, h = 0;
        itsRuler->GetSize(w, h);
        interior.top += h;
    }
}
