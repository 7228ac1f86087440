// The page-margins preview pane of the preferences dialog, in its least form: a framed pane
// that takes clicks. The program's dialogs install the full pane (handles, scale, drawing and
// dragging) through SetMarginsPaneMaker; the item factory makes whichever is installed.
#pragma once

#include "views/Pane.h"

class CMarginsPane : public CPane {
public:
    CMarginsPane() = default;
    virtual void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);
};

using MarginsPaneMaker = CMarginsPane* (*)();
// Null puts the least form back.
void SetMarginsPaneMaker(MarginsPaneMaker maker);
// A new pane of the installed kind, not yet initialised.
CMarginsPane* MakeMarginsPane();
