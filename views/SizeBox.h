// The 16 by 16 pane in the bottom-right corner of a scroll pane that shows the window's grow
// box: the grow icon while active, an empty framed square while inactive. It takes clicks so
// that they do not fall through to the content; the window does the resizing.
#pragma once

#include "views/Pane.h"

constexpr short kSizeBoxSize = 16;
constexpr short kSizeBoxIconID = 200; // "SICN", entry 1

class CSizeBox : public CPane {
public:
    CSizeBox();
    CSizeBox(CView* enclosure, CBureaucrat* supervisor);
    void InitSizeBox(CView* enclosure, CBureaucrat* supervisor);

    void DrawIfVisible(const Rect* area) override;
    void MakeActive() override;
    void MakeInactive() override;

    void SetUseSmallIcon(bool use) { useSmallIcon = use; }

protected:
    bool useSmallIcon = false;
};
