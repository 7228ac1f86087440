// The page-margins preview pane of the preferences dialog, in its least form: a framed pane
// that takes clicks. The preferences dialog gives it its handles, scale and drawing.
#pragma once

#include "views/Pane.h"

class CMarginsPane : public CPane {
public:
    CMarginsPane() = default;
    virtual void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);
};
