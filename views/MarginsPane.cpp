/*
 * Builds the framed, click-taking margins pane and keeps one file-wide maker pointer that decides
 * which kind of pane later requests get.
 */
#include "views/MarginsPane.h"

#include "views/PaneBorder.h"

void CMarginsPane::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    SetUpPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    SetWantsClicks(true);
    SetBorder(new CPaneBorder(kBorderBox));
}

namespace {
MarginsPaneMaker gMarginsPaneMaker = nullptr;
} // namespace

void SetMarginsPaneMaker(MarginsPaneMaker maker) { gMarginsPaneMaker = maker; }

// With no maker set, this makes the plain CMarginsPane.
CMarginsPane* MakeMarginsPane() { return gMarginsPaneMaker ? gMarginsPaneMaker() : new CMarginsPane; }
